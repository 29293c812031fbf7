// The colour maps, the per-depth tables checked against their formulas over
// every entry, lightning, and darken_init's warnings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/quillib.h"
#include "lighting_fixtures.h"
#include "media/lighting.h"

namespace {

TEST(LightingColourMaps, FollowTheirFormulasAtEveryDepth) {
  for (int depth : {8, 15, 16, 24, 32, 12}) {
    lighting_use_depth(depth == 12 ? 32 : depth);
    darken_init(depth);
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) {
        ASSERT_EQ(light_cmap.data[a][b], std::max(b - a, 0)) << a << "," << b;
        ASSERT_EQ(dark_cmap.data[a][b], std::min(a + b, 255)) << a << "," << b;
      }
  }
}

// Every index of the 8-bit palette at every darkness byte, against the
// formula worked out here from the palette and the media's RGB table.
TEST(LightingTable8, EveryIndexAtEveryLevelFollowsTheFormula) {
  lighting_use_depth(8);
  Bitmap dest = make_bitmap(8, 256, 256);
  Bitmap dark = make_bitmap(8, 256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      dest->line[y][x] = x;
      dark->line[y][x] = y;
    }
  darken(dest.get(), dark.get(), 256, 256);
  for (int level = 0; level < 256; level++)
    for (int c = 0; c < 256; c++) {
      const int grey = std::max(getr8(c) - 8 * level, 0);  // r = g = b in the ramp
      int expected = ((grey >> 3) * 3 * 8) / 3;
      if (c != 0 && expected == 0) expected = 1;
      ASSERT_EQ(dest->line[level][c], expected) << "index " << c << " level " << level;
    }
}

// Every 16-bit (and 15-bit) pixel value at every level of darkness / 8.
TEST(LightingTable16, EveryPixelAtEveryLevelFollowsTheFormula) {
  for (int depth : {15, 16}) {
    lighting_use_depth(depth);
    Bitmap dest = make_bitmap(depth, 256, 256);
    for (int level = 0; level < 32; level++) {
      for (int c = 0; c < 65536; c++) set_pixel(dest.get(), c & 255, c >> 8, c);
      // Darkness bytes 8L .. 8L+7 all give level L: use the top one.
      darken_s(dest.get(), 8 * level + 7, 256, 256);
      const int d = 8 * level;
      for (int c = 0; c < 65536; c++) {
        int expected = makecol_depth(depth, std::max(getr_depth(depth, c) - d, 0),
                                     std::max(getg_depth(depth, c) - d, 0),
                                     std::max(getb_depth(depth, c) - d, 0));
        if (c != 0 && expected == 0) expected = 1;
        ASSERT_EQ(pixel_at(dest.get(), c & 255, c >> 8), uint32_t(expected))
            << depth << " bpp pixel " << c << " level " << level;
      }
    }
  }
}

// Lightning: (r, g, b) -> (min(2r, 255), min(2g, 255), min(4b, 255)), by
// table at 15 and 16 bits and by the general routine elsewhere.
struct LightningCase {
  int depth;
  int r, g, b;
  int er, eg, eb;
};

constexpr LightningCase kLightningCases[] = {
    {32, 100, 60, 50, 200, 120, 200}, {32, 200, 128, 64, 255, 255, 255},
    {24, 100, 60, 50, 200, 120, 200}, {24, 0, 0, 0, 0, 0, 0},
    {16, 66, 0, 66, 132, 0, 255},     {16, 0, 130, 33, 0, 255, 132},
    {15, 66, 66, 8, 132, 132, 32},    {16, 255, 255, 255, 255, 255, 255},
    {8, 65, 65, 65, 130, 130, 255},   {8, 0, 0, 0, 0, 0, 0},
};

TEST(LightingLightning, BrightensEveryPixelOfTheBitmap) {
  for (const LightningCase &c : kLightningCases) {
    lighting_use_depth(c.depth);
    Bitmap b = make_bitmap(c.depth, 5, 3, makecol_depth(c.depth, c.r, c.g, c.b));
    lightning(b.get());
    // The 8-bit palette is grey: the result is the grey nearest to the
    // brightened colour, not the colour itself.
    const int expected = makecol_depth(c.depth, c.er, c.eg, c.eb);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++)
        ASSERT_EQ(pixel_at(b.get(), x, y), uint32_t(expected))
            << c.depth << " bpp (" << c.r << "," << c.g << "," << c.b << ")";
  }
}

TEST(LightingLightning, TableAt16BitsMatchesTheGeneralFormulaEverywhere) {
  for (int depth : {15, 16}) {
    lighting_use_depth(depth);
    Bitmap b = make_bitmap(depth, 256, 256);
    for (int c = 0; c < 65536; c++) set_pixel(b.get(), c & 255, c >> 8, c);
    lightning(b.get());
    for (int c = 0; c < 65536; c++) {
      const int r = getr_depth(depth, c), g = getg_depth(depth, c), bl = getb_depth(depth, c);
      const int expected = makecol_depth(depth, std::min(2 * r, 255), std::min(2 * g, 255),
                                         std::min(4 * bl, 255));
      ASSERT_EQ(pixel_at(b.get(), c & 255, c >> 8), uint32_t(expected)) << depth << " " << c;
    }
  }
}

// darken_init's warnings go to the boot log, once per call.
class LightingWarnings : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lighting_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    ilog_stop();
    ilog_start((dir_ / "bootlog.txt").c_str(), (dir_ / "bootlog.prv").c_str());
  }
  void TearDown() override {
    ilog_stop();
    std::filesystem::remove_all(dir_);
  }
  std::string log() const {
    std::ifstream in(dir_ / "bootlog.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(LightingWarnings, TwentyFourBitsWarnsOnceAndUnknownDepthsNameTheDepth) {
  lighting_use_depth(24);
  EXPECT_EQ(log(), "WARNING: 24bpp not fully supported\n");
  darken_init(12);
  EXPECT_EQ(log(), "WARNING: 24bpp not fully supported\nWARNING: unrecognised colour depth (12 bpp)\n");
  for (int depth : {8, 15, 16, 32}) darken_init(depth);
  EXPECT_EQ(log(), "WARNING: 24bpp not fully supported\nWARNING: unrecognised colour depth (12 bpp)\n");
}

// An unknown depth uses the general routines, which work at the bitmap's
// own depth.
TEST(LightingUnknownDepth, UsesTheGeneralRoutines) {
  lighting_use_depth(32);
  darken_init(12);
  Bitmap b = make_bitmap(32, 3, 3, makecol32(200, 100, 50));
  Bitmap dark = make_bitmap(8, 3, 3, 120);
  darken(b.get(), dark.get(), 3, 3);
  EXPECT_EQ(pixel_at(b.get(), 2, 2), uint32_t(makecol32(80, 0, 0)));
  darken_s(b.get(), 30, 3, 3);
  EXPECT_EQ(pixel_at(b.get(), 0, 0), uint32_t(makecol32(50, 0, 0)));
  lightning(b.get());
  EXPECT_EQ(pixel_at(b.get(), 1, 1), uint32_t(makecol32(100, 0, 0)));
}

}  // namespace
