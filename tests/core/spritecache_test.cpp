// Sprite cache files and temporary copies, with Allegro running without a
// display (memory bitmaps only).
#include "core/quillib.h"
#include "core/rar_writer.h"
#include "core/workdir.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

#include "support/testutil.h"

using testutil::stdout_to_stderr;

namespace {

void allegro_headless() {
  // Allegro is set up once per process, on the first call, and the outcome is kept for later
  // callers. When this fails inside SetUp, the test body is not run.
  static bool ok = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
  ASSERT_TRUE(ok);
}

// A small picture with see-through, solid and mixed rows.
BITMAP *sample_bitmap(int depth) {
  // Row 0 has a solid run with gaps on both sides, row 1 a single pixel at the right edge, row 2
  // nothing at all and row 3 no gap. The clearing comes first because a new bitmap's contents are
  // undefined. The caller destroys the bitmap.
  set_color_depth(depth);
  BITMAP *b = create_bitmap_ex(depth, 7, 4);
  clear_to_color(b, bitmap_mask_color(b));
  for (int x = 1; x < 4; x++) putpixel(b, x, 0, makecol_depth(depth, 200, 10, 10));
  putpixel(b, 6, 1, makecol_depth(depth, 10, 200, 10));
  for (int x = 0; x < 7; x++) putpixel(b, x, 3, makecol_depth(depth, 10, 10, 200 - x));
  return b;
}

std::string le32(int32_t v) {
  std::string s;
  // The value is made unsigned before shifting, so negative numbers come out in two's complement:
  // -4 becomes FC FF FF FF.
  for (int i = 0; i < 4; i++) s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// The parameter is the colour depth, which changes how wide each pixel is in the run-length data.
class SpriteCache : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { allegro_headless(); }
};

// Saves a sprite, loads it again and compares it twice, byte by byte and as drawn. The extra value
// travels in the same file and must come back unchanged.
TEST_P(SpriteCache, RoundTripRestoresTheSpriteAndTheExtraValue) {
  WorkDir dir;
  const int depth = GetParam();
  BITMAP *src = sample_bitmap(depth);
  RLE_SPRITE *rle = get_rle_sprite(src);
  std::string path = dir.path() + "/cache/gfx/hero.cel";  // directories made on the way
  ASSERT_EQ(save_rle_sprite(rle, path.c_str(), 0x00ABCDEF), 1);

  int extra = 0;
  RLE_SPRITE *back = load_rle_sprite(path.c_str(), &extra);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(extra, 0x00ABCDEF);
  EXPECT_EQ(back->w, 7);
  EXPECT_EQ(back->h, 4);
  EXPECT_EQ(back->color_depth, depth);
  // The sizes have to match before memcmp, which would otherwise read past the shorter block.
  ASSERT_EQ(back->size, rle->size);
  EXPECT_EQ(memcmp(back->dat, rle->dat, static_cast<size_t>(rle->size)), 0);

  BITMAP *out = create_bitmap_ex(depth, 7, 4);
  // Drawing skips see-through pixels, so the target must already hold the mask colour for them to
  // compare equal.
  clear_to_color(out, bitmap_mask_color(out));
  draw_rle_sprite(out, back, 0, 0);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 7; x++) EXPECT_EQ(getpixel(out, x, y), getpixel(src, x, y)) << x << "," << y;

  RLE_SPRITE *again = load_rle_sprite(path.c_str(), nullptr);  // extra not wanted
  EXPECT_NE(again, nullptr);
  destroy_rle_sprite(again);
  destroy_bitmap(out);
  destroy_rle_sprite(back);
  destroy_rle_sprite(rle);
  destroy_bitmap(src);
}

TEST_P(SpriteCache, EveryTruncationIsTreatedAsMissing) {
  WorkDir dir;
  BITMAP *src = sample_bitmap(GetParam());
  RLE_SPRITE *rle = get_rle_sprite(src);
  ASSERT_EQ(save_rle_sprite(rle, "full.spr", 7), 1);
  std::string whole = slurp(dir.path() + "/full.spr");
  // Besides the data the file holds five 4-byte numbers: size, depth, width and height in front,
  // the extra value behind.
  ASSERT_EQ(whole.size(), static_cast<size_t>(20 + rle->size));
  // The longest cut lacks just one byte of the extra value. It must be refused too, although the
  // caller passes null and does not ask for that value.
  for (size_t n = 0; n < whole.size(); n++) {
    dir.write("cut.spr", whole.substr(0, n));
    RLE_SPRITE *s = load_rle_sprite("cut.spr", nullptr);
    EXPECT_EQ(s, nullptr) << "cut at " << n;
    if (s) destroy_rle_sprite(s);
  }
  destroy_rle_sprite(rle);
  destroy_bitmap(src);
}

// These depths apply to every parameterised test of the suite, including the damage test defined
// further down.
INSTANTIATE_TEST_SUITE_P(Depths, SpriteCache, testing::Values(8, 15, 16, 24, 32));

struct BadCache {
  const char *what;
  std::string bytes;
};

void PrintTo(const BadCache &c, std::ostream *os) { *os << c.what; }

class SpriteCacheBad : public testing::TestWithParam<BadCache> {
 protected:
  void SetUp() override { allegro_headless(); }
};

TEST_P(SpriteCacheBad, IsTreatedAsMissing) {
  WorkDir dir;
  dir.write("bad.spr", GetParam().bytes);
  int extra = 12345;
  EXPECT_EQ(load_rle_sprite("bad.spr", &extra), nullptr) << GetParam().what;
  // A refused file leaves the caller's variable alone, so a default set beforehand survives.
  EXPECT_EQ(extra, 12345);
}

// A valid 8-bit sprite of 2 x 1: two solid pixels, end of row.
const std::string kRow = std::string("\x02\x05\x06\x00", 4);

// Each case departs from the valid sprite in its size, depth, dimensions or data. With height 2
// the four data bytes run out after the first row, and with width 1 the run of two does not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteCacheBad,
    testing::Values(BadCache{"zero size", le32(0) + le32(8) + le32(2) + le32(1) + le32(0)},
                    BadCache{"negative size", le32(-4) + le32(8) + le32(2) + le32(1) + kRow + le32(0)},
                    BadCache{"size beyond the file", le32(4000) + le32(8) + le32(2) + le32(1) + kRow + le32(0)},
                    BadCache{"unknown depth", le32(4) + le32(12) + le32(2) + le32(1) + kRow + le32(0)},
                    BadCache{"row never ends", le32(4) + le32(8) + le32(2) + le32(2) + kRow + le32(0)},
                    BadCache{"run wider than the sprite", le32(4) + le32(8) + le32(1) + le32(1) + kRow + le32(0)},
                    BadCache{"negative height", le32(4) + le32(8) + le32(2) + le32(-1) + kRow + le32(0)}));

// Flipped bytes in the run-length data: a damaged cache either loads as a
// sprite that draws only inside its own rectangle, or is refused.
TEST_P(SpriteCache, DamagedDataNeverDrawsOutsideTheSprite) {
  WorkDir dir;
  const int depth = GetParam();
  BITMAP *src = sample_bitmap(depth);
  RLE_SPRITE *rle = get_rle_sprite(src);
  ASSERT_EQ(save_rle_sprite(rle, "full.spr", 0), 1);
  const std::string whole = slurp(dir.path() + "/full.spr");
  // Leaves 8 pixels free on each side of the 7 x 4 sprite, so a stray write lands on the canvas
  // where it can be seen and is not clipped away.
  BITMAP *canvas = create_bitmap_ex(depth, 7 + 16, 4 + 16);
  const int sentinel = makecol_depth(depth, 1, 2, 3);
  std::mt19937 rng(static_cast<unsigned>(depth));
  int refused = 0;
  for (int round = 0; round < 400; round++) {
    std::string bad = whole;
    // Offset 16 is where the run-length data starts, so the size, depth and dimensions stay
    // correct and only the data checks are put to work.
    for (int f = 0; f < 3; f++) bad[16 + rng() % static_cast<size_t>(rle->size)] = static_cast<char>(rng() & 0xFF);
    dir.write("bad.spr", bad);
    RLE_SPRITE *s = load_rle_sprite("bad.spr", nullptr);
    if (!s) {
      refused++;
      continue;
    }
    clear_to_color(canvas, sentinel);
    draw_rle_sprite(canvas, s, 8, 8);
    for (int y = 0; y < canvas->h; y++)
      for (int x = 0; x < canvas->w; x++) {
        // The sprite is drawn at 8, 8 and so covers columns 8 to 14 and rows 8 to 11. Pixels
        // inside may have any colour, since damage to a colour value cannot be detected.
        bool inside = x >= 8 && x < 15 && y >= 8 && y < 12;
        if (!inside) {
          ASSERT_EQ(getpixel(canvas, x, y), sentinel) << "round " << round << " at " << x << "," << y;
        }
      }
    destroy_rle_sprite(s);
  }
  // Without a single refusal the loop would show nothing about the loader's checks.
  EXPECT_GT(refused, 0);
  destroy_bitmap(canvas);
  destroy_rle_sprite(rle);
  destroy_bitmap(src);
}

TEST(SpriteCacheFile, MissingFileAndUnwritablePath) {
  allegro_headless();
  WorkDir dir;
  EXPECT_EQ(load_rle_sprite("nothing.spr", nullptr), nullptr);
  dir.write("plain", "a file, not a directory");
  BITMAP *src = sample_bitmap(8);
  RLE_SPRITE *rle = get_rle_sprite(src);
  // A regular file stands where the directory would have to be made, so saving reports 0 and does
  // not end the process.
  EXPECT_EQ(save_rle_sprite(rle, "plain/x.spr", 0), 0);
  // The hand-made valid sprite loads, so the cases above fail for their own reasons.
  dir.write("good.spr", le32(4) + le32(8) + le32(2) + le32(1) + kRow + le32(99));
  int extra = 0;
  RLE_SPRITE *s = load_rle_sprite("good.spr", &extra);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(extra, 99);
  destroy_rle_sprite(s);
  destroy_rle_sprite(rle);
  destroy_bitmap(src);
}

// The copy has to work the same for a file on disk and for an archive member. The caller owns the
// temporary file and must delete it, hence the unlink after each success.
TEST(TempCopy, CopiesAProjectFileOrAnArchiveMemberToARealFile) {
  WorkDir dir;
  dir.write("demo/fonts/con.dat", "disk bytes");
  dir.write("game.rar", rartest::archive({{"packed/font.dat", std::string("in\0archive", 10)}}));
  ifile_prefix = const_cast<char *>("demo/");
  scan_rar_file("game.rar");

  char path[IFILE_PATHMAX];
  ASSERT_EQ(iload_tempfile("Fonts\\Con.DAT", path), 1);
  EXPECT_EQ(std::string(path).rfind("/tmp/ZA", 0), 0u) << path;
  EXPECT_EQ(slurp(path), "disk bytes");
  unlink(path);

  ASSERT_EQ(iload_tempfile("packed/font.dat", path), 1);
  // The zero byte after the first two characters would end the copy early if it were treated as
  // text.
  EXPECT_EQ(slurp(path), std::string("in\0archive", 10));
  unlink(path);

  EXPECT_EQ(iload_tempfile("absent.dat", path), 0);
}

// The smallest Allegro datafile: one raw DATA object.
std::string tiny_datafile(const std::string &payload) {
  // Datafile numbers are stored high byte first, the opposite of the sprite cache files: 6 becomes
  // 00 00 00 06. The payload size appears twice, with equal values because the data is not
  // compressed.
  auto be = [](uint32_t v) {
    std::string s;
    for (int i = 3; i >= 0; i--) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  return std::string("slh.ALL.") + be(1) + "DATA" + be(static_cast<uint32_t>(payload.size())) +
         be(static_cast<uint32_t>(payload.size())) + payload;
}

TEST(TempCopy, DatafileIsLoadedFromTheCopy) {
  allegro_headless();
  WorkDir dir;
  dir.write("demo/con.dat", tiny_datafile("glyphs"));
  ifile_prefix = const_cast<char *>("demo/");
  DATAFILE *d = iload_datafile("con.dat");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[0].type, DAT_ID('D', 'A', 'T', 'A'));
  ASSERT_EQ(d[0].size, 6);
  EXPECT_EQ(std::string(static_cast<const char *>(d[0].dat), 6), "glyphs");
  // The object array has no count; an entry of type DAT_END closes it.
  EXPECT_EQ(d[1].type, DAT_END);
  unload_datafile(d);
}

// A font that cannot be copied ends the process, whereas iload_tempfile alone just returns 0.
TEST(TempCopyDeathTest, MissingDatafileIsFatal) {
  WorkDir dir;
  EXPECT_EXIT((stdout_to_stderr(), iload_datafile("nofont.dat")), testing::ExitedWithCode(1),
              "iload_datafile: could not make temp file for font[^\n]*\n[^\n]*nofont.dat");
}

}  // namespace
