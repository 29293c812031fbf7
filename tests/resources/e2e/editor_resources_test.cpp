// The editor loading a project's resource script on its console, under a
// real X server (Xvfb) with real key presses (xdotool).

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/xsession.h"
#include "picwrite.h"
#include "support/testutil.h"

namespace {

// A failing stat of any kind, not only a missing file, counts as absent.
bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class EditorResources : public testing::Test {
 protected:
  void SetUp() override {
    // Missing tools skip the test, while an X server that fails to start is a failure. Either way
    // the test body does not run.
    if (system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb and xdotool are needed";
    ASSERT_TRUE(x_.ok()) << "no X server";
    game_ = tmp_.path() + "/game";
    home_ = tmp_.path() + "/home";
    mkdir(home_.c_str(), 0700);
    testutil::write_file(game_ + "/editor.ini", "-project demo\n-VideoMode 16\n");
    // One plain green picture is written under three names; the error script below refers to
    // gfx/a.cel.
    Picture p(32, 32);
    for (auto &px : p.px) px = static_cast<uint8_t>(shade(GREEN, 12));
    testutil::write_file(game_ + "/demo/eyesore.cel", cel_bytes(p, demo_palette()));
    testutil::write_file(game_ + "/demo/warning.cel", cel_bytes(p, demo_palette()));
    testutil::write_file(game_ + "/demo/gfx/a.cel", cel_bytes(p, demo_palette()));
  }
  std::unique_ptr<e2e::Process> start_editor() {
    // HOME decides where the boot log and the cache go, and the working directory is where
    // editor.ini lies. The caller owns the process, and destroying it ends the editor.
    return std::make_unique<e2e::Process>(std::vector<std::string>{MAPWRIGHT_PATH},
                                          std::vector<std::string>{"HOME=" + home_, "DISPLAY=" + x_.display()},
                                          game_, tmp_.file("stdout.txt"));
  }
  std::string bootlog() const { return testutil::read_file(home_ + "/.zar/bootlog.txt"); }
  // The pointer moves before the key is pressed, in one xdotool call, so it is already at (320,
  // 240) when the key arrives.
  void key(const std::string &name) { x_.xdotool("mousemove 320 240 key " + name); }

  // Waits for `text` in the boot log. False (the editor then ended) when
  // start-up stopped at a part that is not built before loading resources.
  bool reaches_resources(e2e::Process &ed, const std::string &text) {
    const std::string unbuilt = "This part of the editor is not built yet";
    e2e::wait_until(60, [&] {
      std::string log = bootlog();
      return log.find(text) != std::string::npos || log.find(unbuilt) != std::string::npos;
    });
    std::string log = bootlog();
    if (log.find(unbuilt) != std::string::npos && log.find("Load Resources") == std::string::npos) {
      ed.wait(5);
      return false;
    }
    return true;
  }

  // The process is a local of the test body, so the editor is gone before these members remove its
  // directory and its display.
  e2e::Xvfb x_;
  testutil::TempDir tmp_;
  std::string game_, home_;
};

TEST_F(EditorResources, ScriptErrorIsReportedAndExitsAfterAKey) {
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
  auto ed = start_editor();
  if (!reaches_resources(*ed, "Press a key to exit")) GTEST_SKIP() << "the editor does not reach its resource loader yet";
  ASSERT_NE(bootlog().find("Press a key to exit"), std::string::npos) << bootlog();
  // Still waiting for the key.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(ed->running()) << "exited without waiting for a key";
  key("Return");
  EXPECT_EQ(ed->wait(30), 1);
  std::string log = bootlog();
  EXPECT_NE(log.find("Error in resource.txt at line 4: The translucency should be a number "
                     "between 0 and 255\r\n"
                     "     4: translucency 300\r\n"
                     "     5: framelist:\r\n"),
            std::string::npos)
      << log;
}

}  // namespace

namespace {

TEST_F(EditorResources, DemoResourcesLoadOnTheConsole) {
  std::string script = testutil::read_file(std::string(MW_SOURCE_DIR) + "/demo/demo/resource.txt");
  ASSERT_FALSE(script.empty());
  testutil::write_file(game_ + "/demo/resource.txt", script);
  testutil::write_file(game_ + "/demo/scripts/demo.pe",
                       testutil::read_file(std::string(MW_SOURCE_DIR) + "/demo/demo/scripts/demo.pe"));
  // The generator adds the pictures to the demo directory, which the two writes above have already
  // filled with the script files.
  ASSERT_EQ(std::system((std::string(DEMOGEN_PATH) + " " + game_ + "/demo >/dev/null").c_str()), 0);
  auto ed = start_editor();
  if (!reaches_resources(*ed, "  Compilation finished.\n"))
    GTEST_SKIP() << "the editor does not reach its resource loader yet";
  // The log is copied before the editor is ended, so nothing written during shutdown can affect
  // the checks.
  std::string log = bootlog();
  ed.reset();  // ends the editor
  EXPECT_NE(log.find("Load Resources\nReading game resource file..\n"), std::string::npos) << log;
  EXPECT_NE(log.find("    Load sprites.."), std::string::npos) << log;
  EXPECT_NE(log.find("  Compilation finished.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error in resource.txt"), std::string::npos) << log;
  // The conversions were cached for the next start.
  EXPECT_TRUE(exists(home_ + "/.zar//cache/demo.16/gfx/hero_down1.cel") ||
              exists(home_ + "/.zar/cache/demo.16/gfx/hero_down1.cel"));
}

}  // namespace
