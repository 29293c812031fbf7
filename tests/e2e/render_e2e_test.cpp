// maptool's picture of a map against the editor itself: the Sprites page of
// the editor on the demo game, under a real X server, shows the map view's
// 8 x 8 squares at (32, 72); the picture's same squares at scale 1 must be
// the same pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "tools/maptool/png.h"
#include "xsession.h"

namespace {

constexpr int VIEW_X = 32, VIEW_Y = 72, VIEW = 256, CELL = 32;

TEST(RenderE2E, ThePictureShowsTheMapAsTheEditorsViewDoes) {
  if (system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "Xvfb is needed";
  e2e::Xvfb x;
  ASSERT_TRUE(x.ok()) << "the X server did not start";
  testutil::TempDir tmp;
  const std::string game = tmp.file("game"), home = tmp.file("home");
  std::filesystem::copy(std::filesystem::path(MW_SOURCE_DIR) / "demo", game,
                        std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(home);

  int status = -1;
  const std::string out = testutil::run_command(
      "cd '" + tmp.path() + "' && HOME='" + home + "' '" MAPTOOL_PATH "' render game 1 map.png 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  int pw = 0, ph = 0;
  std::string rgba, why;
  ASSERT_TRUE(png_decode(testutil::read_file(tmp.file("map.png")), &pw, &ph, &rgba, &why)) << why;
  ASSERT_GE(pw, VIEW);
  ASSERT_GE(ph, VIEW);

  e2e::Process ed({MAPWRIGHT_PATH}, {"HOME=" + home, "DISPLAY=" + x.display()}, game, tmp.file("out.txt"));
  auto log = [&] { return testutil::read_file(home + "/.zar/bootlog.txt"); };
  ASSERT_TRUE(e2e::wait_until(30, [&] { return !ed.running() || log().find("Init Random Number Generator") != std::string::npos; }))
      << log();
  ASSERT_TRUE(ed.running()) << testutil::read_file(tmp.file("out.txt"));

  // The view's square (cx, cy) in a screenshot, against the picture.
  auto square_matches = [&](const std::vector<unsigned char> &shot, int sw, int cx, int cy) {
    for (int y = 0; y < CELL; y++)
      for (int xx = 0; xx < CELL; xx++) {
        const unsigned char *s = &shot[(static_cast<size_t>(VIEW_Y + cy * CELL + y) * sw + VIEW_X + cx * CELL + xx) * 3];
        const unsigned char *p = reinterpret_cast<const unsigned char *>(
            &rgba[(static_cast<size_t>(cy * CELL + y) * pw + cx * CELL + xx) * 4]);
        if (s[0] != p[0] || s[1] != p[1] || s[2] != p[2]) return false;
      }
    return true;
  };
  std::vector<unsigned char> first, second;
  int sw = 0, sh = 0;
  // The Sprites tab opens the Sprites page (clicked: the editor's pointer then
  // stands on the tab, away from the view); it is shown once its view
  // matches most squares.
  int matched = 0;
  ASSERT_TRUE(e2e::wait_until(20, [&] {
    x.xdotool("mousemove 220 14 click 1");
    first = x.screenshot(&sw, &sh);
    if (first.empty()) return false;
    matched = 0;
    for (int cy = 0; cy < VIEW / CELL; cy++)
      for (int cx = 0; cx < VIEW / CELL; cx++) matched += square_matches(first, sw, cx, cy);
    return matched >= 32;
  })) << "squares matching: " << matched;
  // Animated tiles and objects change between two looks; every square that
  // stands still is the picture's, pixel for pixel.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  second = x.screenshot(&sw, &sh);
  ASSERT_FALSE(second.empty());
  int still = 0;
  for (int cy = 0; cy < VIEW / CELL; cy++)
    for (int cx = 0; cx < VIEW / CELL; cx++) {
      bool moves = false;
      for (int y = 0; y < CELL && !moves; y++) {
        size_t row = (static_cast<size_t>(VIEW_Y + cy * CELL + y) * sw + VIEW_X + cx * CELL) * 3;
        moves = !std::equal(first.begin() + row, first.begin() + row + CELL * 3, second.begin() + row);
      }
      if (moves) continue;
      still++;
      EXPECT_TRUE(square_matches(second, sw, cx, cy)) << "square " << cx << "," << cy << " differs";
    }
  EXPECT_GE(still, 32) << "most of the view stands still";
  x.xdotool("key Escape");
  ed.wait(0.5);
}

}  // namespace
