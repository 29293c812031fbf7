// PLACEHOLDERS, to be deleted when the real definitions land:
//   PreScan_Characters, Parse_Characters -> resources/characters.cpp (world)
//   Parse_Scripts                        -> resources/scripts.cpp (compiler)
//   getnum4PE                            -> script function lookups (world)
// Until then the CHARACTERS and "scripts" sections are read by nobody and no
// tile can name a script function.
//
// Weak stand-ins for names of other folders (see placeholders.h); a real
// definition linked in replaces each of them:
//   imgcachedir, Plot, WaitForKey, zarcon_colour -> media

#include "resources/placeholders.h"
#include "resources/resources.h"

void PreScan_Characters(long first, long last) {
  ilog_printf("    (placeholder) CHARACTERS section not read yet\n");
}

void Parse_Characters(long first, long last) {}

void Parse_Scripts(long first, long last) {
  ilog_printf("    (placeholder) scripts section not compiled yet\n");
}

int getnum4PE(const char *name) { return -1; }

__attribute__((weak)) char imgcachedir[PLACEHOLDER_IMGCACHEDIR_SIZE];
__attribute__((weak)) void Plot(int n) {}
__attribute__((weak)) int WaitForKey() { return 0; }
__attribute__((weak)) void zarcon_colour(int r, int g, int b) {}
