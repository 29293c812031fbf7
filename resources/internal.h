// Helpers shared by the section parsers of this folder only.
#pragma once

#include "resources/resources.h"

// Empties every table this folder owns (and their name indexes), so that a
// second LoadResources in one process starts from nothing.
void Resources_Clear();

// Builds the tile name index; called once the TILES section is read.
void Init_TileLookup();

// The line's first word equals `keyword`, without regard to case.
bool res_iskeyword(const char *line, const char *keyword);

// Number of words on the line.
inline int res_words(const char *line) { return strcount(line); }

// Cuts a cleaned line in place after its first word and returns it; what
// followed the first word stays intact behind the cut.
char *res_cutfirst(char *line);

// What follows the line's first word, blanks stripped, in place (names that
// may hold blanks: "name walk north"). NOTHING when the line has one word.
char *res_rest(char *line);

// Body lines of the section (first, last] whose first word is `keyword`.
int res_count_keyword(long first, long last, const char *keyword);
// Body lines of the section (first, last] with at least `words` words.
int res_count_words(long first, long last, int words);

// A table of `count` zeroed entries plus the spare one behind them. A
// section without entries still gets its spare (M_get refuses 0).
inline void *res_table(long count, long size) { return M_get(count > 0 ? count : 1, size); }

// An owned copy of text (M_get).
char *res_strdup(const char *text);

// While a load runs, the picture cache files it converts are written by a
// thread of their own, so that the file system's work on them overlaps the
// loader's; end_cache_writes() waits for every one and logs those that
// could not be written. Outside a load they are written at once.
void begin_cache_writes();
void end_cache_writes();
