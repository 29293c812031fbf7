// The editor started on the demo game as a user starts it: it loads map 1
// (tile, object, roof and light files) and goes on past "Load Map".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "xsession.h"

namespace {

TEST(DemoMapE2E, TheEditorLoadsTheDemosMapOneAndGoesOn) {
  if (system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "Xvfb is needed";
  e2e::Xvfb x;
  ASSERT_TRUE(x.ok()) << "the X server did not start";
  testutil::TempDir tmp;
  const std::string game = tmp.file("game"), home = tmp.file("home");
  std::filesystem::copy(std::filesystem::path(MW_SOURCE_DIR) / "demo", game,
                        std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(home);
  e2e::Process ed({MAPWRIGHT_PATH}, {"HOME=" + home, "DISPLAY=" + x.display()}, game, tmp.file("out.txt"));
  auto log = [&] { return testutil::read_file(home + "/.zar/bootlog.txt"); };
  e2e::wait_until(30, [&] { return !ed.running() || log().find("Init Random Number Generator") != std::string::npos; });
  const std::string text = log();
  size_t at = text.find("Load Map\n");
  ASSERT_NE(at, std::string::npos) << text;
  for (const char *step : {"  base\n", "Opening map: 0001\n", "Check map integrity\n", "  objects: ",
                           "    Nested Objects\n", "  roof:   Rooftops\nDone\n", "  lights: Done\n\n",
                           "Run Object Inits\n\n", "Init Random Number Generator\n"}) {
    size_t f = text.find(step, at);
    ASSERT_NE(f, std::string::npos) << "missing, in order: " << step << "\n" << text;
    at = f;
  }
  EXPECT_EQ(text.find("BUG:"), std::string::npos) << text;
  EXPECT_EQ(text.find("Could not find file"), std::string::npos) << text;
}

}  // namespace
