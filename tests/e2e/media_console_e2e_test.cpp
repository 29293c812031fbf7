// The editor's media start-up under a real X server: the 640x480 window, the
// start-up log on the text console, and the graphics-mode chooser.
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/celwrite.h"
#include "support/testutil.h"
#include "xsession.h"

namespace {

// Looked for in the boot log to turn an early stop into a skipped test.
const std::string unbuilt = "This part of the editor is not built yet";

class MediaE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
    ASSERT_TRUE(x_.ok()) << "the X server did not start";
    game_ = tmp_.file("game");
    home_ = tmp_.file("home");
    mkdir(home_.c_str(), 0700);
    testutil::write_file(game_ + "/demo/eyesore.cel", testutil::grey_cel(16, 16, 200));
    testutil::write_file(game_ + "/demo/warning.cel", testutil::grey_cel(16, 16, 100));
    testutil::write_file(game_ + "/demo/gfx/a.cel", testutil::grey_cel(32, 32, 150));
    // A script whose error report waits for a key with the console on screen.
    testutil::write_file(game_ + "/demo/resource.txt",
                         "section: sprites\n"
                         "a gfx/a.cel\n"
                         "section: sequences\n"
                         "name walk\n"
                         "translucency 300\n"
                         "framelist:\n"
                         "a\n"
                         "end\n"
                         "section: characters\n"
                         "name thing\n");
  }

  void editor_ini(const std::string &video) {
    testutil::write_file(game_ + "/editor.ini", "-project demo\n" + video + "\n");
  }
  std::unique_ptr<e2e::Process> start() {
    // A log left by an earlier run must not answer for this one.
    std::remove((home_ + "/.zar/bootlog.txt").c_str());
    return std::make_unique<e2e::Process>(std::vector<std::string>{MAPWRIGHT_PATH},
                                          std::vector<std::string>{"HOME=" + home_, "DISPLAY=" + x_.display()},
                                          game_, out_path());
  }
  std::string out_path() const { return tmp_.file("stdout.txt"); }
  std::string bootlog() const { return testutil::read_file(home_ + "/.zar/bootlog.txt"); }
  std::string out() const { return testutil::read_file(out_path()); }
  // Ends the test as skipped when the run stopped at a part that is not built
  // before reaching `needed` in the boot log.
  bool stopped_before(const std::string &needed) {
    std::string log = bootlog();
    return log.find(unbuilt) != std::string::npos && log.find(needed) == std::string::npos;
  }
  // Waits for the mode chooser: its white dialog on the black screen.
  bool chooser_shown() {
    return e2e::wait_until(30, [&] {
      int w = 0, h = 0;
      return count(x_.screenshot(&w, &h), 255, 255, 255) > 1000;
    });
  }
  // Pixels of the root window with exactly this colour.
  static int count(const std::vector<unsigned char> &rgb, int r, int g, int b) {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += rgb[i] == r && rgb[i + 1] == g && rgb[i + 2] == b;
    return n;
  }

  e2e::Xvfb x_;
  testutil::TempDir tmp_;
  std::string game_, home_;
};

// Finds each text in order, starting after the previous one.
testing::AssertionResult in_order(const std::string &text, const std::vector<std::string> &parts) {
  // Each search begins behind the previous match, so one occurrence cannot serve two parts. Other
  // text may lie between them.
  size_t at = 0;
  for (const std::string &p : parts) {
    size_t f = text.find(p, at);
    if (f == std::string::npos) return testing::AssertionFailure() << "missing, in order: '" << p << "' in\n" << text;
    at = f + p.size();
  }
  return testing::AssertionSuccess();
}

TEST_F(MediaE2E, StartUpLogGoesToTheConsoleOnceMediaIsUp) {
  editor_ini("-vx");
  auto ed = start();
  e2e::wait_until(60, [&] { return !ed->running() || bootlog().find("Press a key to exit") != std::string::npos; });
  if (stopped_before("Media INIT successful")) GTEST_SKIP() << "the editor does not reach media start-up yet";
  std::string log = bootlog();
  EXPECT_TRUE(in_order(log, {"Loading project: demo\n", "Starting up:\n", "  Keyboard: OK\n", "  Timer: OK\n",
                             "  Mouse: OK\n", "  Video:\n", "  Palette\n", "  RGBtab\n", "  Light tab\n",
                             "  Transparency\n", "  Text mode\n", "  Video Bitmap\n", "  Start console\n",
                             "Create console 640,480 at 0,0\n", "  Locks\n", "  Clock: Ok\n",
                             "Media INIT successful\n", "Console started\n"}));
  // Up to the console the printer writes on standard output too; from then on
  // the console shows the messages instead.
  std::string printed = out();
  EXPECT_TRUE(in_order(printed, {"Loading project: demo\n", "Starting up:\n", "  Video:\n",
                                 "Create console 640,480 at 0,0\n"}));
  EXPECT_EQ(printed.find("Console started"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("  Palette"), std::string::npos) << "quiet labels reach the log only";
  ed->wait(0);
}

TEST_F(MediaE2E, ConsoleShowsTheLogOnScreenWhileTheEditorWaits) {
  editor_ini("-vx");
  auto ed = start();
  e2e::wait_until(60, [&] { return !ed->running() || bootlog().find("Press a key to exit") != std::string::npos; });
  if (stopped_before("Press a key to exit")) GTEST_SKIP() << "the editor does not reach its resource loader yet";
  ASSERT_TRUE(ed->running()) << "the error report did not wait for a key\n" << bootlog();
  ASSERT_NE(bootlog().find("Press a key to exit"), std::string::npos) << bootlog();

  // The console has drawn the message before the key wait began; give the X
  // server a moment to have it on its screen.
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  e2e::wait_until(20, [&] {
    rgb = x_.screenshot(&w, &h);
    return count(rgb, 200, 200, 200) > 40;
  });
  ASSERT_FALSE(rgb.empty()) << "no screenshot";
  EXPECT_LT(count(rgb, 0, 0, 0), w * h) << "the screen is all black";
  EXPECT_GT(count(rgb, 255, 255, 255), 200) << "the white start-up lines";
  EXPECT_GT(count(rgb, 0, 200, 0), 100) << "the green error line";
  EXPECT_GT(count(rgb, 200, 0, 0), 100) << "the red listing";
  EXPECT_GT(count(rgb, 200, 200, 200), 40) << "the grey \"Press a key to exit\"";

  x_.xdotool("mousemove 320 240 key space");
  EXPECT_EQ(ed->wait(30), 1);
  std::string log = bootlog();
  EXPECT_TRUE(in_order(log, {"Console started\n", "Load Resources\n", "Error in resource.txt at line 4: ",
                             "Press a key to exit\n"}));
}

TEST_F(MediaE2E, LoadingPictureStaysBehindTheConsole) {
  // A 640x480 grey picture and a console of 20 lines at (16, 24).
  testutil::write_file(game_ + "/demo/back.cel", testutil::grey_cel(640, 480, 160));
  editor_ini("-vx\n-loadingpic back.cel\n-loadingpic_console 16 24 20");
  auto ed = start();
  e2e::wait_until(60, [&] { return !ed->running() || bootlog().find("Press a key to exit") != std::string::npos; });
  if (stopped_before("Press a key to exit")) GTEST_SKIP() << "the editor does not reach its resource loader yet";
  ASSERT_TRUE(ed->running()) << bootlog();
  EXPECT_NE(bootlog().find("Create console 640,160 at 16,24\n"), std::string::npos) << bootlog();

  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  auto grey = [](const unsigned char *p) { return p[0] == p[1] && p[1] == p[2] && p[0] > 140 && p[0] < 180; };
  e2e::wait_until(20, [&] {
    rgb = x_.screenshot(&w, &h);
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += grey(&rgb[i]);
    return n > 250000;
  });
  ASSERT_FALSE(rgb.empty());
  int picture = 0, white_outside = 0, white_inside = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      const unsigned char *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      picture += grey(p);
      bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      bool in_console = x >= 16 && y >= 24 && y < 24 + 160;
      (in_console ? white_inside : white_outside) += white;
    }
  EXPECT_GT(picture, 250000) << "the loading picture fills the screen";
  EXPECT_GT(white_inside, 200) << "the log is written over it";
  EXPECT_EQ(white_outside, 0) << "and only inside the console";
  x_.xdotool("mousemove 320 240 key space");
  EXPECT_EQ(ed->wait(30), 1);
}

TEST_F(MediaE2E, EveryDepthAskedForOpensWithoutTheChooser) {
  for (const char *depth : {"8", "15", "16", "24", "32"}) {
    editor_ini(std::string("-VideoMode ") + depth);
    auto ed = start();
    e2e::wait_until(60, [&] { return !ed->running() || bootlog().find("Console started\n") != std::string::npos; });
    if (stopped_before("Console started\n")) GTEST_SKIP() << "the editor does not reach media start-up yet";
    EXPECT_TRUE(in_order(bootlog(), {"  Video:\n", "  Palette\n", "Media INIT successful\n", "Console started\n"}))
        << "depth " << depth;
  }
}

TEST_F(MediaE2E, MissingLoadingPictureEndsTheStart) {
  editor_ini("-vx\n-loadingpic NoSuch.PCX");
  auto ed = start();
  EXPECT_EQ(ed->wait(60), 1);
  if (stopped_before("  Video:\n")) GTEST_SKIP() << "the editor does not reach media start-up yet";
  EXPECT_TRUE(in_order(bootlog(), {"  Video Bitmap\n", "  Oh dear\n", "Can't load backing picture 'nosuch.pcx'\n"}));
  EXPECT_NE(out().find("Can't load backing picture 'nosuch.pcx'\n"), std::string::npos) << out();
  EXPECT_EQ(bootlog().find("  Start console"), std::string::npos);
}

TEST_F(MediaE2E, ModeChooserCancelEndsTheRunSilently) {
  editor_ini("-v0");
  auto ed = start();
  e2e::wait_until(60, [&] { return !ed->running() || bootlog().find("  Video:\n") != std::string::npos; });
  if (stopped_before("  Video:\n")) GTEST_SKIP() << "the editor does not reach media start-up yet";
  ASSERT_TRUE(chooser_shown()) << "no chooser on screen";
  x_.xdotool("mousemove 100 100 key Escape");
  EXPECT_EQ(ed->wait(30), 1);
  std::string printed = out();
  EXPECT_EQ(printed.find("PANIC"), std::string::npos) << printed;
  EXPECT_EQ(bootlog().find("  Palette\n"), std::string::npos);
}

TEST_F(MediaE2E, ModeChooserAcceptedOpensTheMode) {
  editor_ini("-v0");
  auto ed = start();
  e2e::wait_until(60, [&] { return !ed->running() || bootlog().find("  Video:\n") != std::string::npos; });
  if (stopped_before("  Video:\n")) GTEST_SKIP() << "the editor does not reach media start-up yet";
  ASSERT_TRUE(chooser_shown()) << "no chooser on screen";
  // Enter in the driver list closes the dialog with "Autodetect" and the
  // preselected depth.
  x_.xdotool("mousemove 100 100 key Return");
  EXPECT_TRUE(e2e::wait_until(30, [&] { return bootlog().find("Media INIT successful\n") != std::string::npos; }))
      << bootlog();
}

}  // namespace
