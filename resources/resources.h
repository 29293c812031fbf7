// Project resources: the resource script reader, one loader per section, the
// name lookups and the binding of template behaviours to script functions.
//
// RESOURCE SCRIPT
// "resource.txt" is cleaned (comments cut at '#', blanks made spaces, lines
// stripped), cut into sections at every "SECTION: name" line, and each section
// is handed to its parser in a fixed order. A first pass counts entries and
// allocates every table once at its exact size, learning the names that later
// sections refer to; a second pass reads the rest. Between the two groups of
// the second pass Init_Lookups sorts the name indexes, so every later name
// lookup is a binary search. Tables keep pointers into the script's lines,
// which therefore stay in memory for the whole run.
//
// TABLES
// Every table is an array with a count (SPlist/SPtot and so on), allocated
// once with one spare zeroed entry behind the last. Names compare without
// regard to case. References between entries are plain pointers or indexes
// into these arrays, never squeezed into 32-bit fields.
#pragma once

#include <allegro.h>

#include "core/quillib.h"
#include "object/object.h"

// ---------------------------------------------------------------- reader

// The resource script as LoadResources cleaned it; section parsers read
// resource_txt.line[k] for k in (first, last].
extern TEXTFILE resource_txt;

// Reads and parses the whole resource script `name` ("resource.txt"); returns
// when every section has been parsed. Any error ends the process.
void LoadResources(const char *name);

// Reads the resource script like LoadResources but runs only the parsers of
// the `count` sections named (any case), in the same order, and no lookup
// building: what a tool needs that plays the SOUNDS and MUSIC tables without
// loading the project's pictures and scripts. Errors end the process alike.
void LoadResourceSections(const char *name, const char *const *sections, int count);

// Reports an error in the resource script at 0-based line index `line` and
// ends the process (status 1) after a key. hint may be null.
[[noreturn]] void ResourceError(long line, const char *message, const char *hint);

// The key wait of ResourceError; WaitForKey unless a test replaces it.
extern int (*ResourceKeyWait)();

// Told of every ResourceError before it is shown (file as read, 0-based line
// index, message, hint or null), so that a checking tool can keep it. Null:
// nothing is told.
extern void (*resource_error_hook)(const char *file, long line, const char *message, const char *hint);

// Called with the cleaned script before its sections are found, so that a
// checking tool can empty lines it already reported. Null: nothing is done.
extern void (*resource_lines_hook)(TEXTFILE *script);

// Finds the section called `name` (any case; of two with the same name the
// later one). Returns 1 and its "SECTION:" line and last line, else 0.
int ResourceSection(const char *name, long *first, long *last);

// Section parsers built outside this folder's core reader. `first` is the
// index of the section's "SECTION:" line, `last` its last line.
void PreScan_Characters(long first, long last);  // first pass of CHARACTERS
void Parse_Characters(long first, long last);    // second pass of CHARACTERS
void Parse_Scripts(long first, long last);       // the "scripts" section

// Section parsers of this folder, same arguments; called by LoadResources.
void PreScan_Sprites(long first, long last);
void Parse_Sprites(long first, long last);
void PreScan_Sequences(long first, long last);
void Parse_Sequences(long first, long last);
void Parse_Tiles(long first, long last);
void PreScan_TileLink(long first, long last);
void Parse_TileLink(long first, long last);
void Parse_RoofTiles(long first, long last);
void Parse_LightMaps(long first, long last);
void Parse_Sounds(long first, long last);
void Parse_Music(long first, long last);
void PreScan_Tables(long first, long last);
void Parse_Tables(long first, long last);

// ---------------------------------------------------------------- sprites

struct SPRITE {
  char *name;          // first word of its line
  char *file;          // the rest of the line: a project picture file
  RLE_SPRITE *image;   // the converted picture, owned
  int keycol;          // the source picture's pixel (0,0) in screen format
  int w, h, area;      // size in pixels; area = w * h
};

extern SPRITE *SPlist;
extern int SPtot;

// Loads sprite `index`'s picture (through the cache) and fills image,
// keycol, w, h and area. Returns the size of the run-length data in bytes.
int Init_Sprite(int index);

// The sprite called `name` (any case), or null.
SPRITE *find_spr(const char *name);

// Loads picture `name` as a run-length sprite, reusing its converted copy in
// imgcachedir while that is at least as new as the picture and converting
// (and rewriting the copy) otherwise. Stores the picture's top-left pixel in
// *keycolour when keycolour is not null. Never returns null: failure is fatal.
RLE_SPRITE *load_cached_image(const char *name, int *keycolour);

// ---------------------------------------------------------------- sequences

// Sequence flags; the resource keywords are in sprites.cpp's flag table.
constexpr int SEQ_PINGPONG = 0x1;
constexpr int SEQ_LOOP = 0x2;
constexpr int SEQ_STEPPED = 0x4;
constexpr int SEQ_JUMPTO = 0x8;
constexpr int SEQ_RANDOM = 0x10;
constexpr int SEQ_ONROOF = 0x20;
constexpr int SEQ_POSTOVERLAY = 0x40;
constexpr int SEQ_WALL = 0x80;

struct SEQUENCE {
  char *name;
  SPRITE **frame;       // frames + 1 slots, the last one null
  int frames;           // at least 1 once loaded
  int flags;            // SEQ_*
  int x, y;             // hot spot offset copied into objects' hotx, hoty
  unsigned char speed;
  SPRITE *overlay;      // drawn over every frame, or null
  SEQUENCE *jumpto;     // with SEQ_JUMPTO: the sequence that follows
  int translucency;     // 0..255, default 128
};

extern SEQUENCE *SQlist;
extern int SQtot;

// The sequence entry for sequence number n, or null when n is not one.
inline SEQDEF *SeqOf(int n) { return (SQlist && n >= 0 && n < SQtot) ? &SQlist[n] : nullptr; }

// The sequence an object shows for a facing (its dir entry), or null.
inline SEQDEF *SeqForFacing(const OBJECT *o, int facing) {
  return (facing >= 0 && facing < 4) ? SeqOf(o->dir[facing]) : nullptr;
}

// Pixel size of a sequence's first frame; 0 x 0 for none.
inline void SeqFirstFrameSize(const SEQDEF *s, int *w, int *h) {
  *w = *h = 0;
  if (s && s->frames > 0 && s->frame && s->frame[0]) {
    *w = s->frame[0]->w;
    *h = s->frame[0]->h;
  }
}
inline int SeqFrameCount(const SEQDEF *s) { return s ? s->frames : 0; }
inline int SeqHotX(const SEQDEF *s) { return s ? s->x : 0; }
inline int SeqHotY(const SEQDEF *s) { return s ? s->y : 0; }

// ---------------------------------------------------------------- tiles

constexpr int TILE_NAME_MAX = 31;  // letters in a tile name and its seqname

struct TILE {
  char *name;                   // at most TILE_NAME_MAX letters
  int flags;                    // object flag values: solid, blocks light, water
  SEQUENCE *form;               // the sequence the tile shows, or null
  char seqname[TILE_NAME_MAX + 1];  // the sequence's name as written
  int frame;                    // current frame of the sequence
  int cost;                     // movement cost, default 1
  int step;                     // frame step
  int sdx, sdy;                 // scrolling offsets
  int function;                 // PElist index, -1 for none
  char *desc;                   // the quoted description, or null
  SEQUENCE **blank;             // null, or 16 sequences by blanked sides (L1 R2 U4 D8)
};

extern TILE *TIlist;
extern int TItot;

struct ROOFTILE {
  char *file;
  RLE_SPRITE *image;            // entry 0 (no roof) has none
  int w, h, area;
  unsigned char flags;          // 1: cannot stand under it; 2: dark
};

extern ROOFTILE *RTlist;
extern int RTtot;

// Loads roof tile `index`'s picture (through the cache) and fills image, w,
// h and area; returns the size of the run-length data in bytes.
int Init_RoofTile(int index);

struct LIGHTMAP {
  char *file;
  BITMAP *bitmap;               // 8-bit light intensities; entry 0 has none
};

extern LIGHTMAP *LTlist;
extern int LTtot;

// Loads light map `index`'s picture; returns 1. Failure is fatal.
int Init_LightMap(int index);

// Directions of tile links, in the order of their lists.
enum { TL_N, TL_S, TL_E, TL_W, TL_NE, TL_NW, TL_SE, TL_SW, TL_DIRS };

struct TILELINK {
  char *name;                   // entry 0 stays empty
  int tile;                     // TIlist index this link places, 0 until set
  int *link[TL_DIRS];           // per direction: TLlist indexes of neighbours
  int links[TL_DIRS];           // entries used in each list
  int room[TL_DIRS];            // entries allocated in each list
};

extern TILELINK *TLlist;
extern int TLtot;

// ---------------------------------------------------------------- sounds, music, tables

struct WAVEENTRY {
  char *name;
  char *file;
  void *sample;                 // the sound layer's loaded sample; null here
  unsigned char nodrift;
};

extern WAVEENTRY *wavtab;
extern int Waves;

struct MUSICENTRY {
  char *name;
  char *file;                   // lower case
  unsigned char loop;
};

extern MUSICENTRY *mustab;
extern int Songs;

struct DATAITEM {
  char *skey;                   // string key (key type 's')
  int ikey;                     // integer key (key type 'i')
  char *sdata;                  // string value (data type 's')
  int idata;                    // integer value (data type 'i')
};

struct DATATABLE {
  char *name;
  int count;
  char keytype;                 // 'i' or 's', 0 until set
  char datatype;                // 'i' or 's', 0 until set
  DATAITEM *item;               // count + 1 items, sorted by key
};

extern DATATABLE *DTlist;
extern int DTtot;

// The item with string key `key` (any case) in the table called `table`, or
// null; an unknown table is reported with Bug.
DATAITEM *GetTableName_s(const char *table, const char *key);
// The item with integer key `key` in the table called `table`, or null.
DATAITEM *GetTableName_i(const char *table, int key);
// As above with a table index; null for an index that is not a table.
DATAITEM *GetTableNum_s(int table, const char *key);
DATAITEM *GetTableNum_i(int table, int key);
// The item whose string key equals `key` exactly (case included), in a table
// of string keys and string values; null otherwise. Unknown tables: Bug.
DATAITEM *GetTableCase(const char *table, const char *key);

// ---------------------------------------------------------------- lookups

// Builds the sorted name indexes; fatal without sprites or sequences.
void Init_Lookups();

// Index of the entry called `name` (any case), or -1. After Init_Lookups
// these are binary searches; before it they walk the table, so they are
// right at any time. Of two entries with the same name the first is found.
int getnum4sprite(const char *name);
int getnum4sequence(const char *name);
int getnum4table(const char *name);      // -1 as well when there are no tables
int getnum4tile(const char *name);       // indexed once the TILES section is read
int getnum4tilelink(const char *name);
int getnum4sound(const char *name);
int getnum4music(const char *name);
int getnum4rooftile(const char *file);   // by picture file name; 0 is no roof
int getnum4lightmap(const char *file);   // by picture file name; 0 is no light

// The same by linear search, usable before Init_Lookups.
int getnum4sprite_slow(const char *name);
int getnum4sequence_slow(const char *name);
int getnum4table_slow(const char *name);

// Script functions and character templates have their lookups with their
// tables (script function binding and the CHARACTERS section).

// Template index by name (binary search after Init_Lookups), or -1.
int getnum4char(const char *name);

// Template index by linear search, or -1 (also for null).
int getnum4char_slow(const char *name);

// Script function number by name, or -1 (0 in the area editor).
int getnum4PE(const char *name);
int getnum4PE_slow(const char *name);

// The CHARACTERS section's templates (OBJECT records of object/object.h) and
// the sorted indexes behind getnum4char and getnum4PE, which Init_Lookups
// builds.
extern OBJECT *CHlist;
extern int CHtot;

// Builds the sorted template index; Init_Lookups calls it.
void Init_CharLookups();

// Builds the sorted script function index; Init_Lookups calls it.
void Init_PELookups();

// Size and IS_LARGE from the pictures; fills empty area rectangles.
void Init_Areas(OBJECT *object);

// For a large object, w, h, mw, mh from the current facing's picture.
void CalcSize(OBJECT *object);

// The compiled script functions (PElist) have their own header.
#if __has_include("resources/scripts.h")
#include "resources/scripts.h"
#endif
