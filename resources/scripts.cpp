// The "scripts" section: every line names a script file (its first word).
// All files are declared first (pass 1 over every file), so functions and
// globals of later files are visible to earlier ones; then each file is
// compiled and its functions are copied into PElist in function-number
// order and offered to the function binding.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/resources.h"
#include "resources/scripts.h"

#include "core/settings.h"
#include "media/media.h"

PEFUNC *PElist = nullptr;
long PEtot = 0;
char **pe_files = nullptr;
long pe_filecount = 0;
void (*Init_PE_hook)(int number) = nullptr;

namespace {

char *copy_text(const char *text) {
  size_t n = strlen(text);
  char *out = static_cast<char *>(M_get(static_cast<long>(n) + 1, 1));
  memcpy(out, text, n);
  return out;
}

// Writes every function name to "funcs.txt" and ends the process; does
// nothing when the file cannot be created.
void show_functions() {
  FILE *f = fopen("funcs.txt", "w");
  if (!f) return;
  for (long i = 0; i < PEtot; i++) fprintf(f, "%s\n", PElist[i].name);
  fclose(f);
  KillGFX();
  printf("Function names written to funcs.txt as requested.\n");
  fflush(stdout);
  exit(1);
}

void wait_key() { WaitForKey(); }

// A compile error is reported like a resource script error: in colour on
// the console, with sound stopped, after a key. Hooks set by the caller win.
void connect_report() {
  if (!pe_setcolour) pe_setcolour = zarcon_colour;
  if (!pe_stopsound) pe_stopsound = media_stopsound;
  if (!pe_waitkey) pe_waitkey = wait_key;
}

// A second reading of the section replaces the first one's tables.
void free_functions() {
  if (PElist) {
    for (long i = 0; i < PEtot; i++) {
      if (PElist[i].name) M_free(PElist[i].name);
      if (PElist[i].code) M_free(PElist[i].code);
    }
    M_free(PElist);
  }
  if (pe_files) M_free(pe_files);
  PElist = nullptr;
  pe_files = nullptr;
  PEtot = 0;
  pe_filecount = 0;
}

}  // namespace

void Parse_Scripts(long first, long last) {
  if (editarea[0]) return;
  free_functions();
  ilog_printf("    Game scripts...");
  pe_filecount = 0;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (!line || line == NOTHING) continue;
    strupr(line);
    if (strcount(line) > 0) pe_filecount++;
  }
  pe_files = static_cast<char **>(M_get(pe_filecount > 0 ? pe_filecount : 1, sizeof(char *)));
  long n = 0;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (!line || line == NOTHING || strcount(line) == 0) continue;
    pe_files[n++] = hardfirst(line);
  }

  connect_report();
  long next = 0;
  PESINK sink;
  sink.counted = [](long total) {
    PEtot = total;
    PElist = static_cast<PEFUNC *>(M_get(PEtot + 1, sizeof(PEFUNC)));
    Plot(static_cast<int>(pe_filecount));
  };
  sink.take = [&](long file, OBJCODE &rec) {
    if (rec.size == 0) {
      char hint[512];
      snprintf(hint, sizeof hint, "%s in file %s", rec.name ? rec.name : "", pe_files[file]);
      ResourceError(first + 1, "Function probably missing END statement", hint);
    }
    PEFUNC &e = PElist[next];
    e.name = copy_text(rec.name);
    e.file = pe_files[file];
    e.code = static_cast<unsigned char *>(M_get(rec.size, 1));
    memcpy(e.code, rec.code, static_cast<size_t>(rec.size));
    e.codesize = rec.codesize;
    e.size = rec.size;
    e.local = rec.local;
    e.kind = rec.kind;
    if (Init_PE_hook) Init_PE_hook(static_cast<int>(next));
    next++;
  };
  sink.file_done = [](long) { Plot(0); };
  compiler_compile(pe_files, pe_filecount, sink);
  ilog_printf("\n");
  if (zar_showfuncs) show_functions();
}
