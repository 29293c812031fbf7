// Headless set-up of the editor's tests: Allegro without a display at 16
// bits, the work screen and the map view pictures in memory, a small tile
// table whose pictures are single colours, and a current map of any size.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "world/world.h"

// Every Bug() message since the last test began.
extern std::vector<std::string> g_bugs;
bool BugSeen(const std::string &fragment);

// The tile numbers of the fixture: one plain tile per colour, and one
// animated tile of three frames that changes every second tick.
enum { TILE_RED, TILE_GREEN, TILE_ANIM, TILE_COUNT };
constexpr int ANIM_FRAMES = 3, ANIM_SPEED = 2;

// The colours the fixture's pictures are filled with (16-bit pixels).
int FixColour(int r, int g, int b);
extern int COL_EYESORE, COL_WARNING, COL_RED, COL_GREEN, COL_ANIM[ANIM_FRAMES], COL_ROOF, COL_OBJECT;

class EditorTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh current map of w x h cells, every cell `tile`.
  void Map(int w, int h, int tile = TILE_GREEN);
  // An object standing on cell (cx, cy) whose picture is w x h pixels of
  // COL_OBJECT, or null for a cell off the map.
  OBJECT *Place(int cx, int cy, int w, int h, uint32_t flags = IS_ON);
  // The pixel of gamewin at the middle of view cell (col, row).
  int ViewCell(int col, int row) const;
};
