// What the Roof and Lights modes share, run in both: the screen, the strip
// and its scrolling, choosing, painting and dragging, fills, the copied
// screen, the view's moves and clamps, small maps and the one-byte limit.
#include "editor/layerpaint.h"

#include <allegro.h>

#include <cstring>

#include "layerfix.h"
#include "media/media.h"
#include "scriptedinput.h"

namespace {

using scripted::Click;
using scripted::Drag;
using scripted::Press;

class LayerModes : public LayerModeFixture, public testing::WithParamInterface<LayerModeCase> {
 protected:
  void SetUp() override {
    LayerModeFixture::SetUp();
    Init(GetParam());
  }
  LAYER_PAINT &P() { return *mode_->paint; }
};

INSTANTIATE_TEST_SUITE_P(Modes, LayerModes, testing::Values(kRoofMode, kLightsMode),
                         [](const testing::TestParamInfo<LayerModeCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the screen

TEST_P(LayerModes, EveryControlStandsAtItsPlace) {
  Open();
  const struct {
    const char *text;
    int x, y;
    unsigned char kind;
  } want[] = {
      {"Sprites OFF", 486, 72, ZG_TOGGLE},      {"<", 8, 410, ZG_TEXTBUTTON},
      {">", 616, 410, ZG_TEXTBUTTON},           {"<<", 8, 440, ZG_TEXTBUTTON},
      {">>", 608, 440, ZG_TEXTBUTTON},          {"X:     0", 24, 40, ZG_INPUTBUTTON},
      {"Y:     0", 112, 40, ZG_INPUTBUTTON},    {"Cut screen", 300, 300, ZG_TEXTBUTTON},
      {"Paste screen", 400, 300, ZG_TEXTBUTTON}, {"Fill L tile", 300, 348, ZG_TEXTBUTTON},
      {"Fill R tile", 400, 348, ZG_TEXTBUTTON}, {"^", 416, 104, ZG_TEXTBUTTON},
      {"<", 400, 128, ZG_TEXTBUTTON},           {">", 432, 128, ZG_TEXTBUTTON},
      {"v", 416, 150, ZG_TEXTBUTTON},
  };
  for (auto &w : want) {
    const ZG_CONTROL *c = Control(w.text, w.x, w.y);
    ASSERT_NE(c, nullptr) << w.text << " at " << w.x << "," << w.y;
    EXPECT_EQ(c->kind, w.kind) << w.text;
  }
  EXPECT_STREQ(Control("Sprites OFF")->downtext, "Sprites ON ");
  EXPECT_EQ(ZGlist[mode_->roof ? TL_Id : LT_Id].state, ZG_DOWN) << "the tab is marked";
  EXPECT_EQ(EdUpdateFunc, nullptr) << "the mode has no update function";
  EXPECT_EQ(getpixel(swapscreen, VIEW_X + 16, VIEW_Y + 16), COL_GREEN) << "the view is drawn";
  // Pressing the mode's key again rebuilds nothing.
  putpixel(swapscreen, 300, 40, makecol(1, 2, 3));
  Press(mode_->key);
  EXPECT_EQ(getpixel(swapscreen, 300, 40), makecol(1, 2, 3));
}

// ---------------------------------------------------------------- the strip

TEST_P(LayerModes, StripShowsTheTableFromItsStartWithZeroBlack) {
  const struct {
    int entries, start;
    int drawn;  // slots drawn
  } cases[] = {{20, 0, 17}, {20, 3, 17}, {5, 0, 5}, {17, 0, 17}, {1, 0, 1}};
  for (auto &c : cases) {
    Use(c.entries);
    P().stripstart = c.start;
    focus = FOCUS_NONE;
    Open();
    for (int k = 0; k < 17; k++) {
      int want = k < c.drawn ? EntryColour(c.start + k) : QLG_BLACK;  // undrawn slots: the black panel
      EXPECT_EQ(SlotPixel(k), want) << c.entries << " entries from " << c.start << ", slot " << k;
    }
  }
}

TEST_P(LayerModes, StripButtonsScrollWithinTheTable) {
  Use(20);
  Open();
  const struct {
    const char *text;
    int x, y, button;
    int want;
  } steps[] = {
      {">", 616, 410, 1, 1}, {">>", 608, 440, 1, 3}, {"<", 8, 410, 1, 2}, {"<<", 8, 440, 1, 0},
      {"<", 8, 410, 1, 0},   {">", 616, 410, 1, 1},  {">", 616, 410, 1, 2}, {">", 616, 410, 1, 3},
      {">", 616, 410, 1, 3},
  };
  for (auto &s : steps) {
    ClickButton(s.text, s.button, s.x, s.y);
    EXPECT_EQ(P().stripstart, s.want) << s.text;
  }
  EXPECT_EQ(SlotPixel(0), EntryColour(3)) << "the strip is redrawn";
  // The right button jumps to the first and the last page in the Roof mode
  // only.
  P().stripstart = 1;
  ClickButton(">>", 2, 608, 440);
  EXPECT_EQ(P().stripstart, P().page_jumps ? 3 : 1);
  ClickButton("<<", 2, 8, 440);
  EXPECT_EQ(P().stripstart, P().page_jumps ? 0 : 1);
  // With fewer entries than slots every button leaves the strip at 0.
  Use(5);
  P().stripstart = 0;
  for (auto &s : steps) {
    ClickButton(s.text, s.button, s.x, s.y);
    EXPECT_EQ(P().stripstart, 0) << s.text;
  }
  ClickButton(">>", 2, 608, 440);
  EXPECT_EQ(P().stripstart, 0);
}

TEST_P(LayerModes, StripClicksChooseAndThePreviewsShowTheChoice) {
  Use(20);
  Open();
  P().stripstart = 2;
  Click(SlotX(3), SLOT_Y);
  EXPECT_EQ(P().l, 5);
  EXPECT_EQ(LPreview(), EntryColour(5));
  Click(SlotX(5), SLOT_Y, 2);
  EXPECT_EQ(P().r, 7);
  EXPECT_EQ(RPreview(), EntryColour(7));
  EXPECT_EQ(P().l, 5);
  // Between two slots nothing is chosen.
  Click(33 + 34 + 33, SLOT_Y);
  EXPECT_EQ(P().l, 5);
  // The first slot of the first page is number 0, "nothing": it blacks out
  // only its own preview.
  P().stripstart = 0;
  Click(SlotX(0), SLOT_Y);
  EXPECT_EQ(P().l, 0);
  EXPECT_EQ(LPreview(), QLG_BLACK);
  EXPECT_EQ(RPreview(), EntryColour(7));
}

TEST_P(LayerModes, ClicksOnUndrawnSlotsChooseNothing) {
  Use(5);
  Open();
  LP_Choose(P(), 1, 2);
  LP_Choose(P(), 2, 3);
  for (int k : {5, 8, 16}) {
    Click(SlotX(k), SLOT_Y);
    Click(SlotX(k), SLOT_Y, 2);
  }
  EXPECT_EQ(P().l, 2);
  EXPECT_EQ(P().r, 3);
  Click(SlotX(4), SLOT_Y, 2);
  EXPECT_EQ(P().r, 4) << "the last drawn slot still counts";
}

// A grid cell holds one byte: the strip offers 0..255 only, and no choice
// past the table or past 255 is taken.
TEST_P(LayerModes, OnlyNumbersAByteHoldsCanBeChosen) {
  Use(LAYER_ENTRIES);
  Open();
  EXPECT_EQ(LP_Choices(P()), 256);
  EXPECT_EQ(LP_ClampStrip(P(), 999), 256 - 17);
  for (int k = 0; k < 30; k++) ClickButton(">>", 1, 608, 440);
  EXPECT_EQ(P().stripstart, 239);
  Click(SlotX(16), SLOT_Y);
  EXPECT_EQ(P().l, 255);
  EXPECT_FALSE(LP_Choose(P(), 1, 256));
  EXPECT_FALSE(LP_Choose(P(), 2, 299));
  EXPECT_FALSE(LP_Choose(P(), 2, -1));
  EXPECT_EQ(P().l, 255);
  EXPECT_EQ(P().r, 0);
  Drag(CellX(0), CellY(0));
  EXPECT_EQ(Grid(0, 0), 255);
  // Past a small table too.
  Use(5);
  EXPECT_FALSE(LP_Choose(P(), 1, 5));
  EXPECT_TRUE(LP_Choose(P(), 1, 4));
}

// ---------------------------------------------------------------- painting

TEST_P(LayerModes, BothButtonsPaintAndDraggingPaintsATrail) {
  Use(20);
  Open();
  mapx = 2;
  mapy = 3;
  LP_Choose(P(), 1, 3);
  LP_Choose(P(), 2, 9);
  for (int col = 0; col < 4; col++) Drag(CellX(col), CellY(1));
  for (int row = 2; row < 5; row++) Drag(CellX(6), CellY(row), 2);
  for (int col = 0; col < 4; col++) EXPECT_EQ(Grid(2 + col, 4), 3) << col;
  for (int row = 2; row < 5; row++) EXPECT_EQ(Grid(8, 3 + row), 9) << row;
  EXPECT_EQ(Count(3), 4);
  EXPECT_EQ(Count(9), 3);
  // Number 0 paints "nothing": it takes the roofs or lights away again.
  LP_Choose(P(), 1, 0);
  for (int col = 0; col < 2; col++) Drag(CellX(col), CellY(1));
  EXPECT_EQ(Count(3), 2);
  EXPECT_EQ(Grid(2, 4), 0);
  // Beside the view nothing is painted.
  LP_Choose(P(), 1, 4);
  Drag(VIEW_X + 256, VIEW_Y + 100);
  Drag(VIEW_X + 100, VIEW_Y + 256);
  EXPECT_EQ(Count(4), 0);
  EXPECT_TRUE(g_bugs.empty());
}

TEST_P(LayerModes, FillsCoverTheViewOnly) {
  Use(20);
  Open();
  mapx = 4;
  mapy = 5;
  LP_Choose(P(), 1, 6);
  LP_Choose(P(), 2, 11);
  ClickButton("Fill L tile");
  EXPECT_EQ(Count(6), 64);
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 8; col++) EXPECT_EQ(Grid(4 + col, 5 + row), 6);
  mapx = 8;
  ClickButton("Fill R tile");
  EXPECT_EQ(Count(11), 64);
  EXPECT_EQ(Count(6), 64 - 8 * 4) << "the overlap is R's now";
}

TEST_P(LayerModes, CutCopiesOnlyAndPasteReproducesTheScreen) {
  Use(20);
  Open();
  mapx = 1;
  mapy = 2;
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 8; col++) SetGrid(1 + col, 2 + row, 1 + (col * 8 + row) % 19);
  std::vector<int> before;
  for (int cy = 0; cy < 20; cy++)
    for (int cx = 0; cx < 20; cx++) before.push_back(Grid(cx, cy));
  Press(KEY_C);
  std::vector<int> after;
  for (int cy = 0; cy < 20; cy++)
    for (int cx = 0; cx < 20; cx++) after.push_back(Grid(cx, cy));
  EXPECT_EQ(after, before) << "a cut only copies";
  for (int k = 0; k < 64; k++) EXPECT_EQ(P().screen[k], Grid(1 + k / 8, 2 + k % 8)) << "entry " << k << " is column k / 8";
  mapx = 11;
  mapy = 12;
  Press(KEY_V);
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 8; col++) EXPECT_EQ(Grid(11 + col, 12 + row), Grid(1 + col, 2 + row)) << col << "," << row;
  // The buttons do the same as the keys.
  mapx = 0;
  mapy = 0;
  ClickButton("Cut screen");
  mapx = 12;
  mapy = 0;
  ClickButton("Paste screen");
  EXPECT_EQ(Grid(12, 2), Grid(0, 2));
  EXPECT_EQ(Grid(13, 3), Grid(1, 3));
}

TEST_P(LayerModes, PasteBeforeAnyCutTakesTheViewsLayerAway) {
  Use(20);
  Open();
  for (int cy = 0; cy < 20; cy++)
    for (int cx = 0; cx < 20; cx++) SetGrid(cx, cy, 5);
  mapx = 3;
  mapy = 4;
  ClickButton("Paste screen");
  EXPECT_EQ(Count(0), 64);
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 8; col++) EXPECT_EQ(Grid(3 + col, 4 + row), 0);
}

// ---------------------------------------------------------------- leaving and coming back

// What the designer set up (the two buttons' numbers, the strip's place, the
// copied screen) is still there after another screen and after a save, and
// the save puts the Roof screen back by rebuilding it while the Lights
// screen, which the save's number dialog has already restored, is left as
// it is.
TEST_P(LayerModes, ChoicesStripAndCopiedScreenOutliveOtherScreensAndSaves) {
  Use(40);
  Open();
  P().stripstart = 4;
  LP_DrawStrip(P());
  Click(SlotX(2), SLOT_Y);
  Click(SlotX(9), SLOT_Y, 2);
  ASSERT_EQ(P().l, 6);
  ASSERT_EQ(P().r, 13);
  SetGrid(0, 0, 21);
  SetGrid(3, 5, 22);
  Press(KEY_C);
  SetGrid(0, 0, 0);
  SetGrid(3, 5, 0);

  Press(KEY_0);
  ASSERT_EQ(focus, FOCUS_ABOUT);
  Press(mode_->key);
  ASSERT_EQ(focus, mode_->focus);
  EXPECT_EQ(P().l, 6);
  EXPECT_EQ(P().r, 13);
  EXPECT_EQ(P().stripstart, 4);
  EXPECT_EQ(LPreview(), EntryColour(6)) << "the previews show the kept choices";
  EXPECT_EQ(RPreview(), EntryColour(13));
  EXPECT_EQ(SlotPixel(0), EntryColour(4)) << "the strip opens where it was left";
  Press(KEY_V);
  EXPECT_EQ(Grid(0, 0), 21) << "the copied screen is kept";
  EXPECT_EQ(Grid(3, 5), 22);

  const int mark = makecol(1, 2, 3);
  putpixel(swapscreen, 300, 40, mark);
  RedrawWindow();
  EXPECT_EQ(focus, mode_->focus);
  if (mode_->roof)
    EXPECT_NE(getpixel(swapscreen, 300, 40), mark) << "the Roof screen is rebuilt after a save";
  else
    EXPECT_EQ(getpixel(swapscreen, 300, 40), mark) << "the Lights screen is left as it is";
  EXPECT_EQ(P().l, 6);
  EXPECT_EQ(P().r, 13);
  EXPECT_EQ(P().stripstart, 4);
  EXPECT_EQ(LPreview(), EntryColour(6));
  EXPECT_NE(Control("Fill L tile"), nullptr) << "the controls are there either way";
}

// ---------------------------------------------------------------- moving the view

TEST_P(LayerModes, ArrowsAndFieldsMoveTheViewWithinTheMap) {
  Map(20, 14);
  Open();
  for (int k = 0; k < 15; k++) Press(KEY_RIGHT);
  EXPECT_EQ(mapx, 12);
  for (int k = 0; k < 9; k++) Press(KEY_DOWN);
  EXPECT_EQ(mapy, 6);
  EXPECT_STREQ(mapxstr, "X:    12");
  EXPECT_STREQ(mapystr, "Y:     6");
  ClickButton("<", 1, 400, 128);
  ClickButton("^", 1, 416, 104);
  EXPECT_EQ(mapx, 11);
  EXPECT_EQ(mapy, 5);
  ClickButton(">", 1, 432, 128);
  ClickButton("v", 1, 416, 150);
  ClickButton("v", 1, 416, 150);
  EXPECT_EQ(mapx, 12);
  EXPECT_EQ(mapy, 6);
  for (int k = 0; k < 20; k++) {
    Press(KEY_LEFT);
    Press(KEY_UP);
  }
  EXPECT_EQ(mapx, 0);
  EXPECT_EQ(mapy, 0);
  // The fields ask for a number in the view's range and start at the
  // current one.
  typed = {7, 3};
  ClickButton("X:     0", 1, 24, 40);
  ClickButton("Y:     0", 1, 112, 40);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "0-12 def 0");
  EXPECT_EQ(asked[1], "0-6 def 0");
  EXPECT_EQ(mapx, 7);
  EXPECT_EQ(mapy, 3);
  EXPECT_STREQ(mapxstr, "X:     7");
}

TEST_P(LayerModes, SmallMapsKeepTheViewAtZeroAndClipEverything) {
  Map(5, 3);
  Use(20);
  Open();
  Press(KEY_RIGHT);
  Press(KEY_DOWN);
  EXPECT_EQ(mapx, 0);
  EXPECT_EQ(mapy, 0);
  typed = {0};
  ClickButton("X:     0", 1, 24, 40);
  EXPECT_EQ(asked.back(), "0-0 def 0");
  LP_Choose(P(), 1, 7);
  LP_Choose(P(), 2, 8);
  Drag(CellX(6), CellY(6));   // off the map, inside the view
  Drag(CellX(4), CellY(2));   // the map's last cell
  EXPECT_EQ(Grid(4, 2), 7);
  EXPECT_EQ(Count(7), 1);
  ClickButton("Fill R tile");
  EXPECT_EQ(Count(8), 15);
  SetGrid(0, 0, 9);
  Press(KEY_C);
  EXPECT_EQ(P().screen[0], 9);
  EXPECT_EQ(P().screen[7], 0) << "cells off the map read as nothing";
  EXPECT_EQ(LP_PasteScreen(P()), 15);
  EXPECT_TRUE(g_bugs.empty()) << "nothing reached a grid cell off the map";
  EXPECT_EQ(getpixel(swapscreen, VIEW_X + 6 * 32, VIEW_Y + 6 * 32), zar_black) << "off the map the view is black";
}

}  // namespace
