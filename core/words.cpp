// Word, number, case and path helpers: the vocabulary of every parser.
//
// A blank is any byte from 1 to 32; a word is a maximal run of non-blanks.
// strfirst alone ends its word at the space character only, so a tab inside
// a first word stays part of it.
#include "core/quillib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char nothing_text[4];
// Results handed out by strLocalBuf live here in turn, so a caller can hold several at once but
// none for long.
char rotating[QUIL_NBUFS][QUIL_BUFSIZE];
// Starts on the last slot because strLocalBuf steps before it hands out, so the first call gets
// slot 0.
int rotating_index = QUIL_NBUFS - 1;

inline bool blank(unsigned char c) { return c >= 1 && c <= 32; }
inline int lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Working copies hold at most this many characters of their argument.
constexpr size_t WORK_MAX = QUIL_BUFSIZE - 1;

}  // namespace

// Callers tell "no result" by comparing the pointer with NOTHING, so it must keep pointing at the
// same place.
char *NOTHING = nothing_text;

// The returned buffer is reused after QUIL_NBUFS further calls. A text that must last longer has
// to be copied out.
char *strLocalBuf() {
  rotating_index = (rotating_index + 1) % QUIL_NBUFS;
  rotating[rotating_index][0] = '\0';
  return rotating[rotating_index];
}

// Returns a rotating copy cut at WORK_MAX characters, or NOTHING. A text that begins with a space
// gives NOTHING, since the word before that space has length 0.
char *strfirst(const char *text) {
  if (!text || text == NOTHING || !*text || *text == '\n') return NOTHING;
  const char *end = strchr(text, ' ');
  size_t len = end ? static_cast<size_t>(end - text) : strlen(text);
  if (len > WORK_MAX) len = WORK_MAX;
  // A stretch of tabs or other blanks before the first space is no word, so it gives NOTHING.
  bool allblank = true;
  for (size_t i = 0; i < len && allblank; i++) allblank = blank(static_cast<unsigned char>(text[i]));
  if (allblank) return NOTHING;
  char *out = strLocalBuf();
  memcpy(out, text, len);
  out[len] = '\0';
  return out;
}

// Returns a pointer into the argument, not a copy: "take  lamp now" gives the address of "lamp
// now". hardfirst depends on this to cut the caller's text.
char *strrest(const char *text) {
  if (!text) return NOTHING;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (blank(*p)) p++;
  while (*p && !blank(*p)) p++;
  while (blank(*p)) p++;
  if (!*p) return NOTHING;
  return const_cast<char *>(reinterpret_cast<const char *>(p));
}

int strcount(const char *text) {
  if (!text) return 0;
  int count = 0;
  bool inword = false;
  // Looks no further than WORK_MAX characters, the same reach as the working copy in strgetword,
  // so words beyond it are not counted.
  for (size_t i = 0; text[i] && i < WORK_MAX; i++) {
    bool b = blank(static_cast<unsigned char>(text[i]));
    if (!b && !inword) count++;
    inword = !b;
  }
  return count;
}

// For n above 1, walks a local copy and counts a new word where a blank is followed by a
// non-blank. With "a  b c" and n = 2, the blank at 1 is followed by another blank and is passed
// over; the blank at 2 is followed by 'b', which makes the count 2 and returns "b".
char *strgetword(const char *text, int n) {
  if (n == 1) return strfirst(text);
  if (!text || n < 1) return NOTHING;
  char work[QUIL_BUFSIZE];
  size_t len = strnlen(text, WORK_MAX);
  memcpy(work, text, len);
  work[len] = '\0';
  int count = 1;
  for (size_t i = 0; i < len; i++) {
    if (!blank(static_cast<unsigned char>(work[i]))) continue;
    work[i] = '\0';
    if (!blank(static_cast<unsigned char>(work[i + 1]))) {
      // strfirst copies into a rotating buffer, so the result does not point into the local work
      // array.
      if (++count == n) return strfirst(work + i + 1);
    }
  }
  return NOTHING;
}

// With no words or a null text the count is 0, which strgetword answers with NOTHING.
char *strlast(const char *text) { return strgetword(text, strcount(text)); }

char *hardfirst(char *text) {
  char *first = strfirst(text);
  if (!strstr(text, first)) quil_panic("Oh no!  The string vanished", first);
  char *second = strrest(text);
  // Writing the zero shortens the caller's own string: "take lamp" becomes "take ", and strstrip
  // then removes the blank left at the end.
  if (second != NOTHING) *second = '\0';
  strstrip(text);
  return text;
}

void strstrip(char *text) {
  if (!text || text == NOTHING) return;
  size_t len = strlen(text);
  if (len < 2) return;
  size_t start = 0;
  while (start < len && blank(static_cast<unsigned char>(text[start]))) start++;
  // A text made of blanks alone is left as it is.
  if (start == len) return;
  size_t end = len;
  while (end > start && blank(static_cast<unsigned char>(text[end - 1]))) end--;
  // Source and target overlap when leading blanks are dropped, so memcpy would not do.
  memmove(text, text + start, end - start);
  text[end - start] = '\0';
}

void strdeck(char *text, char ch) {
  for (; text && *text; text++)
    if (*text == ch) *text = ' ';
}

// Judged on the value itself: narrowing first would make 256 + 32 a blank.
int isxspace(int ch) { return ch >= 1 && ch <= 32 ? 1 : 0; }
int iisxspace(int ch) { return isxspace(ch); }

// Checks characters only, not their order: "5-3" passes, and strgetnumber would then read it as 5.
int strisnumber(const char *text) {
  if (!text || !*text) return 0;
  for (; *text; text++)
    if (!(*text >= '0' && *text <= '9') && *text != '+' && *text != '-') return 0;
  return 1;
}

long strgetnumber(const char *text) { return text ? strtol(text, nullptr, 10) : 0; }

char *itoa(long value, char *buffer, int radix) {
  if (radix == 10) {
    sprintf(buffer, "%ld", value);
  } else if (radix == 16) {
    // Hexadecimal shows the bit pattern, so -1 comes out as a row of f digits, not with a minus
    // sign.
    sprintf(buffer, "%lx", static_cast<unsigned long>(value));
  } else {
    char detail[32];
    snprintf(detail, sizeof detail, "%d", radix);
    quil_panic("itoa() - unsupported radix", detail);
  }
  return buffer;
}

char *strupr(char *text) {
  for (char *p = text; p && *p; p++)
    if (*p >= 'a' && *p <= 'z') *p -= 'a' - 'A';
  return text;
}

char *strlwr(char *text) {
  for (char *p = text; p && *p; p++) *p = static_cast<char>(lower(static_cast<unsigned char>(*p)));
  return text;
}

char *strslash(char *text) {
  for (char *p = text; p && *p; p++)
    if (*p == '\\') *p = '/';
  return text;
}

char *strwinslash(char *text) {
  for (char *p = text; p && *p; p++)
    if (*p == '/') *p = '\\';
  return text;
}

// A null argument gives 666, so it never counts as a match, not even against another null.
int istricmp(const char *a, const char *b) {
  if (!a || !b) return 666;
  for (;; a++, b++) {
    int ca = lower(static_cast<unsigned char>(*a)), cb = lower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
}

int istricmp_fuzzy(const char *a, const char *b) {
  if (!a || !b) return 666;
  for (;; a++, b++) {
    int ca = lower(static_cast<unsigned char>(*a)), cb = lower(static_cast<unsigned char>(*b));
    // A star on either side at the first difference ends the comparison as a match: "lamp*"
    // matches "lampost" and also plain "lamp".
    if (ca != cb) return (ca == '*' || cb == '*') ? 0 : ca - cb;
    if (!ca) return 0;
  }
}

char *quil_strlcpy_or_die(char *dst, const char *src, size_t dstsize, const char *what) {
  size_t len = strlen(src);
  // dstsize includes the final zero, so an 8-byte field takes 7 characters and a text of 8 stops
  // the program instead of being cut.
  if (len >= dstsize) {
    char message[160];
    snprintf(message, sizeof message, "%s is too long (at most %zu characters):", what, dstsize - 1);
    quil_panic(message, src);
  }
  memcpy(dst, src, len + 1);
  return dst;
}
