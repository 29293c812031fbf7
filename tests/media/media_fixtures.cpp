#include "media_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/quillib.h"
#include "media/media.h"
#include "support/logcapture.h"

namespace {

std::vector<int> fed;
size_t fed_pos = 0;
ilog_printer saved_printer = nullptr;

bool dripping = false;
bool just_read = false;

int fed_keypressed() {
  // When dripping, each read is followed by one answer of no key: with two keys fed, the polls
  // around the reads give 1, 0, 1, 0.
  if (dripping && just_read) {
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
  // Static, because media_tempdir empties the directory it makes; calling it again would delete
  // the log that is being written.
  static std::string dir = media_tempdir("bootlog");
  return dir;
}

}  // namespace

std::string media_tempdir(const char *tag) {
  const char *base = getenv("TEST_TMPDIR");
  std::string root = base ? base : std::filesystem::temp_directory_path().string();
  std::string dir = root + "/mwmedia_" + tag + "_" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void media_headless(int bpp) {
  if (!system_driver) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set_color_depth(bpp);
  zar_bpp = bpp;
  if (!swapscreen || bitmap_color_depth(swapscreen) != bpp) {
    if (swapscreen) destroy_bitmap(swapscreen);
    swapscreen = create_bitmap(640, 480);
  }
  clear_to_color(swapscreen, makecol(0, 0, 0));
  if (!ilog_path()) {
    std::string d = logdir();
    ilog_start((d + "/bootlog.txt").c_str(), (d + "/bootlog.prv").c_str());
  }
}

std::string media_bootlog() {
  std::ifstream in(logdir() + "/bootlog.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void media_feed_keys(const std::vector<int> &keys, bool drip) {
  // Installing the hooks empties the key buffer through them, so the keys
  // are put in afterwards.
  fed.clear();
  media_install_key_hooks(fed_keypressed, fed_readkey);
  fed = keys;
  fed_pos = 0;
  dripping = drip;
  just_read = false;
}

int media_keys_left() { return static_cast<int>(fed.size() - fed_pos); }

void media_no_keyboard() {
  fed.clear();
  fed_pos = 0;
  media_install_key_hooks(nullptr, nullptr);
}

void media_capture() {
  if (ilog_printf != testutil::log_capture_printer) saved_printer = ilog_printf;
  testutil::log_captured().clear();
  ilog_printf = testutil::log_capture_printer;
}

void media_uncapture() {
  if (ilog_printf == testutil::log_capture_printer) ilog_printf = saved_printer ? saved_printer : ilog_text;
}

std::string &media_captured() { return testutil::log_captured(); }
