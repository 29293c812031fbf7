// convview as a designer uses it: a copy of the demo game, a real X server,
// real key presses and clicks. Each step waits until convview says that the
// page is on screen and waiting, acts, and reads what it printed. The
// screenshots of the steps are kept in screenshots/ of the build folder.
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/xsession.h"
#include "support/testutil.h"

namespace {

const std::string kWaiting = "(waiting for a key or a click)\n";

// A conversation that walks through what the runner does: a missing
// picture, an alternative link text, once, goto, random_page and append,
// Escape with a target and "disabled", and a page without links at the end.
const char *const kTour = R"([link_colour="#00ff00"]
[page="start"]
[image="nothere.cel"]
Start page
[link="Well"]
[linkto="well"]
[always]
[alt_link="Well again"]
[link="Once only"]
[linkto="onceonly"]
[once]
[link="Jump"]
[linkto="jump"]
[endpage]
[page="well"]
Deep water.
[nextpage="start"]
[endpage]
[page="onceonly"]
Said once.
[nextpage="start"]
[endpage]
[page="jump"]
[set jumped]
[random_page="luck" 0 1]
[endpage]
[page="luck00"]
[if jumped][goto="hub"]
Never shown
[endpage]
[page="hub"]
Hub
[append="common"]
[endpage]
[page="common"]
Common part
[link="Escape test"]
[linkto="esctest"]
[endpage]
[page="afteresc"]
[esc="disabled"]
Escape does nothing here
[link="Dead end"]
[linkto="dead"]
[endpage]
[page="dead"]
Nothing here.
[endpage]
[page="esctest"]
[escpage="afteresc"]
Press Escape
[link="Stay"]
[linkto="esctest"]
[endpage]
)";

class ConvviewE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
    ASSERT_TRUE(x_.ok()) << "the X server did not start";
    // The game directory "demo" beside the home, as in the repository.
    game_ = tmp_.file("demo");
    home_ = tmp_.file("home");
    mkdir(home_.c_str(), 0700);
    std::filesystem::copy(std::string(MW_SOURCE_DIR) + "/demo", game_, std::filesystem::copy_options::recursive);
    testutil::write_file(game_ + "/demo/talk/tour.txt", kTour);
    std::filesystem::create_directories(SHOTS_DIR);
  }

  void start(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {CONVVIEW_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    seen_ = 0;
    // A file of its own for each run: an earlier run's output never answers.
    out_ = tmp_.file("out" + std::to_string(++runs_) + ".txt");
    run_ = std::make_unique<e2e::Process>(argv, std::vector<std::string>{"HOME=" + home_, "DISPLAY=" + x_.display()},
                                          tmp_.path(), out_);
  }
  std::string out() const { return testutil::read_file(out_); }

  // What convview printed since the last step, up to the next time it
  // waits for input (empty when it did not get there).
  std::string next_wait() {
    std::string text;
    bool ok = e2e::wait_until(30, [&] {
      text = out();
      return text.find(kWaiting, seen_) != std::string::npos || !run_->running();
    });
    size_t at = text.find(kWaiting, seen_);
    if (!ok || at == std::string::npos) return std::string();
    std::string step = text.substr(seen_, at - seen_);
    seen_ = at + kWaiting.size();
    return step;
  }
  // What it printed after the last wait, once it has ended.
  std::string rest() {
    std::string text = out();
    return text.substr(std::min(seen_, text.size()));
  }

  void key(const std::string &name) { EXPECT_TRUE(x_.xdotool("key " + name)); }
  // A click held long enough for the runner's polling to see it. Just after
  // the window opened, the display layer may still move the pointer to the
  // window's middle, taking it away from where it was put, so the pointer is
  // put again until it stays, and a click that got no answer (nothing new
  // printed) is made again.
  void click(int x, int y) {
    const std::string where = "x:" + std::to_string(x) + " y:" + std::to_string(y) + " ";
    for (int attempt = 0; attempt < 4; attempt++) {
      e2e::wait_until(3, [&] {
        x_.xdotool("mousemove 700 550");
        x_.xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        int status = 0;
        return testutil::run_command("DISPLAY=" + x_.display() + " xdotool getmouselocation", &status)
                   .find(where) == 0;
      });
      EXPECT_TRUE(x_.xdotool("mousedown 1"));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_TRUE(x_.xdotool("mouseup 1"));
      if (e2e::wait_until(10, [&] { return out().size() > seen_ || !run_->running(); })) return;
    }
    ADD_FAILURE() << "the click at " << x << "," << y << " got no answer";
  }

  // The screen once `ready` holds for it (at most 20 s), kept as NAME.png.
  // convview says it waits once the page is drawn into its window, but the
  // window reaches the X server a moment later, much later on a loaded
  // machine: a screenshot taken at once may still show the previous page.
  std::vector<unsigned char> shot(const std::string &name,
                                  const std::function<bool(const std::vector<unsigned char> &)> &ready = nullptr) {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    e2e::wait_until(20, [&] {
      rgb = x_.screenshot(&w, &h);
      return !rgb.empty() && (!ready || ready(rgb));
    });
    int status = 0;
    testutil::run_command("DISPLAY=" + x_.display() + " timeout -k 5 30 import -window root " + SHOTS_DIR + "/" + name + ".png 2>&1",
                          &status);
    return rgb;
  }
  // The vertical middles of the bands of rows holding the colour between x0
  // and x1, in the 640x480 window at the top left of the 800x600 screen.
  // Looked for in the column of the link numbers, whose digits leave a row
  // free below them, each band is one link.
  static std::vector<int> bands(const std::vector<unsigned char> &rgb, int x0, int x1, int r, int g, int b) {
    std::vector<int> mids;
    int from = -1;
    for (int y = 0; y <= 480 && !rgb.empty(); y++) {
      bool has = false;
      for (int x = x0; y < 480 && x < x1 && !has; x++) {
        const unsigned char *p = &rgb[(static_cast<size_t>(y) * 800 + x) * 3];
        has = p[0] == r && p[1] == g && p[2] == b;
      }
      if (has && from < 0) from = y;
      if (!has && from >= 0) {
        mids.push_back((from + y - 1) / 2);
        from = -1;
      }
    }
    return mids;
  }
  static int count(const std::vector<unsigned char> &rgb, int x0, int y0, int x1, int y1, int r, int g, int b) {
    int n = 0;
    for (int y = y0; y < y1 && !rgb.empty(); y++)
      for (int x = x0; x < x1; x++) {
        const unsigned char *p = &rgb[(static_cast<size_t>(y) * 800 + x) * 3];
        n += p[0] == r && p[1] == g && p[2] == b;
      }
    return n;
  }

  e2e::Xvfb x_;
  testutil::TempDir tmp_;
  std::string game_, home_;
  std::unique_ptr<e2e::Process> run_;
  size_t seen_ = 0;
  std::string out_;
  int runs_ = 0;
};

testing::AssertionResult has(const std::string &text, const std::string &part) {
  if (text.find(part) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no '" << part << "' in:\n" << text;
}

TEST_F(ConvviewE2E, TheTourOfTheRunnerByKeysAndClicks) {
  start({"demo", "talk/tour.txt", "--speaker", "villager", "--player", "Rob"});

  // The missing picture: its path in red at the top left, and a report.
  std::string step = next_wait();
  EXPECT_TRUE(has(step, "  Start page\n  1. Well\n  2. Once only\n  3. Jump\n"));
  EXPECT_TRUE(has(step, "Could not load image file 'talk/pics/nothere.cel' in talk/tour.txt"));
  auto red_path = [](const std::vector<unsigned char> &rgb) { return count(rgb, 0, 0, 640, 20, 255, 0, 0); };
  auto start_links = [](const std::vector<unsigned char> &rgb) { return bands(rgb, 0, 8, 0, 255, 0); };
  std::vector<unsigned char> rgb =
      shot("tour-1-start", [&](const auto &r) { return red_path(r) > 20 && start_links(r).size() == 3; });
  EXPECT_GT(red_path(rgb), 20) << "the missing picture's path in red";
  std::vector<int> links = start_links(rgb);
  ASSERT_EQ(links.size(), 3u) << "three links in the link colour";

  // A number key picks a link.
  key("1");
  step = next_wait();
  EXPECT_TRUE(has(step, "chose: 1. Well -> well\npage: well\n  Deep water.\n"));
  key("space");
  // Its page was read: the alternative text; "always" keeps the link.
  step = next_wait();
  EXPECT_TRUE(has(step, "  Start page\n  1. Well again\n  2. Once only\n  3. Jump\n"));
  shot("tour-2-alternative-text");

  // A click picks the second link.
  click(40, links[1]);
  step = next_wait();
  EXPECT_TRUE(has(step, "chose: 2. Once only -> onceonly\npage: onceonly\n  Said once.\n"));
  key("Return");
  step = next_wait();
  EXPECT_TRUE(has(step, "  Start page\n  1. Well again\n  2. Jump\n")) << "the once link is gone";

  // random_page to the only numbered page, a conditional goto, an append.
  key("2");
  step = next_wait();
  EXPECT_TRUE(has(step, "chose: 2. Jump -> jump\npage: jump\npage: luck00\npage: hub\n  Hub\n  Common part\n"
                        "  1. Escape test\n"));
  EXPECT_EQ(step.find("Never shown"), std::string::npos);
  shot("tour-3-append");

  // Escape goes to the escape target; then "disabled" makes it do nothing.
  key("1");
  step = next_wait();
  EXPECT_TRUE(has(step, "page: esctest\n  Press Escape\n"));
  key("Escape");
  step = next_wait();
  EXPECT_TRUE(has(step, "page: afteresc\n  Escape does nothing here\n  1. Dead end\n"));
  key("Escape");
  step = next_wait();
  EXPECT_EQ(step, "") << "Escape did something";
  key("1");
  step = next_wait();
  EXPECT_TRUE(has(step, "chose: 1. Dead end -> dead\npage: dead\n  Nothing here.\n")) << "\n";

  // The page without links says so in red and ends on an error.
  EXPECT_TRUE(has(step, "No links for page 'dead'"));
  auto red_notice = [](const std::vector<unsigned char> &rgb) { return count(rgb, 0, 20, 640, 80, 255, 0, 0); };
  rgb = shot("tour-4-no-links", [&](const auto &r) { return red_notice(r) > 50; });
  EXPECT_GT(red_notice(rgb), 50) << "\"No links on this page.  Press a key.\" in red";
  key("space");
  EXPECT_EQ(run_->wait(30), 1) << out();
  EXPECT_TRUE(has(rest(), "end: error\n"));
}

// The demo villager, as a player would meet her: links by key and click,
// the arrows, Escape to the file's escape page, and the tick to leave.
TEST_F(ConvviewE2E, TheDemoVillagerFromGreetingToTheTick) {
  start({"demo", "talk/villager.txt", "--speaker", "villager", "--player", "Rob", "--flags", "met_mira=1", "--time",
         "1000"});
  std::string step = next_wait();
  EXPECT_TRUE(has(step, "page: start\n  A woman in a green shawl looks up from the well.\n"
                        "  \"Good day to you, sir.  You are new in the village.\"\n  1. Who are you?\n"));
  auto unpainted = [](const std::vector<unsigned char> &rgb) { return count(rgb, 272, 0, 368, 96, 0, 0, 0); };
  auto questions = [](const std::vector<unsigned char> &rgb) { return bands(rgb, 24, 32, 0xf0, 0xc0, 0x40); };
  std::vector<unsigned char> rgb = shot(
      "villager-1-start", [&](const auto &r) { return unpainted(r) < 96 * 96 / 2 && questions(r).size() == 6; });
  EXPECT_LT(unpainted(rgb), 96 * 96 / 2) << "the portrait is drawn";
  std::vector<int> links = questions(rgb);
  ASSERT_EQ(links.size(), 6u) << "six questions in the file's link colour";

  click(60, links[1]);  // "What is this place?"
  step = next_wait();
  EXPECT_TRUE(has(step, "chose: 2. What is this place? -> village\npage: village\n"));
  key("Right");
  step = next_wait();
  EXPECT_TRUE(has(step, "page: village2\n"));
  shot("villager-2-arrows");
  click(20, 455);  // the left arrow button
  step = next_wait();
  EXPECT_TRUE(has(step, "page: village\n"));
  key("Escape");
  step = next_wait();
  EXPECT_TRUE(has(step, "page: farewell\n  \"Farewell, Rob.  Come back to the well.\"\n"));
  shot("villager-3-farewell");
  click(595, 455);  // the tick
  EXPECT_EQ(run_->wait(30), 0) << out();
  EXPECT_TRUE(has(rest(), "end: normal\n"));
  EXPECT_EQ(out().find("BUG"), std::string::npos) << out();
}

// The notice book has no speaker: its pages turn with the arrow keys and the
// last one closes with the tick's key.
TEST_F(ConvviewE2E, TheNoticeBookTurnsItsPages) {
  start({"demo", "books/notice.txt"});
  std::string step = next_wait();
  EXPECT_TRUE(has(step, "page: start\n"));
  EXPECT_TRUE(has(step, "NOTICE TO ALL WHO PASS THROUGH EASTMERE"));
  auto brown = [](const std::vector<unsigned char> &rgb) { return count(rgb, 0, 0, 640, 480, 0x40, 0x20, 0x10); };
  std::vector<unsigned char> rgb = shot("notice-1", [&](const auto &r) { return brown(r) > 100; });
  EXPECT_GT(brown(rgb), 100) << "the dark brown text";
  // F10 saves a screenshot in the game directory and stays on the page.
  key("F10");
  EXPECT_EQ(next_wait(), "");
  struct stat st;
  EXPECT_EQ(stat((game_ + "/zar00000.bmp").c_str(), &st), 0) << "no screenshot from F10";
  for (const char *p : {"page2", "page3", "page4"}) {
    key("Right");
    step = next_wait();
    EXPECT_TRUE(has(step, std::string("page: ") + p + "\n"));
  }
  key("Right");
  EXPECT_EQ(run_->wait(30), 0) << out();
  EXPECT_EQ(out().find("BUG"), std::string::npos) << out();
}

// The censor option masks the words of its table, in text and links.
TEST_F(ConvviewE2E, TheCensorOptionMasksWords) {
  testutil::write_file(game_ + "/demo/talk/rude.txt",
                       "[page=\"start\"]\nOh shit, $PLAYER.\n[link=\"Bugger off\"]\n[linkto=\"exit\"]\n[endpage]\n");
  start({"demo", "talk/rude.txt", "--player", "Rob", "--censor"});
  std::string step = next_wait();
  EXPECT_TRUE(has(step, "  Oh s***, Rob.  \n  1. B***** off\n"));
  key("1");
  EXPECT_EQ(run_->wait(30), 0) << out();
  start({"demo", "talk/rude.txt", "--player", "Rob"});
  EXPECT_TRUE(has(next_wait(), "  Oh shit, Rob.  \n"));
  key("1");
  EXPECT_EQ(run_->wait(30), 0) << out();
}

// The demo's conversation and book have no broken link.
TEST_F(ConvviewE2E, TheLinkCheckerFindsNoBrokenLinkInTheDemo) {
  int status = 0;
  std::string report = testutil::run_command(std::string(CONVLINT_PATH) + " " + game_ + "/demo/talk/villager.txt " +
                                                 game_ + "/demo/books/notice.txt 2>&1",
                                             &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report.find("not found"), std::string::npos) << report;
  EXPECT_EQ(report.find("errors found"), std::string::npos) << report;
}

// A resource script the reader stops on, and a kill while a page waits:
// each ends the run with status 1 and says why on standard error, instead of
// waiting for a key nobody presses or freeing the library's memory twice
// inside the signal and hanging.
TEST_F(ConvviewE2E, AFaultOrAKillEndsItWithStatusOne) {
  std::string script = testutil::read_file(game_ + "/demo/resource.txt");
  const std::string tiles = "SECTION: TILES\nname grass\n";
  size_t at = script.find(tiles);
  ASSERT_NE(at, std::string::npos);
  script.insert(at + tiles.size(), "  frobnicate 12\n");
  testutil::write_file(game_ + "/demo/resource.txt", script);
  start({"demo", "talk/villager.txt", "--speaker", "villager"});
  EXPECT_EQ(run_->wait(60), 1) << out();
  EXPECT_TRUE(has(out(), "convview: the project's resources could not be loaded:\n"));
  // The reader counts lines from 0.
  std::string line = std::to_string(std::count(script.begin(), script.begin() + at + tiles.size(), '\n'));
  EXPECT_TRUE(has(out(), "Error in resource.txt at line " + line + ": Unknown keyword:\r\n"));
  EXPECT_TRUE(has(out(), ": frobnicate 12\r\n"));
  EXPECT_EQ(out().find("double free"), std::string::npos) << out();

  script.erase(at + tiles.size(), std::string("  frobnicate 12\n").size());
  testutil::write_file(game_ + "/demo/resource.txt", script);
  start({"demo", "talk/villager.txt", "--speaker", "villager"});
  EXPECT_TRUE(has(next_wait(), "page: start\n"));
  run_->signal(SIGTERM);
  EXPECT_EQ(run_->wait(30), 1) << out();
  EXPECT_TRUE(has(out(), "convview: stopped by signal 15\n"));
  EXPECT_EQ(out().find("double free"), std::string::npos) << out();
}

// What a designer gets wrong on the command line.
TEST_F(ConvviewE2E, CommandLineAndExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *says;
  } cases[] = {
      {{"--help"}, 0, "usage: convview GAMEDIR FILE"},
      {{}, 2, "GAMEDIR and FILE are needed"},
      {{"demo", "talk/villager.txt", "--colour"}, 2, "unknown option --colour"},
      {{"demo", "talk/villager.txt", "--flags", "a=x"}, 2, "--flags wants NAME or NAME=NUMBER"},
      {{"nowhere", "talk/villager.txt"}, 1, "cannot enter the game directory 'nowhere'"},
      {{"demo", "talk/nobody.txt"}, 1, "'talk/nobody.txt' is not a file of the project 'demo'"},
      {{"demo", "talk/villager.txt", "--speaker", "dragon"}, 1, "no template 'dragon' in the project (--speaker)"},
      {{"demo", "talk/villager.txt", "--page", "nowhere"}, 1, "no page 'nowhere' to start from"},
  };
  for (const Case &c : cases) {
    start(c.args);
    EXPECT_EQ(run_->wait(60), c.status) << c.args.size() << "\n" << out();
    EXPECT_TRUE(has(out(), c.says));
  }
}

}  // namespace
