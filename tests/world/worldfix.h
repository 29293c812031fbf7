// Test world for the object model: a boot log in a temporary directory,
// sprites and sequences built in memory, templates parsed from a resource
// text by the real CHARACTERS loader, and a small map as the current map.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/logcapture.h"
#include "world/world.h"

// Every Bug() message since the last ClearBugs().
extern std::vector<std::string> g_bugs;
void ClearBugs();
bool BugSeen(const std::string &fragment);

// Replaces resource_txt with `text` cleaned as the resource reader cleans it
// (comments cut, blanks stripped). Returns the line count.
long SetResourceText(const std::string &text);

// Runs both passes of the CHARACTERS section over the whole resource text
// (its line 0 must be the "SECTION:" line).
void LoadCharacters(const std::string &text);

// Allocates the party tables as start-up does.
void AllocParty();

// Frees every object, the templates and the map, and resets the globals.
void ResetWorld();

// The sequence numbers the fixture defines.
enum { SEQ_PLAIN, SEQ_WIDE, SEQ_BIG, SEQ_TALL, SEQ_ANIM, SEQ_LONG, SEQ_COUNT };

// Builds the sprite and sequence tables (idempotent).
void BuildSequences();

// The templates most tests use.
extern const char *const kTemplates;

// Standard fixture: sequences, kTemplates, a w x h map (32 x 32 by default),
// editor mode on, lists registered.
class WorldTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Map(int w, int h);

  // A new object from a template, placed on a square (or loose when x < 0).
  OBJECT *Make(const char *tmpl, int x = -1, int y = 0);
};

// Runs the statement with standard output sent to standard error, so that a
// fatal report can be matched by a death test.
void StdoutToStderr();

// Names of a chain in order, e.g. "a b c".
std::string ChainNames(OBJECT *first);

// Tile numbers the fixture's tile table defines.
enum { TILE_GRASS, TILE_WALL, TILE_WATER, TILE_DEEP, TILE_DARK, TILE_COUNT };
void BuildTiles();
void SetTile(int x, int y, int tile);

// The boot log written so far.
std::string LogText();

// While alive, collects everything printed through the progress printer
// (ilog_printf), as distinct from what is only logged quietly.
using PrinterCapture = testutil::LogCapture;
