// darken and darken_s at every depth against pixels worked out by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lighting_fixtures.h"
#include "media/lighting.h"

namespace {

// One pixel darkened by one darkness byte. Values are raw pixels of the
// depth; the 8-bit ones are indices of the media's grey ramp (index i has
// grey level _rgb_scale_6[i / 4], and makecol maps grey g back to index
// (3 * (g >> 3) * 8) / 3).
struct DarkenCase {
  int depth;
  uint32_t pixel;
  int darkness;
  uint32_t expected;
  const char *why;
};

constexpr uint32_t rgb32(int r, int g, int b, int top = 0) {
  return uint32_t(top) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}
constexpr uint32_t rgb16(int r5, int g6, int b5) { return uint32_t(r5 << 11 | g6 << 5 | b5); }
constexpr uint32_t rgb15(int r5, int g5, int b5) { return uint32_t(r5 << 10 | g5 << 5 | b5); }

constexpr DarkenCase kDarkenCases[] = {
    // 8 bits: each darkness step takes 8 off the palette colour.
    {8, 255, 0, 248, "white 255 -> 31 in the RGB table -> index 248"},
    {8, 255, 1, 240, "255 - 8 = 247 -> 30 -> index 240"},
    {8, 255, 16, 120, "255 - 128 = 127 -> 15 -> index 120"},
    {8, 128, 0, 128, "grey 130 -> 16 -> index 128"},
    {8, 128, 2, 112, "130 - 16 = 114 -> 14 -> index 112"},
    {8, 255, 31, 1, "255 - 248 = 7 -> index 0, kept visible as 1"},
    {8, 255, 32, 1, "32 and above are black"},
    {8, 200, 255, 1, "darkness 255 is black"},
    {8, 4, 1, 1, "a dark grey that reaches index 0 stays visible"},
    {8, 0, 0, 0, "the see-through index stays see-through"},
    {8, 0, 200, 0, "the see-through index stays see-through"},
    // 16 bits: only darkness / 8 counts.
    {16, 0xFFFF, 7, 0xFFFF, "7 / 8 = 0 leaves the pixel alone"},
    {16, 0xFFFF, 8, rgb16(30, 61, 30), "255 - 8 = 247 on every component"},
    {16, 0xFFFF, 15, rgb16(30, 61, 30), "15 / 8 = 1 as well"},
    {16, rgb16(25, 25, 6), 8, rgb16(24, 23, 5), "206-8, 101-8, 49-8"},
    {16, rgb16(0, 0, 1), 8, 1, "blue 8 - 8 = 0: black is stored as 1"},
    {16, 0xFFFF, 255, rgb16(0, 1, 0), "level 31 leaves 7 of 255: only six-bit green keeps 1"},
    {16, 0, 255, 0, "0 stays 0"},
    // 15 bits: the same with five bits of green.
    {15, 0x7FFF, 7, 0x7FFF, "7 / 8 = 0 leaves the pixel alone"},
    {15, 0x7FFF, 8, rgb15(30, 30, 30), "255 - 8 = 247 on every component"},
    {15, rgb15(1, 0, 0), 8, 1, "black is stored as 1"},
    // 24 bits: the general routine.
    {24, 0xC86432, 120, 0x500000, "(200, 100, 50) by 120 is (80, 0, 0)"},
    {24, 0xFFFFFF, 0, 0xFFFFFF, "0 leaves the pixel alone"},
    {24, 0x0A0B0C, 255, 0, "all the way to black"},
    // 32 bits: every byte loses the darkness.
    {32, rgb32(200, 100, 50), 120, rgb32(80, 0, 0), "(200, 100, 50) by 120 is (80, 0, 0)"},
    {32, rgb32(200, 100, 50, 0xC8), 120, rgb32(80, 0, 0, 0x50), "the top byte too"},
    {32, rgb32(255, 255, 255), 0, rgb32(255, 255, 255), "0 leaves the pixel alone"},
    {32, rgb32(1, 2, 3), 255, 0, "all the way to 0"},
};

class LightingDarken : public testing::TestWithParam<DarkenCase> {};

// Fills a 17 x 2 bitmap (each packed path then runs both its body of four,
// eight or sixteen pixels and its tail) with the case's pixel and darkens it.
void check_darken(const DarkenCase &c) {
  Bitmap dest = make_bitmap(c.depth, 17, 2);
  Bitmap dark = make_bitmap(8, 17, 2, c.darkness);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 17; x++) set_pixel(dest.get(), x, y, c.pixel);
  darken(dest.get(), dark.get(), 17, 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 17; x++)
      ASSERT_EQ(pixel_at(dest.get(), x, y), c.expected) << c.why << " at " << x << "," << y;
}

TEST_P(LightingDarken, GivesTheHandComputedPixel) {
  const DarkenCase &c = GetParam();
  lighting_use_depth(c.depth);
  for (const DarkenWay &way : darken_ways()) {
    SCOPED_TRACE(way.name);
    UseDarkenWay use(way, c.depth);
    check_darken(c);
  }
  // darken_s differs at 32 bits (see LightingDarken32Single).
  if (c.depth == 32) return;
  // darken_s with the same level gives the same pixel.
  Bitmap one = make_bitmap(c.depth, 9, 1);
  for (int x = 0; x < 9; x++) set_pixel(one.get(), x, 0, c.pixel);
  darken_s(one.get(), c.darkness, 9, 1);
  for (int x = 0; x < 9; x++) ASSERT_EQ(pixel_at(one.get(), x, 0), c.expected) << c.why;
}

INSTANTIATE_TEST_SUITE_P(LightingDepths, LightingDarken, testing::ValuesIn(kDarkenCases));

// darken_s at 32 bits: colour bytes only, 0 stays 0, non-zero stays non-zero.
struct Darken32sCase {
  uint32_t pixel;
  int level;
  uint32_t expected;
};

constexpr Darken32sCase kDarken32sCases[] = {
    {rgb32(200, 100, 50), 120, rgb32(80, 0, 0)},
    {rgb32(200, 100, 50, 0x7F), 40, rgb32(160, 60, 10, 0x7F)},
    {rgb32(1, 2, 3), 10, 0x01000000},
    {rgb32(0, 0, 0, 5), 255, rgb32(0, 0, 0, 5)},
    {0, 255, 0},
    {0, 0, 0},
    {rgb32(9, 9, 9), 300, 0x01000000},  // clamped to 255
    {rgb32(9, 9, 9), -4, rgb32(9, 9, 9)},  // clamped to 0
};

TEST(LightingDarken32Single, ColourBytesOnlyAndNonZeroStaysNonZero) {
  lighting_use_depth(32);
  for (int caps : {0, CPU_MMX}) {
    CpuCapabilities set(caps);
    darken_init(32);
    for (const Darken32sCase &c : kDarken32sCases) {
      Bitmap b = make_bitmap(32, 7, 1);
      for (int x = 0; x < 7; x++) set_pixel(b.get(), x, 0, c.pixel);
      darken_s(b.get(), c.level, 7, 1);
      for (int x = 0; x < 7; x++)
        ASSERT_EQ(pixel_at(b.get(), x, 0), c.expected)
            << std::hex << c.pixel << " level " << std::dec << c.level << " caps " << caps;
    }
  }
}

// Every way darken_init can choose gives the plain version's picture on
// arbitrary pictures, including rows whose width is no multiple of the
// packed widths, sub-bitmaps, and darkness maps whose runs of full darkness
// break off anywhere.
class LightingVersions : public testing::TestWithParam<int> {};

TEST_P(LightingVersions, EveryWayGivesThePlainPicture) {
  const int depth = GetParam();
  lighting_use_depth(depth);
  std::mt19937 rng(7);
  constexpr int W = 75, H = 11;
  Bitmap parent = make_bitmap(depth, W, H);
  Bitmap darkness = make_bitmap(8, W, H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      uint32_t v = rng();
      if (depth == 8) v &= 0xFF;
      if (depth == 15) v &= 0x7FFF;
      if (depth == 16) v &= 0xFFFF;
      if (x % 5 == 0) v = 0;
      if (x % 7 == 0) v &= 0x00030303;
      set_pixel(parent.get(), x, y, v);
      // Noise; full darkness (32 and above) with one lit pixel somewhere;
      // full darkness all along.
      const int full = 32 + int(rng() % 224);
      if (y % 3 == 0)
        darkness->line[y][x] = rng() & 0xFF;
      else if (y % 3 == 1)
        darkness->line[y][x] = x == (y * 13) % W ? rng() % 32 : full;
      else
        darkness->line[y][x] = full;
    }
  auto run = [&](const DarkenWay &way, bool single) {
    UseDarkenWay use(way, depth);
    Bitmap copy = make_bitmap(depth, W, H);
    blit(parent.get(), copy.get(), 0, 0, 0, 0, W, H);
    BITMAP *sub = create_sub_bitmap(copy.get(), 3, 2, W - 6, H - 3);
    if (single)
      darken_s(sub, 77, W - 6, H - 3);
    else
      darken(sub, darkness.get(), W - 6, H - 3);
    destroy_bitmap(sub);
    std::vector<uint32_t> out;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) out.push_back(pixel_at(copy.get(), x, y));
    return out;
  };
  const std::vector<DarkenWay> ways = darken_ways();
  for (const DarkenWay &way : ways) {
    EXPECT_EQ(run(ways[0], false), run(way, false)) << way.name;
    EXPECT_EQ(run(ways[0], true), run(way, true)) << way.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, LightingVersions, testing::Values(8, 15, 16, 32));

// At 8 bits the widest way walks blocks of 64 pixels, starts each row with a
// short block that brings the picture onto a 64-byte line, takes rows that
// follow each other in memory as one long row, and looks the lit pixels up
// after the walk. Every way is held to the plain picture (and to leaving the
// pixels around the darkened window alone) for every width up to two blocks
// and some, every start of the picture on a 64-byte line, windows of wider
// bitmaps and whole ones, under darkness that is noise, all lit, full
// darkness with one lit pixel, and every level in turn.
class LightingEightBit : public testing::Test {
 protected:
  static constexpr int H = 4, PARENT_W = 220;

  void SetUp() override { lighting_use_depth(8); }

  static void fill_darkness(BITMAP *dark, std::mt19937 &rng) {
    for (int y = 0; y < dark->h; y++)
      for (int x = 0; x < dark->w; x++) {
        uint8_t v;
        switch (y % H) {
          case 0: v = uint8_t(rng()); break;
          case 1: v = uint8_t(rng() % 32); break;
          case 2: v = x == (y * 37) % dark->w ? uint8_t(rng() % 32) : uint8_t(32 + rng() % 224); break;
          default: v = uint8_t(x + y);
        }
        dark->line[y][x] = v;
      }
  }

  static void fill_picture(BITMAP *pic, std::mt19937 &rng) {
    for (int y = 0; y < pic->h; y++)
      for (int x = 0; x < pic->w; x++) pic->line[y][x] = x % 9 == 0 ? 0 : uint8_t(rng());
  }

  static std::vector<uint8_t> bytes(BITMAP *b) {
    std::vector<uint8_t> out;
    for (int y = 0; y < b->h; y++) out.insert(out.end(), b->line[y], b->line[y] + b->w);
    return out;
  }

  // One darkening: the w x h window at (ox, oy) of a copy of pic under dark.
  struct Run {
    BITMAP *pic, *dark;
    int ox, oy, w, h;
    const char *layout;
  };

  // Does every run in each way (darken_init once a way) and compares each
  // whole copy with the plain way's.
  static void expect_every_way_plain(const std::vector<Run> &runs) {
    const std::vector<DarkenWay> ways = darken_ways();
    std::vector<std::vector<uint8_t>> plain;
    for (const DarkenWay &way : ways) {
      UseDarkenWay use(way, 8);
      for (size_t i = 0; i < runs.size(); i++) {
        const Run &r = runs[i];
        Bitmap copy = make_bitmap(8, r.pic->w, r.pic->h);
        blit(r.pic, copy.get(), 0, 0, 0, 0, r.pic->w, r.pic->h);
        BITMAP *window = create_sub_bitmap(copy.get(), r.ox, r.oy, r.w, r.h);
        darken(window, r.dark, r.w, r.h);
        destroy_bitmap(window);
        if (plain.size() < runs.size())
          plain.push_back(bytes(copy.get()));
        else
          ASSERT_EQ(bytes(copy.get()), plain[i])
              << way.name << ", " << r.layout << " " << r.w << " x " << r.h << " at " << r.ox << "," << r.oy;
      }
    }
  }
};

TEST_F(LightingEightBit, WindowsOfEveryWidthAndStart) {
  std::mt19937 rng(11);
  Bitmap pic = make_bitmap(8, PARENT_W, H + 2);
  fill_picture(pic.get(), rng);
  Bitmap dark_parent = make_bitmap(8, PARENT_W, H);
  fill_darkness(dark_parent.get(), rng);
  std::vector<Bitmap> darks;
  std::vector<Run> runs;
  for (int w = 1; w <= 140; w++)
    for (int ox = 0; ox < 64; ox++) {
      // The darkness map is a window too, starting elsewhere on its line.
      const int dx = (ox * 5 + w) % 64;
      darks.emplace_back(create_sub_bitmap(dark_parent.get(), dx, 0, w, H));
      runs.push_back({pic.get(), darks.back().get(), ox, 1, w, H, "window"});
    }
  expect_every_way_plain(runs);
}

TEST_F(LightingEightBit, WholeBitmapsOfEveryWidthAndStart) {
  std::mt19937 rng(12);
  std::vector<Bitmap> keep;
  std::vector<Run> runs;
  for (int w = 1; w <= 140; w++) {
    // Rows of a bitmap as wide as the window follow each other in memory;
    // starting the window further down moves its start on the 64-byte line.
    keep.push_back(make_bitmap(8, w, H + 8));
    BITMAP *pic = keep.back().get();
    fill_picture(pic, rng);
    keep.push_back(make_bitmap(8, w, H));
    BITMAP *dark = keep.back().get();
    fill_darkness(dark, rng);
    for (int oy = 0; oy < 8; oy++) runs.push_back({pic, dark, 0, oy, w, H, "whole"});
  }
  expect_every_way_plain(runs);
}

// More lit blocks than the widest way notes before looking them up, on
// whole bitmaps and where the rows of only one of the two follow each other.
TEST_F(LightingEightBit, MoreLitBlocksThanOneRoundAndRowsApartInOneBitmap) {
  std::mt19937 rng(13);
  for (int w : {1000, 997}) {
    Bitmap pic = make_bitmap(8, w + 3, 120);
    fill_picture(pic.get(), rng);
    Bitmap dark_wide = make_bitmap(8, w + 3, 120), dark = make_bitmap(8, w, 120);
    for (BITMAP *d : {dark_wide.get(), dark.get()})
      for (int y = 0; y < 120; y++)
        for (int x = 0; x < d->w; x++) d->line[y][x] = uint8_t(rng() % 64);
    expect_every_way_plain({{pic.get(), dark_wide.get(), 0, 0, w + 3, 120, "whole"},
                            {pic.get(), dark.get(), 3, 1, w, 119, "window over whole darkness"},
                            {pic.get(), dark_wide.get(), 3, 1, w, 119, "window"}});
  }
  Bitmap pic = make_bitmap(8, 300, 40);
  fill_picture(pic.get(), rng);
  Bitmap dark_wide = make_bitmap(8, 310, 40);
  fill_darkness(dark_wide.get(), rng);
  expect_every_way_plain({{pic.get(), dark_wide.get(), 0, 0, 300, 40, "whole picture, darkness rows apart"}});
}

// Sizes: w x h is cut to what the bitmaps hold; nothing outside is touched.
struct ClipCase {
  int depth;
  int w, h;
  const char *why;
};

constexpr ClipCase kClipCases[] = {
    {8, 1000, 1000, "larger than both"},      {16, 1000, 3, "wider than both"},
    {15, 3, 1000, "taller than both"},         {24, 1000, 1000, "larger, general routine"},
    {32, 1 << 20, 1 << 20, "w * h overflows"}, {32, 5, 5, "inside"},
    {16, 0, 5, "nothing"},                     {8, -3, -3, "negative: nothing"},
};

class LightingClip : public testing::TestWithParam<ClipCase> {};

TEST_P(LightingClip, NeverTouchesPixelsOutsideTheBitmapOrTheDarknessMap) {
  const ClipCase &c = GetParam();
  lighting_use_depth(c.depth);
  const int white = makecol_depth(c.depth, 255, 255, 255);
  // dest is a 6 x 4 window of a larger picture; the darkness map covers
  // only 5 x 3 of it.
  Bitmap parent = make_bitmap(c.depth, 10, 8, white);
  BITMAP *dest = create_sub_bitmap(parent.get(), 2, 2, 6, 4);
  Bitmap dark = make_bitmap(8, 5, 3, 255);
  darken(dest, dark.get(), c.w, c.h);
  const int dw = std::max(0, std::min({c.w, 5, 6})), dh = std::max(0, std::min({c.h, 3, 4}));
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 10; x++) {
      const bool darkened = x >= 2 && x < 2 + dw && y >= 2 && y < 2 + dh;
      const uint32_t v = pixel_at(parent.get(), x, y);
      if (darkened)
        EXPECT_NE(v, uint32_t(white)) << c.why << " at " << x << "," << y;
      else
        EXPECT_EQ(v, uint32_t(white)) << c.why << " at " << x << "," << y;
    }

  Bitmap parent2 = make_bitmap(c.depth, 10, 8, white);
  BITMAP *dest2 = create_sub_bitmap(parent2.get(), 2, 2, 6, 4);
  darken_s(dest2, 255, c.w, c.h);
  const int sw = std::max(0, std::min(c.w, 6)), sh = std::max(0, std::min(c.h, 4));
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 10; x++) {
      const bool darkened = x >= 2 && x < 2 + sw && y >= 2 && y < 2 + sh;
      EXPECT_EQ(pixel_at(parent2.get(), x, y) != uint32_t(white), darkened)
          << c.why << " darken_s at " << x << "," << y;
    }
  destroy_bitmap(dest);
  destroy_bitmap(dest2);
}

INSTANTIATE_TEST_SUITE_P(LightingSizes, LightingClip, testing::ValuesIn(kClipCases));

// A bitmap of another depth than darken_init's is still darkened correctly
// (by the general routine) instead of being read as the wrong pixel size.
TEST(LightingDepthMismatch, OtherDepthsGoThroughTheGeneralRoutine) {
  lighting_use_depth(16);
  Bitmap dest = make_bitmap(32, 4, 4, rgb32(200, 100, 50));
  Bitmap dark = make_bitmap(8, 4, 4, 120);
  darken(dest.get(), dark.get(), 4, 4);
  EXPECT_EQ(pixel_at(dest.get(), 3, 3), rgb32(80, 0, 0));
  darken_s(dest.get(), 50, 4, 4);
  EXPECT_EQ(pixel_at(dest.get(), 0, 0), rgb32(30, 0, 0));
}

TEST(LightingDepthMismatch, ADarknessMapThatIsNot8BitChangesNothing) {
  for (int depth : {8, 16, 24, 32}) {
    lighting_use_depth(depth);
    const int white = makecol_depth(depth, 255, 255, 255);
    Bitmap dest = make_bitmap(depth, 4, 4, white);
    Bitmap dark = make_bitmap(16, 4, 4, 0xFFFF);
    darken(dest.get(), dark.get(), 4, 4);
    darken(dest.get(), nullptr, 4, 4);
    EXPECT_EQ(pixel_at(dest.get(), 1, 1), uint32_t(white)) << depth;
  }
}

// A clipping rectangle on the bitmap does not change which pixels are
// darkened, at any depth, and is left as it was.
TEST(LightingClipRect, IsIgnoredAndKept) {
  for (int depth : {8, 16, 24, 32}) {
    lighting_use_depth(depth);
    const int white = makecol_depth(depth, 255, 255, 255);
    Bitmap dest = make_bitmap(depth, 4, 4, white);
    Bitmap dark = make_bitmap(8, 4, 4, 200);
    set_clip_rect(dest.get(), 1, 1, 2, 2);
    darken(dest.get(), dark.get(), 4, 4);
    darken_s(dest.get(), 255, 4, 4);
    lightning(dest.get());
    int x1, y1, x2, y2;
    get_clip_rect(dest.get(), &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1 + y1 + x2 + y2, 6) << depth;
    EXPECT_TRUE(get_clip_state(dest.get())) << depth;
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
        EXPECT_EQ(pixel_at(dest.get(), x, y), pixel_at(dest.get(), 1, 1)) << depth << " " << x << "," << y;
    EXPECT_NE(pixel_at(dest.get(), 0, 0), uint32_t(white)) << depth;
  }
}

}  // namespace
