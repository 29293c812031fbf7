// The area editor without a screen: the tool's screen and handlers on real
// templates, clicked and keyed through the real dispatcher.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/area.h"
#include "editor/editor.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/worldfix.h"

namespace {

// The fixture's sprites: 0 32x32, 1 33x32, 2 96x64, 3 48x80, 4 64x32.
// The cart faces down and right with the 96 x 64 picture, up with the tall
// one and left with the 64 x 32 one.
const char *const kAreaTemplates = R"(SECTION: CHARACTERS
name cart
  down bigseq
  up tallseq
  left long
  right bigseq
  setsolid v 0 0 3 1
  setsolid h 0 0 3 1
  setactive v 0 0 3 2
  setactive h 0 0 3 2
name bare
  down bigseq
  up bigseq
  left bigseq
  right bigseq
name Lantern
)";

// What the dialogs answer next, and what they were asked.
std::deque<int> numbers;             // none left: cancel (the current value)
std::deque<std::string> picks;       // "" cancels
std::vector<std::string> starts;     // the name each chooser started from
std::vector<std::vector<std::string>> offered;

int a_integer(int lo, int hi, int def) {
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  if (numbers.empty()) return def;
  int v = numbers.front();
  numbers.pop_front();
  return v;
}
void a_template(const char *prompt, int last, const char *const *list, char *name, int size) {
  EXPECT_STREQ(prompt, "Choose a character:");
  starts.push_back(name);
  offered.emplace_back(list, list + last + 1);
  std::string t = picks.empty() ? "" : picks.front();
  if (!picks.empty()) picks.pop_front();
  snprintf(name, size, "%s", t.c_str());
}

int mouse_px = 0, mouse_py = 0, pressed = 0;
int read_mx() { return mouse_px; }
int read_my() { return mouse_py; }
int read_mb() {
  int b = pressed;
  pressed = 0;
  return b;
}
void no_pause(int) {}
std::deque<int> keys;
int key_waiting() { return !keys.empty(); }
int key_read() {
  int k = keys.front();
  keys.pop_front();
  return k;
}

const int kSpriteColour[5][3] = {{10, 200, 10}, {20, 20, 120}, {180, 120, 40}, {90, 10, 150}, {240, 160, 200}};
RLE_SPRITE *images[5];

class AreaTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearBugs();
    in_editor = 1;
    BuildSequences();
    if (!system_driver) {
      ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    }
    set_color_depth(16);
    zar_bpp = 16;
    if (!swapscreen) swapscreen = create_bitmap(640, 480);
    if (!gamewin) gamewin = create_bitmap(256, 256);
    for (int k = 0; k < 5; k++) {
      BITMAP *b = create_bitmap(SPlist[k].w, SPlist[k].h);
      clear_to_color(b, Colour(kSpriteColour[k]));
      images[k] = get_rle_sprite(b);
      destroy_bitmap(b);
      SPlist[k].image = images[k];
    }
    LoadCharacters(kAreaTemplates);
    ZG_Init(128);
    media_install_key_hooks(key_waiting, key_read);
    zg_input = {read_mx, read_my, read_mb, no_pause};
    numbers.clear();
    picks.clear();
    starts.clear();
    offered.clear();
    keys.clear();
    ar_ask = {a_integer, a_template};
    AR_Open(getnum4char("cart"));
  }
  void TearDown() override {
    media_install_key_hooks(nullptr, nullptr);
    ZG_DefaultInput();
    AR_DefaultDialogs();
    ZG_Term();
    for (int k = 0; k < 5; k++) {
      SPlist[k].image = nullptr;
      destroy_rle_sprite(images[k]);
    }
    for (int k = 0; k < SQtot; k++) SQlist[k].overlay = nullptr;
    ResetWorld();
  }

  static int Colour(const int rgb[3]) { return makecol16(rgb[0], rgb[1], rgb[2]); }
  static int SpriteColour(int k) { return Colour(kSpriteColour[k]); }
  // The screen pixel at (px, py) of the 256 x 256 picture.
  static int Picture(int px, int py) { return getpixel(swapscreen, 64 + px, 112 + py); }

  // A click a few pixels into a control whose corner is (cx, cy).
  static void Click(int cx, int cy) {
    mouse_px = cx + 6 + 4;
    mouse_py = cy + 6 + 4;
    pressed = 1;
    ZG_Dispatch();
  }
  static void Press(int scancode) {
    keys.push_back(scancode << 8);
    ZG_Dispatch();
  }
  // The input button of field k: solid x, y, w, h, then active x, y, w, h.
  static void Field(int k, int answer) {
    numbers.push_back(answer);
    Click(524, 88 + 32 * k);
  }
  static OBJECT &Tmpl() { return CHlist[AR_state.tmpl]; }
  static std::vector<std::string> Lines() { return {AR_state.line, AR_state.line + 4}; }
  static bool TabDown(int id) { return ZGlist[id].state == ZG_DOWN; }
};

// The tool's buttons are at these corners.
constexpr int HORIZONTAL[2] = {48, 48}, VERTICAL[2] = {152, 48}, FLIP[2] = {240, 48};
constexpr int NEW_OBJECT[2] = {368, 352}, QUIT[2] = {528, 352};

TEST_F(AreaTest, TheOrientationChoosesTheFacingShownAndTheRectanglesEdited) {
  const int long_left = SpriteColour(4), big = SpriteColour(2), tall = SpriteColour(3);
  // Start: horizontal, facing left.
  EXPECT_EQ(Picture(10, 20), long_left);
  EXPECT_EQ(Picture(200, 200), QLG_BLUE);
  EXPECT_TRUE(TabDown(AR_state.tab_h));
  struct Step {
    const char *what;
    void (*act)();
    int facing, vertical, colour;
  } steps[] = {
      {"Flip direction", [] { Click(FLIP[0], FLIP[1]); }, 3, 0, big},
      {"space", [] { Press(KEY_SPACE); }, 2, 0, long_left},
      {"Vertical", [] { Click(VERTICAL[0], VERTICAL[1]); }, 1, 1, big},
      {"Flip direction", [] { Click(FLIP[0], FLIP[1]); }, 0, 1, tall},
      {"space", [] { Press(KEY_SPACE); }, 1, 1, big},
      {"Horizontal", [] { Click(HORIZONTAL[0], HORIZONTAL[1]); }, 2, 0, long_left},
  };
  for (const Step &s : steps) {
    s.act();
    EXPECT_EQ(AR_state.facing, s.facing) << s.what;
    EXPECT_EQ(AR_state.vertical, s.vertical) << s.what;
    EXPECT_EQ(Picture(10, 20), s.colour) << s.what;
    EXPECT_EQ(TabDown(AR_state.tab_h), !s.vertical) << s.what;
    EXPECT_EQ(TabDown(AR_state.tab_v), s.vertical != 0) << s.what;
  }
}

TEST_F(AreaTest, SolidIsWhiteOnItsOutlineAndActiveRedOnePixelInside) {
  // Horizontal: solid 0 0 3 1, active 0 0 3 2, in cells of 32.
  EXPECT_EQ(Picture(0, 16), QLG_WHITE);   // solid's left side
  EXPECT_EQ(Picture(48, 32), QLG_WHITE);  // solid's bottom
  EXPECT_EQ(Picture(1, 48), QLG_RED);     // active's left side, inside by one
  EXPECT_EQ(Picture(48, 64), QLG_RED);    // active's bottom (1 + 63)
  EXPECT_EQ(Picture(48, 65), QLG_BLUE);
  // Moving the solid one cell right and down moves its outline.
  Field(0, 1);
  Field(1, 2);
  EXPECT_EQ(Picture(32, 80), QLG_WHITE);
  EXPECT_EQ(Picture(112, 64), QLG_WHITE);  // its top
  EXPECT_EQ(Picture(48, 64), QLG_RED);     // where the active is drawn over it
  EXPECT_NE(Picture(0, 80), QLG_WHITE);
  // An overlay is drawn over the frame.
  SQlist[SEQ_LONG].overlay = &SPlist[0];
  AR_Refresh();
  EXPECT_EQ(Picture(10, 20), SpriteColour(0));
  EXPECT_EQ(Picture(40, 20), SpriteColour(4));
}

TEST_F(AreaTest, TypedValuesGoToTheCurrentOrientationAndItsLine) {
  EXPECT_EQ(Lines(), (std::vector<std::string>{"setsolid      H 0 0 3 1", "setsolid      V 0 0 3 1",
                                                "setactivearea H 0 0 3 2", "setactivearea V 0 0 3 2"}));
  struct Case {
    bool vertical;
    int field, value;
    std::vector<std::string> lines;
    const char *text;  // the field's text afterwards
  } cases[] = {
      // The horizontal solid width changes the H line only.
      {false, 2, 2, {"setsolid      H 0 0 2 1", "setsolid      V 0 0 3 1", "setactivearea H 0 0 3 2", "setactivearea V 0 0 3 2"}, "2  "},
      {false, 5, 1, {"setsolid      H 0 0 2 1", "setsolid      V 0 0 3 1", "setactivearea H 0 1 3 2", "setactivearea V 0 0 3 2"}, "1  "},
      {true, 7, 255, {"setsolid      H 0 0 2 1", "setsolid      V 0 0 3 1", "setactivearea H 0 1 3 2", "setactivearea V 0 0 3 255"}, "255"},
      {true, 0, 2, {"setsolid      H 0 0 2 1", "setsolid      V 2 0 3 1", "setactivearea H 0 1 3 2", "setactivearea V 0 0 3 255"}, "2  "},
      // A width of 0 is the template's width, at offset 0.
      {true, 2, 0, {"setsolid      H 0 0 2 1", "setsolid      V 0 0 3 1", "setactivearea H 0 1 3 2", "setactivearea V 0 0 3 255"}, "3  "},
      // A height of 0 is the template's height, at offset 0.
      {false, 7, 0, {"setsolid      H 0 0 2 1", "setsolid      V 0 0 3 1", "setactivearea H 0 0 3 2", "setactivearea V 0 0 3 255"}, "2  "},
  };
  for (const Case &c : cases) {
    Click(c.vertical ? VERTICAL[0] : HORIZONTAL[0], 48);
    Field(c.field, c.value);
    EXPECT_EQ(Lines(), c.lines) << c.field << " := " << c.value;
    EXPECT_STREQ(AR_state.field[c.field], c.text) << c.field << " := " << c.value;
    EXPECT_STREQ(ZGlist[AR_state.field_id[c.field]].text, c.text);
  }
  // The template itself holds the values.
  EXPECT_EQ(Tmpl().solid[AREA_H].w, 2);
  EXPECT_EQ(Tmpl().active[AREA_V].h, 255);
  // A cancelled value stays as it was.
  Click(HORIZONTAL[0], 48);
  std::vector<std::string> before = Lines();
  Click(524, 88 + 32 * 2);
  EXPECT_EQ(Lines(), before);
  EXPECT_EQ(Tmpl().solid[AREA_H].w, 2);
}

TEST_F(AreaTest, ATemplateWithoutAreasCoversItsWholePicture) {
  picks.push_back("BARE");
  Click(NEW_OBJECT[0], NEW_OBJECT[1]);
  EXPECT_STREQ(Tmpl().name, "bare");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"setsolid      H 0 0 3 2", "setsolid      V 0 0 3 2",
                                                "setactivearea H 0 0 3 2", "setactivearea V 0 0 3 2"}));
  EXPECT_STREQ(AR_state.field[2], "3  ");
  EXPECT_STREQ(AR_state.field[7], "2  ");
  // Both end where the picture ends; the active one is drawn over the solid.
  EXPECT_EQ(Picture(0, 40), QLG_WHITE);
  EXPECT_EQ(Picture(96, 40), QLG_RED);
  EXPECT_EQ(Picture(40, 64), QLG_RED);
  EXPECT_EQ(Picture(40, 65), QLG_BLUE);
  // A template without pictures is one cell.
  picks.push_back("LANTERN");
  Click(NEW_OBJECT[0], NEW_OBJECT[1]);
  EXPECT_EQ(Lines()[0], "setsolid      H 0 0 1 1");
  EXPECT_EQ(Lines()[3], "setactivearea V 0 0 1 1");
}

TEST_F(AreaTest, NewObjectOffersTheNamesAndACancelKeepsTheTemplate) {
  Click(VERTICAL[0], VERTICAL[1]);
  Field(0, 1);
  picks.push_back("");
  Click(NEW_OBJECT[0], NEW_OBJECT[1]);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], (std::vector<std::string>{"BARE", "CART", "LANTERN"}));
  EXPECT_EQ(starts[0], "CART");
  // The same template and its changed value, shown again from the start.
  EXPECT_STREQ(Tmpl().name, "cart");
  EXPECT_EQ(Tmpl().solid[AREA_V].x, 1);
  EXPECT_EQ(AR_state.vertical, 0);
  EXPECT_EQ(AR_state.facing, 2);
  EXPECT_TRUE(TabDown(AR_state.tab_h));
  EXPECT_FALSE(TabDown(AR_state.tab_v));
  // A name that is no template (a prefix typed) changes nothing either.
  picks.push_back("CAR");
  Click(NEW_OBJECT[0], NEW_OBJECT[1]);
  EXPECT_STREQ(Tmpl().name, "cart");
  EXPECT_EQ(starts[1], "CART");
  // The names offered are copies: the templates keep their own.
  EXPECT_STREQ(CHlist[getnum4char("lantern")].name, "Lantern");
}

TEST_F(AreaTest, QuitAndEscEndTheLoopAndTheLinesArePrintedToPaste) {
  for (bool by_key : {false, true}) {
    running = 1;
    if (by_key)
      Press(KEY_ESC);
    else
      Click(QUIT[0], QUIT[1]);
    EXPECT_EQ(running, 0) << by_key;
  }
  running = 1;
  Field(2, 2);
  PrinterCapture cap;
  AR_Report();
  EXPECT_EQ(testutil::log_captured(),
            "# The areas of cart, for its entry in SECTION: CHARACTERS:\n"
            "setsolid      H 0 0 2 1\n"
            "setsolid      V 0 0 3 1\n"
            "setactivearea H 0 0 3 2\n"
            "setactivearea V 0 0 3 2\n");
}

TEST_F(AreaTest, PrintedLinesLoadBackAsTheSameAreas) {
  Field(0, 1);
  Field(3, 0);
  Click(VERTICAL[0], VERTICAL[1]);
  Field(5, 4);
  Field(6, 9);
  AREARECT want[4] = {Tmpl().solid[AREA_H], Tmpl().solid[AREA_V], Tmpl().active[AREA_H], Tmpl().active[AREA_V]};
  std::string printed;
  {
    PrinterCapture cap;
    AR_Report();
    printed = testutil::log_captured();
  }
  // The cart's entry with its own area lines replaced by the printed ones.
  ResetWorld();
  LoadCharacters(std::string("SECTION: CHARACTERS\nname cart\n  down bigseq\n  up tallseq\n  left long\n"
                             "  right bigseq\n") + printed + "name bare\n");
  OBJECT &t = CHlist[getnum4char("cart")];
  AREARECT got[4] = {t.solid[AREA_H], t.solid[AREA_V], t.active[AREA_H], t.active[AREA_V]};
  for (int k = 0; k < 4; k++)
    EXPECT_EQ(std::vector<int>({got[k].x, got[k].y, got[k].w, got[k].h}),
              std::vector<int>({want[k].x, want[k].y, want[k].w, want[k].h}))
        << k;
  EXPECT_TRUE(g_bugs.empty());
}

TEST_F(AreaTest, AnUnknownNameIsFatalAndTheToolEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        AR_Find("nowhere");
      },
      testing::ExitedWithCode(1), "Cannot find object called(.|\n)*nowhere");
  EXPECT_EQ(AR_Find("CaRt"), getnum4char("cart"));
  // The whole tool: Esc, then the lines on standard output, status 1.
  EXPECT_EXIT(
      {
        StdoutToStderr();
        ilog_printf = testutil::print_to_stdout;
        ZG_Term();
        keys.push_back(KEY_ESC << 8);
        EditArea("BARE");
      },
      testing::ExitedWithCode(1), "setsolid      H 0 0 3 2\nsetsolid      V 0 0 3 2\n");
}

}  // namespace
