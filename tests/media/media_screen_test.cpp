// Screen services that work on memory bitmaps: screenshots, the save/restore
// copy, sprite sizes, progress dots and the clock without a timer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/quillib.h"
#include "media/media.h"
#include "media_fixtures.h"

namespace {

TEST(MediaScreen, SpriteSizeFollowsTheBitmapsOwnDepth) {
  media_headless();
  struct Case {
    int depth;
    long bytes;
  };
  // The bitmap has 20 * 15 = 300 pixels, at 1, 2, 2, 3 and 4 bytes each. The working depth stays
  // 16, so using that instead of the bitmap's own would give 600 in every row.
  const Case cases[] = {{8, 300}, {15, 600}, {16, 600}, {24, 900}, {32, 1200}};
  for (const Case &c : cases) {
    BITMAP *b = create_bitmap_ex(c.depth, 20, 15);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sizeof_sprite(b), c.bytes) << "depth " << c.depth;
    destroy_bitmap(b);
  }
}

TEST(MediaScreenDeathTest, UnknownSpriteDepthIsFatal) {
  media_headless();
  BITMAP *b = create_bitmap_ex(8, 4, 4);
  GFX_VTABLE *real = b->vtable;
  // The depth is read through the bitmap's vtable, so a changed copy gives this one bitmap an odd
  // depth without touching the table other bitmaps share.
  GFX_VTABLE odd = *real;
  odd.color_depth = 12;
  b->vtable = &odd;
  // The report goes to standard output; send it where the death test looks.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        sizeof_sprite(b);
      },
      ::testing::ExitedWithCode(1), "Unknown colour depth in object");
  // The exit happens in the death test's child process, so this process carries on and needs the
  // real table back before destroying the bitmap.
  b->vtable = real;
  destroy_bitmap(b);
}

// Screenshots go to the current directory, so each test works in an empty one and then returns to
// the old one.
class MediaScreenShot : public ::testing::Test {
 protected:
  void SetUp() override {
    media_headless();
    old = std::filesystem::current_path();
    dir = media_tempdir("shots");
    std::filesystem::current_path(dir);
  }
  void TearDown() override { std::filesystem::current_path(old); }
  std::filesystem::path old;
  std::string dir;
};

TEST_F(MediaScreenShot, TakesTheFirstFreeNumberAndNeverOverwrites) {
  for (const char *name : {"zar00000.bmp", "zar00001.bmp", "zar00002.bmp"}) {
    std::ofstream(name) << "precious";
  }
  clear_to_color(swapscreen, makecol(255, 0, 0));
  EXPECT_EQ(BMPshot(), 3);
  for (const char *name : {"zar00000.bmp", "zar00001.bmp", "zar00002.bmp"}) {
    std::ifstream in(name);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "precious") << name;
  }
  PALETTE pal;
  BITMAP *back = load_bmp("zar00003.bmp", pal);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->w, 640);
  EXPECT_EQ(back->h, 480);
  // The expected red is built in the loaded bitmap's depth, since loading may convert the file's
  // pixels.
  EXPECT_EQ(getpixel(back, 10, 10), makecol_depth(bitmap_color_depth(back), 255, 0, 0));
  destroy_bitmap(back);
  // The first shot's own file now occupies number 3, so the next free number is 4.
  EXPECT_EQ(BMPshot(), 4);
}

TEST(MediaScreen, PlotPrintsAboutFortyDots) {
  media_headless();
  struct Case {
    int items;
    int calls;
    int dots;
  };
  // Step = items / 40 (at least 1); a dot whenever the count passes the step.
  const Case cases[] = {{10, 10, 5}, {10, 1, 0}, {10, 2, 1}, {400, 400, 36}, {4000, 4000, 39}};
  for (const Case &c : cases) {
    media_capture();
    Plot(c.items);
    for (int i = 0; i < c.calls; i++) Plot(0);
    std::string out = media_captured();
    media_uncapture();
    EXPECT_EQ(out, std::string(c.dots, '.')) << c.items << " items, " << c.calls << " calls";
  }
}

TEST(MediaScreen, WithoutTimerTheClockStandsStill) {
  EXPECT_EQ(GetZARClock(), 0);
  EXPECT_EQ(UpdateAnim(), 0);
  EXPECT_EQ(UpdateAnim(), 0);
}

TEST(MediaScreen, ServicesAreHarmlessWhileMediaIsDown) {
  media_headless();
  EXPECT_FALSE(media_active());
  // These calls have no result to check; the test is that they return without a screen to draw on.
  zarcon_colour(0, 200, 0);  // what the resource reader's error report does
  Show();
  ShowPartial(0, 0, 10, 10);
  ShowSimple();
  SaveScreen();
  RestoreScreen();
  media_capture();
  term_media();
  std::string out = media_captured();
  media_uncapture();
  EXPECT_EQ(out, "Media not active, can't shut down\n");
}

}  // namespace
