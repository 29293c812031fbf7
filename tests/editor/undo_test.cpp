// Undo and redo of the cell layers and the map's record: every kind of edit
// of the Background, World view, Roof and Lights modes applied, undone,
// redone and undone again, compared as the map files that would be saved;
// seeded random sequences against snapshots; the bound; the keys and the
// trail through the real dispatcher.
#include "editor/undo.h"

#include <allegro.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/background.h"
#include "editor/lights.h"
#include "editor/roof.h"
#include "layerfix.h"
#include "mapfiles/mapfiles.h"
#include "scriptedinput.h"

namespace {

// The three files of the cell layers and the record, as the save writes them.
std::string Files() {
  return tilefile_bytes(curmap) + layerfile_bytes(MZ2_COOKIE, curmap->roof) +
         layerfile_bytes(MZ3_COOKIE, curmap->light);
}

struct EditCase {
  const char *name;
  std::function<void()> edit;  // one edit, as one handler or one trail makes it
};

void View(int x, int y) {
  mapx = x;
  mapy = y;
  EditorClampView();
}

// Every kind of cell or record edit the four modes make, through the
// functions their handlers call.
std::vector<EditCase> Edits() {
  return {
      {"background trail over a cell twice",
       [] {
         View(2, 3);
         BG_ltile = TILE_RED;
         BG_rtile = TILE_ANIM;
         for (int col : {0, 1, 2, 1, 0}) BG_PaintCell(col, 4, 1);
         BG_PaintCell(5, 5, 2);
       }},
      {"background cycling trail",
       [] {
         BG_cycling = 1;
         BG_ltile = TILE_RED;
         BG_rtile = TILE_ANIM;
         BG_lastx = BG_NOCELL;
         for (int col = 0; col < 6; col++) BG_PaintCell(col, 0, 1);
         BG_cycling = 0;
       }},
      {"fill", [] { View(7, 7); BG_FillView(TILE_RED); }},
      {"make random", [] { BG_MakeRandom(TILE_GREEN, TILE_GREEN); }},
      {"make random then randomise II",
       [] {
         BG_MakeRandom(TILE_GREEN, TILE_GREEN);
         BG_Randomise(TILE_RED, TILE_ANIM, 40);
       }},
      {"prefab put",
       [] {
         uint16_t buf[PREFAB_CELLS];
         for (int k = 0; k < PREFAB_CELLS; k++) buf[k] = static_cast<uint16_t>(k % 3 == 0 ? BG_RANDOM : k % 2);
         View(12, 12);
         BG_PutPrefab(buf);
       }},
      {"world view blocks", [] {
         BM_PaintBlock(0, 0, 8, TILE_ANIM, nullptr);
         BM_PaintBlock(BM_BlockOrigin(15, 20, 8), 4, 8, TILE_RED, nullptr);
       }},
      {"roof fill and paste",
       [] {
         View(0, 0);
         LP_FillView(TL_paint, 7);
         LP_CutScreen(TL_paint);
         View(9, 9);
         LP_PasteScreen(TL_paint);
       }},
      {"light fill over a roof", [] { View(4, 4); LP_FillView(LT_paint, 200); WriteRoof(5, 5, 3); }},
      {"neighbours", [] {
         UndoNoteField(&curmap->north, 12);
         curmap->north = 12;
         UndoNoteField(&curmap->west, 0);  // no change: nothing kept
         curmap->west = 0;
       }},
  };
}

class Undo : public LayerModeFixture {
 protected:
  void SetUp() override {
    LayerModeFixture::SetUp();
    Init(kRoofMode);
    UndoSetLimitMiB(64);
    UndoClear();
    BG_cycling = 0;
    BG_ltile = BG_rtile = 0;
    srand(7);
    Map(20, 20, TILE_GREEN);
    for (int k = 0; k < 20 * 20; k++) {
      curmap->roof[k] = static_cast<uint8_t>(k % 5);
      curmap->light[k] = static_cast<uint8_t>(k % 7 == 0 ? 100 : 0);
    }
    curmap->north = 0;
    curmap->west = 3;
  }
  void TearDown() override {
    UndoClear();
    UndoSetLimitMiB(64);
    LayerModeFixture::TearDown();
  }
};

TEST_F(Undo, EveryKindOfEditIsTakenBackAndMadeAgainByteForByte) {
  for (const EditCase &c : Edits()) {
    SCOPED_TRACE(c.name);
    UndoClear();
    std::string before = Files();
    c.edit();
    UndoCommit();
    std::string after = Files();
    ASSERT_NE(before, after) << "the case changes something";
    ASSERT_EQ(UndoCount(), 1) << "one edit";
    EXPECT_TRUE(::Undo());
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(Redo());
    EXPECT_EQ(Files(), after);
    EXPECT_TRUE(::Undo());
    EXPECT_EQ(Files(), before);
    EXPECT_FALSE(::Undo()) << "nothing older";
    EXPECT_TRUE(Redo());  // leave the edit in place for the next case
    EXPECT_FALSE(Redo());
  }
}

// Random edits, undos and redos (seeded): after each step the files are the
// snapshot a model history says; undoing all gives the first files back.
TEST_F(Undo, RandomSequencesFollowTheirSnapshots) {
  std::vector<EditCase> edits = Edits();
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Map(20, 20, TILE_GREEN);
    UndoClear();
    std::vector<std::string> past{Files()}, future;
    for (int step = 0; step < 60; step++) {
      int what = static_cast<int>(rng() % 10);
      if (what < 5) {
        srand(rng());
        edits[rng() % edits.size()].edit();
        // A single random cell too, so that two runs of a case differ.
        WriteMap(static_cast<int>(rng() % 20), static_cast<int>(rng() % 20), static_cast<int>(rng() % 3));
        UndoCommit();
        if (Files() != past.back()) {
          past.push_back(Files());
          future.clear();
        }
      } else if (what < 8) {
        bool can = past.size() > 1;
        ASSERT_EQ(::Undo(), can);
        if (can) {
          future.push_back(past.back());
          past.pop_back();
        }
      } else {
        bool can = !future.empty();
        ASSERT_EQ(Redo(), can);
        if (can) {
          past.push_back(future.back());
          future.pop_back();
        }
      }
      ASSERT_EQ(Files(), past.back()) << "step " << step;
    }
    while (::Undo()) {
    }
    EXPECT_EQ(Files(), past.front());
  }
}

TEST_F(Undo, TheBoundDropsTheOldestAndAnEditLargerThanItClearsTheHistory) {
  // Room for three edits of 64 cells and a little more.
  const size_t edit = UNDO_EDIT_BYTES + 64 * UNDO_CELL_BYTES;
  UndoSetLimit(3 * edit + edit / 2);
  std::vector<std::string> states{Files()};
  for (int k = 0; k < 5; k++) {
    View(k * 2, 0);
    BG_FillView(k % 2 ? TILE_RED : TILE_ANIM);
    UndoCommit();
    states.push_back(Files());
    EXPECT_LE(UndoBytes(), UndoLimit());
  }
  EXPECT_EQ(UndoCount(), 3);
  while (::Undo()) {
  }
  EXPECT_EQ(Files(), states[2]) << "the two oldest edits were dropped";
  while (Redo()) {
  }
  EXPECT_EQ(Files(), states[5]);

  // 400 cells do not fit: the edit is made, the history is gone.
  BG_MakeRandom(0, 65534);
  UndoCommit();
  std::string big = Files();
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(RedoCount(), 0);
  EXPECT_FALSE(::Undo());
  EXPECT_EQ(Files(), big);
  // and recording goes on with the next edit
  BG_FillView(TILE_RED);
  UndoCommit();
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_TRUE(::Undo());
  EXPECT_EQ(Files(), big);

  // 0 keeps nothing
  UndoSetLimitMiB(0);
  BG_FillView(TILE_ANIM);
  UndoCommit();
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(UndoBytes(), 0u);
  EXPECT_FALSE(::Undo());
}

TEST_F(Undo, ANewEditClearsRedoAndAnUnchangingWriteIsNoEdit) {
  BG_FillView(TILE_RED);
  UndoCommit();
  ASSERT_TRUE(::Undo());
  EXPECT_EQ(RedoCount(), 1);
  WriteMap(0, 0, ReadMap(0, 0));  // the same value: nothing changes
  UndoCommit();
  EXPECT_EQ(RedoCount(), 1);
  EXPECT_EQ(UndoCount(), 0);
  WriteMap(0, 0, TILE_ANIM);
  UndoCommit();
  EXPECT_EQ(RedoCount(), 0);
  EXPECT_EQ(UndoCount(), 1);
}

// A trail in Roof mode through the real dispatcher is one edit from button
// down to button up; Ctrl+Z and Ctrl+Y in the mode's key table take it back
// and make it again, and plain Z or Y do nothing to the map.
TEST_F(Undo, ATrailIsOneEditAndTheKeysUndoAndRedoItInTheMode) {
  Use(20);
  Open();
  LP_Choose(TL_paint, 1, 9);
  std::string before = Files();
  for (int col = 0; col < 5; col++) {
    scripted::Drag(CellX(col), CellY(2));
    EditorAfterDispatch();
  }
  ZG_Dispatch();  // the button is up
  EditorAfterDispatch();
  std::string trail = Files();
  ASSERT_NE(trail, before);
  for (int col = 0; col < 5; col++) EXPECT_EQ(curmap->roof[2 * 20 + col], 9);
  EXPECT_EQ(UndoCount(), 1);

  struct KeyCase {
    int scancode, shifts;
    const std::string *expect;
  } keys[] = {
      {KEY_Z, 0, &trail},
      {KEY_Y, 0, &trail},
      {KEY_Z, KB_CTRL_FLAG, &before},
      {KEY_Z, KB_CTRL_FLAG, &before},
      {KEY_Y, KB_CTRL_FLAG, &trail},
      {KEY_Z, KB_CTRL_FLAG, &before},
      {KEY_Z, KB_CTRL_FLAG | KB_SHIFT_FLAG, &trail},
  };
  for (const KeyCase &k : keys) {
    key_shifts = k.shifts;
    scripted::Press(k.scancode);
    key_shifts = 0;
    EditorAfterDispatch();
    EXPECT_EQ(Files(), *k.expect) << "key " << k.scancode << " shifts " << k.shifts;
    EXPECT_EQ(focus, FOCUS_ROOF) << "the mode is shown again";
  }
}

}  // namespace
