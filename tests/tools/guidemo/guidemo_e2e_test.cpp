// guidemo under a private X server, driven by real key presses and clicks
// through xdotool: every control and dialog, checked by what the demo
// prints. A screenshot of each dialog is kept in <build>/artifacts/guidemo/
// for a person to look at.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/xsession.h"
#include "support/testutil.h"
#include "textmask.h"

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Rgb {
  int r, g, b;
};
constexpr Rgb FACE = {160, 160, 160}, WHITE = {255, 255, 255}, BLACK = {0, 0, 0};

class Guidemo : public testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
    ASSERT_TRUE(x_.ok()) << "the X server did not start";
    game_ = tmp_.file("game");
    home_ = tmp_.file("home");
    mkdir(home_.c_str(), 0700);
    testutil::write_file(game_ + "/demo/talk/hello.txt", "[page=start]\nHello.\n");
    demo_ = std::make_unique<e2e::Process>(std::vector<std::string>{GUIDEMO_PATH},
                                           std::vector<std::string>{"HOME=" + home_, "DISPLAY=" + x_.display()},
                                           game_, tmp_.file("stdout.txt"));
    // Ready once the title panel has been drawn.
    ASSERT_TRUE(e2e::wait_until(60, [&] { return demo_->running() && colour_at(300, 4, FACE); }))
        << "guidemo did not show its window\n" << out();
    // The pointer rests in an empty corner, where it covers nothing the
    // checks look at; until it first moves, the window does not know where
    // it is.
    rest_pointer();
  }
  void TearDown() override {
    if (demo_ && demo_->running()) {
      key("Escape");
      demo_->wait(30);
    }
  }

  // ---------------------------------------------------------------- input

  void rest_pointer() {
    // A move that comes while the window is still starting can go unseen:
    // move again until the pointer shows there.
    bool shown = false;
    for (int i = 0; i < 20 && !shown; i++) {
      ASSERT_TRUE(x_.xdotool("mousemove 630 470 mousemove 636 476"));
      shown = e2e::wait_until(0.5, [&] { return !colour_at(636, 476, Rgb{96, 96, 96}); });
    }
    ASSERT_TRUE(shown) << "the pointer does not show";
  }
  void key(const std::string &k) { ASSERT_TRUE(x_.xdotool("key " + k)); }
  void type(const std::string &text) { ASSERT_TRUE(x_.xdotool("type --delay 60 '" + text + "'")); }
  // A click as a person makes it: held long enough for a pass of the loop
  // to see the button down.
  void click(int px, int py, int button = 1) {
    ASSERT_TRUE(x_.xdotool("mousemove " + std::to_string(px) + " " + std::to_string(py)));
    pause_ms(60);
    ASSERT_TRUE(x_.xdotool("mousedown " + std::to_string(button)));
    pause_ms(150);
    ASSERT_TRUE(x_.xdotool("mouseup " + std::to_string(button)));
    pause_ms(60);
  }
  void double_click(int px, int py) {
    ASSERT_TRUE(x_.xdotool("mousemove " + std::to_string(px) + " " + std::to_string(py)));
    pause_ms(60);
    for (int i = 0; i < 2; i++) {
      ASSERT_TRUE(x_.xdotool("mousedown 1"));
      pause_ms(40);
      ASSERT_TRUE(x_.xdotool("mouseup 1"));
      pause_ms(40);
    }
  }

  // ---------------------------------------------------------------- screen

  std::vector<unsigned char> screen() const {
    int w, h;
    return x_.screenshot(&w, &h);
  }
  static bool is(const std::vector<unsigned char> &s, int px, int py, Rgb c) {
    if (s.empty()) return false;
    size_t at = (static_cast<size_t>(py) * 800 + px) * 3;
    return s[at] == c.r && s[at + 1] == c.g && s[at + 2] == c.b;
  }
  bool colour_at(int px, int py, Rgb c) const { return is(screen(), px, py, c); }
  static int count(const std::vector<unsigned char> &s, int x1, int y1, int x2, int y2, Rgb c) {
    int n = 0;
    for (int j = y1; j <= y2; j++)
      for (int i = x1; i <= x2; i++) n += is(s, i, j, c);
    return n;
  }
  // Whether the text stands somewhere in the window in the editor's font and
  // that colour: its letters' pixels are, the gaps between them are not.
  struct Box {
    int x1, y1, x2, y2;
  };
  static constexpr Box WINDOW = {0, 0, 639, 479};
  static bool shows(const std::vector<unsigned char> &s, const std::string &text, Rgb c, Box b = WINDOW) {
    TextMask m = text_mask(text);
    for (int py = b.y1; py + m.h - 1 <= b.y2; py++)
      for (int px = b.x1; px + m.w - 1 <= b.x2; px++) {
        bool match = true;
        for (int j = 0; j < m.h && match; j++)
          for (int i = 0; i < m.w && match; i++)
            match = is(s, px + i, py + j, c) == m.ink[static_cast<size_t>(j) * m.w + i];
        if (match) return true;
      }
    return false;
  }
  // The window draws what a key did a moment after the key, later still on
  // a loaded machine: the texts are looked for until they all show (at most
  // 20 s), and each one missing then is reported.
  void expect_shown(const std::vector<std::string> &texts, Rgb c, Box b = WINDOW) {
    std::vector<unsigned char> s;
    e2e::wait_until(20, [&] {
      s = screen();
      for (const std::string &t : texts)
        if (!shows(s, t, c, b)) return false;
      return true;
    });
    for (const std::string &t : texts) EXPECT_TRUE(shows(s, t, c, b)) << "\"" << t << "\" is not on the screen";
  }
  // Presses a key (or clicks) and waits until the window has changed: the
  // dialog is up and reading keys. The kit's dialogs empty the key buffer
  // when they open, so nothing may be typed before this returns.
  void open_with(const std::string &k) {
    std::vector<unsigned char> before = screen();
    key(k);
    ASSERT_TRUE(e2e::wait_until(30, [&] { return changed(before); })) << "nothing opened for " << k;
    pause_ms(150);
  }
  void open_by_click(int px, int py) {
    std::vector<unsigned char> before = screen();
    click(px, py);
    ASSERT_TRUE(e2e::wait_until(30, [&] { return changed(before); })) << "nothing opened";
    pause_ms(150);
  }
  // Waits until an alert (a wide grey box in the middle) is up.
  void wait_for_alert() {
    ASSERT_TRUE(e2e::wait_until(30, [&] { return count(screen(), 200, 200, 440, 280, FACE) > 5000; }))
        << "no alert";
    pause_ms(150);
  }
  bool changed(const std::vector<unsigned char> &before) const {
    std::vector<unsigned char> now = screen();
    if (now.empty() || before.empty()) return false;
    // The window only; the pointer does not move meanwhile.
    for (int j = 0; j < 480; j++)
      for (int i = 0; i < 640; i++)
        for (int c = 0; c < 3; c++) {
          size_t at = (static_cast<size_t>(j) * 800 + i) * 3 + c;
          if (now[at] != before[at]) return true;
        }
    return false;
  }
  // Keeps the screen as <build>/artifacts/guidemo/<name>.png.
  void keep_screenshot(const std::string &name) {
    std::string dir = std::string(MW_BINARY_DIR) + "/artifacts/guidemo";
    std::filesystem::create_directories(dir);
    int status;
    testutil::run_command("DISPLAY=" + x_.display() + " timeout -k 5 30 import -window root -crop 640x480+0+0 " + dir + "/" + name +
                              ".png 2>&1",
                          &status);
    EXPECT_EQ(status, 0) << "screenshot " << name;
  }

  // ---------------------------------------------------------------- output

  std::string out() const { return testutil::read_file(tmp_.file("stdout.txt")); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // Waits for the n-th (0-based) output line and returns it.
  std::string line(size_t n) {
    e2e::wait_until(30, [&] { return lines().size() > n; });
    std::vector<std::string> v = lines();
    return n < v.size() ? v[n] : "(no line " + std::to_string(n) + "; output: " + out() + ")";
  }

  e2e::Xvfb x_;
  testutil::TempDir tmp_;
  std::string game_, home_;
  std::unique_ptr<e2e::Process> demo_;
};

// The command line, without a display: what each mistake says and its status.
TEST(GuidemoCommandLine, HelpUsageErrorsAndNoDisplay) {
  struct Case {
    std::string args;
    int status;
    std::string says;  // on standard output (help) or standard error
  };
  const Case cases[] = {
      {"--help", 0, "usage: guidemo [--depth BITS] [--project NAME]"},
      {"--depth", 2, "guidemo: --depth needs a value"},
      {"--depth 12", 2, "guidemo: --depth must be 8, 15, 16, 24 or 32, not '12'"},
      {"--project a/b", 2, "guidemo: --project needs a directory name"},
      {"--frobnicate", 2, "guidemo: unknown argument '--frobnicate'"},
      {"", 1, "guidemo: cannot open the display"},
  };
  testutil::TempDir tmp;
  for (const Case &c : cases) {
    int status;
    std::string out = testutil::run_command("cd " + tmp.path() + " && env -u DISPLAY HOME=" + tmp.path() + " " +
                                                GUIDEMO_PATH + " " + c.args + " 2>&1",
                                            &status);
    EXPECT_EQ(status, c.status) << c.args << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
  }
}

// Positions on guidemo's screen (the window sits at the root's corner).
constexpr int BUTTON_X = 20, BUTTON_Y = 84, TOGGLE_X = 20, TOGGLE_Y = 116, INPUT_X = 20, INPUT_Y = 148,
              READONLY_X = 20, READONLY_Y = 180, TAB2_X = 100, TAB2_Y = 52;

TEST_F(Guidemo, ShowsEveryControlAndQuitsOnEsc) {
  keep_screenshot("controls");
  std::vector<unsigned char> s = screen();
  EXPECT_GT(count(s, 10, 74, 60, 94, FACE), 200) << "the text button is a bevelled grey box";
  EXPECT_GT(count(s, 400, 70, 600, 190, Rgb{0, 0, 0}), 20000) << "the paint area is a black panel";
  click(BUTTON_X, BUTTON_Y);
  EXPECT_EQ(line(0), "button left");
  expect_shown({"button left"}, Rgb{255, 255, 0}, {8, 450, 548, 462});  // also at the foot of the window
  key("Escape");
  EXPECT_EQ(demo_->wait(30), 0);
  EXPECT_EQ(out(), "button left\nquit\n");
}

// Ctrl-C ends it like Quit; during a dialog a second one is needed.
TEST_F(Guidemo, CtrlCEndsItWithoutHanging) {
  demo_->signal(SIGINT);
  EXPECT_EQ(demo_->wait(30), 1);
  EXPECT_NE(out().find("guidemo: interrupted"), std::string::npos) << out();
}

TEST_F(Guidemo, CtrlCDuringADialogAsksTwice) {
  open_with("F8");
  demo_->signal(SIGINT);
  pause_ms(300);
  EXPECT_TRUE(demo_->running()) << "the open dialog is finished first";
  demo_->signal(SIGINT);
  EXPECT_EQ(demo_->wait(30), 1);
  EXPECT_NE(out().find("guidemo: interrupted"), std::string::npos) << out();
}

TEST_F(Guidemo, ClicksReachEveryKindOfControl) {
  click(BUTTON_X, BUTTON_Y);
  EXPECT_EQ(line(0), "button left");
  click(BUTTON_X, BUTTON_Y, 3);
  EXPECT_EQ(line(1), "button right");
  click(TOGGLE_X, TOGGLE_Y);
  EXPECT_EQ(line(2), "toggle 1");
  click(TOGGLE_X, TOGGLE_Y);
  EXPECT_EQ(line(3), "toggle 0");
  click(READONLY_X, READONLY_Y);  // a read-only field has no handler
  click(TAB2_X, TAB2_Y);
  EXPECT_EQ(line(4), "tab 2");

  // Painting: the region is called on every pass while the button is held.
  ASSERT_TRUE(x_.xdotool("mousemove 420 90"));
  pause_ms(80);
  ASSERT_TRUE(x_.xdotool("mousedown 1"));
  for (int i = 1; i <= 10; i++) {
    pause_ms(40);
    ASSERT_TRUE(x_.xdotool("mousemove " + std::to_string(420 + 15 * i) + " 120"));
  }
  pause_ms(80);
  ASSERT_TRUE(x_.xdotool("mouseup 1"));
  pause_ms(200);
  std::vector<std::string> v = lines();
  int painted = 0;
  for (const std::string &l : v) painted += l.rfind("region left ", 0) == 0;
  EXPECT_GE(painted, 5) << out();
  EXPECT_NE(std::find(v.begin(), v.end(), "region left 416 86"), v.end()) << "x and y are 4 short of the pointer";
  keep_screenshot("painted");
  EXPECT_GT(count(screen(), 420, 100, 570, 130, Rgb{255, 255, 0}), 20) << "the drag left a yellow trail";

  size_t n = lines().size();
  open_by_click(INPUT_X, INPUT_Y);
  type("42");
  key("Return");
  EXPECT_EQ(line(n), "input button 42");
}

TEST_F(Guidemo, ConfirmAnswersYesAndNo) {
  open_with("F1");
  keep_screenshot("confirm");
  std::vector<unsigned char> s = screen();
  EXPECT_GT(count(s, 150, 190, 490, 290, FACE), 1000) << "the alert is drawn";
  expect_shown({"Confirm:", "This will copy the current object", "over all the random tiles on the map.", "Yes",
                "No"},
               BLACK, {156, 194, 484, 286});
  key("y");
  EXPECT_EQ(line(0), "Confirm 1");
  open_with("F1");
  key("n");
  EXPECT_EQ(line(1), "Confirm 0");
  open_with("F1");
  key("Escape");
  EXPECT_EQ(line(2), "Confirm 0");
  open_with("F1");
  key("Return");  // the focus is on Yes
  EXPECT_EQ(line(3), "Confirm 1");
  // The alert is 328 x 92 round the longer line, centred at (156, 194); its
  // 64-pixel buttons sit 66 apart, 62 below the top.
  open_with("F1");
  click(384, 265);  // No
  EXPECT_EQ(line(4), "Confirm 0");
  open_with("F1");
  click(254, 265);  // Yes
  EXPECT_EQ(line(5), "Confirm 1");
}

TEST_F(Guidemo, NotifyClosesOnEnter) {
  open_with("F2");
  keep_screenshot("notify");
  expect_shown({"Alert:", "You need to select an object to do this", "(press Enter)", "OK"}, BLACK, {120, 150, 520, 330});
  key("Return");
  EXPECT_EQ(line(0), "Notify done");
  open_with("F2");
  key("c");
  EXPECT_EQ(line(1), "Notify done");
}

// The kit list dialogs are centred: the narrow one's window at (168, 157),
// the wide one's at (123, 157); their lists start 28 below, one 8-pixel row
// per entry.
int list_row(int index) { return 157 + 28 + 6 + 8 * index; }

TEST_F(Guidemo, ListDialogsChooseCancelAndAdd) {
  open_with("F3");
  keep_screenshot("list");
  click(414, 278);  // OK at once: the current name GOBLIN is preselected
  EXPECT_EQ(line(0), "InputNameFromList GOBLIN");
  open_with("F3");
  click(230, list_row(7));  // SKELETON
  click(414, 278);          // OK
  EXPECT_EQ(line(1), "InputNameFromList SKELETON");
  open_with("F3");
  click(230, list_row(0));  // BAT, then Cancel
  click(414, 300);
  EXPECT_EQ(line(2), "InputNameFromList SKELETON") << "Cancel keeps the name";
  open_with("F3");
  click(230, list_row(0));  // BAT, then Esc
  key("Escape");
  EXPECT_EQ(line(3), "InputNameFromList SKELETON") << "Esc keeps the name";

  open_with("F4");
  keep_screenshot("list32");
  click(461, 278);  // "goblin" preselected GOBLIN, ignoring case
  EXPECT_EQ(line(4), "InputNameFromList32 GOBLIN");
  open_with("F4");
  double_click(200, list_row(10));  // the 39-letter merchant, into 32 bytes
  EXPECT_EQ(line(5), "InputNameFromList32 WANDERING_MERCHANT_OF_THE_NORTHE");
  EXPECT_NE(testutil::read_file(home_ + "/.zar/guidemo.txt").find("BUG: InputNameFromList32"), std::string::npos);

  open_with("F5");
  keep_screenshot("list_with_add");
  expect_shown({"OK", "Cancel", "Add New", "Crossroads", "Mill"}, BLACK, {123, 157, 517, 323});
  click(461, 278);  // no current name: the first entry is preselected
  EXPECT_EQ(line(6), "InputNameFromListWithAdd Castle");
  open_with("F5");
  open_by_click(461, 193);  // Add New
  keep_screenshot("list_with_add_new_name");
  expect_shown({"Enter a location name"}, WHITE);
  type("Lighthouse by the sea, far north");  // 32 letters: the name takes 30
  key("Return");
  EXPECT_EQ(line(7), "InputNameFromListWithAdd Lighthouse by the sea, far nor");

  click(TAB2_X, TAB2_Y);  // no list: the name is asked for at once
  EXPECT_EQ(line(8), "tab 2");
  open_with("F5");
  keep_screenshot("list_with_add_no_list");
  type("Mill pond");
  key("Return");
  EXPECT_EQ(line(9), "InputNameFromListWithAdd Mill pond");
}

TEST_F(Guidemo, ThePreviewListFollowsTheTyping) {
  open_with("F6");
  type("gr");
  pause_ms(200);
  keep_screenshot("preview_list_typed");
  expect_shown({"Choose a character:"}, WHITE);
  expect_shown({"GR"}, FACE);  // not an entry yet: in the face colour
  expect_shown({"GRASS_SNAKE", "GRAVE_ROBBER", "ORC", "RAT", "SKELETON"}, BLACK);  // five lines from GR on
  EXPECT_FALSE(shows(screen(), "SPIDER", BLACK)) << "only a page of five";
  key("Return");  // GR names no entry: refused
  pause_ms(300);
  EXPECT_TRUE(lines().empty()) << out();
  key("Tab");
  pause_ms(200);
  keep_screenshot("preview_list_completed");
  expect_shown({"GRASS_SNAKE"}, WHITE);  // the field, now an exact entry
  key("Return");
  EXPECT_EQ(line(0), "InputNameFromListWithFunc GRASS_SNAKE");
  open_with("F6");
  key("Escape");
  EXPECT_EQ(line(1), "InputNameFromListWithFunc ");

  click(TAB2_X, TAB2_Y);  // the lists are empty from here on
  EXPECT_EQ(line(2), "tab 2");
  key("F6");
  wait_for_alert();
  keep_screenshot("preview_list_empty");
  expect_shown({"Alert:", "No items in list!", "Ooops, my bad", "OK"}, BLACK);
  key("Return");
  EXPECT_EQ(line(3), "InputNameFromListWithFunc ");
}

TEST_F(Guidemo, TheFileSelectorGivesAProjectRelativeName) {
  open_with("F7");
  keep_screenshot("file_selector");
  type("talk/hello.txt");
  key("Return");
  EXPECT_EQ(line(0), "InputFileName talk/hello.txt");
  open_with("F7");
  key("Escape");
  EXPECT_EQ(line(1), "InputFileName ");

  // A file outside the project: said so, and no name.
  open_with("F7");
  std::string start = game_ + "/demo/talk/hello.txt";
  ASSERT_TRUE(x_.xdotool("key --delay 10 --repeat " + std::to_string(start.size()) + " BackSpace"));
  type("/etc/hostname");
  key("Return");
  wait_for_alert();
  keep_screenshot("file_outside_project");
  key("Return");
  EXPECT_EQ(line(2), "InputFileName ");

  // A name longer than the demo's 127-letter field: refused, not cut into
  // the name of some other file.
  std::string longname = "talk/" + std::string(130, 'x') + ".txt";
  testutil::write_file(game_ + "/demo/" + longname, "[page=start]\nLong.\n");
  open_with("F7");
  ASSERT_TRUE(x_.xdotool("key --delay 10 --repeat " + std::to_string(game_.size() + 6) + " BackSpace"));
  ASSERT_TRUE(x_.xdotool("type --delay 20 '" + game_ + "/demo/" + longname + "'"));
  key("Return");
  wait_for_alert();
  keep_screenshot("file_name_too_long");
  key("Return");
  EXPECT_EQ(line(3), "InputFileName ");
  EXPECT_NE(testutil::read_file(home_ + "/.zar/guidemo.txt").find("new filename = " + longname), std::string::npos)
      << "the chosen name is logged before it is refused";
}

TEST_F(Guidemo, StringsAreTypedReplacedAndRestored) {
  open_with("F8");
  type("a b");
  keep_screenshot("input_string");
  expect_shown({"Enter a name:", "A_B"}, WHITE);
  key("Return");
  EXPECT_EQ(line(0), "InputString A_B");
  open_with("F9");
  type("Hello World");
  keep_screenshot("input_istring");
  key("Return");
  EXPECT_EQ(line(1), "InputIString Hello World");
  open_with("F9");
  type("zzz");
  key("Escape");
  EXPECT_EQ(line(2), "InputIString Hello World");
}

// "Enter a number (0-100):" is 23 letters: a 209 x 55 box centred at
// (215, 212), its field at (225, 240).
TEST_F(Guidemo, NumbersStayInRange) {
  open_with("F11");
  type("250");
  key("Return");  // refused
  pause_ms(300);
  keep_screenshot("input_integer_value_out_of_range");
  expect_shown({"Enter a number (0-100):"}, WHITE);
  expect_shown({"250"}, FACE);
  std::vector<unsigned char> s = screen();
  EXPECT_GT(count(s, 226, 241, 345, 252, FACE), 10) << "an out-of-range number is grey";
  EXPECT_EQ(count(s, 226, 241, 345, 252, WHITE), 0);
  EXPECT_TRUE(lines().empty()) << out();
  key("BackSpace");
  pause_ms(200);
  EXPECT_GT(count(screen(), 226, 241, 345, 252, WHITE), 10) << "25 is white";
  key("Return");
  EXPECT_EQ(line(0), "InputIntegerValue 25");
  open_with("F11");
  type("7");
  key("Escape");
  EXPECT_EQ(line(1), "InputIntegerValue 5");

  open_with("F12");
  keep_screenshot("input_integer_value_p");
  // 24 letters: a 217 x 55 box at (211, 212), the default in its field.
  expect_shown({"Enter Density (-10-100):", "5"}, WHITE, {211, 212, 428, 267});
  key("Escape");
  EXPECT_EQ(line(2), "InputIntegerValueP -1");
  open_with("F12");
  type("30");
  key("Return");
  EXPECT_EQ(line(3), "InputIntegerValueP 30");

  open_with("F10");
  type("42");
  keep_screenshot("input_integer");
  expect_shown({"42"}, WHITE, {240, 420, 361, 433});
  key("Return");
  EXPECT_EQ(line(4), "InputInteger key 67 value 42");
  open_with("F10");
  key("Escape");
  EXPECT_EQ(line(5), "InputInteger key 59 value -2147483647");
}

}  // namespace
