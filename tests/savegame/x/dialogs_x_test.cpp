// The slot chooser and the title box on a private X server, answered by
// scripted keys and mouse clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/quillib.h"
#include "core/settings.h"
#include "platform/dialogs/dialogs.h"
#include "savegame/savegame.h"
#include "kitinput.h"
#include "support/testutil.h"
#include "xsession.h"

namespace {

// A dialog that is still open long after its keys ran out would wait for
// ever: Escape is typed for it, so that the test fails instead of hanging.
int passes = 0;
void watchdog() {
  rest(1);
  if (++passes > 5000 && kitinput::typed_all()) {
    kitinput::add_key((KEY_ESC << 8) | 27);
    passes = 0;
  }
}

constexpr int ENTER = (KEY_ENTER << 8) | 13;
constexpr int ESCAPE = (KEY_ESC << 8) | 27;
constexpr int DOWN = KEY_DOWN << 8;
constexpr int END = KEY_END << 8;
constexpr int TAB = (KEY_TAB << 8) | 9;
int ch(char c) { return c; }

class SaveDialogsOnX : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (system("command -v Xvfb >/dev/null") != 0) return;
    x_ = new e2e::Xvfb;
    if (!x_->ok()) return;
    setenv("DISPLAY", x_->display().c_str(), 1);
    if (allegro_init() != 0 || install_timer() != 0 || install_mouse() < 0) return;
    set_color_depth(32);
    up_ = set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) == 0;
  }
  static void TearDownTestSuite() {
    if (up_) allegro_exit();
    up_ = false;
    delete x_;
    x_ = nullptr;
  }
  void SetUp() override {
    if (!up_) GTEST_SKIP() << "no X server or no graphics mode on it";
    setenv("HOME", home_.path().c_str(), 1);
    std::strcpy(projectname, "proj");
    std::error_code ec;
    std::filesystem::remove_all(home_.path() + "/.zarsaves", ec);
    clear_to_color(screen, makecol(0, 0, 90));
    kitinput::install();
    bill_dialog_idle = watchdog;
  }
  void TearDown() override { bill_dialog_idle = saved_idle_; }
  void type(std::vector<int> k) {
    kitinput::type(std::move(k));
    passes = 0;
  }
  void saved(std::vector<int> slots) {
    for (int s : slots) ASSERT_TRUE(write_sgheader(s, 1, ("Save " + std::to_string(s)).c_str()));
  }
  static e2e::Xvfb *x_;
  static bool up_;
  void (*saved_idle_)() = bill_dialog_idle;
  testutil::TempDir home_;
};
e2e::Xvfb *SaveDialogsOnX::x_ = nullptr;
bool SaveDialogsOnX::up_ = false;

TEST_F(SaveDialogsOnX, TheChooserGivesTheSlotChosen) {
  saved({1, 2, 5});
  type({END, ENTER});
  EXPECT_EQ(GetLoadSaveSlot(1), 6) << "Empty Slot follows slot 5";
  type({DOWN, ENTER});
  EXPECT_EQ(GetLoadSaveSlot(1), 2);
  type({END, ENTER});
  EXPECT_EQ(GetLoadSaveSlot(0), SG_RESTART) << "Restart Game when loading";
  type({ESCAPE});
  EXPECT_EQ(GetLoadSaveSlot(1), -1);
  type({TAB, TAB, ENTER});
  EXPECT_EQ(GetLoadSaveSlot(0), -1) << "Cancel";
  type({TAB, ENTER});
  EXPECT_EQ(GetLoadSaveSlot(0), 1) << "OK on the first entry";
  saved({999});
  type({END, ENTER});
  EXPECT_EQ(GetLoadSaveSlot(1), 999) << "no Empty Slot after 999";
  EXPECT_EQ(getpixel(screen, 5, 5), makecol(0, 0, 90)) << "the screen is put back";
}

TEST_F(SaveDialogsOnX, TheTitleBoxTakesAtMost39Characters) {
  char text[64] = "";
  std::vector<int> typed;
  for (char c : std::string("Dawn")) typed.push_back(ch(c));
  typed.push_back(ENTER);
  type(typed);
  EXPECT_EQ(GetTextBox("Title of the save", text), 1);
  EXPECT_STREQ(text, "Dawn");
  typed.clear();
  for (int k = 0; k < 45; k++) typed.push_back(ch('a' + k % 26));
  typed.push_back(ENTER);
  type(typed);
  EXPECT_EQ(GetTextBox("Title of the save", text), 1);
  EXPECT_EQ(std::strlen(text), 39u) << text;
  EXPECT_EQ(std::string(text).substr(0, 7), "Dawnabc") << "typed after the text there";
  std::strcpy(text, "Kept");
  type({ch('x'), ESCAPE});
  EXPECT_EQ(GetTextBox("Title of the save", text), 0);
  EXPECT_STREQ(text, "Kept") << "a cancelled box changes nothing";
}

}  // namespace
