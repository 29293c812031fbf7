// SOUNDS, MUSIC and TABLES sections, and the lookups into user tables.
//
// SOUNDS:  <name> <file> [nodrift]
// MUSIC:   <name> <file> [loop]
// TABLES:  name <table name>
//            key=integer|key=string   data=integer|data=string
//            list:
//              <key> <value>
//          end

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/media.h"
#include "resources/internal.h"

// Turns the script lines of three sections into global arrays and answers searches in the user
// tables. Sounds and music are counted, allocated and filled in one call each, while tables need
// PreScan_Tables first, to size DTlist and set the names, and then Parse_Tables, to read types and
// items and sort them. Words are cut inside the script text and the entries keep pointers to them,
// so that text has to outlive the arrays. Searches by number, and all by name except GetTableCase,
// depend on the sorted order because they halve the range at each step.
WAVEENTRY *wavtab;
int Waves;
MUSICENTRY *mustab;
int Songs;
DATATABLE *DTlist;
int DTtot;

namespace {

// Cuts the line into words in place (they then point into the script, which
// stays in memory) and returns how many of the first `max` were found.
int cut_words(char *line, char **word, int max) {
  // With max 3, "door  door.wav nodrift" gives three words; with max 2 the rest of the line stays
  // unexamined behind the second word's terminator. Cutting the same line again would find only
  // its first word, so anything else needed from it must be read beforehand.
  int n = 0;
  char *p = line;
  while (n < max) {
    while (*p == ' ') p++;
    // Blanks at the end of a line lead here and do not count as a word.
    if (!*p) break;
    word[n++] = p;
    while (*p && *p != ' ') p++;
    if (!*p) break;
    *p++ = 0;  // every word found ends here, the last one too
  }
  return n;
}

// SOUNDS and MUSIC share their shape: name, file, one flag word.
struct NAMEDFILE {
  char *name;
  char *file;
  bool flag;
};

// The line at `first` is left out and the one at `last` is included. `fill` receives a running
// index instead of a line number, so blank or one-word lines leave no gaps in the table.
template <typename Fill>
int read_named_files(long first, long last, const char *flagword, Fill fill) {
  int n = 0;
  for (long k = first + 1; k <= last; k++) {
    char *w[3];
    int words = cut_words(resource_txt.line[k], w, 3);
    if (words < 2) continue;
    // A third word other than flagword raises no error; the flag just stays false.
    fill(n++, NAMEDFILE{w[0], w[1], words == 3 && !istricmp(w[2], flagword)});
  }
  return n;
}

}  // namespace

void Parse_Sounds(long first, long last) {
  // Count before reading: read_named_files ends each line after its first word, so a later count
  // could not find two words there. Its own two-word minimum has to agree with the 2 passed here,
  // or entries would run past the table.
  Waves = res_count_words(first, last, 2);
  ilog_printf("    Creating %d sound entries", Waves);
  wavtab = static_cast<WAVEENTRY *>(res_table(Waves, sizeof(WAVEENTRY)));
  ilog_printf(" %d bytes allocated\n", static_cast<int>(Waves * sizeof(WAVEENTRY)));
  read_named_files(first, last, "nodrift", [](int i, const NAMEDFILE &f) {
    wavtab[i].name = f.name;
    wavtab[i].file = f.file;
    wavtab[i].nodrift = f.flag;
  });
}

void Parse_Music(long first, long last) {
  Songs = res_count_words(first, last, 2);
  ilog_printf("    Creating %d music entries", Songs);
  mustab = static_cast<MUSICENTRY *>(res_table(Songs, sizeof(MUSICENTRY)));
  ilog_printf(" using %d bytes\n", static_cast<int>(Songs * sizeof(MUSICENTRY)));
  read_named_files(first, last, "loop", [](int i, const NAMEDFILE &f) {
    mustab[i].name = f.name;
    // The name is lowered inside the script text itself. Sound file names keep their case.
    mustab[i].file = strlwr(f.file);
    mustab[i].loop = f.flag;
  });
}

// ---------------------------------------------------------------- tables

void PreScan_Tables(long first, long last) {
  DTtot = res_count_keyword(first, last, "name");
  ilog_printf("    Creating %d lookup tables ", DTtot);
  DTlist = static_cast<DATATABLE *>(res_table(DTtot, sizeof(DATATABLE)));
  ilog_printf("using %d bytes\n", static_cast<int>(DTtot * sizeof(DATATABLE)));

  // Parse_Tables steps through the same "name" lines in the same order, so this index and its own
  // `cur` mean the same table.
  int cur = 0;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    // A "name" line with nothing after it gets no entry here; Parse_Tables reports it as an error.
    if (!res_iskeyword(line, "name") || res_words(line) < 2) continue;
    DTlist[cur++].name = res_rest(line);
  }
}

namespace {

// The initial values mean "not found": -1 for the two line numbers, 0 for the two types, which
// otherwise hold 'i' or 's'.
struct TABLEBLOCK {
  long list = -1;
  long end = -1;
  char keytype = 0;
  char datatype = 0;
  int items = 0;
};

// Stopping at the next "name" keeps a table without its own "end" from borrowing the following
// one's. The first match wins, so "key=integer" followed by "key=string" stays 'i', and type lines
// are found even below the list.
TABLEBLOCK table_look_ahead(long from, long last) {
  TABLEBLOCK b;
  for (long k = from; k <= last; k++) {
    const char *line = resource_txt.line[k];
    if (res_iskeyword(line, "name")) break;
    if (b.list < 0 && res_iskeyword(line, "list:")) b.list = k;
    if (!b.keytype && res_iskeyword(line, "key=integer")) b.keytype = 'i';
    if (!b.keytype && res_iskeyword(line, "key=string")) b.keytype = 's';
    if (!b.datatype && res_iskeyword(line, "data=integer")) b.datatype = 'i';
    if (!b.datatype && res_iskeyword(line, "data=string")) b.datatype = 's';
    if (b.end < 0 && res_iskeyword(line, "end")) b.end = k;
  }
  if (b.list >= 0 && b.end >= 0)
    for (long k = b.list + 1; k < b.end; k++)
      if (res_words(resource_txt.line[k]) >= 1) b.items++;
  return b;
}

// This order must match the comparisons in find_item_s and find_item_i, otherwise their binary
// search would miss keys that exist.
bool item_less(const DATATABLE &t, const DATAITEM &a, const DATAITEM &b) {
  if (t.keytype == 's') return istricmp(a.skey, b.skey) < 0;
  return a.ikey < b.ikey;
}

}  // namespace

void Parse_Tables(long first, long last) {
  if (DTtot < 1) return;
  ilog_printf("    User Lookup Tables");
  Plot(DTtot);

  int cur = 0;
  bool open = false;
  // Filled at a "name" line and still needed at that table's "list:" and "end" lines, so it lives
  // outside the loop.
  TABLEBLOCK block;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (res_words(line) < 1) continue;
    const std::string wordcopy = strfirst(line);
    const char *word = wordcopy.c_str();
    // Null once the last table is closed; the "list:" and "end" branches therefore test `open`
    // before they use it.
    DATATABLE *t = cur < DTtot ? &DTlist[cur] : nullptr;

    if (!istricmp(word, "name")) {
      if (strgetword(line, 2) == NOTHING) ResourceError(k, "NA: This table has no name", nullptr);
      t->keytype = t->datatype = 0;
      t->count = 0;
      block = table_look_ahead(k + 1, last);
      if (block.list < 0) ResourceError(k, "NA: This table has no LIST: entry!", t->name);
      if (block.end < 0) ResourceError(k, "NA: This table has no END entry!", t->name);
      if (!block.keytype) ResourceError(k, "NA: Key type not set for this list", t->name);
      if (!block.datatype) ResourceError(k, "NA: List type not set for this list", t->name);
      if (block.items < 1) ResourceError(k, "NA: This table has no items at all!", t->name);
      t->keytype = block.keytype;
      t->datatype = block.datatype;
      // Sized by the look-ahead's count. The item walk below skips lines by the same test, so its
      // index stays inside this block.
      t->item = static_cast<DATAITEM *>(M_get(block.items, sizeof(DATAITEM)));
      open = true;
    }
    if (!istricmp(word, "list:")) {
      if (!open) ResourceError(k, "LI: This table has no name", nullptr);
      if (block.list < 0) ResourceError(k, "LI: This table has no LIST: entry!", t->name);
      if (block.end < 0) ResourceError(k, "LI: This table has no END entry!", t->name);
      int n = 0;
      for (long j = block.list + 1; j < block.end; j++) {
        char *item = resource_txt.line[j];
        if (res_words(item) < 1) continue;
        char *w[2];
        int words = cut_words(item, w, 2);
        // Reported at the "list:" line, like every error of this walk.
        if (words < 1) ResourceError(k, "LI: No key.  Tables must be <key> <item>", t->name);
        if (words < 2) ResourceError(k, "LI: No item.  Tables must be <key> <item>", t->name);
        DATAITEM &it = t->item[n++];
        // Numbers are decimal: "12abc" gives 12, and a word without leading digits gives 0 with no
        // error.
        if (t->datatype == 'i')
          it.idata = static_cast<int>(std::strtol(w[1], nullptr, 10));
        else
          it.sdata = w[1];
        if (t->keytype == 'i')
          it.ikey = static_cast<int>(std::strtol(w[0], nullptr, 10));
        else
          it.skey = w[0];
      }
    }
    if (!istricmp(word, "end")) {
      // A stray "end" would move every later table onto the wrong entry.
      if (!open) ResourceError(k, "EN: This END has no table NAME before it", nullptr);
      open = false;
      const DATATABLE &tab = *t;
      // Equal keys keep their script order, so keys b, a, B become a, b, B and a search for "B"
      // returns the "b" row.
      std::stable_sort(t->item, t->item + block.items,
                       [&tab](const DATAITEM &a, const DATAITEM &b) { return item_less(tab, a, b); });
      // The count is 0 from the "name" line up to here, so no search can run over unsorted items.
      t->count = block.items;
      Plot(0);
      cur++;
    }
  }
  ilog_printf("\n");
}

// ---------------------------------------------------------------- table lookups

namespace {

DATAITEM *find_item_s(int table, const char *key) {
  if (table < 0 || table >= DTtot || !key) return nullptr;
  DATATABLE &t = DTlist[table];
  DATAITEM *end = t.item + t.count;
  // This finds the first key that is not smaller, which need not be equal; hence the test that
  // follows.
  DATAITEM *it = std::lower_bound(t.item, end, key, [](const DATAITEM &a, const char *k) {
    return istricmp(a.skey, k) < 0;
  });
  if (it == end || istricmp(it->skey, key) != 0) return nullptr;
  return it;
}

DATAITEM *find_item_i(int table, int key) {
  if (table < 0 || table >= DTtot) return nullptr;
  DATATABLE &t = DTlist[table];
  DATAITEM *end = t.item + t.count;
  // With keys 10, 20 and 30, key 25 stops at 30 and fails the equality test, while key 40 stops at
  // `end`, which must not be read.
  DATAITEM *it =
      std::lower_bound(t.item, end, key, [](const DATAITEM &a, int k) { return a.ikey < k; });
  if (it == end || it->ikey != key) return nullptr;
  return it;
}

// A null name must not reach printf's %s.
void report_unknown_table(const char *table) {
  Bug("Get_Data: Cannot find table called '%s' in section: tables\n", table ? table : "(null)");
}

}  // namespace

DATAITEM *GetTableName_s(const char *table, const char *key) {
  int t = getnum4table(table);
  if (t < 0) {
    report_unknown_table(table);
    return nullptr;
  }
  // A table with integer keys has only ikey filled, so a string search must not reach it; the
  // result is null without a report.
  return DTlist[t].keytype == 's' ? find_item_s(t, key) : nullptr;
}

DATAITEM *GetTableName_i(const char *table, int key) {
  int t = getnum4table(table);
  // Unlike the string version, an unknown table is not reported here.
  if (t < 0) return nullptr;
  return DTlist[t].keytype == 'i' ? find_item_i(t, key) : nullptr;
}

DATAITEM *GetTableNum_s(int table, const char *key) {
  // The range tests must stand before the keytype test, which already reads DTlist[table].
  if (table < 0 || table >= DTtot || DTlist[table].keytype != 's') return nullptr;
  return find_item_s(table, key);
}

DATAITEM *GetTableNum_i(int table, int key) {
  if (table < 0 || table >= DTtot || DTlist[table].keytype != 'i') return nullptr;
  return find_item_i(table, key);
}

DATAITEM *GetTableCase(const char *table, const char *key) {
  int t = getnum4table(table);
  if (t < 0) {
    report_unknown_table(table);
    return nullptr;
  }
  const DATATABLE &tab = DTlist[t];
  if (tab.keytype != 's' || tab.datatype != 's' || !key) return nullptr;
  // The items are sorted without regard to case, so "Abc" and "abc" are equal neighbours and a
  // binary search would return whichever came first in the script. Comparing every row exactly
  // finds the one meant.
  for (int i = 0; i < tab.count; i++)
    if (std::strcmp(tab.item[i].skey, key) == 0) return &tab.item[i];
  return nullptr;
}
