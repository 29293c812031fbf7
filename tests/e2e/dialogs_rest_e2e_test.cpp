// A kit dialog that waits for input rests between its passes instead of
// polling back to back (which keeps a core busy for as long as it is open).
// Allegro's dialog player needs the real system driver and its timer, so this
// runs on a private X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "media/media.h"
#include "platform/dialogs/dialogs.h"
#include "xsession.h"

namespace {

std::vector<int> keys;
size_t key_pos = 0;
int looks_before_key = 0;
int rests = 0;

// A key only every few looks, as a person types: the dialog has nothing to do
// on the looks in between.
int slow_keypressed() {
  if (looks_before_key > 0) {
    looks_before_key--;
    return 0;
  }
  return key_pos < keys.size();
}
int slow_readkey() {
  looks_before_key = 5;
  return key_pos < keys.size() ? keys[key_pos++] : 0;
}
int no_mouse_b() { return 0; }
void count_rest() { rests++; }

TEST(KitDialogRest, WaitingDialogsRestBetweenPasses) {
  if (system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "no Xvfb";
  e2e::Xvfb x;
  ASSERT_TRUE(x.ok());
  setenv("DISPLAY", x.display().c_str(), 1);
  ASSERT_EQ(allegro_init(), 0);
  ASSERT_EQ(install_timer(), 0);
  set_color_depth(32);
  ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 200, 0, 0), 0);
  install_keyboard_hooks(slow_keypressed, slow_readkey);
  gui_mouse_b = no_mouse_b;
  void (*saved)() = bill_dialog_idle;
  bill_dialog_idle = count_rest;

  struct Case {
    const char *what;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"alert", {(KEY_ENTER << 8) | 13}},
      {"mode chooser", {(KEY_DOWN << 8), (KEY_ENTER << 8) | 13}},
      {"file selector", {(KEY_ESC << 8) | 27}},
  };
  for (const Case &c : cases) {
    keys = c.keys;
    key_pos = 0;
    looks_before_key = 5;
    rests = 0;
    if (c.what[0] == 'a') {
      EXPECT_EQ(billalert(nullptr, "Line one", "Line two", "OK", nullptr, 0, 0), 1);
    } else if (c.what[0] == 'm') {
      int card = -1, depth = 16;
      EXPECT_NE(gfx_mode_select_zar(&card, &depth), 0);
    } else {
      char path[256] = "./";
      EXPECT_EQ(billfile_select("Load:", path, nullptr, sizeof path), 0);
      EXPECT_EQ(gui_mouse_b, no_mouse_b) << "the caller's mouse function is back";
    }
    EXPECT_EQ(key_pos, c.keys.size()) << c.what;
    // Looks without a key were followed by rests (at least one per key).
    EXPECT_GE(rests, static_cast<int>(c.keys.size())) << c.what;
  }

  bill_dialog_idle = saved;
  install_keyboard_hooks(nullptr, nullptr);
  allegro_exit();
}

}  // namespace
