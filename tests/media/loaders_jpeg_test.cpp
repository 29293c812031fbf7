// JPEG pictures decoded with libjpeg.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <memory>

#include "loaders_fixtures.h"
#include "core/quillib.h"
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

// A four-component (CMYK) file decodes to 4 bytes a pixel; the first three
// are taken as red, green, blue and the fourth is stepped over, so a flat
// picture stays flat instead of drifting one byte per pixel.
TEST(LoaderJpegFourComponents, EveryPixelStartsOnItsOwnFourBytes) {
  loaders_use_depth(32);
  ScratchDir dir;
  Bytes px;
  for (int i = 0; i < 16 * 8; i++) px.insert(px.end(), {200, 100, 50, 7});
  Picture pic(iload_bitmap(dir.write("k.jpg", make_jpeg(16, 8, 4, px)).c_str()));
  ASSERT_NE(pic, nullptr);
  for (int x : {0, 1, 2, 3, 15}) {
    int c = getpixel(pic.get(), x, 5);
    EXPECT_NEAR(getr32(c), 200, 3) << x;
    EXPECT_NEAR(getg32(c), 100, 3) << x;
    EXPECT_NEAR(getb32(c), 50, 3) << x;
  }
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

// The file up to the end of the first start-of-scan header: every table and
// the frame, but not one byte of picture data.
Bytes headers_only(const Bytes &jpeg) {
  for (size_t i = 0; i + 3 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return Bytes(jpeg.begin(), jpeg.begin() + i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]));
  ADD_FAILURE() << "no scan marker";
  return jpeg;
}

#if defined(__SANITIZE_ADDRESS__)
// The address checker's allocator keeps its own count (its header is not
// shipped with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the heap holds now.
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
#endif
}

size_t heap_before_load;

// Runs inside the fatal report, before it prints: the decoder must have
// given back its picture and buffers by then, and must never have made the
// whole picture resident.
void report_heap_at_panic() {
  size_t held = heap_in_use() > heap_before_load ? heap_in_use() - heap_before_load : 0;
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  fprintf(stderr, "held %s, peak %s\n", held < (1u << 20) ? "little" : std::to_string(held).c_str(),
          ru.ru_maxrss < 128 * 1024 ? "small" : std::to_string(ru.ru_maxrss).c_str());
}

// A small file whose frame claims the largest picture there may be, in
// colour, and whose data stops before the first row (or a few rows in):
// truncated, reported as such, after freeing what was allocated, with no
// buffer of the claimed size ever filled.
TEST(LoaderJpegFatal, DataEndingBeforeTheLastRowIsTruncatedAndFreed) {
  loaders_use_depth(32);
  ScratchDir dir;
  Bytes rgb(64 * 64 * 3);
  for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<uint8_t>(i * 31 % 251);
  Bytes whole = with_frame_size(make_jpeg(64, 64, 3, rgb), ZAR_MAX_PICTURE_SIDE, ZAR_MAX_PICTURE_SIDE);
  Bytes no_data = headers_only(whole);
  EXPECT_LT(no_data.size(), 700u);
  Bytes progressive = make_jpeg(64, 64, 3, rgb, true);
  progressive.resize(progressive.size() - 200);
  const struct {
    const char *label;
    Bytes data;
  } cases[] = {
      {"no scan data", no_data},
      {"a few rows of data", whole},  // 64 rows' worth of a picture claiming 8192
      {"progressive, cut", progressive},
  };
  for (const auto &c : cases) {
    std::string path = dir.write("cut.jpg", c.data);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          heap_before_load = heap_in_use();
          quil_userexitfunction = report_heap_at_panic;
          iload_bitmap(path.c_str());
        },
        testing::ExitedWithCode(1), "held little, peak small\n.*Picture file is truncated:\n.*cut\\.jpg")
        << c.label;
  }
}

}  // namespace

namespace {

// A member of a data archive is read between its own bounds: bytes before
// and after it in the container must not reach the decoders.
TEST(LoaderArchiveMember, PicturesAndSoundsAreReadWithinTheMember) {
  loaders_use_depth(32);
  ScratchDir dir;
  struct Member {
    const char *name;
    Bytes data;
  };
  const Member members[] = {
      {"arcmember/in.jpg", make_jpeg(16, 8, 1, grey_blocks(0, 200))},
      {"arcmember/in.cel", make_cel(2, 1, {{0, 0, 0}, {63, 0, 0}}, {1, 0})},
      {"arcmember/in.wav", make_wave({riff_chunk("data", {9, 8, 7})})},
  };
  Bytes container(77, 0xEE);
  std::vector<std::pair<int, int>> spans;
  for (const Member &m : members) {
    spans.push_back({static_cast<int>(container.size()), static_cast<int>(m.data.size())});
    container.insert(container.end(), m.data.begin(), m.data.end());
    // What follows a member in the container would be read as more of it by
    // a loader that ran past the member's end: a WAVE chunk that would
    // replace the sample's data.
    Bytes after = riff_chunk("data", {1, 2, 3, 4, 5});
    container.insert(container.end(), after.begin(), after.end());
  }
  std::string arc = dir.write("pack.rar", container);
  for (size_t i = 0; i < spans.size(); i++)
    ASSERT_EQ(ifile_attach(members[i].name, arc.c_str(), spans[i].second, spans[i].first), 1);
  ifile_hash();

  Picture jpg(iload_bitmap("arcmember/in.jpg"));
  ASSERT_NE(jpg, nullptr);
  EXPECT_EQ(getpixel(jpg.get(), 0, 0), zar_transparent);
  EXPECT_EQ(getpixel(jpg.get(), 15, 7), makecol32(200, 200, 200));
  Picture cel(iload_bitmap("arcmember/in.cel"));
  ASSERT_NE(cel, nullptr);
  EXPECT_EQ(getpixel(cel.get(), 0, 0), makecol32(255, 0, 0));
  EXPECT_EQ(getpixel(cel.get(), 1, 0), zar_transparent);
  SAMPLE *wav = iload_wav("arcmember/in.wav");
  ASSERT_NE(wav, nullptr);
  EXPECT_EQ(wav->len, 3u);
  destroy_sample(wav);
}

TEST(LoaderNamesNull, AnUnresolvedNameLoadsNothing) {
  loaders_use_depth(32);
  EXPECT_EQ(iload_bitmap(nullptr), nullptr);
}

}  // namespace
