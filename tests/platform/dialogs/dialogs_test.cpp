// The dialog kit's drawing, headless: Allegro without a display and a memory
// bitmap as the GUI screen. Running dialogs needs Allegro's timer, which only
// a real system driver has; those tests live with the end-to-end tests.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dialogs/dialogs.h"

namespace {

class KitDialogs : public testing::Test {
 protected:
  void SetUp() override {
    // Allegro stays installed for the whole process, so only the first test to get here installs
    // it.
    if (!system_driver) {
      ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    }
    set_color_depth(32);
    gs_ = create_bitmap(320, 200);
    clear_to_color(gs_, makecol(0, 0, 90));
    // Both Allegro's global screen and the GUI screen point to the bitmap, so drawing through
    // either one can be read back from gs_.
    screen = gs_;
    gui_set_screen(gs_);
  }
  void TearDown() override {
    // Both pointers are cleared before the bitmap is destroyed, so neither is left dangling
    // between tests.
    gui_set_screen(nullptr);
    screen = nullptr;
    destroy_bitmap(gs_);
  }
  BITMAP *gs_ = nullptr;
};

TEST_F(KitDialogs, BevelsAreLightAboveAndDarkBelowWhenRaised) {
  clear_to_color(gs_, 0);
  tdbox(gs_, 10, 10, 20, 10, TDBOX_RAISED);
  // Two pixels of bevel on each side, the far edge included.
  for (int y : {10, 11}) EXPECT_GT(getr(getpixel(gs_, 15, y)), getr(getpixel(gs_, 15, 30 - y))) << y;
  for (int x : {10, 11}) EXPECT_GT(getr(getpixel(gs_, x, 15)), getr(getpixel(gs_, 40 - x, 15))) << x;
  EXPECT_EQ(getpixel(gs_, 15, 21), 0) << "nothing below the box";
  EXPECT_EQ(getpixel(gs_, 31, 15), 0) << "nothing right of it";
  for (int x = 12; x <= 28; x++)
    for (int y = 12; y <= 18; y++) ASSERT_EQ(getpixel(gs_, x, y), 0) << "the inside is left alone " << x << "," << y;
  tdbox(gs_, 40, 10, 20, 10, TDBOX_SUNKEN);
  EXPECT_LT(getr(getpixel(gs_, 45, 10)), getr(getpixel(gs_, 45, 20)));
  EXPECT_EQ(get_bill_color(bill_face), makecol(160, 160, 160));
}

TEST_F(KitDialogs, WindowAndButtonDrawTheirFaces) {
  static const char *title = "Title";
  DIALOG dlg[] = {
      {d_billwin_proc, 20, 20, 120, 80, makecol(0, 0, 0), makecol(255, 255, 255), 0, 0, 0, 0, (void *)title, nullptr, nullptr},
      {d_billbutton_proc, 40, 60, 60, 16, makecol(0, 0, 0), 0, 0, D_EXIT, 0, 0, (void *)"OK", nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  // Each draw message is sent directly, so no dialog loop and no timer is needed. The entry with a
  // null proc ends the array.
  for (DIALOG *d = dlg; d->proc; d++) object_message(d, MSG_DRAW, 0);
  EXPECT_EQ(getpixel(gs_, 60, 40), makecol(255, 255, 255)) << "window background";
  EXPECT_EQ(getpixel(gs_, 130, 26), makecol(160, 160, 160)) << "title strip in the face colour";
  // The button covers x 40 to 99; x 96 is close to its right edge, clear of the centred label.
  EXPECT_EQ(getpixel(gs_, 96, 62), makecol(160, 160, 160)) << "button face";
  int ink = 0;
  for (int y = 20; y < 34; y++)
    for (int x = 20; x < 80; x++) ink += getpixel(gs_, x, y) == makecol(0, 0, 0);
  EXPECT_GT(ink, 10) << "the title is written";
  EXPECT_EQ(getpixel(gs_, 10, 10), makecol(0, 0, 90)) << "nothing drawn outside";
}

}  // namespace
