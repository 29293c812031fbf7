// The demo game's picture writers and the loaders must agree on the bytes:
// PCX lines are read as exactly width bytes per plane (the bytes-per-line
// field is not consulted), so the writer must not pad odd-width lines.
#include <gtest/gtest.h>

#include <memory>

#include "loaders_fixtures.h"
#include "media/media.h"
#include "picwrite.h"

namespace {

struct BitmapDeleter {
  void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using Loaded = std::unique_ptr<BITMAP, BitmapDeleter>;

Bytes to_bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

struct WriterCase {
  const char *label;
  const char *name;
  int w, h;
};

class LoaderDemoWriters : public testing::TestWithParam<WriterCase> {
 protected:
  void SetUp() override { loaders_use_depth(32); }
  ScratchDir dir;
};

// Index pictures through CEL and 1-plane PCX: every pixel comes back as its
// palette colour, index 0 as see-through.
TEST_P(LoaderDemoWriters, IndexedPicturesComeBackPixelForPixel) {
  const WriterCase &c = GetParam();
  Picture p(c.w, c.h);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) p.at(x, y) = static_cast<uint8_t>((x + 3 * y) % 5 == 0 ? 0 : shade(x % 8, y * 3));
  const Palette &pal = demo_palette();
  const bool cel = std::string(c.name).find(".cel") != std::string::npos;
  Loaded pic(iload_bitmap(dir.write(c.name, to_bytes(cel ? cel_bytes(p, pal) : pcx8_bytes(p, pal))).c_str()));
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->w, c.w);
  ASSERT_EQ(pic->h, c.h);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) {
      const int i = p.at(x, y);
      // The CEL keeps 6 bits a component, which Allegro scales back up.
      auto comp = [&](int v) { return cel ? _rgb_scale_6[v / 4] : v; };
      const int want = i == 0 ? zar_transparent
                              : makecol32(comp(pal.rgb[i][0]), comp(pal.rgb[i][1]), comp(pal.rgb[i][2]));
      ASSERT_EQ(getpixel(pic.get(), x, y), want) << x << "," << y;
    }
}

// True-colour PCX: the three planes of each line land on the right pixels.
TEST_P(LoaderDemoWriters, TrueColourPcxComesBackPixelForPixel) {
  const WriterCase &c = GetParam();
  std::vector<uint8_t> rgb;
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) {
      rgb.push_back(static_cast<uint8_t>(x * 40));
      rgb.push_back(static_cast<uint8_t>(y * 40));
      rgb.push_back(static_cast<uint8_t>(x + y == 0 ? 0 : 100 + x));
    }
  Loaded pic(iload_bitmap(dir.write("t.pcx", to_bytes(pcx24_bytes(c.w, c.h, rgb))).c_str()));
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->w, c.w);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) {
      const uint8_t *px = &rgb[(static_cast<size_t>(y) * c.w + x) * 3];
      ASSERT_EQ(getpixel(pic.get(), x, y), makecol32(px[0], px[1], px[2])) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderDemoWriters,
                         testing::Values(WriterCase{"PcxOddWidth", "o.pcx", 5, 3},
                                         WriterCase{"PcxOneColumn", "c.pcx", 1, 4},
                                         WriterCase{"PcxEvenWidth", "e.pcx", 6, 2},
                                         WriterCase{"CelOddWidth", "o.cel", 5, 3}),
                         [](const testing::TestParamInfo<WriterCase> &info) { return info.param.label; });

}  // namespace
