#include "gui_fixture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/quillib.h"
#include "media/media.h"

namespace {

std::vector<MouseStep> steps;
size_t step_pos = 0;
int pauses = 0;
int button_reads = 0;

MouseStep here() { return steps.empty() ? MouseStep{0, 0, 0} : steps[std::min(step_pos, steps.size() - 1)]; }
int script_x() { return here().x; }
int script_y() { return here().y; }
int script_b() {
  button_reads++;
  int b = here().b;
  if (step_pos < steps.size()) step_pos++;
  return b;
}
void script_pause(int) { pauses++; }

std::vector<int> fed;
size_t fed_pos = 0;
bool just_read = false;
int fed_keypressed() {
  if (just_read) {
    just_read = false;
    return 0;
  }
  return fed_pos < fed.size();
}
int fed_readkey() {
  just_read = true;
  return fed_pos < fed.size() ? fed[fed_pos++] : 0;
}

std::string logdir() {
  static std::string dir = [] {
    std::string d = std::filesystem::temp_directory_path().string() + "/mwgui_" + std::to_string(getpid());
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

const int ENTER = keyval(KEY_ENTER, 13), ESC = keyval(KEY_ESC, 27), BACKSPACE = keyval(KEY_BACKSPACE, 8),
          TAB = keyval(KEY_TAB, 9), UP = keyval(KEY_UP), DOWN = keyval(KEY_DOWN), LEFT = keyval(KEY_LEFT),
          RIGHT = keyval(KEY_RIGHT), PGUP = keyval(KEY_PGUP), PGDN = keyval(KEY_PGDN), HOME = keyval(KEY_HOME),
          END = keyval(KEY_END);

void mouse_script(const std::vector<MouseStep> &s) {
  steps = s;
  step_pos = 0;
  pauses = 0;
  button_reads = 0;
  zg_input = {script_x, script_y, script_b, script_pause};
}
int mouse_pauses() { return pauses; }
int mouse_button_reads() { return button_reads; }

void feed_keys(const std::vector<int> &keys) {
  fed.clear();
  media_install_key_hooks(fed_keypressed, fed_readkey);
  fed = keys;
  fed_pos = 0;
  just_read = false;
}
int keys_left() { return static_cast<int>(fed.size() - fed_pos); }

int charkey(char c) {
  int scan = 0;
  if (c >= 'a' && c <= 'z') scan = KEY_A + (c - 'a');
  if (c >= 'A' && c <= 'Z') scan = KEY_A + (c - 'A');
  if (c >= '0' && c <= '9') scan = KEY_0 + (c - '0');
  if (c == ' ') scan = KEY_SPACE;
  if (c == '-') scan = KEY_MINUS;
  return keyval(scan, static_cast<unsigned char>(c));
}

std::vector<int> typed(const std::string &text) {
  std::vector<int> k;
  for (char c : text) k.push_back(charkey(c));
  return k;
}

void GuiTest::SetUp() {
  if (!system_driver) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!ilog_path()) ilog_start((logdir() + "/bootlog.txt").c_str(), (logdir() + "/bootlog.prv").c_str());
  set_color_depth(depth_);
  zar_bpp = depth_;
  if (swapscreen) destroy_bitmap(swapscreen);
  swapscreen = create_bitmap(640, 480);
  clear_to_color(swapscreen, makecol(0, 0, 0));
  mouse_script({});
  feed_keys({});
  ZG_Init(128);
  ZG_KillAll();
  didkill = 0;
  dragflag = 0;
}

void GuiTest::TearDown() {
  ZG_Term();
  ZG_DefaultInput();
  media_install_key_hooks(nullptr, nullptr);
  destroy_bitmap(swapscreen);
  swapscreen = nullptr;
}

int GuiTest::pixel(int px, int py) const { return getpixel(swapscreen, px, py); }

int GuiTest::count_colour(int x1, int y1, int x2, int y2, int c) const {
  int n = 0;
  for (int j = y1; j <= y2; j++)
    for (int i = x1; i <= x2; i++) n += getpixel(swapscreen, i, j) == c;
  return n;
}

std::string gui_bootlog() {
  std::ifstream in(logdir() + "/bootlog.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
