// Saved games: the slot header, the miscellaneous-state file, the slot
// chooser and title box, the party carried over a map change, and the whole
// save of a slot.
//
// A saved game is a slot directory (getsavegamedir) holding the object file
// of the current map written with MZ1_SavingGame, its light-state file, the
// header "<project>0000.sav" and the miscellaneous-state file
// "<project>0000.msd". Objects are named by the save ids the object file
// gives, so the object file of the same save is read first (fullrestore set)
// and the miscellaneous state after it.
//
//   header (84 bytes)   0 cookie (40)   40 number (4, LE)   44 title (40, zero-padded)
//
//   miscellaneous state  0 cookie (40), then the block file (core/ifile.h,
//   WAD) of nine blocks, all numbers 32-bit little-endian:
//     PARTYBLK  player id; 128 party ids (0 empty)
//     FLAGSBLK  count; per set t-flag: byte len+1, name, 0
//     TIMEDATE  minute, hour, day, month, year, days passed, day of week
//     GOALDATA  count; per object: id, activity name (32 bytes), target id or -1
//     "USEDATA " count; record size (256); per object: id, 64 words of USEDATA
//     SUBTASKS  count; per object: id, 8 x (action or -1, target id or -1)
//     NPCTALKS  count; per speaker: id, records; per record: player id, byte
//               len+1, page, 0
//     NPCLFLAG  the same for personal flags
//     NPCWIELD  count; slots (9); per object: id, 9 ids (-1 empty)
//
// 64-BIT
// USEDATA holds references in pointer-sized fields; the file keeps its 64
// 32-bit words, with 0 in the words that stand for references (the reader
// clears them anyway). Only objects the object file writes have save ids the
// file may name: references to anything else are left out (counts adjusted)
// or written as none.
//
// HOSTILE FILES
// A file is read whole and checked before any of it is used: every count
// against its block's end, every name bounded and terminated. A damaged file
// changes nothing and load_ms says why; a block missing from a readable
// directory stops the program as the game always has ("Savegame corrupted").
//
// SAVING
// Every file goes through save_atomic, and a whole slot is written into a
// fresh directory beside it that replaces the slot only once it is complete:
// a failed or interrupted save leaves the old save as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/status.h"
#include "world/world.h"

// ---------------------------------------------------------------- cookies and sizes

extern const char SGHEADER_COOKIE[40];  // "On 4/4/98 a Cessna citation was killed", 0x1A, 0
extern const char MS_COOKIE[40];        // "Fri 20/03/1998 a young F-16 was killed", 0x1A, 0

constexpr int SGHEADER_SIZE = 84;
constexpr int SG_TITLELEN = 40;      // the field; a title holds at most 39 characters
constexpr int SG_MAXSLOT = 999;
constexpr int SG_RESTART = -666;     // GetLoadSaveSlot's "Restart Game"
constexpr int MS_BLOCKS = 9;
constexpr int MS_USERWORDS = 64;
constexpr int MS_USERSIZE = 256;     // bytes of a USEDATA record in the file
constexpr int MS_FUNCNAMELEN = 32;   // GOALDATA's activity name field
constexpr int MS_NAMEMAX = 254;      // longest length-prefixed name (its byte holds len + 1)
constexpr int MS_WIELDSLOTS = 9;     // wield slots a file stores per object

// The block names in file order (the fifth ends in a space).
extern const char *const MS_BLOCKNAMES[MS_BLOCKS];

// ---------------------------------------------------------------- the map-change globals

// Set by the game's scripts before a map change: the tag of the arrival
// marker in the new map (0 none) and the arrival square.
extern int change_map_tag;
extern int change_map_x, change_map_y;

// ---------------------------------------------------------------- header

// Opens path for reading only when it is a regular file (a slot may hold
// anything: a fifo would block the chooser, a directory is no save); null
// otherwise, errno telling why.
FILE *savefile_open(const char *path);

// The 84 bytes of a header; the title is cut to 39 characters so that the
// field always ends in a zero.
std::string sgheader_bytes(int number, const char *title);

// Reads a header's bytes: false and *why for a short file or a wrong cookie.
// The title is read into 41 bytes and always terminated.
bool parse_sgheader(const std::string &bytes, std::string *title, int *number, std::string *why);

// Writes the header file of a slot (makemapname(0, slot, ".sav")).
[[nodiscard]] MwStatus write_sgheader(int slot, int number, const char *title);

// The title (a 41-byte buffer valid until the next call) and the number of
// slot's header; null when the file is missing, short or has another cookie.
char *read_sgheader(int slot, int *number);

// ---------------------------------------------------------------- miscellaneous state, as data

// A read record or personal flag: the player's save id and the name.
struct MsRecord {
  int32_t player;
  std::string name;
};
struct MsSpeaker {
  int32_t id;
  std::vector<MsRecord> records;
};
struct MsGoal {
  int32_t id;
  std::string activity;  // at most 31 characters
  int32_t target;        // -1 none
};
struct MsUser {
  int32_t id;
  uint32_t words[MS_USERWORDS];
};
struct MsSubtask {
  int32_t id;
  int32_t action[8];  // -1 empty
  int32_t target[8];  // -1 none
};
struct MsWield {
  int32_t id;
  std::vector<int32_t> slots;  // -1 empty; at most WIELD_SLOTS kept on reading
};

// Everything the file holds, by save id.
struct MsState {
  int32_t player = 0;
  int32_t party[MAX_PARTY] = {};
  std::vector<std::string> flags;  // the t-flags that are set
  int32_t clock[7] = {};           // minute, hour, day, month, year, days passed, day of week
  std::vector<MsGoal> goals;
  int32_t usersize = MS_USERSIZE;  // as stored
  std::vector<MsUser> users;
  std::vector<MsSubtask> subtasks;
  std::vector<MsSpeaker> talks, lflags;
  int32_t wieldslots = MS_WIELDSLOTS;  // as stored
  std::vector<MsWield> wields;
};

// What is wrong with a file that cannot be used.
struct MsFault {
  enum Kind { NONE, COOKIE, MISSING_BLOCK, DAMAGED };
  Kind kind = NONE;
  std::string block;    // the block concerned, when there is one
  std::string message;  // one line, for the user
};

// The world's state as the file keeps it, numbered by the save ids the
// object file just gave (objectfile_text or save_z1 first). Names that do not
// fit their fields, set t-flags without a name and references to objects the
// object file does not write are reported with Bug and left out.
MsState ms_collect();

// The bytes of the file for a state (names too long for their fields are cut).
std::string ms_bytes(const MsState &state);

// Reads a file's bytes completely: false and *fault when the cookie differs,
// a block is missing or a block is damaged (a count running past the block's
// end, a name without its zero, a negative size).
bool ms_parse(const std::string &bytes, MsState *state, MsFault *fault);

// The 64 words of a USEDATA record as the file keeps them (0 for the words
// that hold references), and back (references, sub-actions and the chains
// cleared).
void usedata_words(const USEDATA *user, uint32_t words[MS_USERWORDS]);
void usedata_from_words(USEDATA *user, const uint32_t words[MS_USERWORDS]);

// ---------------------------------------------------------------- miscellaneous state, the files

// Writes the miscellaneous-state file of the world at path.
[[nodiscard]] MwStatus save_ms(const char *path);

// Reads the miscellaneous-state file at path into the world, after the object
// file of the same save was read (the save-id index must answer). A file that
// cannot be read, has another cookie or is damaged changes nothing: failure
// with the reason. A block missing from the directory is fatal ("Savegame
// corrupted"), as is a player that cannot be found ("load_ms: Player AWOL in
// savegame"); other unknown save ids are reported with Bug and skipped.
[[nodiscard]] MwStatus load_ms(const char *path);

// Applies a parsed state to the world, as load_ms does after reading.
void ms_apply(const MsState &state);

// ---------------------------------------------------------------- whole slots

// The name of a saved-game file in directory dir: dir, "/", then the file part
// mapfile_name gives (project, number, extension).
std::string savefile_name(const std::string &dir, int number, const char *ext);

// Writes a complete saved game of the current map, map number mapno, into the
// slot directory dir: object file (MZ1_SavingGame), light state, header
// (number mapno, title) and miscellaneous state. Everything is written into
// a fresh directory beside dir first, which then takes dir's place; on any
// failure dir is left as it was and the message says why.
[[nodiscard]] MwStatus save_game_dir(const std::string &dir, int mapno, const char *title);

// The same for a numbered slot (getsavegamedir).
[[nodiscard]] MwStatus save_game(int slot, int mapno, const char *title);

// Test hook: called before the fresh directory replaces the slot's; a
// nonzero return fails that step with that errno.
extern int (*savegame_swap_fault)();

// ---------------------------------------------------------------- dialogs

// One entry of the slot chooser: the text shown and the number returned.
struct SlotEntry {
  std::string text;
  int number;
};

// The chooser's entries: every slot 1..999 with a header, then "Empty Slot"
// one above the last (saving, unless that would be 1000) or "Restart Game"
// (loading, SG_RESTART).
std::vector<SlotEntry> slot_entries(int saving);

// The slot chooser: the chosen slot, SG_RESTART for "Restart Game", -1 when
// cancelled.
int GetLoadSaveSlot(int saving);

// A one-line text box under a title; text (at least 40 bytes) holds the
// start and receives at most 39 characters. 1, or 0 when cancelled.
int GetTextBox(const char *title, char *text);

// ---------------------------------------------------------------- map changes

// Leaving a map: the party (and any container holding a member), then every
// loose object and everything the anchor object holds, go into limbo.
void save_objects();

// Entering a map: everything in limbo comes out to where it belongs in the
// new map (party members held by a container back inside it).
void restore_objects();
