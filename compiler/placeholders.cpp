// PLACEHOLDER: stand-ins for the text-file reader until the core file layer
// provides it. They are weak so that the real definitions win; delete this
// file once core/textfile.h is implemented.
#include <cstring>

#include "compiler/compiler.h"

// Loads a text file through pe_load_plainfile and splits its lines in place into words. TF_init
// zeroes the struct, TF_load fills it, and TF_splitwords adds word pointers into the line text
// instead of copying it, so the words last only as long as that text. TF_term frees the arrays and
// zeroes the struct again.
__attribute__((weak)) void TF_init(TEXTFILE *tf) {
  if (tf) memset(tf, 0, sizeof *tf);
}

__attribute__((weak)) void TF_load(TEXTFILE *tf, const char *name) { pe_load_plainfile(tf, name); }

__attribute__((weak)) void TF_splitwords(TEXTFILE *tf, char comment) {
  // A second call stops here, because the first has already cut the lines up with NULs.
  if (tf->words) return;
  tf->wordcount = static_cast<int *>(M_get(tf->lines, sizeof(int)));
  tf->words = static_cast<char ***>(M_get(tf->lines, sizeof(char **)));
  for (long i = 0; i < tf->lines; i++) {
    char *line = tf->line[i];
    if (char *c = strchr(line, comment)) *c = '\0';
    bool quoted = false;
    // White space inside quotes becomes byte 254, so the split below keeps "a b" as one word.
    for (char *p = line; *p; p++) {
      if (*p == '"') quoted = !quoted;
      else if (quoted && static_cast<unsigned char>(*p) <= 32) *p = static_cast<char>(254);
    }
    int n = strcount(line);
    if (n == 0) continue;
    tf->wordcount[i] = n;
    char **w = static_cast<char **>(M_get(n < 16 ? 16 : n, sizeof(char *)));
    tf->words[i] = w;
    int k = 0;
    for (char *p = line; *p;) {
      if (*p == ' ' || (static_cast<unsigned char>(*p) >= 1 && static_cast<unsigned char>(*p) <= 32)) {
        p++;
        continue;
      }
      w[k++] = p;
      while (*p && static_cast<unsigned char>(*p) > 32) p++;
      if (*p) *p++ = '\0';
    }
    // Turns byte 254 back into a space; a quoted tab therefore also ends up as a space.
    for (int j = 0; j < k; j++)
      for (char *p = w[j]; *p; p++)
        if (static_cast<unsigned char>(*p) == 254) *p = ' ';
  }
}

__attribute__((weak)) void TF_term(TEXTFILE *tf) {
  if (tf->buffer && tf->words)
    for (long i = 0; i < tf->lines; i++)
      if (tf->words[i]) M_free(tf->words[i]);
  if (tf->words) M_free(tf->words);
  if (tf->wordcount) M_free(tf->wordcount);
  if (tf->buffer) M_free(tf->buffer);
  if (tf->line) M_free(tf->line);
  memset(tf, 0, sizeof *tf);
}
