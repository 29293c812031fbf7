// JPEG pictures decoded with libjpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "loaders_fixtures.h"
#include "media/media.h"

namespace {

struct BitmapDeleter {
  void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using Picture = std::unique_ptr<BITMAP, BitmapDeleter>;

// Flat 8 x 8 blocks decode back to their exact value at the best quality, so
// the fixtures are made of whole blocks.
Bytes grey_blocks(int value_left, int value_right) {
  Bytes px;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++) px.push_back(x < 8 ? value_left : value_right);
  return px;
}

class LoaderJpegGrey : public testing::TestWithParam<int> {};

TEST_P(LoaderJpegGrey, PureBlackIsSeeThroughGreysKeepTheirValue) {
  const int bpp = GetParam();
  loaders_use_depth(bpp);
  ScratchDir dir;
  Picture pic(iload_bitmap(dir.write("g.jpg", make_jpeg(16, 8, 1, grey_blocks(0, 200))).c_str()));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(bitmap_color_depth(pic.get()), bpp);
  ASSERT_EQ(pic->w, 16);
  ASSERT_EQ(pic->h, 8);
  EXPECT_EQ(getpixel(pic.get(), 3, 4), zar_transparent);
  EXPECT_EQ(getpixel(pic.get(), 12, 4), makecol_depth(bpp, 200, 200, 200));
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, LoaderJpegGrey, testing::Values(8, 15, 16, 24, 32));

TEST(LoaderJpegColour, PixelsAreRedGreenBlueAndBlackStaysVisible) {
  loaders_use_depth(32);
  ScratchDir dir;
  // 16 x 16: left half pure red, right half black (whole chroma blocks).
  Bytes px;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      px.push_back(x < 8 ? 255 : 0);
      px.push_back(0);
      px.push_back(0);
    }
  Picture pic(iload_bitmap(dir.write("c.JPG", make_jpeg(16, 16, 3, px)).c_str()));
  ASSERT_NE(pic, nullptr);
  int red = getpixel(pic.get(), 2, 2);
  EXPECT_NEAR(getr32(red), 255, 3);
  EXPECT_NEAR(getg32(red), 0, 3);
  EXPECT_NEAR(getb32(red), 0, 3);
  int black = getpixel(pic.get(), 13, 13);
  EXPECT_NE(black, zar_transparent);
  EXPECT_NEAR(getr32(black), 0, 3);
  EXPECT_NEAR(getb32(black), 0, 3);
}

// The start-of-frame marker holds height and width; patching them makes a
// small file that claims a huge picture.
Bytes with_frame_size(Bytes jpeg, int w, int h) {
  for (size_t i = 0; i + 9 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = h >> 8;
      jpeg[i + 6] = h & 0xFF;
      jpeg[i + 7] = w >> 8;
      jpeg[i + 8] = w & 0xFF;
      return jpeg;
    }
  ADD_FAILURE() << "no frame marker";
  return jpeg;
}

TEST(LoaderJpegFatal, DecodingErrorsAndHugeFramesStopNamingTheFile) {
  loaders_use_depth(32);
  ScratchDir dir;
  LOADER_EXPECT_PANIC(iload_bitmap(dir.write("junk.jpg", Bytes(300, 0x55)).c_str()),
                      "Jpeg decompression error:\n.* in file .*junk.jpg");
  LOADER_EXPECT_PANIC(iload_bitmap(dir.write("empty.jpg", {}).c_str()),
                      "Jpeg decompression error:\n.* in file .*empty.jpg");
  Bytes huge = with_frame_size(make_jpeg(16, 8, 1, grey_blocks(0, 200)), 30000, 30000);
  LOADER_EXPECT_PANIC(iload_bitmap(dir.write("huge.jpg", huge).c_str()),
                      "Picture size out of range in file:\n.*30000 x 30000 in file .*huge.jpg");
}

}  // namespace
