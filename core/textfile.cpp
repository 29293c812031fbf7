// Text files as arrays of lines cut in place inside one owned buffer. The
// parsers keep pointers into these lines for as long as the record lives.
#include "core/textfile.h"

#include "core/quillib.h"

#include <cstring>

namespace {

// Inside double-quoted stretches blanks become this byte, so that a quoted
// text survives the split as one word; it is turned back afterwards.
constexpr unsigned char QUOTED_BLANK = 254;
// How far strcount looks into a text.
constexpr long COUNT_MAX = QUIL_BUFSIZE - 1;

}  // namespace

void TF_init(TEXTFILE *tf) {
  if (!tf) return;
  tf->buffer = nullptr;
  tf->length = 0;
  tf->lines = 0;
  tf->line = nullptr;
  tf->wordcount = nullptr;
  tf->words = nullptr;
  tf->wordstore = nullptr;
}

void TF_load(TEXTFILE *tf, const char *name) {
  char path[IFILE_PATHMAX];
  if (!loadfile(name, path)) quil_panic("Could not open text file:", name);

  IHANDLE *h = iopen(path);
  long length = ifilelength(h);
  tf->buffer = static_cast<char *>(M_get(length + 1, 1));
  long got = length > 0 ? iread(tf->buffer, static_cast<int>(length), h) : 0;
  iclose(h);
  // A file that shrank under us is taken at the size actually read, so the
  // line walk below never looks at bytes that were not filled.
  if (got < 0) got = 0;
  tf->length = got;
  tf->buffer[got] = 0;

  long count = 1;
  for (long i = 0; i < got; i++)
    if (tf->buffer[i] == '\n') count++;
  tf->lines = count;
  tf->line = static_cast<char **>(M_get(count, sizeof(char *)));
  tf->wordcount = nullptr;
  tf->words = nullptr;
  tf->wordstore = nullptr;

  long n = 0;
  tf->line[n++] = tf->buffer;
  for (long i = 0; i < got; i++) {
    if (tf->buffer[i] != '\n') continue;
    tf->buffer[i] = 0;
    if (i > 0 && tf->buffer[i - 1] == '\r') tf->buffer[i - 1] = 0;
    tf->line[n++] = tf->buffer + i + 1;
  }
}

void TF_splitwords(TEXTFILE *tf, char comment) {
  if (!tf || tf->words) return;
  long lines = tf->lines > 0 ? tf->lines : 1;
  tf->wordcount = static_cast<int *>(M_get(lines, sizeof(int)));
  tf->words = static_cast<char ***>(M_get(lines, sizeof(char **)));

  // First walk, per line: cut the comment off, mark the blanks inside
  // quotes and count the words cut at spaces, so that one block can hold
  // every line's word array. A line counts as empty when strcount would
  // find no word in what is left of it (no byte above 32 among its first
  // COUNT_MAX).
  long total = 0;
  for (long k = 0; k < tf->lines; k++) {
    char *s = tf->line[k];
    if (!s) continue;
    // Marking only follows a quote, itself above 32, so whether the line
    // has a word can be told from the text as it is.
    bool any = false;
    for (long i = 0; i < COUNT_MAX && s[i] && !(comment && s[i] == comment); i++)
      if (static_cast<unsigned char>(s[i]) > 32) {
        any = true;
        break;
      }
    bool inside = false, prev_space = true;
    int cut = 0;
    for (char *p = s; *p; p++) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == static_cast<unsigned char>(comment)) {
        *p = 0;
        break;
      }
      if (c == '"') {
        inside = !inside;
      } else if (inside && c <= 32) {
        *p = static_cast<char>(QUOTED_BLANK);
        c = QUOTED_BLANK;
      }
      bool space = c == ' ';
      cut += !space && prev_space;
      prev_space = space;
    }
    if (!any) continue;
    tf->wordcount[k] = cut;
    total += cut;
  }
  if (total == 0) return;
  tf->wordstore = static_cast<char **>(M_get(total, sizeof(char *)));

  // Second walk: the words themselves, quoted blanks turned back. Every cut
  // counted above starts a word here, so each counted word has a pointer.
  char **w = tf->wordstore;
  for (long k = 0; k < tf->lines; k++) {
    if (tf->wordcount[k] <= 0) continue;
    tf->words[k] = w;
    char *p = tf->line[k];
    while (*p) {
      if (*p == ' ') {
        p++;
        continue;
      }
      *w++ = p;
      for (; *p && *p != ' '; p++)
        if (static_cast<unsigned char>(*p) == QUOTED_BLANK) *p = ' ';
      if (*p) *p++ = 0;
    }
  }
}

void TF_term(TEXTFILE *tf) {
  if (!tf) return;
  // The word arrays go whether or not a file was loaded: splitting an
  // empty record still allocates them.
  if (tf->words) M_free(tf->words);
  if (tf->wordstore) M_free(tf->wordstore);
  if (tf->wordcount) M_free(tf->wordcount);
  if (tf->buffer) M_free(tf->buffer);
  if (tf->line) M_free(tf->line);
  tf->buffer = nullptr;
  tf->line = nullptr;
  tf->words = nullptr;
  tf->wordstore = nullptr;
  tf->wordcount = nullptr;
  tf->length = 0;
  tf->lines = 0;
}
