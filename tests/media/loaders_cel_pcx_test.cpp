// CEL and PCX pictures, light maps and the choice of format by name.
#include <gtest/gtest.h>

#include <memory>

#include "loaders_fixtures.h"
#include "media/media.h"

namespace {

// Palette (0..63) of the CEL fixture: index 0 deliberately not black.
const std::vector<Rgb> kCelPalette = {
    {63, 63, 63},  // 0: white, yet see-through
    {63, 0, 0},    // 1: red
    {0, 0, 63},    // 2: blue
    {63, 0, 63},   // 3: magenta
    {0, 63, 0},    // 4: green
};

// 4 x 2 pixels covering every index of the palette above.
const Bytes kCelPixels = {0, 1, 2, 3, 4, 2, 1, 0};

// unique_ptr skips the deleter when it holds null, so a Picture may also hold the null result that
// LoaderNames expects for an unknown name.
struct BitmapDeleter {
  void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using Picture = std::unique_ptr<BITMAP, BitmapDeleter>;

// Base for the tests that run once per depth. The depth lives in process-wide globals, so SetUp
// sets it again before each test body.
class LoaderDepth : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { loaders_use_depth(GetParam()); }
  ScratchDir dir;
};

// Has its own class so that its list of depths can leave out 8, where colours are remapped onto
// the grey palette and need other expectations.
class LoaderCelTrueColour : public LoaderDepth {};

// Index 0 is white in the palette, so a loader that went by colour would show it. Index 3 is the
// opposite case: 63, 0, 63 scales up to 255, 0, 255, which is the value of zar_transparent at
// these depths.
TEST_P(LoaderCelTrueColour, IndexZeroIsSeeThroughAndOthersKeepTheirColour) {
  const int bpp = GetParam();
  Picture pic(iload_bitmap(dir.write("hero.cel", make_cel(4, 2, kCelPalette, kCelPixels)).c_str()));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(bitmap_color_depth(pic.get()), bpp);
  EXPECT_EQ(pic->w, 4);
  EXPECT_EQ(pic->h, 2);
  const int red = makecol_depth(bpp, 255, 0, 0);
  const int blue = makecol_depth(bpp, 0, 0, 255);
  const int green = makecol_depth(bpp, 0, 255, 0);
  const int expected[2][4] = {
      {zar_transparent, red, blue, zar_transparent},  // magenta is see-through by itself
      {green, blue, red, zar_transparent},
  };
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(getpixel(pic.get(), x, y), expected[y][x]) << x << "," << y;
}

// Components are cut to 63 before they are scaled up to 255. So 255, 64, 0 becomes 63, 63, 0 and
// then 255, 255, 0, while 200, 0, 63 ends as full magenta.
TEST_P(LoaderCelTrueColour, PaletteComponentsAbove63AreReadAs63) {
  const int bpp = GetParam();
  const std::vector<Rgb> pal = {{0, 0, 0}, {255, 64, 0}, {200, 0, 63}};
  Picture pic(iload_bitmap(dir.write("over.cel", make_cel(2, 1, pal, {1, 2})).c_str()));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(getpixel(pic.get(), 0, 0), makecol_depth(bpp, 255, 255, 0));
  EXPECT_EQ(getpixel(pic.get(), 1, 0), makecol_depth(bpp, 255, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, LoaderCelTrueColour, testing::Values(15, 16, 24, 32));

TEST(LoaderCelEightBit, RemapsIntoTheMediaPaletteAndNeverOntoIndexZero) {
  loaders_use_depth(8);
  ScratchDir dir;
  // Components go into the grey RGB table as stored (0..63): (63,63,63)
  // lands on grey (7+7+7)*8/3 = 56, (32,32,32) on (4+4+4)*8/3 = 32, and the
  // near-black (1,2,3) on index 0, which must come out as 1.
  const std::vector<Rgb> pal = {{63, 63, 63}, {63, 63, 63}, {1, 2, 3}, {32, 32, 32}};
  // Entries 0 and 1 hold the same colour, so the results 0 and 56 can differ only because of the
  // index: 0 is kept as see-through and 1 goes through the RGB table.
  Picture pic(iload_bitmap(dir.write("grey.cel", make_cel(4, 1, pal, {0, 1, 2, 3})).c_str()));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(bitmap_color_depth(pic.get()), 8);
  EXPECT_EQ(getpixel(pic.get(), 0, 0), 0);
  EXPECT_EQ(getpixel(pic.get(), 1, 0), 56);
  EXPECT_EQ(getpixel(pic.get(), 2, 0), 1);
  EXPECT_EQ(getpixel(pic.get(), 3, 0), 32);
}

// ---------------------------------------------------------------- names

enum class Kind { Cel, Pcx, None };

// One file name and what is stored under it. When loads is false, the loader must return null
// instead of stopping the program.
struct NameCase {
  const char *name;
  Kind content;  // what the file holds (and so which loader must read it)
  bool loads;
};

class LoaderNames : public testing::TestWithParam<NameCase> {};

// The content always fits the loader that should be picked, so a wrong choice meets a file of the
// other format. "a.Cel" holds a valid CEL and must still give null, which shows that the name
// decides and not the bytes.
TEST_P(LoaderNames, FirstKnownExtensionInThePathPicksTheFormat) {
  loaders_use_depth(32);
  ScratchDir dir;
  const NameCase &c = GetParam();
  Bytes data;
  // Both pictures begin with a red pixel, so one check at the end serves either format. In the PCX
  // the planes are 255 0, then 0 0, then 0 255: red followed by blue.
  if (c.content == Kind::Cel) data = make_cel(2, 1, kCelPalette, {1, 2});
  if (c.content == Kind::Pcx) data = make_pcx(2, 1, 3, {255, 0, 0, 0, 0, 255});
  Picture pic(iload_bitmap(dir.write(c.name, data).c_str()));
  if (!c.loads) {
    EXPECT_EQ(pic, nullptr);
    return;
  }
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(getpixel(pic.get(), 0, 0), makecol32(255, 0, 0));
}

// Cases are named by their index because googletest allows only letters, digits and underscores in
// test names, and the file names contain dots.
INSTANTIATE_TEST_SUITE_P(
    Table, LoaderNames,
    testing::Values(NameCase{"a.cel", Kind::Cel, true}, NameCase{"a.CEL", Kind::Cel, true},
                    NameCase{"a.cel.bak", Kind::Cel, true},  // substring, not suffix
                    NameCase{"a.pcx.cel", Kind::Cel, true},  // ".cel" is tested before ".pcx"
                    NameCase{"a.PCX.cel", Kind::Cel, true},  // lower case before upper case
                    NameCase{"a.pcx", Kind::Pcx, true}, NameCase{"a.PCX", Kind::Pcx, true},
                    NameCase{"a.Cel", Kind::Cel, false},    // mixed case is not known
                    NameCase{"a.jpeg", Kind::None, false},  // nor the four-letter form
                    NameCase{"a.bmp", Kind::None, false}),
    [](const testing::TestParamInfo<NameCase> &info) { return "case" + std::to_string(info.index); });

// ---------------------------------------------------------------- PCX

class LoaderPcxOnePlane : public LoaderDepth {};

TEST_P(LoaderPcxOnePlane, IndexZeroIsSeeThroughOthersAreTheirPaletteColour) {
  const int bpp = GetParam();
  // Index 0 is white in the palette and still see-through; index 200 needs a
  // run byte to be stored; the run of 5 crosses into the second line.
  std::vector<Rgb> pal(256, Rgb{0, 0, 0});
  pal[0] = {255, 255, 255};
  pal[1] = {255, 0, 0};
  pal[2] = {0, 255, 0};
  // 200 is at least 0xC0, so pcx_pack must write it as a run of one: 0xC1, 200.
  pal[200] = {0, 0, 255};
  const Bytes lines = {0, 1, 200, 2, 2, 2, 2, 2, 0, 1};  // 5 x 2
  Picture pic(iload_bitmap(dir.write("p.pcx", make_pcx(5, 2, 1, lines, pal)).c_str()));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(bitmap_color_depth(pic.get()), bpp);
  ASSERT_EQ(pic->w, 5);
  ASSERT_EQ(pic->h, 2);
  // Pixel i lies at column i % 5 of row i / 5. At 8 bits pure red, green and blue all map to grey
  // (31 * 8) / 3 = 82, so that depth checks see-through against solid, and the deeper ones tell
  // the colours apart.
  for (int i = 0; i < 10; i++) {
    const Rgb &c = pal[lines[i]];
    int want = lines[i] == 0 ? zar_transparent : makecol_depth(bpp, c.r, c.g, c.b);
    EXPECT_EQ(getpixel(pic.get(), i % 5, i / 5), want) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, LoaderPcxOnePlane, testing::Values(8, 15, 16, 24, 32));

class LoaderPcxThreePlanes : public LoaderDepth {};

// The second pixel is the see-through colour itself, the third is five steps of red away from it,
// and black checks that a zero pixel gets no special treatment without a palette.
TEST_P(LoaderPcxThreePlanes, OnlyExactMagentaIsSeeThrough) {
  const int bpp = GetParam();
  // 3 x 1, odd width: each line is the red plane, then green, then blue.
  const Rgb px[3] = {{0, 0, 0}, {255, 0, 255}, {250, 0, 255}};
  Bytes lines;
  // Turns the pixels into planes: reds 0 255 250, greens 0 0 0, blues 0 255 255.
  for (int plane = 0; plane < 3; plane++)
    for (const Rgb &c : px) lines.push_back(plane == 0 ? c.r : plane == 1 ? c.g : c.b);
  Picture pic(iload_bitmap(dir.write("t.PCX", make_pcx(3, 1, 3, lines)).c_str()));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(bitmap_color_depth(pic.get()), bpp);
  EXPECT_EQ(getpixel(pic.get(), 0, 0), makecol_depth(bpp, 0, 0, 0));
  EXPECT_NE(getpixel(pic.get(), 0, 0), zar_transparent);  // black is not see-through
  EXPECT_EQ(getpixel(pic.get(), 1, 0), zar_transparent);
  EXPECT_EQ(getpixel(pic.get(), 2, 0), makecol_depth(bpp, 250, 0, 255));
  // With five bits for red, 250 and 255 both become 31, so at 15 and 16 bits the near-magenta
  // pixel has the same value as zar_transparent. Only 24 and 32 bits can tell them apart.
  if (bpp >= 24) {
    EXPECT_NE(getpixel(pic.get(), 2, 0), zar_transparent);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, LoaderPcxThreePlanes, testing::Values(15, 16, 24, 32));

// The run fills the 2 * 1 * 3 = 6 bytes needed and the other 57 must be dropped. The last pixel is
// read back because it needs the final byte of every plane, and all three are 0x80.
TEST(LoaderPcx, ARunPassingTheLastPixelIsCut) {
  loaders_use_depth(32);
  ScratchDir dir;
  Bytes file = make_pcx(2, 1, 3, {});
  // One run of 63 red bytes would fill all planes; the picture needs 6.
  file.resize(128);
  file.push_back(0xC0 | 63);
  file.push_back(0x80);
  Picture pic(iload_bitmap(dir.write("r.pcx", file).c_str()));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(getpixel(pic.get(), 1, 0), makecol32(0x80, 0x80, 0x80));
}

// ---------------------------------------------------------------- light maps

TEST(LoaderLightmap, PixelBytesAreKeptAsEightBitIntensities) {
  // The media depth is 32 on purpose: a light map must come out as 8 bits whatever the depth of
  // the pictures.
  loaders_use_depth(32);
  ScratchDir dir;
  std::vector<Rgb> pal(256, Rgb{63, 0, 63});  // must never be applied
  // Both ends of the byte range and both sides of 127/128 are present, so scaling, clamping to 63
  // or a signed reading would change at least one value.
  const Bytes px = {0, 1, 127, 128, 254, 255};
  Picture map(load_lightmap(dir.write("light.cel", make_cel(3, 2, pal, px)).c_str()));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(bitmap_color_depth(map.get()), 8);
  ASSERT_EQ(map->w, 3);
  ASSERT_EQ(map->h, 2);
  for (int i = 0; i < 6; i++) EXPECT_EQ(getpixel(map.get(), i % 3, i / 3), px[i]);
}

// ---------------------------------------------------------------- fatal paths

struct FatalCase {
  // One broken file and its expected report. The label becomes the test name, so it must be unique
  // and alphanumeric; message and detail are used as parts of a regular expression.
  const char *label;
  const char *name;
  Bytes data;
  const char *message;  // first line of the report
  const char *detail;   // second line, after the file's directory
};

// The header size and the number of pixel bytes are independent, so a file can promise more than
// it holds: 4 x 4 with 15 bytes is one short.
Bytes cel_with_size(int w, int h, size_t pixel_bytes) {
  return make_cel(w, h, kCelPalette, Bytes(pixel_bytes, 1));
}

// The packed bytes go in untouched after the bare 128-byte header, which allows streams that
// pcx_pack would never produce, such as a count byte with no value after it.
Bytes pcx_three_planes(int w, int h, const Bytes &packed) {
  Bytes file = make_pcx(w, h, 3, {});
  file.resize(128);
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

// Byte 65 of the header is the plane count. It is changed after building, so the rest stays a
// well-formed 2 x 2 picture of 12 bytes.
Bytes pcx_with_planes(int planes) {
  Bytes file = make_pcx(2, 2, 3, Bytes(12, 7));
  file[65] = planes;
  return file;
}

// Several cases sit just past a limit: PcxDataEndsEarly decodes to 47 of the 4 * 4 * 3 = 48 bytes
// needed. PcxHugeFromTinyData passes the size check but has 126 bytes for 192,000,000, so it must
// be reported as truncated, while a width of 30000 is refused for its size.
std::vector<FatalCase> fatal_cases() {
  Bytes bad_magic = make_cel(2, 2, kCelPalette, Bytes(4, 1));
  bad_magic[1] = 0x92;
  Bytes one_plane_no_palette = make_pcx(2, 1, 1, {1, 2});
  // Keeps the header and the two pixel bytes and cuts off the 0x0C marker and the palette behind
  // them.
  one_plane_no_palette.resize(128 + 2);
  return {
      {"CelBadMagic", "m.cel", bad_magic, "CEL header invalid for image", "m.cel"},
      {"CelOneByte", "b.cel", {0x19}, "CEL header invalid for image", "b.cel"},
      {"CelNoPalette", "n.cel", Bytes{0x19, 0x91, 2, 0, 2, 0}, "Picture file is truncated:", "n.cel"},
      {"CelShortPixels", "s.cel", cel_with_size(4, 4, 15), "Picture file is truncated:", "s.cel"},
      {"CelZeroWidth", "z.cel", cel_with_size(0, 4, 0), "Picture size out of range in file:",
       "0 x 4 in file .*z.cel"},
      {"CelHuge", "h.cel", cel_with_size(40000, 40000, 16), "Picture size out of range in file:",
       "40000 x 40000 in file .*h.cel"},
      {"PcxFourPlanes", "four.pcx", pcx_with_planes(4), "Funny number of bitplanes in PCX file:",
       "4 planes in file .*four.pcx"},
      {"PcxTwoPlanes", "two.pcx", pcx_with_planes(2), "Funny number of bitplanes in PCX file:",
       "2 planes in file .*two.pcx"},
      {"PcxShortHeader", "h.pcx", Bytes(100, 0), "Picture file is truncated:", "h.pcx"},
      {"PcxDataEndsEarly", "e.pcx", pcx_three_planes(4, 4, pcx_pack(Bytes(47, 9))),
       "Picture file is truncated:", "e.pcx"},
      {"PcxEndsAtItsHeader", "end.pcx", pcx_three_planes(2, 1, {}), "Picture file is truncated:", "end.pcx"},
      {"PcxRunWithoutValue", "v.pcx", pcx_three_planes(4, 1, {1, 2, 0xC5}),
       "Picture file is truncated:", "v.pcx"},
      {"PcxNoRoomForPalette", "p.pcx", one_plane_no_palette, "Picture file is truncated:", "p.pcx"},
      {"PcxHugeFromTinyData", "big.pcx", pcx_three_planes(8000, 8000, {0xFF, 1, 0xFF, 1}),
       "Picture file is truncated:", "big.pcx"},
      {"PcxTensOfThousands", "wide.pcx", pcx_three_planes(30000, 2, {0xFF, 1}),
       "Picture size out of range in file:", "30000 x 2 in file .*wide.pcx"},
      {"MissingFile", "gone.cel", {}, "iopen_readfile: fopen failed on file", "gone.cel"},
  };
}

class LoaderPictureFatal : public testing::TestWithParam<FatalCase> {};

TEST_P(LoaderPictureFatal, StopsWithTheReportNamingTheFile) {
  loaders_use_depth(32);
  ScratchDir dir;
  const FatalCase &c = GetParam();
  // Empty data means the file is not written at all, which is how MissingFile gets a path that
  // does not exist.
  std::string path = c.data.empty() ? dir.path(c.name) : dir.write(c.name, c.data);
  // The ".*" stands for the scratch directory, whose name differs on each run. The threadsafe
  // death test runs this body again in a child process, which makes a directory of its own.
  std::string regex = std::string(c.message) + "\n.*" + c.detail;
  LOADER_EXPECT_PANIC(iload_bitmap(path.c_str()), regex);
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderPictureFatal, testing::ValuesIn(fatal_cases()),
                         [](const testing::TestParamInfo<FatalCase> &info) { return info.param.label; });

// Light maps must stop with the same reports as pictures. The first magic byte is wrong here,
// where the table changes the second.
TEST(LoaderLightmapFatal, BadHeaderAndShortFilesStop) {
  loaders_use_depth(32);
  ScratchDir dir;
  Bytes bad = make_cel(2, 2, kCelPalette, Bytes(4, 1));
  bad[0] = 0x18;
  LOADER_EXPECT_PANIC(load_lightmap(dir.write("bad.cel", bad).c_str()),
                      "CEL header invalid for image\n.*bad.cel");
  // 8 x 8 needs 64 bytes, so 63 is one short.
  LOADER_EXPECT_PANIC(load_lightmap(dir.write("short.cel", cel_with_size(8, 8, 63)).c_str()),
                      "Picture file is truncated:\n.*short.cel");
  // All 65535 pixel bytes are present, so only the size check can stop this one.
  LOADER_EXPECT_PANIC(load_lightmap(dir.write("wide.cel", cel_with_size(65535, 1, 65535)).c_str()),
                      "Picture size out of range in file:\n.*65535 x 1 in file .*wide.cel");
}

}  // namespace
