// TILES, TILELINK, ROOFTILES and LIGHTMAPS sections.
//
// TILES:     name <tile name, at most 31 letters>
//              sequence <seq>  description "<text>"  solid  blocklight  water
//              cost <n>  scroll <x> <y>  function <script function>
//              blank <sides LRUD> <seq>
// TILELINK:  name <link name>  tile <tile>  N|S|E|W|NE|NW|SE|SW <link name>
// ROOFTILES: <picture> [stand_under|dark]      (entry 0 is "no roof")
// LIGHTMAPS: <picture>                         (entry 0 is "no light")

#include <cstring>
#include <string>

#include "core/settings.h"
#include "media/media.h"
#include "object/object.h"
#include "resources/internal.h"

// Reads four sections into global arrays, loading the roof and light pictures on the way. Tiles
// name sequences and script functions, and tile links name tiles, so those names must be
// searchable before the parsers here run. PreScan_TileLink has to come before Parse_TileLink: it
// sets all link names first, so that a neighbour may be defined further down, and the parser then
// adds the back-links that are absent. Links, roofs and lights number their real entries from 1,
// whereas tiles start at 0.
TILE *TIlist;
int TItot;
ROOFTILE *RTlist;
int RTtot;
LIGHTMAP *LTlist;
int LTtot;
TILELINK *TLlist;
int TLtot;

namespace {

// The keywords of a tile. Each row is tried without regard to case. Tiles
// carry the object record's flag values, so that map queries can treat a
// square's tile and its objects alike.
enum TileKind { TK_NAME, TK_SEQUENCE, TK_DESCRIPTION, TK_FLAG, TK_COST, TK_SCROLL, TK_FUNCTION, TK_BLANK };

struct TileKeyword {
  const char *word;
  TileKind kind;
  int flag;  // TK_FLAG
};

constexpr TileKeyword tile_keywords[] = {
    {"name", TK_NAME, 0},
    {"sequence", TK_SEQUENCE, 0},
    {"description", TK_DESCRIPTION, 0},
    {"solid", TK_FLAG, IS_SOLID},
    {"blocklight", TK_FLAG, DOES_BLOCKLIGHT},
    {"blockslight", TK_FLAG, DOES_BLOCKLIGHT},
    {"water", TK_FLAG, IS_WATER},
    {"cost", TK_COST, 0},
    {"scroll", TK_SCROLL, 0},
    {"function", TK_FUNCTION, 0},
    {"blank", TK_BLANK, 0},
};

const TileKeyword *find_tile_keyword(const char *word) {
  for (const TileKeyword &row : tile_keywords)
    if (!istricmp(word, row.word)) return &row;
  return nullptr;
}

// Index into a tile's blank table from the sides a "blank" line names.
int blank_index(const char *sides) {
  // Each side is one bit, so "LU" gives 1 + 4 = 5 and all four sides give 15. Repeated letters
  // change nothing and other characters are ignored, which keeps the result within the 16 entries
  // of a blank table.
  int index = 0;
  for (const char *p = sides; *p; p++) {
    switch (*p) {
      case 'L': case 'l': index |= 1; break;
      case 'R': case 'r': index |= 2; break;
      case 'U': case 'u': index |= 4; break;
      case 'D': case 'd': index |= 8; break;
      default: break;
    }
  }
  return index;
}

// The quoted text of a description line, cut out in place; null when the
// line's second word does not start with a double quote.
char *quoted_text(char *line) {
  char *rest = strrest(line);
  if (rest == NOTHING || rest[0] != '"') return nullptr;
  // The cut is made at the last quote, so quotes inside the text survive. With a single quote both
  // pointers are equal, nothing is cut and the text runs to the end of the line. The result points
  // into the line, which must stay in memory as long as the tile.
  char *open = std::strchr(line, '"');
  char *close = std::strrchr(line, '"');
  if (close != open) *close = 0;
  return open + 1;
}

}  // namespace

// ---------------------------------------------------------------- tiles

void Parse_Tiles(long first, long last) {
  TItot = res_count_keyword(first, last, "name");
  ilog_printf("    Creating %d tiles ", TItot);
  TIlist = static_cast<TILE *>(res_table(TItot, sizeof(TILE)));
  ilog_printf("using %d bytes\n", static_cast<int>(TItot * sizeof(TILE)));
  ilog_printf("    Loading tiles..");
  Plot(TItot);

  int cur = -1;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (res_words(line) < 1) continue;
    const std::string wordcopy = strfirst(line);
    const char *word = wordcopy.c_str();
    const char *arg = strgetword(line, 2);

    const TileKeyword *kw = find_tile_keyword(word);

    if (kw && kw->kind == TK_NAME) {
      if (arg == NOTHING) ResourceError(k, "NA: This tile has no name", nullptr);
      TILE &t = TIlist[++cur];
      char *name = res_rest(line);
      t.name = name;
      t.blank = nullptr;
      t.cost = 1;
      t.function = -1;
      if (std::strlen(name) > TILE_NAME_MAX) ResourceError(k, "This name exceeds 31 letters", name);
      Plot(0);
      continue;
    }
    if (cur < 0) ResourceError(k, "NA: The tile's name must come first", nullptr);
    TILE &t = TIlist[cur];
    if (!kw) {
      if (skip_unk) continue;
      ResourceError(k, "Unknown keyword:", word);
    }

    switch (kw->kind) {
      case TK_NAME:
        break;
      case TK_SEQUENCE: {
        int seq = getnum4sequence(arg);
        if (seq < 0) ResourceError(k, "Could not find sequence:", arg);
        // The name copy is kept with the tile for the game; it must fit whole.
        if (std::strlen(arg) > TILE_NAME_MAX)
          ResourceError(k, "This sequence name exceeds 31 letters", arg);
        t.form = &SQlist[seq];
        std::strcpy(t.seqname, arg);
        t.frame = 0;
        t.step = 1;
        break;
      }
      case TK_DESCRIPTION: {
        char *text = quoted_text(line);
        if (!text) ResourceError(k, "Invalid string", arg);
        t.desc = text;
        break;
      }
      case TK_FLAG:
        t.flags |= kw->flag;
        break;
      case TK_COST:
        if (!strisnumber(arg)) ResourceError(k, "The movement cost must be a number.", nullptr);
        t.cost = static_cast<int>(strgetnumber(arg));
        break;
      case TK_SCROLL: {
        const char *y = strgetword(line, 3);
        if (!strisnumber(arg))
          ResourceError(k, "The scrolling X coordinate must be a number.", nullptr);
        if (!strisnumber(y)) ResourceError(k, "The scrolling Y coordinate must be a number.", nullptr);
        t.sdx = static_cast<int>(strgetnumber(arg));
        t.sdy = static_cast<int>(strgetnumber(y));
        break;
      }
      case TK_FUNCTION: {
        int pe = getnum4PE(arg);
        if (pe < 0) ResourceError(k, "Cannot find script function", arg);
        t.function = pe;
        break;
      }
      case TK_BLANK: {
        if (!fixwalls) break;
        if (!t.blank) {
          t.blank = static_cast<SEQUENCE **>(M_get(16, sizeof(SEQUENCE *)));
          for (int i = 0; i < 16; i++) t.blank[i] = t.form;
        }
        if (arg == NOTHING || strgetword(line, 3) == NOTHING)
          ResourceError(k, "Usage: BLANK [directions that are blanked] [sequence name]",
                        "e.g. BLANK LU corner3");
        const std::string sides = arg;
        const char *seqname = strrest(strrest(line));
        int seq = getnum4sequence(seqname);
        if (seq < 0) ResourceError(k, "Could not find sequence:", seqname);
        t.blank[blank_index(sides.c_str())] = &SQlist[seq];
        break;
      }
    }
  }
  ilog_printf("\n");
  Init_TileLookup();
}

// ---------------------------------------------------------------- roof tiles

namespace {

// A map square holds its roof and its light in one byte: entries from 256 on
// can never be placed, and the editor does not offer them. Said at load, so
// the designer learns it before looking for them.
void warn_past_grid(const char *what, int total) {
  if (total > 256)
    ilog_printf("WARNING: %d %s, but a map square holds numbers up to 255 only: entries 256 to %d cannot be placed\n",
                total, what, total - 1);
}

}  // namespace

int Init_RoofTile(int index) {
  ROOFTILE &r = RTlist[index];
  // The null means that the key colour is not wanted for roofs. A picture that cannot be found or
  // converted is reported inside load_cached_image, so there is no test here.
  r.image = load_cached_image(r.file, nullptr);
  r.w = r.image->w;
  r.h = r.image->h;
  r.area = r.w * r.h;
  Plot(0);
  return r.image->size;
}

void Parse_RoofTiles(long first, long last) {
  RTtot = res_count_words(first, last, 1) + 1;
  ilog_printf("    Rooftops..");
  RTlist = static_cast<ROOFTILE *>(M_get(RTtot, sizeof(ROOFTILE)));
  Plot(RTtot);

  int cur = 1;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (res_words(line) < 1) continue;
    unsigned char flags = 1;
    const char *how = strgetword(line, 2);
    if (!istricmp(how, "stand_under")) flags = 0;
    if (!istricmp(how, "dark")) flags |= 2;
    RTlist[cur].flags = flags;
    RTlist[cur].file = res_cutfirst(line);
    Init_RoofTile(cur);
    cur++;
  }
  ilog_quiet("Finished\n");
  ilog_printf("\n");
  warn_past_grid("roof tiles", RTtot);
}

// ---------------------------------------------------------------- light maps

int Init_LightMap(int index) {
  LIGHTMAP &l = LTlist[index];
  char resolved[IFILE_PATHMAX];
  if (!loadfile(l.file, resolved))
    quil_panic("Could not load lightmap image: (file not found)", l.file);
  // Light maps are loaded straight from the resolved path and bypass the picture cache that roofs
  // and sprites use.
  l.bitmap = load_lightmap(resolved);
  if (!l.bitmap) quil_panic("Could not load image: unsupported format?", resolved);
  return 1;
}

void Parse_LightMaps(long first, long last) {
  LTtot = res_count_words(first, last, 1) + 1;
  ilog_printf("    Lightmaps..");
  LTlist = static_cast<LIGHTMAP *>(M_get(LTtot, sizeof(LIGHTMAP)));
  Plot(LTtot);

  int cur = 1;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (res_words(line) < 1) continue;
    LTlist[cur].file = res_cutfirst(line);
    Init_LightMap(cur);
    Plot(0);
    cur++;
  }
  ilog_printf("\n");
  warn_past_grid("light maps", LTtot);
}

// ---------------------------------------------------------------- tile links

namespace {

// One row per direction. The oneway text is used as a printf format and needs exactly two %s, for
// the two link names. The opposites must be mutual, as N gives TL_S and S gives TL_N, or the
// repair in Parse_TileLink would put back-links on the wrong side.
struct TLDIR {
  const char *keyword;
  const char *usage;
  const char *hint;
  const char *oneway;  // the reciprocity report
  int opposite;
};

// ORDER: TL_N .. TL_SW.
constexpr TLDIR tl_dirs[TL_DIRS] = {
    {"N", "Usage: N [north tile]", "e.g. n mud03",
     "TileLink '%s' has '%s' to North, but not vice-versa\n", TL_S},
    {"S", "Usage: S [south tile]", "e.g. s mud03",
     "TileLink '%s' has '%s' to South, but not vice-versa.\n", TL_N},
    {"E", "Usage: E [east tile]", "e.g. e mud03",
     "TileLink '%s' has '%s' to East, but not vice-versa.\n", TL_W},
    {"W", "Usage: W [west tile]", "e.g. w mud03",
     "TileLink '%s' has '%s' to West, but not vice-versa.\n", TL_E},
    {"NE", "Usage: NE [northeast tile]", "e.g. ne mud03",
     "TileLink '%s' has '%s' to NorthEast, but not vice-versa.\n", TL_SW},
    {"NW", "Usage: NW [northwest tile]", "e.g. nw mud03",
     "TileLink '%s' has '%s' to NorthWest, but not vice-versa.\n", TL_SE},
    {"SE", "Usage: SE [southeast tile]", "e.g. se mud03",
     "TileLink '%s' has '%s' to SouthEast, but not vice-versa.\n", TL_NW},
    {"SW", "Usage: SW [southwest tile]", "e.g. sw mud03",
     "TileLink '%s' has '%s' to SouthWest, but not vice-versa.\n", TL_NE},
};

void tl_append(TILELINK &t, int dir, int link) {
  // An empty list with room 0 counts as full, so the first append allocates 8 places; later ones
  // double that to 16, 32 and so on.
  if (t.links[dir] == t.room[dir]) {
    int room = t.room[dir] ? t.room[dir] * 2 : 8;
    int *grown = static_cast<int *>(M_get(room, sizeof(int)));
    if (t.link[dir]) {
      std::memcpy(grown, t.link[dir], sizeof(int) * t.links[dir]);
      // The old block is gone after this, so no pointer into a link list may be kept across a
      // call. Copying has to come first.
      M_free(t.link[dir]);
    }
    t.link[dir] = grown;
    t.room[dir] = room;
  }
  t.link[dir][t.links[dir]++] = link;
}

// The direction a keyword names (any case), or -1.
int tl_direction(const char *word) {
  // The position in tl_dirs doubles as the index into a link's lists, which is why the rows must
  // keep the TL_ order.
  for (int d = 0; d < TL_DIRS; d++)
    if (!istricmp(word, tl_dirs[d].keyword)) return d;
  return -1;
}

bool tl_has(const TILELINK &t, int dir, int link) {
  for (int i = 0; i < t.links[dir]; i++)
    if (t.link[dir][i] == link) return true;
  return false;
}

}  // namespace

void PreScan_TileLink(long first, long last) {
  // The extra entry is the "no link" at index 0, so TLtot is at least 1 even when the section
  // holds no names.
  TLtot = res_count_keyword(first, last, "name") + 1;
  ilog_printf("    Creating %d tilelinks ", TLtot);
  TLlist = static_cast<TILELINK *>(M_get(TLtot, sizeof(TILELINK)));
  ilog_printf("using %d bytes\n", static_cast<int>(TLtot * sizeof(TILELINK)));

  int cur = 1;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (!res_iskeyword(line, "name") || res_words(line) < 2) continue;
    TLlist[cur++].name = res_rest(line);
  }
}

void Parse_TileLink(long first, long last) {
  // The prescan leaves at least 1 here, so this stops the parser when no table was set up.
  if (TLtot <= 0) return;
  ilog_printf("    TileLinks");
  Plot(TLtot);

  int cur = 0;
  for (long k = first + 1; k <= last; k++) {
    const char *line = resource_txt.line[k];
    if (res_words(line) < 1) continue;
    const std::string wordcopy = strfirst(line);
    const char *word = wordcopy.c_str();
    const char *arg = strgetword(line, 2);

    if (!istricmp(word, "name")) {
      if (arg == NOTHING) ResourceError(k, "NA: This tilelink has no name", nullptr);
      TILELINK &t = TLlist[++cur];
      // Without a "tile" line the link keeps index 0, which in TIlist is an ordinary tile and no
      // marker for "none".
      t.tile = 0;
      for (int d = 0; d < TL_DIRS; d++) t.links[d] = 0;
      Plot(0);
      continue;
    }
    const int d = tl_direction(word);
    // "tile" is no direction and also gives -1, so it needs its own test to get through. Other
    // words are ignored here, whereas Parse_Tiles can stop at them.
    if (d < 0 && istricmp(word, "tile")) continue;  // not a keyword of this section
    // Entry 0 is "no link": it has no name and must not collect neighbours.
    if (cur == 0) ResourceError(k, "NA: The tilelink's name must come first", nullptr);
    TILELINK &t = TLlist[cur];

    if (!istricmp(word, "tile")) {
      if (arg == NOTHING) ResourceError(k, "Usage: tile [tile name]", "e.g. tile mud03");
      int tile = getnum4tile(arg);
      if (tile < 0) ResourceError(k, "Could not find tile in section tiles:", arg);
      t.tile = tile;
      continue;
    }
    // From here on d is a valid direction, because the "tile" branch has already continued.
    if (arg == NOTHING) ResourceError(k, tl_dirs[d].usage, tl_dirs[d].hint);
    int link = getnum4tilelink(arg);
    if (link < 0) ResourceError(k, "Could not find tilelink:", arg);
    // Repeated neighbours are not filtered out, so this limits how long a list can grow: with
    // TLtot 4, a fifth line for one direction is refused.
    if (t.links[d] >= TLtot)
      ResourceError(k, "Too many neighbours in one direction for this tilelink", arg);
    tl_append(t, d, link);
  }
  ilog_printf("\n");

  // Every link must be listed on the way back too; a missing back-link is
  // reported (the designer should add the line) and repaired.
  for (int i = 1; i < TLtot; i++) {
    // This waits until the whole section is read, since a back-link may be listed further down
    // than the link it answers.
    for (int d = 0; d < TL_DIRS; d++) {
      for (int n = 0; n < TLlist[i].links[d]; n++) {
        int k = TLlist[i].link[d][n];
        int back = tl_dirs[d].opposite;
        // If link 2 has 5 to the north but 5 lacks 2 to the south, 2 is appended to 5's south
        // list. When the loop reaches that new entry, it finds the link it came from, so repairs
        // do not set off more repairs, and a neighbour listed twice is reported once.
        if (tl_has(TLlist[k], back, i)) continue;
        Bug(tl_dirs[d].oneway, TLlist[i].name, TLlist[k].name);
        tl_append(TLlist[k], back, i);
      }
    }
  }
}
