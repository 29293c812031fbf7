// The light preview: lights punched into the darkness map at their squares,
// then the view darkened with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lighting_fixtures.h"
#include "media/lighting.h"

namespace {

// The light map table the preview reads through its callback.
std::vector<BITMAP *> g_lightmaps;
BITMAP *lightmap_of(int n) { return g_lightmaps.at(n); }

class LightingPreview : public testing::Test {
 protected:
  void SetUp() override {
    lighting_use_depth(32);
    dest_ = make_bitmap(32, 256, 256, makecol32(255, 255, 255));
    darkmap_ = make_bitmap(8, 256, 256, 7);
    g_lightmaps.assign(1, nullptr);
  }
  void TearDown() override { g_lightmaps.clear(); }

  // Adds a w x h light map of one intensity and returns its number.
  int add_light(int w, int h, int intensity) {
    owned_.push_back(make_bitmap(8, w, h, intensity));
    g_lightmaps.push_back(owned_.back().get());
    return static_cast<int>(g_lightmaps.size()) - 1;
  }

  void project(const std::vector<uint8_t> &grid, int map_w, int map_h, int vx, int vy,
               int vw = 8, int vh = 8) {
    ASSERT_EQ(grid.size(), size_t(map_w) * map_h);
    darken_project_lights(dest_.get(), darkmap_.get(), grid.data(), map_w, map_h, vx, vy, vw, vh,
                          lightmap_of, static_cast<int>(g_lightmaps.size()));
  }

  int dark(int x, int y) const { return darkmap_->line[y][x]; }
  // Darkness of each pixel of the view, read back from the darkened white.
  int taken(int x, int y) const { return 255 - getr32(pixel_at(dest_.get(), x, y)); }

  Bitmap dest_, darkmap_;
  std::vector<Bitmap> owned_;
};

TEST_F(LightingPreview, ALightLandsOnItsSquareOfTheView) {
  const int light = add_light(32, 32, 100);
  std::vector<uint8_t> grid(10 * 10, 0);
  grid[5 * 10 + 3] = light;  // square (3, 5): column 1, row 2 of a view at (2, 3)
  project(grid, 10, 10, 2, 3);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      const bool lit = x >= 32 && x < 64 && y >= 64 && y < 96;
      ASSERT_EQ(dark(x, y), lit ? 25 : DARKEN_AMBIENT) << x << "," << y;
      ASSERT_EQ(taken(x, y), lit ? 25 : DARKEN_AMBIENT) << x << "," << y;
    }
}

TEST_F(LightingPreview, OverlappingLightsAddUpAndFullLightKeepsTheColours) {
  const int light = add_light(64, 32, 100);
  std::vector<uint8_t> grid(8 * 8, 0);
  grid[0] = light;
  grid[1] = light;  // the two overlap on pixels 32..63 of the first row of squares
  project(grid, 8, 8, 0, 0);
  EXPECT_EQ(dark(10, 10), 25);
  EXPECT_EQ(dark(40, 10), 0);
  EXPECT_EQ(dark(70, 10), 25);
  EXPECT_EQ(dark(100, 10), DARKEN_AMBIENT);
  EXPECT_EQ(pixel_at(dest_.get(), 40, 10), uint32_t(makecol32(255, 255, 255)));
  EXPECT_EQ(taken(70, 10), 25);
}

TEST_F(LightingPreview, OnlyTheIntensityOfEachLightPixelCounts) {
  const int light = add_light(32, 32, 0);
  for (int i = 0; i < 32; i++) owned_.back()->line[0][i] = static_cast<uint8_t>(i * 8);
  owned_.back()->line[1][0] = 255;
  std::vector<uint8_t> grid(8 * 8, 0);
  grid[0] = light;
  project(grid, 8, 8, 0, 0);
  for (int i = 0; i < 32; i++) EXPECT_EQ(dark(i, 0), std::max(DARKEN_AMBIENT - i * 8, 0)) << i;
  EXPECT_EQ(dark(0, 1), 0);
  EXPECT_EQ(dark(1, 1), DARKEN_AMBIENT);
}

// The view may reach past any side of the map (a small map, the view at its
// edge): squares off the map are not read, and lights on the map's last
// squares still land at their place in the view.
TEST_F(LightingPreview, AViewReachingPastTheMapReadsOnlyTheMap) {
  const int light = add_light(32, 32, 125);
  struct Case {
    int vx, vy;
    int px, py;  // where the light on the map's last square lands
  };
  for (Case c : {Case{2, 1, 32, 32}, Case{-2, -3, 160, 160}, Case{3, 2, 0, 0}}) {
    std::vector<uint8_t> grid(4 * 3, 0);  // exactly the map: reads past it are caught
    grid.back() = light;
    project(grid, 4, 3, c.vx, c.vy);
    int lit = 0;
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) lit += dark(x, y) == 0;
    EXPECT_EQ(lit, 32 * 32) << c.vx << "," << c.vy;
    EXPECT_EQ(dark(c.px, c.py), 0) << c.vx << "," << c.vy;
    EXPECT_EQ(dark(c.px + 31, c.py + 31), 0) << c.vx << "," << c.vy;
  }
  // A view entirely off the map shows no light.
  std::vector<uint8_t> grid(4 * 3, light);
  project(grid, 4, 3, 10, 10);
  EXPECT_EQ(dark(0, 0), DARKEN_AMBIENT);
}

// A light whose picture reaches past the darkness map's edge is clipped;
// a view larger than the darkness map draws only what falls on it.
TEST_F(LightingPreview, LightsPastTheDarknessMapAreClipped) {
  const int big = add_light(96, 96, 125);
  std::vector<uint8_t> grid(20 * 20, 0);
  grid[7 * 20 + 7] = big;    // at pixel (224, 224): 64 pixels fall outside
  grid[10 * 20 + 12] = big;  // beyond the darkness map altogether
  project(grid, 20, 20, 0, 0, 20, 20);
  EXPECT_EQ(dark(224, 224), 0);
  EXPECT_EQ(dark(255, 255), 0);
  EXPECT_EQ(dark(223, 223), DARKEN_AMBIENT);
  EXPECT_EQ(dark(255, 0), DARKEN_AMBIENT);
}

TEST_F(LightingPreview, UnusableLightsAreSkipped) {
  const int good = add_light(32, 32, 125);
  g_lightmaps.push_back(nullptr);  // a number with no picture
  const int missing = static_cast<int>(g_lightmaps.size()) - 1;
  owned_.push_back(make_bitmap(32, 32, 32, makecol32(255, 255, 255)));
  g_lightmaps.push_back(owned_.back().get());  // a picture of another depth
  const int truecolour = static_cast<int>(g_lightmaps.size()) - 1;
  std::vector<uint8_t> grid(8 * 8, 0);
  grid[0] = missing;
  grid[1] = truecolour;
  grid[2] = static_cast<uint8_t>(g_lightmaps.size());  // past the table
  grid[3] = 200;                                       // far past it
  grid[4] = good;
  project(grid, 8, 8, 0, 0);
  for (int col = 0; col < 4; col++) EXPECT_EQ(dark(col * 32 + 5, 5), DARKEN_AMBIENT) << col;
  EXPECT_EQ(dark(4 * 32 + 5, 5), 0);
}

TEST_F(LightingPreview, RestoresAllegrosColourMap) {
  COLOR_MAP mine;
  COLOR_MAP *before = color_map;
  color_map = &mine;
  const int light = add_light(32, 32, 50);
  std::vector<uint8_t> grid(8 * 8, light);
  project(grid, 8, 8, 0, 0);
  EXPECT_EQ(color_map, &mine);
  EXPECT_EQ(dark(255, 255), DARKEN_AMBIENT - 50);
  color_map = before;
}

// At 8 bits the darkness steps are eight times larger: the ambient 125 is
// black, and only a strong light shows the picture.
TEST(LightingPreview8, DarkensThe8BitViewByItsTable) {
  lighting_use_depth(8);
  Bitmap dest = make_bitmap(8, 256, 256, 255);
  Bitmap darkmap = make_bitmap(8, 256, 256);
  Bitmap light = make_bitmap(8, 32, 32, 124);
  g_lightmaps = {nullptr, light.get()};
  std::vector<uint8_t> grid(8 * 8, 0);
  grid[9] = 1;  // square (1, 1)
  darken_project_lights(dest.get(), darkmap.get(), grid.data(), 8, 8, 0, 0, 8, 8, lightmap_of, 2);
  EXPECT_EQ(dest->line[0][0], 1);     // black, still visible
  EXPECT_EQ(dest->line[40][40], 240);  // darkness 1: 255 - 8 on white
  g_lightmaps.clear();
}

}  // namespace
