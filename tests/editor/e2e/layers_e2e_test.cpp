// The Roof and Lights modes as a designer uses them: the real editor on a
// copy of the demo game, painted with real clicks, drags and keys; the
// light display in each of its four forms (the shots are kept as
// artifacts); the roof and light files checked byte for byte after the exit
// save, and the roofs shown again after a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editorsession.h"

namespace {

constexpr int CELL = 32, VIEW_X = 32, VIEW_Y = 72;
constexpr int COOKIE = 40;

// Toolkit positions of the screens' controls (a point inside each).
int cell_x(int col) { return VIEW_X + CELL * col + 16; }
int cell_y(int row) { return VIEW_Y + CELL * row + 16; }
int slot_x(int k) { return 33 + 34 * k + 16; }
constexpr int SLOT_Y = 417;

struct Grid {
  std::string bytes;  // the file: cookie, then a byte a square
  int w = 0;
  int at(int cx, int cy) const { return static_cast<unsigned char>(bytes[COOKIE + cy * w + cx]); }
  void set(int cx, int cy, int v) { bytes[COOKIE + cy * w + cx] = static_cast<char>(v); }
};

class LayersE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!ed_.tools()) GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
  }
  e2e::EditorSession ed_;
};

TEST_F(LayersE2E, PaintRoofsAndLightsSeeTheDarknessSaveAndFindThemAgain) {
  const std::string map = ed_.project_file("demo0001.map");
  ASSERT_GT(map.size(), 48u);
  Grid roof{ed_.project_file("demo0001.mz2"), static_cast<unsigned char>(map[44]) | static_cast<unsigned char>(map[45]) << 8};
  Grid light{ed_.project_file("demo0001.mz3"), roof.w};
  ASSERT_EQ(roof.w, 64);
  ASSERT_EQ(roof.at(7, 7), 1) << "the demo's first house is roofed";
  ASSERT_EQ(light.at(8, 8), 2) << "and lit by a torch";
  ASSERT_TRUE(ed_.start()) << ed_.why();

  // ---- Roof mode, on the first house.
  ed_.key("4");
  ed_.view_at(6, 6);
  ed_.click(slot_x(0), SLOT_Y, 3, false);  // R: no roof (its preview was black already)
  ed_.click(cell_x(1), cell_y(1), 3);      // takes the roof off (7, 7)
  roof.set(7, 7, 0);
  ed_.click(slot_x(3), SLOT_Y);  // L: roof tile 3
  ed_.drag({{cell_x(0), cell_y(3)}, {cell_x(1), cell_y(3)}, {cell_x(2), cell_y(3)}, {cell_x(3), cell_y(3)}});
  for (int cx = 6; cx <= 9; cx++) roof.set(cx, 9, 3);
  ed_.key("Right");
  ed_.key("Right");
  ed_.click(300 + 10, 348 + 10);  // "Fill L tile" on the view at (8, 6)
  for (int cy = 6; cy < 14; cy++)
    for (int cx = 8; cx < 16; cx++) roof.set(cx, cy, 3);
  ed_.key("c", false);  // "Cut screen" copies only
  for (int k = 0; k < 8; k++) ed_.key("Down");
  ed_.key("v");  // "Paste screen" at (8, 14)
  for (int cy = 14; cy < 22; cy++)
    for (int cx = 8; cx < 16; cx++) roof.set(cx, cy, roof.at(cx, cy - 8));
  e2e::Shot roofs = ed_.snap("roof_painted");

  // ---- Lights mode: the four displays on the first house.
  ed_.key("5");
  ed_.view_at(6, 6);
  ed_.click(486 + 10, 104 + 10);
  e2e::Shot off = ed_.snap("lights_off");
  ed_.click(526 + 10, 104 + 10);
  e2e::Shot half = ed_.snap("lights_half");
  ed_.click(566 + 10, 104 + 10);
  e2e::Shot on = ed_.snap("lights_on");
  ed_.click(486 + 10, 136 + 10);
  e2e::Shot preview = ed_.snap("lights_preview");
  ASSERT_TRUE(off.ok() && half.ok() && on.ok() && preview.ok());
  // The torch's square (view cell 2, 2) and a square no light reaches.
  const int tx1 = VIEW_X + 2 * CELL, ty1 = VIEW_Y + 2 * CELL, tx2 = tx1 + 31, ty2 = ty1 + 31;
  const int dx1 = VIEW_X + 6 * CELL, dy1 = VIEW_Y + 6 * CELL, dx2 = dx1 + 31, dy2 = dy1 + 31;
  EXPECT_TRUE(off.same(on, dx1, dy1, dx2, dy2)) << "no light there, in any display";
  EXPECT_FALSE(off.same(on, tx1, ty1, tx2, ty2)) << "\"On \" shows the torch's patch";
  EXPECT_FALSE(half.same(on, tx1, ty1, tx2, ty2)) << "\"1/2\" shows it half transparent";
  EXPECT_LT(preview.brightness(dx1, dy1, dx2, dy2), 0.7 * off.brightness(dx1, dy1, dx2, dy2))
      << "the preview darkens where no light falls";
  EXPECT_GT(preview.brightness(tx1 + 8, ty1 + 8, tx2, ty2), 1.5 * preview.brightness(dx1, dy1, dx2, dy2))
      << "and the torch lights its room";

  // The second house: a wide light and a small one.
  ed_.view_at(24, 9);
  e2e::Shot second = ed_.snap("lights_preview_second_house");
  ASSERT_TRUE(second.ok());
  auto square = [&](int col, int row) {
    const int x1 = VIEW_X + col * CELL, y1 = VIEW_Y + row * CELL;
    return second.brightness(x1 + 8, y1 + 8, x1 + 31, y1 + 31);
  };
  EXPECT_GT(square(7, 4), 1.5 * square(4, 1)) << "the wide light at (30, 12)";
  EXPECT_GT(square(2, 6), 1.5 * square(4, 1)) << "the small light at (26, 15)";

  // Painting lights, in the "1/2" display, back in the first house.
  ed_.view_at(6, 6);
  ed_.click(526 + 10, 104 + 10);
  ed_.click(slot_x(1), SLOT_Y);            // L: light map 1
  ed_.click(cell_x(5), cell_y(5));         // (11, 11)
  light.set(11, 11, 1);
  ed_.click(slot_x(0), SLOT_Y, 3, false);  // R: no light
  ed_.click(cell_x(2), cell_y(2), 3);      // the torch goes out
  light.set(8, 8, 0);
  ed_.key("c", false);
  for (int k = 0; k < 8; k++) ed_.key("Right");
  ed_.key("v");  // at (14, 6): over the small light at (14, 12)
  std::vector<int> copied;
  for (int cy = 6; cy < 14; cy++)
    for (int cx = 14; cx < 22; cx++) light.set(cx, cy, light.at(cx - 8, cy));
  ed_.snap("lights_painted");
  EXPECT_EQ(light.at(14, 12), 0);
  EXPECT_EQ(light.at(19, 11), 1);
  EXPECT_TRUE(ed_.stuck().empty()) << ed_.stuck().front();

  ed_.quit_and_save();
  ASSERT_EQ(ed_.wait_exit(), 0) << ed_.out();
  EXPECT_EQ(ed_.bootlog().find("BUG:"), std::string::npos) << ed_.bootlog();
  EXPECT_TRUE(ed_.project_file("demo0001.mz2") == roof.bytes) << "the roof file holds what was painted";
  EXPECT_TRUE(ed_.project_file("demo0001.mz3") == light.bytes) << "the light file holds what was painted";
  EXPECT_TRUE(ed_.project_file("demo0001.map") == map) << "the tiles are untouched";

  // ---- After a restart the roofs are back where they were painted.
  ASSERT_TRUE(ed_.start()) << ed_.why();
  ed_.key("4");
  ed_.view_at(8, 14);
  e2e::Shot again = ed_.snap("roof_after_restart");
  ASSERT_TRUE(roofs.ok() && again.ok());
  EXPECT_TRUE(again.same(roofs, VIEW_X, VIEW_Y, VIEW_X + 255, VIEW_Y + 255)) << "the view shows the same roofs";
  ed_.quit_and_save();
  EXPECT_EQ(ed_.wait_exit(), 0);
  EXPECT_TRUE(ed_.project_file("demo0001.mz2") == roof.bytes);
}

}  // namespace
