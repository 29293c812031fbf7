// Mouse ranges checked against given pointer positions and buttons.
#include <gtest/gtest.h>

#include <string>

#include "core/quillib.h"
#include "media/media.h"
#include "media_fixtures.h"

// The map view's top-left square, normally owned by the map model (start-up
// connects the real one).
int mapx = 0;
int mapy = 0;

namespace {

// Bit values as in Allegro's mouse_b, where bit 0 is the left button and bit 1 the right.
constexpr int LEFT = 1, RIGHT = 2;

class MediaMouseRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    media_headless();
    ClearMouseRanges();
    mouserange_findsprite = nullptr;
    mouserange_mapx = &mapx;
    mouserange_mapy = &mapy;
  }
  void TearDown() override {
    ClearMouseRanges();
    mouserange_findsprite = nullptr;
    mouserange_mapx = mouserange_mapy = nullptr;
  }
};

// All four borders are exclusive: with x 100 and width 40, the columns that hit run from 101 to
// 139. MouseGridX stays -1 on hits too, because this range has no grid.
TEST_F(MediaMouseRanges, ClicksInsideHitAndBordersMiss) {
  AddMouseRange(7, 100, 50, 40, 20);  // inside: 100 < x < 140, 50 < y < 70
  struct Case {
    int x, y, buttons, id;
  };
  const Case cases[] = {
      {120, 60, LEFT, 7}, {101, 51, LEFT, 7}, {139, 69, LEFT, 7},
      {100, 60, LEFT, -1}, {140, 60, LEFT, -1}, {120, 50, LEFT, -1}, {120, 70, LEFT, -1},
      {120, 60, 0, -1},     // no button held
      {120, 60, RIGHT, -1}, // a left-button range ignores the right button
  };
  for (const Case &c : cases) {
    CheckMouseRangesAt(c.x, c.y, c.buttons);
    EXPECT_EQ(MouseID, c.id) << c.x << "," << c.y << " buttons " << c.buttons;
    EXPECT_EQ(MouseGridX, -1);
  }
}

TEST_F(MediaMouseRanges, FirstAddedWinsAndThe65thIsIgnored) {
  AddMouseRange(1, 0, 0, 100, 100);
  AddMouseRange(2, 50, 50, 100, 100);
  CheckMouseRangesAt(75, 75, LEFT);
  EXPECT_EQ(MouseID, 1);
  ClearMouseRanges();
  // MouseRanges is the index of the last range, not a count: -1 means empty and 63 means 64
  // ranges.
  EXPECT_EQ(MouseRanges, -1);
  for (int i = 0; i < 64; i++) AddMouseRange(i, i * 8, 0, 8, 8);
  // This range would contain (25, 125), and none of the 64 before it reaches below y 8, so a miss
  // there proves it was dropped.
  AddMouseRange(99, 0, 100, 50, 50);
  EXPECT_EQ(MouseRanges, 63);
  CheckMouseRangesAt(25, 125, LEFT);
  EXPECT_EQ(MouseID, -1);
  // The last accepted range starts at x 504 and is 8 wide, so x 508 lies inside it.
  CheckMouseRangesAt(63 * 8 + 4, 4, LEFT);
  EXPECT_EQ(MouseID, 63);
}

TEST_F(MediaMouseRanges, GridReportsCellAndMapSquare) {
  mapx = 10;
  mapy = 20;
  AddMouseRange(3, 0, 0, 256, 256);
  SetRangeGrid(3, 32, 32);
  // Cells are whole divisions by the grid size: 70 / 32 = 2 and 40 / 32 = 1. The map square adds
  // the view's corner, giving 10 + 2 = 12 and 20 + 1 = 21.
  CheckMouseRangesAt(70, 40, LEFT);
  EXPECT_EQ(MouseID, 3);
  EXPECT_EQ(MouseGridX, 2);
  EXPECT_EQ(MouseGridY, 1);
  EXPECT_EQ(MouseMapX, 12);
  EXPECT_EQ(MouseMapY, 21);
  SetRangeGrid(3, 0, -5);  // sizes below 1 become 1
  CheckMouseRangesAt(70, 40, LEFT);
  EXPECT_EQ(MouseGridX, 70);
  EXPECT_EQ(MouseGridY, 40);
  // The fixture does not reset the map corner, so the test does it itself.
  mapx = mapy = 0;
}

TEST_F(MediaMouseRanges, WithoutAMapModelTheViewStartsAtTheOrigin) {
  mapx = 10;
  mapy = 20;
  mouserange_mapx = mouserange_mapy = nullptr;
  AddMouseRange(3, 0, 0, 256, 256);
  SetRangeGrid(3, 32, 32);
  CheckMouseRangesAt(70, 40, LEFT);
  EXPECT_EQ(MouseMapX, 2);
  EXPECT_EQ(MouseMapY, 1);
  mapx = mapy = 0;
}

TEST_F(MediaMouseRanges, RightClickRangesAnswerOnlyTheRightButton) {
  AddMouseRange(4, 0, 0, 50, 50);
  // Both ranges cover the same rectangle and 4 was added first. A left click reaches 5 only
  // because 4 no longer answers that button.
  AddMouseRange(5, 0, 0, 50, 50);
  RightClick(4);
  CheckMouseRangesAt(10, 10, LEFT);
  EXPECT_EQ(MouseID, 5);
  CheckMouseRangesAt(10, 10, RIGHT);
  EXPECT_EQ(MouseID, 4);
  RightClick(42);  // unknown ids change nothing
  CheckMouseRangesAt(10, 10, LEFT);
  EXPECT_EQ(MouseID, 5);
}

TEST_F(MediaMouseRanges, SaveAndRestoreOneLevel) {
  AddMouseRange(1, 0, 0, 10, 10);
  SaveRanges();
  ClearMouseRanges();
  AddMouseRange(2, 0, 0, 10, 10);
  AddMouseRange(3, 0, 0, 10, 10);
  // Restoring replaces the current list rather than adding to it: ranges 2 and 3 vanish and the
  // last index is 0 again.
  RestoreRanges();
  EXPECT_EQ(MouseRanges, 0);
  CheckMouseRangesAt(5, 5, LEFT);
  EXPECT_EQ(MouseID, 1);
}

RLE_SPRITE *button_up = nullptr;
RLE_SPRITE *button_down = nullptr;
// Picture lookup for the mouserange_findsprite hook. The pictures are globals because a plain
// function pointer carries no context; any name other than "up" or "down" counts as missing.
RLE_SPRITE *find_button(const char *name) {
  if (std::string(name) == "up") return button_up;
  if (std::string(name) == "down") return button_down;
  return nullptr;
}

TEST_F(MediaMouseRanges, PictureButtonsTakeThePictureSizeAndDrawPushed) {
  BITMAP *up = create_bitmap(20, 10);
  BITMAP *down = create_bitmap(20, 10);
  clear_to_color(up, makecol(0, 255, 0));
  clear_to_color(down, makecol(0, 0, 255));
  button_up = get_rle_sprite(up);
  button_down = get_rle_sprite(down);
  mouserange_findsprite = find_button;

  // With exclusive borders a 1x1 range can never be hit. Once it takes the 20x10 picture's size, x
  // from 201 to 219 hits, so the click at 215 proves the resize.
  AddMouseRange(8, 200, 100, 1, 1);
  SetRangeButton(8, "up", "down");
  CheckMouseRangesAt(215, 105, LEFT);
  EXPECT_EQ(MouseID, 8) << "right and bottom follow the picture";
  // The picture is already on swapscreen although DrawButtons has not been called yet.
  EXPECT_EQ(getpixel(swapscreen, 201, 101), makecol(0, 255, 0));
  PushButton(8, 1);
  DrawButtons();
  EXPECT_EQ(getpixel(swapscreen, 201, 101), makecol(0, 0, 255));
  PushButton(8, 0);
  DrawButtons();
  EXPECT_EQ(getpixel(swapscreen, 201, 101), makecol(0, 255, 0));

  // A missing pushed picture uses the first one.
  AddMouseRange(9, 300, 100, 1, 1);
  SetRangeButton(9, "up", "nosuch");
  PushButton(9, 1);
  DrawButtons();
  EXPECT_EQ(getpixel(swapscreen, 301, 101), makecol(0, 255, 0));

  // A missing first picture is reported and changes nothing.
  AddMouseRange(10, 400, 100, 1, 1);
  buggy = 0;
  SetRangeButton(10, "nosuch", "up");
  EXPECT_EQ(buggy, 1);
  EXPECT_NE(media_bootlog().find("BUG: Set button 10: Can't find sprite nosuch\n"), std::string::npos);
  // Range 10 kept its 1x1 size, so a point that the 20x10 picture would have covered misses.
  CheckMouseRangesAt(410, 105, LEFT);
  EXPECT_EQ(MouseID, -1);

  // Ranges are cleared before the sprites are destroyed, so no range set up with these pictures
  // outlives them.
  ClearMouseRanges();
  destroy_rle_sprite(button_up);
  destroy_rle_sprite(button_down);
  destroy_bitmap(up);
  destroy_bitmap(down);
}

TEST_F(MediaMouseRanges, DrawRangesOutlinesEachRangeInRed) {
  clear_to_color(swapscreen, makecol(0, 0, 0));
  AddMouseRange(1, 10, 20, 30, 40);
  DrawRanges();
  int red = makecol(255, 0, 0);
  EXPECT_EQ(getpixel(swapscreen, 10, 20), red);
  // The outline includes the far edges: 10 + 30 = 40 and 20 + 40 = 60.
  EXPECT_EQ(getpixel(swapscreen, 40, 60), red);
  EXPECT_EQ(getpixel(swapscreen, 25, 20), red);
  EXPECT_EQ(getpixel(swapscreen, 25, 40), makecol(0, 0, 0)) << "only the outline";
}

TEST_F(MediaMouseRanges, WithoutAMouseTheCheckReportsNoHit) {
  AddMouseRange(1, 0, 0, 640, 480);
  CheckMouseRangesAt(5, 5, LEFT);
  // A hit is needed first; otherwise the -1 below could be a leftover from the start.
  ASSERT_EQ(MouseID, 1);
  CheckMouseRanges();  // no mouse driver: nothing is hit, not the old result
  EXPECT_EQ(MouseID, -1);
}

}  // namespace
