// Test game for the map files: a game directory under /tmp whose project
// "proj" has a small resource script (pictures, tiles, a script file and
// templates), loaded once per test binary through the real loader, headless
// at 16 bits, in editor mode. Each test starts with an empty world and no
// map files, in the game directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapfiles/mapfiles.h"

// The game directory (the current directory during a test) and the project's.
const std::string &GameDir();
std::string ProjectDir();

// Every Bug() text and every problem the map readers reported, since SetUp.
struct Problem {
  std::string file;
  int line;
  std::string text;
};
extern std::vector<std::string> g_bugs;
extern std::vector<Problem> g_problems;
bool BugSeen(const std::string &fragment);
bool ProblemSeen(const std::string &fragment, int line = -1);

// Everything printed through ilog_printf since SetUp.
const std::string &Printed();

// The tile numbers the fixture's tile table has (TItot = 3).
enum { TILE_GRASS, TILE_WALL, TILE_WATER };

// File bytes.
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);

// A tile file: cookie, header, grid (tiles row-major, size w x h).
struct TileFileContent {
  int w = 4, h = 3;
  std::vector<uint16_t> tiles;  // empty: all grass
  int32_t north = 0, south = 0, east = 0, west = 0;
  std::string extra;            // up to 100 bytes, the rest zero
  uint32_t version = MAP_VERSION;
};
std::string TileFile(const TileFileContent &content);
// A layer file: the cookie, then the bytes.
std::string LayerFile(const char cookie[40], const std::string &grid);
// An object file: the cookie line, an empty line, then body.
std::string ObjectFile(const std::string &body);

// Keys for the console (Allegro readkey values), read one per wait.
void FeedKeys(const std::string &ascii);
int KeysLeft();

// Readkey value of a character typed (Enter is '\r').
class MapFilesTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // curmap becomes an empty w x h map (grass), with no objects.
  void NewMap(int w, int h);
  // A new object of a template on a square (x < 0: left loose).
  OBJECT *Make(const char *tmpl, int x = -1, int y = 0);
  // A new object of a template inside a container.
  OBJECT *MakeIn(const char *tmpl, OBJECT *container);
  // Writes the four files of map number into dir ("" the game directory).
  void WriteMapFiles(int number, const std::string &dir, const std::string &map, const std::string &mz1,
                     const std::string &mz2, const std::string &mz3);
  // Reads the object file text into the current map (which must exist), as
  // LoadMap does; false and fault_ on a fault.
  bool ReadObjects(const std::string &text);
  MapFault fault_;
};

// Frees every object and the map, and resets the world's globals.
void ResetWorld();

// The objects of MasterList in order.
std::vector<OBJECT *> AllObjects();
// Template names of a chain in order, e.g. "bag coin".
std::string ChainNames(OBJECT *first);
