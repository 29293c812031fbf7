// The picture loader's per-user conversion cache.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixture.h"
#include "media/media.h"

namespace {

using CacheTest = ResourcesTest;

const char *one_sprite =
    "section: sprites\n"
    "hero Gfx\\Hero.CEL\n"
    "section: sequences\n"
    "quickname walk hero\n";

long mtime(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : 0;
}

// The colour of the sprite's pixel (x, y) as drawn.
int drawn(const SPRITE &s, int x, int y) {
  BITMAP *b = create_bitmap(s.w, s.h);
  clear_to_color(b, 0);
  draw_rle_sprite(b, s.image, 0, 0);
  int c = getpixel(b, x, y);
  destroy_bitmap(b);
  return c;
}

TEST_F(CacheTest, ConversionIsCachedAndReused) {
  Write("gfx/hero.cel", make_cel(6, 4, 9, 3));
  Touch("gfx/hero.cel", 1000000000);
  Script(one_sprite);
  Load();
  const std::string cache = cachedir + "gfx/hero.cel";
  ASSERT_GT(mtime(cache), 1000000000);
  const int first_colour = drawn(SPlist[0], 2, 2);
  const int key = SPlist[0].keycol;
  EXPECT_EQ(SPlist[0].w, 6);
  EXPECT_EQ(SPlist[0].h, 4);
  EXPECT_NE(key, zar_transparent);

  // An unchanged picture (not newer than its cache) is read from the cache:
  // replace it by another picture with an old time, and the old one shows.
  Write("gfx/hero.cel", make_cel(6, 4, 20, 3));
  Touch("gfx/hero.cel", 1000000000);
  Load();
  EXPECT_EQ(drawn(SPlist[0], 2, 2), first_colour);
  EXPECT_EQ(SPlist[0].keycol, key);

  // A picture changed after its conversion is converted again, and the
  // cache rewritten.
  Touch(cache, 1000000000);
  Touch("gfx/hero.cel", 1000000100);
  Load();
  EXPECT_NE(drawn(SPlist[0], 2, 2), first_colour);
  EXPECT_GT(mtime(cache), 1000000100);
  const int second_colour = drawn(SPlist[0], 2, 2);
  Load();
  EXPECT_EQ(drawn(SPlist[0], 2, 2), second_colour);
}

// Cache files are written beside the loading; when the load returns every
// one is complete under its name and no temporary file is left, also for a
// picture that two sprites name (converted twice before its cache exists).
TEST_F(CacheTest, EveryCacheFileIsCompleteWhenTheLoadReturns) {
  std::string script = "section: sprites\n";
  for (int i = 0; i < 40; i++) {
    Write("gfx/p" + std::to_string(i) + ".cel", make_cel(5 + i % 7, 3 + i % 5, 9 + i));
    script += "s" + std::to_string(i) + " gfx/p" + std::to_string(i) + ".cel\n";
  }
  script += "twin gfx/p0.cel\nsection: sequences\nquickname q s0\n";
  Script(script);
  Load();
  for (int i = 0; i < 40; i++) {
    const std::string cache = cachedir + "gfx/p" + std::to_string(i) + ".cel";
    int key = 0;
    RLE_SPRITE *read = load_rle_sprite(cache.c_str(), &key);
    ASSERT_NE(read, nullptr) << cache;
    EXPECT_EQ(read->w, 5 + i % 7);
    EXPECT_EQ(read->h, 3 + i % 5);
    EXPECT_EQ(read->size, SPlist[i].image->size);
    EXPECT_EQ(memcmp(read->dat, SPlist[i].image->dat, static_cast<size_t>(read->size)), 0) << cache;
    EXPECT_EQ(key, SPlist[i].keycol);
    destroy_rle_sprite(read);
  }
  EXPECT_EQ(SPlist[40].w, SPlist[0].w);
  int others = 0;
  for (const auto &e : std::filesystem::recursive_directory_iterator(cachedir))
    if (e.is_regular_file() && e.path().extension() != ".cel" && e.path().parent_path().filename() == "gfx") others++;
  EXPECT_EQ(others, 0);
}

TEST_F(CacheTest, DamagedCacheIsRebuilt) {
  Write("gfx/hero.cel", make_cel(6, 4, 9));
  Touch("gfx/hero.cel", 1000000000);
  Script(one_sprite);
  Load();
  const std::string cache = cachedir + "gfx/hero.cel";
  std::string good;
  {
    std::ifstream in(cache, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(good.size(), 20u);
  const int colour = drawn(SPlist[0], 1, 1);

  struct Damage {
    const char *what;
    std::string bytes;
  } damages[] = {
      {"truncated in its data", good.substr(0, good.size() - 10)},
      {"only a header", good.substr(0, 16)},
      {"empty", ""},
      {"size field too large", std::string("\xff\xff\x00\x00", 4) + good.substr(4)},
      {"size field negative", std::string("\x00\x00\x00\x80", 4) + good.substr(4)},
  };
  for (const Damage &d : damages) {
    Write(cache.substr(dir.size() + 1), d.bytes);
    Touch(cache, 1000000500);  // up to date: it would be used if readable
    Load();
    ASSERT_NE(SPlist[0].image, nullptr) << d.what;
    EXPECT_EQ(SPlist[0].w, 6) << d.what;
    EXPECT_EQ(drawn(SPlist[0], 1, 1), colour) << d.what;
    std::ifstream in(cache, std::ios::binary);
    std::string now(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(now, good) << d.what << ": cache not rewritten";
  }
}

TEST_F(CacheTest, NamesThatClimbOutOfTheCacheAreNotCached) {
  Write("sub/readme", "x");
  Script("section: sprites\n"
         "a sub/../gfx/s1.cel\n"
         "b gfx/s2.cel\n"
         "section: sequences\n"
         "quickname q a\n");
  Load();
  EXPECT_EQ(SPlist[0].w, 8);
  EXPECT_EQ(mtime(cachedir + "sub/../gfx/s1.cel"), 0);
  EXPECT_EQ(mtime(cachedir + "sub"), 0);
  EXPECT_NE(mtime(cachedir + "gfx/s2.cel"), 0);
}

TEST_F(CacheTest, WithoutACacheDirectoryNothingIsWritten) {
  imgcachedir[0] = 0;
  const std::string picture = make_cel(6, 4, 9);
  Write("gfx/hero.cel", picture);
  Script(one_sprite);
  Load();
  Load();
  EXPECT_EQ(SPlist[0].w, 6);
  std::ifstream in(dir + "/gfx/hero.cel", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture);
}

TEST_F(CacheTest, UnwritableCacheOnlyCostsAConversion) {
  // A plain file where the cache's "gfx" directory should be: nothing can be
  // written below it, and no temporary file may be left behind.
  Write(cachedir.substr(dir.size() + 1) + "gfx", "in the way");
  Write("gfx/hero.cel", make_cel(6, 4, 9));
  Script(one_sprite);
  Load();
  EXPECT_EQ(SPlist[0].w, 6);
  EXPECT_NE(Log().find("Could not write image cache file '" + cachedir + "gfx/hero.cel'\n"),
            std::string::npos);
  std::ifstream in(cachedir + "gfx", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "in the way");
}

TEST_F(CacheTest, PictureErrors) {
  Script("section: sprites\nhero gfx/none.cel\nsection: sequences\nquickname a hero\n");
  EXPECT_FATAL(Load(), "Could not load image: \\(file not found\\).*gfx/none.cel");
  Write("gfx/hero.bmp", "BM");
  Script("section: sprites\nhero gfx/hero.bmp\nsection: sequences\nquickname a hero\n");
  EXPECT_FATAL(Load(), "Could not load image: unsupported format\\?.*gfx/hero.bmp");
}

}  // namespace
