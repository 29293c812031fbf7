// PLACEHOLDERS, to be deleted when the real definitions land:
//   PreScan_Characters, Parse_Characters -> resources/characters.cpp (world)
//   getnum4PE                            -> script function lookups (world)
// Until then the CHARACTERS section is read by nobody and no tile can name
// a script function.

#include "resources/resources.h"

void PreScan_Characters(long first, long last) {
  ilog_printf("    (placeholder) CHARACTERS section not read yet\n");
}

void Parse_Characters(long first, long last) {}

int getnum4PE(const char *name) { return -1; }
