// darken and darken_s at every depth against a plain per-pixel reference on
// whole 256 x 256 views: random pictures under darkness maps that mix noise
// with the flat stretches a real light preview has (ambient darkness, full
// light, full dark), so that every way through the fast paths is taken.
// The reference works from the colour components; the results are compared
// on their colour bytes. Each runs in every way darken_init can choose.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "lighting_fixtures.h"
#include "media/lighting.h"

namespace {

constexpr int SIDE = 256;

// How much one darkness byte takes off each component at a depth.
int taken(int depth, int d) {
  switch (depth) {
    case 8: return 8 * d;
    case 15:
    case 16: return 8 * (d / 8);
    default: return d;
  }
}

// The pixel the reference gives for pixel c under darkness d.
uint32_t reference(int depth, uint32_t c, int d) {
  const int t = taken(depth, d);
  if (depth == 32) {
    uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8)
      v |= uint32_t(std::max(int((c >> shift) & 0xFF) - t, 0)) << shift;
    return v;
  }
  uint32_t v = makecol_depth(depth, std::max(getr_depth(depth, c) - t, 0), std::max(getg_depth(depth, c) - t, 0),
                             std::max(getb_depth(depth, c) - t, 0));
  // See-through 0 never appears where a visible pixel was (8, 15, 16 bits).
  if (depth != 24 && v == 0 && c != 0) v = 1;
  return v;
}

uint32_t random_pixel(int depth, std::mt19937 &rng) {
  switch (depth) {
    case 8: return rng() & 0xFF;
    case 15: return rng() & 0x7FFF;
    case 16: return rng() & 0xFFFF;
    case 24: return rng() & 0xFFFFFF;
    default: return rng();
  }
}

// Noise, then flat blocks of 0, 125 and 255 of various widths, a few zero
// pixels in the picture.
void fill(int depth, BITMAP *pic, BITMAP *dark, std::mt19937 &rng) {
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++) {
      set_pixel(pic, x, y, x % 13 == 0 ? 0 : random_pixel(depth, rng));
      dark->line[y][x] = rng() & 0xFF;
    }
  const int flats[] = {0, DARKEN_AMBIENT, 255, 7, 8, 31, 32};
  for (int y = 0; y < SIDE; y += 3)
    for (int x = int(rng() % 40); x < SIDE; x += 40 + int(rng() % 60)) {
      const int len = 1 + int(rng() % 70), level = flats[rng() % 7];
      for (int k = 0; k < len && x + k < SIDE; k++) dark->line[y][x + k] = uint8_t(level);
    }
}

void expect_same_colours(int depth, BITMAP *got, BITMAP *before, BITMAP *dark, int level) {
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++) {
      const uint32_t c = pixel_at(before, x, y);
      const int d = level >= 0 ? level : dark->line[y][x];
      const uint32_t want = reference(depth, c, d), have = pixel_at(got, x, y);
      if (depth == 32) {
        ASSERT_EQ(have & 0x00FFFFFF, want & 0x00FFFFFF) << std::hex << c << " by " << std::dec << d << " at " << x << "," << y;
        if (level < 0) {
          ASSERT_EQ(have >> 24, want >> 24) << "darken takes the darkness off the fourth byte too";
        }
        continue;
      }
      ASSERT_EQ(getr_depth(depth, have), getr_depth(depth, want)) << depth << ": " << c << " by " << d << " at " << x << "," << y;
      ASSERT_EQ(getg_depth(depth, have), getg_depth(depth, want)) << depth << ": " << c << " by " << d;
      ASSERT_EQ(getb_depth(depth, have), getb_depth(depth, want)) << depth << ": " << c << " by " << d;
      ASSERT_EQ(have == 0, want == 0) << depth << ": see-through stays see-through, visible stays visible";
    }
}

class LightingReference : public testing::TestWithParam<int> {};

TEST_P(LightingReference, DarkenMatchesThePlainPerPixelReference) {
  const int depth = GetParam();
  lighting_use_depth(depth);
  std::mt19937 rng(depth * 101);
  for (const DarkenWay &way : darken_ways()) {
    SCOPED_TRACE(way.name);
    UseDarkenWay use(way, depth);
    for (int round = 0; round < 2; round++) {
      Bitmap before = make_bitmap(depth, SIDE, SIDE), pic = make_bitmap(depth, SIDE, SIDE);
      Bitmap dark = make_bitmap(8, SIDE, SIDE);
      fill(depth, before.get(), dark.get(), rng);
      blit(before.get(), pic.get(), 0, 0, 0, 0, SIDE, SIDE);
      darken(pic.get(), dark.get(), SIDE, SIDE);
      expect_same_colours(depth, pic.get(), before.get(), dark.get(), -1);
    }
  }
}

// Every darkness level over every colour: under darkness (x + y) & 255 the
// picture's column x holds index x, so each level meets each index once.
TEST(LightingReference8, DarkenGivesEveryLevelOfEveryColour) {
  const int depth = 8;
  lighting_use_depth(depth);
  for (const DarkenWay &way : darken_ways()) {
    SCOPED_TRACE(way.name);
    UseDarkenWay use(way, depth);
    Bitmap before = make_bitmap(depth, SIDE, SIDE), pic = make_bitmap(depth, SIDE, SIDE);
    Bitmap dark = make_bitmap(8, SIDE, SIDE);
    for (int y = 0; y < SIDE; y++)
      for (int x = 0; x < SIDE; x++) {
        before->line[y][x] = uint8_t(x);
        dark->line[y][x] = uint8_t(x + y);
      }
    blit(before.get(), pic.get(), 0, 0, 0, 0, SIDE, SIDE);
    darken(pic.get(), dark.get(), SIDE, SIDE);
    expect_same_colours(depth, pic.get(), before.get(), dark.get(), -1);
  }
}

TEST_P(LightingReference, DarkenSMatchesThePlainPerPixelReference) {
  const int depth = GetParam();
  lighting_use_depth(depth);
  std::mt19937 rng(depth * 7);
  for (const DarkenWay &way : darken_ways()) {
    SCOPED_TRACE(way.name);
    UseDarkenWay use(way, depth);
    for (int level : {0, 7, 8, 31, 32, DARKEN_AMBIENT, 255}) {
      Bitmap before = make_bitmap(depth, SIDE, SIDE), pic = make_bitmap(depth, SIDE, SIDE);
      Bitmap dark = make_bitmap(8, SIDE, SIDE);
      fill(depth, before.get(), dark.get(), rng);
      blit(before.get(), pic.get(), 0, 0, 0, 0, SIDE, SIDE);
      darken_s(pic.get(), level, SIDE, SIDE);
      if (depth == 32) {
        // darken_s keeps the fourth byte and lets no visible pixel become 0.
        for (int y = 0; y < SIDE; y++)
          for (int x = 0; x < SIDE; x++) {
            const uint32_t c = pixel_at(before.get(), x, y), have = pixel_at(pic.get(), x, y);
            ASSERT_EQ(have & 0xFFFFFF, reference(32, c, level) & 0xFFFFFF);
            ASSERT_EQ(have == 0, c == 0);
          }
        continue;
      }
      expect_same_colours(depth, pic.get(), before.get(), dark.get(), level);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, LightingReference, testing::Values(8, 15, 16, 24, 32),
                         [](const testing::TestParamInfo<int> &i) { return std::to_string(i.param) + "bpp"; });

}  // namespace

namespace {

// Allegro's own detection finds nothing in some of its builds; the media
// asks the processor then, and keeps what Allegro found otherwise.
TEST(LightingCpu, DetectionFillsOnlyAnEmptyValue) {
  const int wide = darken_wide;
  {
    CpuCapabilities set(0);
    darken_detect_cpu();
#if defined(__x86_64__)
    EXPECT_EQ(cpu_capabilities & (CPU_MMX | CPU_SSE2), CPU_MMX | CPU_SSE2) << "every x86-64 processor has both";
#endif
    EXPECT_NE(cpu_capabilities, 0);
  }
  CpuCapabilities set(CPU_FPU);
  darken_detect_cpu();
  EXPECT_EQ(cpu_capabilities, CPU_FPU);
  darken_wide = wide;
}

}  // namespace
