// PLACEHOLDERS, to be deleted when the real definitions land:
//   PreScan_Characters, Parse_Characters -> resources/characters.cpp (world)
//   Parse_Scripts                        -> resources/scripts.cpp (compiler)
//   getnum4PE                            -> script function lookups (world)
// Until then the CHARACTERS and "scripts" sections are read by nobody and no
// tile can name a script function.

#include "resources/resources.h"

void PreScan_Characters(long first, long last) {
  ilog_printf("    (placeholder) CHARACTERS section not read yet\n");
}

void Parse_Characters(long first, long last) {}

void Parse_Scripts(long first, long last) {
  ilog_printf("    (placeholder) scripts section not compiled yet\n");
}

int getnum4PE(const char *name) { return -1; }
