// Name lookups over the resource tables.
//
// Each index is the table's (name, entry) pairs sorted by name without regard
// to case, with a stable sort so that of two entries with the same name the
// earlier one comes first: a binary search then finds exactly what a walk of
// the table would. Until an index is built the lookups walk the table, so a
// caller never gets a wrong answer for asking early.

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "resources/internal.h"
#include "resources/scripts.h"

namespace {

struct NAMEINDEX {
  const char *name;
  int index;
};

struct LOOKUP {
  std::vector<NAMEINDEX> sorted;
  bool built = false;
};

LOOKUP sprites, sequences, tables, tiles, tilelinks, sounds, songs, rooftiles, lightmaps;

// Builds the index of `tot` entries whose names `name_of(i)` gives (null
// names, such as the empty entry 0 of some tables, are left out).
template <typename NameOf>
void build(LOOKUP &l, int from, int tot, NameOf name_of) {
  l.sorted.clear();
  for (int i = from; i < tot; i++)
    if (const char *n = name_of(i)) l.sorted.push_back({n, i});
  std::stable_sort(l.sorted.begin(), l.sorted.end(), [](const NAMEINDEX &a, const NAMEINDEX &b) {
    return istricmp(a.name, b.name) < 0;
  });
  l.built = true;
}

template <typename NameOf>
int linear(int from, int tot, const char *name, NameOf name_of) {
  if (!name) return -1;
  for (int i = from; i < tot; i++) {
    const char *n = name_of(i);
    if (n && istricmp(n, name) == 0) return i;
  }
  return -1;
}

template <typename NameOf>
int find(const LOOKUP &l, int from, int tot, const char *name, NameOf name_of) {
  if (!name) return -1;
  if (!l.built) return linear(from, tot, name, name_of);
  auto it = std::lower_bound(l.sorted.begin(), l.sorted.end(), name,
                             [](const NAMEINDEX &a, const char *n) { return istricmp(a.name, n) < 0; });
  if (it == l.sorted.end() || istricmp(it->name, name) != 0) return -1;
  return it->index;
}

const char *sprite_name(int i) { return SPlist[i].name; }
const char *sequence_name(int i) { return SQlist[i].name; }
const char *table_name(int i) { return DTlist[i].name; }
const char *tile_name(int i) { return TIlist[i].name; }
const char *tilelink_name(int i) { return TLlist[i].name; }
const char *sound_name(int i) { return wavtab[i].name; }
const char *song_name(int i) { return mustab[i].name; }
const char *rooftile_file(int i) { return RTlist[i].file; }
const char *lightmap_file(int i) { return LTlist[i].file; }

}  // namespace

void Init_Lookups() {
  ilog_quiet("Init lookups\n");
  if (SPtot < 1) quil_panic("No sprites", "Init_Lookups");
  if (SQtot < 1) quil_panic("No sequences", "Init_Lookups");
  if (CHtot < 1) quil_panic("No characters", "Init_Lookups");

  build(sprites, 0, SPtot, sprite_name);
  build(sequences, 0, SQtot, sequence_name);
  Init_CharLookups();
  if (PEtot > 0) Init_PELookups();
  if (DTtot > 0) build(tables, 0, DTtot, table_name);
  build(tilelinks, 1, TLtot, tilelink_name);
  build(sounds, 0, Waves, sound_name);
  build(songs, 0, Songs, song_name);
  build(rooftiles, 1, RTtot, rooftile_file);
  build(lightmaps, 1, LTtot, lightmap_file);
}

void Init_TileLookup() { build(tiles, 0, TItot, tile_name); }

void Resources_Clear() {
  for (LOOKUP *l : {&sprites, &sequences, &tables, &tiles, &tilelinks, &sounds, &songs, &rooftiles,
                    &lightmaps}) {
    std::vector<NAMEINDEX>().swap(l->sorted);  // a fresh load starts from nothing
    l->built = false;
  }
  SPlist = nullptr;
  SPtot = 0;
  SQlist = nullptr;
  SQtot = 0;
  TIlist = nullptr;
  TItot = 0;
  RTlist = nullptr;
  RTtot = 0;
  LTlist = nullptr;
  LTtot = 0;
  TLlist = nullptr;
  TLtot = 0;
  wavtab = nullptr;
  Waves = 0;
  mustab = nullptr;
  Songs = 0;
  DTlist = nullptr;
  DTtot = 0;
}

int getnum4sprite(const char *name) { return find(sprites, 0, SPtot, name, sprite_name); }
int getnum4sequence(const char *name) { return find(sequences, 0, SQtot, name, sequence_name); }
int getnum4table(const char *name) {
  if (DTtot < 1) return -1;
  return find(tables, 0, DTtot, name, table_name);
}
int getnum4tile(const char *name) { return find(tiles, 0, TItot, name, tile_name); }
int getnum4tilelink(const char *name) { return find(tilelinks, 1, TLtot, name, tilelink_name); }
int getnum4sound(const char *name) { return find(sounds, 0, Waves, name, sound_name); }
int getnum4music(const char *name) { return find(songs, 0, Songs, name, song_name); }
int getnum4rooftile(const char *file) { return find(rooftiles, 1, RTtot, file, rooftile_file); }
int getnum4lightmap(const char *file) { return find(lightmaps, 1, LTtot, file, lightmap_file); }

int getnum4sprite_slow(const char *name) { return linear(0, SPtot, name, sprite_name); }
int getnum4sequence_slow(const char *name) { return linear(0, SQtot, name, sequence_name); }
int getnum4table_slow(const char *name) { return linear(0, DTtot, name, table_name); }

bool res_iskeyword(const char *line, const char *keyword) {
  // Compare the first word in place: this runs for every line of every
  // section, several times, and must not churn the rotating buffers.
  size_t n = std::strlen(keyword);
  if (strncasecmp(line, keyword, n) != 0) return false;
  return line[n] == 0 || line[n] == ' ';
}

char *res_strdup(const char *text) {
  size_t n = std::strlen(text);
  char *copy = static_cast<char *>(M_get(static_cast<long>(n + 1), 1));
  std::memcpy(copy, text, n);
  return copy;
}

char *res_cutfirst(char *line) {
  if (char *space = std::strchr(line, ' ')) *space = 0;
  return line;
}

char *res_rest(char *line) {
  char *rest = strrest(line);
  strstrip(rest);
  return rest;
}

int res_count_keyword(long first, long last, const char *keyword) {
  int n = 0;
  for (long k = first + 1; k <= last; k++)
    if (res_iskeyword(resource_txt.line[k], keyword)) n++;
  return n;
}

int res_count_words(long first, long last, int words) {
  int n = 0;
  for (long k = first + 1; k <= last; k++)
    if (res_words(resource_txt.line[k]) >= words) n++;
  return n;
}
