// The dialog kit's dialogs and the graphics-mode chooser running in this
// process on a private X server: Allegro's real system driver (its dialog
// player needs the timer), keys fed through Allegro's key hooks and the
// mouse scripted through the GUI's mouse functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "media/media.h"
#include "kitinput.h"
#include "platform/dialogs/dialogs.h"
#include "xsession.h"

namespace {

using kitinput::path;
using kitinput::type;

constexpr int ENTER = (KEY_ENTER << 8) | 13;
constexpr int ESCAPE = (KEY_ESC << 8) | 27;

class KitDialogsOnX : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (system("command -v Xvfb >/dev/null") != 0) return;
    x_ = new e2e::Xvfb;
    if (!x_->ok()) return;
    setenv("DISPLAY", x_->display().c_str(), 1);
    if (allegro_init() != 0 || install_timer() != 0 || install_mouse() < 0) return;
    set_color_depth(32);
    up_ = set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 200, 0, 0) == 0;
  }
  static void TearDownTestSuite() {
    if (up_) allegro_exit();
    up_ = false;
    delete x_;
    x_ = nullptr;
  }
  void SetUp() override {
    if (!up_) GTEST_SKIP() << "no X server or no graphics mode on it";
    clear_to_color(screen, makecol(0, 0, 90));
    kitinput::install();
  }
  static e2e::Xvfb *x_;
  static bool up_;
};
e2e::Xvfb *KitDialogsOnX::x_ = nullptr;
bool KitDialogsOnX::up_ = false;

TEST_F(KitDialogsOnX, AlertReturnsTheButtonChosen) {
  struct Case {
    const char *b2;
    std::vector<int> keys;
    int expected;
  };
  const Case cases[] = {
      {"No", {ENTER}, 1},                      // the first button has the focus
      {"No", {(KEY_N << 8) | 'n'}, 2},         // shortcut of the second
      {"No", {(KEY_TAB << 8) | 9, ENTER}, 2},  // focus moved on
      {"No", {ESCAPE}, 2},                     // Escape chooses the last button
      {nullptr, {ESCAPE}, 1},
      {nullptr, {ENTER}, 1},
  };
  for (const Case &c : cases) {
    type(c.keys);
    EXPECT_EQ(billalert("Confirm:", "Really?", "Second line", "Yes", c.b2, 'y', 'n'), c.expected)
        << (c.b2 ? "two buttons" : "one button") << ", key " << c.keys[0];
  }
}

TEST_F(KitDialogsOnX, AlertPutsTheScreenBack) {
  BITMAP *before = create_bitmap(320, 200);
  blit(screen, before, 0, 0, 0, 0, 320, 200);
  type({ENTER});
  zar_alert_mode();
  int changed = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) changed += getpixel(screen, x, y) != getpixel(before, x, y);
  EXPECT_EQ(changed, 0);
  destroy_bitmap(before);
}

TEST_F(KitDialogsOnX, DraggingTheTitleStripMovesTheWholeDialog) {
  static const char *title = "Drag me";
  DIALOG dlg[] = {
      {d_billwin_proc, 50, 40, 200, 100, 0, makecol(255, 255, 255), 0, 0, 0, 0, (void *)title, nullptr, nullptr},
      {d_billbutton_proc, 100, 100, 60, 16, 0, 0, 0, D_EXIT, 0, 0, (void *)"OK", nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  // Press on the strip, move by (+30, +20) in two steps, release; then the
  // key that closes the dialog arrives.
  path = {{60, 45, 0}, {60, 45, 1}, {60, 45, 1}, {75, 55, 1}, {90, 65, 1}, {90, 65, 0}};
  type({ENTER});
  EXPECT_EQ(moveable_do_dialog(dlg, 1), 1);
  EXPECT_EQ(dlg[0].x, 80);
  EXPECT_EQ(dlg[0].y, 60);
  EXPECT_EQ(dlg[1].x, 130);
  EXPECT_EQ(dlg[1].y, 120);
  EXPECT_EQ(getpixel(screen, 100, 70), makecol(0, 0, 90)) << "the screen is put back";
}

TEST_F(KitDialogsOnX, ModeChooserReportsCancelDriverAndDepth) {
  int card = -1, depth = 99;
  type({ESCAPE});
  EXPECT_EQ(gfx_mode_select_zar(&card, &depth), 0);

  struct Case {
    int depth_in;
    int depth_out;
  };
  // The depth list starts at the depth asked for, else at the one used last
  // ("32 bpp" before any use); 24 is not offered.
  const Case cases[] = {{99, 32}, {16, 16}, {24, 16}, {8, 8}, {15, 15}, {32, 32}, {0, 32}};
  for (const Case &c : cases) {
    card = -1;
    depth = c.depth_in;
    type({ENTER});  // Enter in the driver list: its first entry
    EXPECT_NE(gfx_mode_select_zar(&card, &depth), 0);
    EXPECT_EQ(card, 0) << "Autodetect comes first";
    EXPECT_EQ(depth, c.depth_out) << "asked " << c.depth_in;
  }
  // Down in the driver list picks the next driver: a real one, not Autodetect.
  type({(KEY_DOWN << 8), ENTER});
  EXPECT_NE(gfx_mode_select_zar(&card, &depth), 0);
  EXPECT_NE(card, 0);
}

TEST_F(KitDialogsOnX, EditFieldTakesTypedText) {
  char buf[11] = "x";
  DIALOG dlg[] = {
      {d_billwin_proc, 20, 20, 200, 60, 0, makecol(255, 255, 255), 0, 0, 0, 0, (void *)"Name", nullptr, nullptr},
      {d_billedit_proc, 30, 44, 160, 12, 0, makecol(255, 255, 255), 0, D_EXIT, 10, 1, buf, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  type({(KEY_A << 8) | 'a', (KEY_B << 8) | 'b', (KEY_BACKSPACE << 8) | 8, (KEY_C << 8) | 'c', ENTER});
  EXPECT_EQ(moveable_do_dialog(dlg, 1), 1);
  EXPECT_STREQ(buf, "xac");
}

TEST_F(KitDialogsOnX, FileSelectorAcceptsOrCancels) {
  char path[256] = "/tmp/some/where.txt";
  type({ESCAPE});
  EXPECT_EQ(billfile_select("Pick a conversation file", path, nullptr, sizeof path), 0);
  type({ENTER});
  EXPECT_EQ(billfile_select("Pick a conversation file", path, nullptr, sizeof path), 1);
  EXPECT_STREQ(path, "/tmp/some/where.txt");
}

// A key that arrives only after many looks, so that a wait which misses the
// click still ends (with the key instead of the click).
int late_calls = 0;
int late_keypressed() { return ++late_calls > 2000; }
int late_readkey() { return (KEY_Q << 8) | 'q'; }

TEST_F(KitDialogsOnX, WaitForKeyReportsAClickInAMouseRange) {
  media_install_key_hooks(late_keypressed, late_readkey);
  late_calls = 0;
  ClearMouseRanges();
  // The whole window: where exactly the pointer lands is the unit tests'
  // business (Allegro moves its pointer by the X motion it sees); here the
  // wait must notice a real button press at all.
  AddMouseRange(42, -1, -1, 322, 202);
  ASSERT_TRUE(x_->xdotool("mousemove 160 100 mousedown 1"));
  EXPECT_EQ(WaitForKey(), 116);
  EXPECT_EQ(MouseID, 42);
  x_->xdotool("mouseup 1");
  WaitForMouseRelease();
  EXPECT_EQ(mouse_b, 0);
  ClearMouseRanges();
  media_install_key_hooks(nullptr, nullptr);
}

}  // namespace
