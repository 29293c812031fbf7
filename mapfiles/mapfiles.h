// Map files: the four files of a numbered map and the light-state file of a
// saved game.
//
//   <name>.map  tile file: 40-byte cookie, the MAP header (offsets 40..191),
//               then width x height 16-bit tile numbers, little-endian
//   <name>.mz1  object file: lines of text, one block per object (and a
//               ".bak" copy of the previous one beside it after a save)
//   <name>.mz2  roof file:  40-byte cookie, then width x height bytes
//   <name>.mz3  light file: the same with its own cookie
//   <name>.lsd  light state of a saved game: the same again
//
// NAMES AND PLACES
// A map file's name is makemapname's with the file part in lower case (the
// game finds its files through loadfile, which lower-cases), and it is never
// lower-cased again: a saved-game slot's directory keeps its case. A file is
// found as iopen finds it: a mounted archive's member, else the project
// directory, else the working directory; a save writes it back where it was
// read (a file read from an archive becomes a loose copy at the member's
// name, which replaces the member from the next start on, the editor running
// in developer mode), and a file that did not exist yet goes to the working
// directory.
//
// CHECKS
// Every reader checks its file against what it must hold (cookie, version,
// header sizes, length against the map's size) before it touches the map,
// and the object reader never trusts a line: what it cannot use is
// reported with Bug() and skipped. The editor's entry points (LoadMap and the
// load_* functions) stop the program on a fault as the editor always has;
// maptool uses the read_* functions, which hand the fault back instead.
//
// SAVING
// Every file is written through save_atomic: a failed save keeps every old
// file and reports why (MwStatus); nothing is ever half written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/saveatomic.h"
#include "core/status.h"
#include "world/world.h"

// ---------------------------------------------------------------- cookies and globals

extern const char MAP_COOKIE[40];         // tile file
extern const char MZ1_COOKIE[];           // object file: its first line, exactly
extern const char MZ2_COOKIE[40];         // roof file
extern const char MZ3_COOKIE[40];         // light file
extern const char LSD_COOKIE[40];         // light-state file

constexpr int MAP_HEADER_SIZE = 192;      // cookie and header, before the tile grid
constexpr int LAYER_HEADER_SIZE = 40;     // cookie, before a byte grid

// Set while a saved game writes its object file: the writer then adds each
// object's animation state, flags, sizes and scripting flags. 0 in the editor.
extern unsigned char MZ1_SavingGame;

// Set while the game changes maps: wipe_z1 then keeps the player and the party.
extern unsigned char change_map;

// The square an object's init function is run for (the script machine's
// new_x, new_y), set by LoadMap outside the editor.
extern int new_x, new_y;

// ---------------------------------------------------------------- names and places

// The name of a map file: makemapname(number, slot, ext) with its file part
// (after the last '/') in lower case; a rotating buffer. Null when a saved-game
// slot has no directory.
char *mapfile_name(int number, int slot, const char *ext);

enum MapWhere { MAP_NOWHERE = 0, MAP_PROJECT, MAP_WORKDIR, MAP_ARCHIVE };

// Where the file called name lies for reading, by iopen's own search: the
// archive index, ifile_prefix + name, name as written. *path (may be null)
// receives the path that is opened (for an archive member, the member name).
// An absolute name is only itself.
MapWhere mapfile_where(const char *name, std::string *path);

// The path a save of name writes: the loose file it is read from; for an
// archive member, the loose file that replaces it on the next start (at the
// member's own name: in the project directory for a member stored under the
// project's name, else in the working directory); the working directory for
// a file that does not exist yet (an absolute name: itself).
std::string mapfile_savepath(const char *name);

// ---------------------------------------------------------------- faults and problems

// Why a map file could not be loaded: the system's message and its second
// line (usually the file's name), the file as opened and the 1-based line
// (0 when none). form says how the editor stops for it: a framed fatal
// report, or the message logged and exit status 1.
struct MapFault {
  enum Form { PANIC, LOGEXIT };
  Form form = PANIC;
  std::string message;
  std::string detail;
  std::string file;
  int line = 0;
};

// Stops the program for a fault as the editor does (never returns).
[[noreturn]] void mapfiles_stop(const MapFault &fault);

// Told of every problem the readers report with Bug() and survive, with the
// file as opened, the 1-based line (0 when none) and the problem in a few
// words (without the file and line). maptool lists them; null in the editor.
extern void (*mapfiles_problem)(const char *file, int line, const char *text);

// ---------------------------------------------------------------- the whole map

// Reads map number completely (tile, object, roof and light files) into
// curmap, with the editor's questions for missing files; a bad file stops the
// program.
void LoadMap(int number);

// Reads the tile file of map number, or creates a new empty map through the
// dialogue on the console when there is none; then the integrity check (the
// question in the editor, the repair outside it).
void load_map(int number);

// Reads the tile file called name (which must exist) into map m: the header
// checked against the file's length, every grid of the new size, the tile grid
// read and the roof, light and light-state grids emptied. The integrity check
// is not made. false and *fault on any problem, the map untouched then.
bool read_tilefile(const char *name, MAP *m, MapFault *fault);

// The squares of map m whose tile number is TItot or more but not 65535.
long count_invalid_tiles(const MAP *m);

// Writes the tile file of curmap under number (its version set to the
// current one).
[[nodiscard]] MwStatus save_map(int number);

// The header fields of a tile file (offsets 40..191): version (big-endian),
// width, height, six words that stand for the grid slots (written as 0, read
// and ignored), north, south, east, west, the 100 extra bytes.
void read_WORLD(MAP *map, IHANDLE *file);
void write_WORLD(MAP *map, IHANDLE *file);

// The bytes of curmap's tile file (what save_map writes).
std::string tilefile_bytes(MAP *map);

// Frees curmap's anchor object and grids (not the objects).
void erase_curmap();

// Saves curmap as map number: the tile, object, roof and light files, the old
// object file kept as ".bak". Every file is complete before any is replaced,
// so a failure leaves the old files as they were; should replacing them fail
// part way, the message names which were replaced. Clears MZ1_SavingGame.
[[nodiscard]] MwStatus save_mapfiles(int number);

// What read_mapfiles found of a map's four files, in the order tile, object,
// roof, light file (MAPFILE_MAP ... MAPFILE_MZ3).
enum { MAPFILE_MAP, MAPFILE_MZ1, MAPFILE_MZ2, MAPFILE_MZ3, MAPFILE_COUNT };
struct MapRead {
  std::string file[MAPFILE_COUNT];   // the path read, or where a save would write it
  bool missing[MAPFILE_COUNT] = {};  // no such file: read as empty (no objects, zero grid)
  MapFault fault;                    // why read_mapfiles returned false
};

// Reads map number completely into curmap (which holds no objects yet) as
// the editor does, but without a question and without stopping: a missing
// object, roof or light file is noted and read as empty, the integrity check
// is not made (count_invalid_tiles tells), and problems the object reader
// survives go to mapfiles_problem. false and out->fault when a file cannot be
// used (out->missing[MAPFILE_MAP] when the tile file does not exist); the
// world may then hold part of the map.
bool read_mapfiles(int number, MapRead *out);

// One problem of a map read, for a tool to print as FILE[:LINE]: error: TEXT.
struct MapProblem {
  std::string file;  // as MapRead names it
  int line = 0;      // 1-based, 0 for none
  std::string text;
};

// What a tool reports of read_mapfiles(number, &r) that returned ok: the
// fault (or "map N does not exist") when it failed; else the missing object,
// roof and light files when missing_is_problem, and the squares of curmap
// holding a tile number the project has no tile for.
std::vector<MapProblem> mapread_problems(int number, const MapRead &r, bool ok, bool missing_is_problem);

// ---------------------------------------------------------------- object file

// Writes every object of the current map to the object file at path (save
// ids 1, 2, ... in MasterList order first).
[[nodiscard]] MwStatus save_z1(const char *path);

// The text save_z1 writes (numbering the objects as it does).
std::string objectfile_text();

// Writes one object's block.
void TWriteObject(FILE *file, OBJECT *object);

// The objects the object file writes a block for, in the file's order:
// those in the squares' chains that are not decorative, with everything
// they hold. Other files of a saved game may refer only to these; every
// other object (loose ones, decorations) has no save id in the file.
std::vector<OBJECT *> objectfile_objects();

// Reads the object file called name (resolved as above) into the current
// map. A missing file asks whether to go on without objects; a bad cookie or
// an unknown template stops the program.
void load_z1(const char *name);

// Reads the object file called name (which must exist) into the current map:
// false and *fault for a bad cookie or an unknown template (the objects read
// so far stay in the world). Everything else wrong is reported and skipped.
bool read_objectfile(const char *name, MapFault *fault);

// Removes every object of the current map from the world.
void wipe_z1();

// ---------------------------------------------------------------- roof, light and light-state files

// Roof (.mz2) and light (.mz3) files of map number: a missing one asks
// whether to go on with an empty layer, a bad one stops the program.
void load_z2(int number);
void load_z3(int number);
[[nodiscard]] MwStatus save_z2(int number);
[[nodiscard]] MwStatus save_z3(int number);

// Light state of map number in saved-game slot: a missing file means all
// zero; a bad one stops the program.
void load_lightstate(int number, int slot);
[[nodiscard]] MwStatus save_lightstate(int number, int slot);

// Reads the byte layer file called name (which must exist) into grid, which
// holds curmap's width x height bytes: false and *fault for a wrong cookie or
// a length that does not fit the map.
bool read_layerfile(const char *name, const char cookie[40], uint8_t *grid, MapFault *fault);

// The bytes of a layer file: the cookie and curmap's width x height bytes of grid.
std::string layerfile_bytes(const char cookie[40], const uint8_t *grid);
