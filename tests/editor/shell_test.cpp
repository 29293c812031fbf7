// The shell's screens through the real toolkit, headless: the tool bar's
// tabs and keys, switching modes, the current mode's key doing nothing, and
// the pages of the modes that are not built yet.
#include <allegro.h>

#include <cstring>

#include "editorfix.h"
#include "gui/gui.h"
#include "media/media.h"

namespace {

int fed_key = 0;
int key_waiting() { return fed_key != 0; }
int key_read() {
  int k = fed_key;
  fed_key = 0;
  return k;
}

int click_x = 0, click_y = 0, button_reads = 0;
int script_x() { return click_x; }
int script_y() { return click_y; }
int script_b() { return button_reads++ == 0 ? 1 : 0; }  // one press, then released
void script_pause(int) {}

class Shell : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ZG_Init(128);
    media_install_key_hooks(key_waiting, key_read);
    zg_input = {script_x, script_y, [] { return 0; }, script_pause};
    focus = FOCUS_NONE;
    EdUpdateFunc = nullptr;
    Toolbar();
    AB_GoFocal();
  }
  void TearDown() override {
    media_install_key_hooks(nullptr, nullptr);
    ZG_DefaultInput();
    EditorTest::TearDown();
  }
  void Press(int scancode) {
    fed_key = scancode << 8;
    ZG_Dispatch();
  }
  // A left click 4 pixels into the control's corner (the toolkit's x and y
  // are the pointer's, 4 pixels up and left).
  void Click(int sx, int sy) {
    click_x = sx + 4 + 4;
    click_y = sy + 4 + 4;
    button_reads = 0;
    zg_input.mouse_b = script_b;
    ZG_Dispatch();
    zg_input.mouse_b = [] { return 0; };
  }
};

TEST_F(Shell, TabsStandWhereTheToolBarPutsThem) {
  for (int row = 0; row < EditorModeCount; row++) {
    const EDITOR_MODE &m = EditorModes[row];
    ASSERT_GE(*m.tab_id, 0) << m.tab;
    const ZG_CONTROL &c = ZGlist[*m.tab_id];
    EXPECT_EQ(c.left, m.tab_x) << m.tab;
    EXPECT_EQ(c.top, 4) << m.tab;
    EXPECT_STREQ(c.text, m.tab);
    EXPECT_EQ(c.kind, ZG_TAB);
  }
  EXPECT_EQ(ZGlist[AB_Id].state, ZG_DOWN) << "the About page marks its tab";
}

TEST_F(Shell, KeysAndTabsSwitchModes) {
  EXPECT_EQ(focus, FOCUS_ABOUT);
  Press(KEY_1);
  EXPECT_EQ(focus, FOCUS_WORLD);
  EXPECT_EQ(ZGlist[BM_Id].state, ZG_DOWN);
  Press(KEY_2);
  EXPECT_EQ(focus, FOCUS_BACKGROUND);
  Press(KEY_3);
  EXPECT_EQ(focus, FOCUS_SPRITES);
  Press(KEY_4);
  EXPECT_EQ(focus, FOCUS_ROOF);
  Press(KEY_5);
  EXPECT_EQ(focus, FOCUS_LIGHTS);
  Press(KEY_0);
  EXPECT_EQ(focus, FOCUS_ABOUT);
  Click(4, 4);  // "World view"
  EXPECT_EQ(focus, FOCUS_WORLD);
  Click(320, 4);  // "Lights"
  EXPECT_EQ(focus, FOCUS_LIGHTS);
  Click(540, 4);  // "About"
  EXPECT_EQ(focus, FOCUS_ABOUT);
}

TEST_F(Shell, TheCurrentModesKeyDoesNothing) {
  Press(KEY_1);
  ASSERT_EQ(focus, FOCUS_WORLD);
  // A mark on the screen and a toggle flipped by hand: rebuilding the
  // screen would wipe the one and redraw the other.
  putpixel(swapscreen, 300, 40, makecol(1, 2, 3));
  int controls = 0;
  for (int k = 0; k < ZGtot; k++) controls += (ZGlist[k].flags & ZG_INUSE) != 0;
  Press(KEY_1);
  EXPECT_EQ(focus, FOCUS_WORLD);
  EXPECT_EQ(getpixel(swapscreen, 300, 40), makecol(1, 2, 3));
  int after = 0;
  for (int k = 0; k < ZGtot; k++) after += (ZGlist[k].flags & ZG_INUSE) != 0;
  EXPECT_EQ(after, controls);
}

TEST_F(Shell, ModesThatAreNotBuiltSaySoAndShowTheMap) {
  // The row of a painting mode whose GoFocal is not there yet.
  const EDITOR_MODE row = {FOCUS_ROOF, "Roof", 268, KEY_4, &TL_Id, nullptr, true};
  const EDITOR_MODE *unbuilt = &row;
  Map(20, 20, TILE_RED);
  EditorNotBuiltPage(row);
  ASSERT_EQ(focus, unbuilt->focus);
  void (*update)() = EdUpdateFunc;
  Press(row.key);  // the page's own key does nothing, as a mode's
  EXPECT_EQ(EdUpdateFunc, update);
  EXPECT_NE(EdUpdateFunc, nullptr) << "the view animates";
  EXPECT_GE(MapXpos_Id, 0);
  EXPECT_EQ(getpixel(swapscreen, 32 + 16, 72 + 16), COL_RED) << "the map view is drawn";
  // Its text in QLG_RED somewhere right of the view.
  int red = 0;
  for (int py = 90; py < 110; py++)
    for (int px = 312; px < 640; px++) red += getpixel(swapscreen, px, py) == QLG_RED;
  EXPECT_GT(red, 50);
  Press(KEY_0);
  EXPECT_EQ(EdUpdateFunc, nullptr);
  EXPECT_EQ(MapXpos_Id, -1) << "the About page has no position fields";
}

TEST_F(Shell, ModeEntryKeepsTheViewOnTheMap) {
  Map(20, 20);
  mapx = 19;
  mapy = 500;
  Press(KEY_2);
  EXPECT_EQ(mapx, 12);
  EXPECT_EQ(mapy, 12);
  EXPECT_STREQ(mapxstr, "X:    12");
}

TEST_F(Shell, WorldViewRightClickMovesTheViewAndStaysOnTheMap) {
  Map(64, 64);
  Press(KEY_1);
  click_x = 64 + 62 + 4;  // overview cell 62, 10
  click_y = 64 + 10 + 4;
  button_reads = 0;
  zg_input.mouse_b = [] { return button_reads++ == 0 ? 2 : 0; };
  ZG_Dispatch();
  zg_input.mouse_b = [] { return 0; };
  EXPECT_EQ(mapx, 56);
  EXPECT_EQ(mapy, 10);
}

TEST_F(Shell, WorldViewPaintsOnlyOnceUnlocked) {
  Map(20, 20, TILE_GREEN);
  L_bgtile = TILE_RED;
  Press(KEY_1);
  Click(64 + 2 - 4, 64 + 3 - 4);  // cell 2, 3 while read-only
  EXPECT_EQ(curmap->tiles[3 * 20 + 2], TILE_GREEN);
  Click(500, 256);  // "Read-Only" becomes "Can Edit "
  EXPECT_EQ(BM_readonly, 0);
  Click(64 + 15 - 4, 64 + 3 - 4);  // cell 15, 3: the block ends at the edge
  for (int cx = 0; cx < 20; cx++)
    EXPECT_EQ(curmap->tiles[3 * 20 + cx], cx >= 12 ? TILE_RED : TILE_GREEN) << cx;
  EXPECT_EQ(curmap->tiles[10 * 20 + 19], TILE_RED);
  EXPECT_EQ(curmap->tiles[11 * 20 + 19], TILE_GREEN);
  EXPECT_EQ(getpixel(swapscreen, 64 + 19, 64 + 10), COL_RED) << "painted cells show at once";
  BM_readonly = 1;
  L_bgtile = 0;
}

}  // namespace
