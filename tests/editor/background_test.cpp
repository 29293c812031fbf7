// Background mode on map records, headless: the strip, choosing and picking
// tiles, painting trails with and without cycling, fills, Make Random, the
// two randomisers and prefabs, on ordinary maps and on one smaller than the
// view. Clicks and keys go through the real toolkit; the dialogs are
// scripted so that their texts and answers can be checked.
#include "editor/background.h"

#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/saveatomic.h"
#include "editorfix.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "scriptedinput.h"
#include "support/testutil.h"

namespace {

// ---------------------------------------------------------------- scripted dialogs

std::vector<std::string> asked;   // "confirm: l1 | l2", "notify: ...", "input: ..."
std::deque<int> answers;          // confirm answers and numbers typed, in order

int answer(int fallback) {
  if (answers.empty()) return fallback;
  int a = answers.front();
  answers.pop_front();
  return a;
}
int fake_confirm(int, int, const char *a, const char *b) {
  asked.push_back(std::string("confirm: ") + a + " | " + b);
  return answer(1);
}
void fake_notify(int, int, const char *a, const char *b) { asked.push_back(std::string("notify: ") + a + " | " + b); }
int fake_value(int, int, int min, int max, int def) {
  asked.push_back("input: " + std::to_string(min) + "-" + std::to_string(max) + " def " + std::to_string(def));
  return answer(def);
}
int fake_value_p(int, int, int min, int max, int def, const char *prompt) {
  asked.push_back(std::string("input: ") + prompt + " " + std::to_string(min) + "-" + std::to_string(max) + " def " +
                  std::to_string(def));
  return answer(-1);
}

constexpr int TILES = 20;  // enough for a strip page and the cycling range 10..12

class Background : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The fixture's three pictured tiles, then plain ones up to TILES.
    saved_list_ = TIlist;
    saved_tot_ = TItot;
    table_.assign(TILES + 1, TILE{});
    for (int t = 0; t < TILES; t++) {
      if (t < saved_tot_) table_[t] = saved_list_[t];
      names_.push_back("tile" + std::to_string(t));
    }
    for (int t = 0; t < TILES; t++) table_[t].name = names_[t].data();
    UseTiles(TILES);

    ZG_Init(128);
    scripted::Start();
    key_shifts = 0;
    BG_dialogs = {fake_confirm, fake_notify, fake_value, fake_value_p};
    asked.clear();
    answers.clear();

    BG_ltile = BG_rtile = 0;
    BG_stripstart = 0;
    BG_cycling = 0;
    BG_cyclepos = 0;
    BG_lastx = BG_NOCELL;
    memset(BG_prefab, 0, sizeof BG_prefab);
    L_bgtile = 0;
    s_proj = 1;
    l_proj = 0;

    // prefab.dat is the working directory's.
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);

    focus = FOCUS_NONE;
    EdUpdateFunc = nullptr;
    Map(20, 20, TILE_GREEN);
  }
  void TearDown() override {
    if (chdir(old_cwd_)) {
    }
    save_atomic_fault = nullptr;
    key_shifts = 0;
    BG_DefaultDialogs();
    scripted::Stop();
    TIlist = saved_list_;
    TItot = saved_tot_;
    L_bgtile = 0;
    EditorTest::TearDown();
  }

  // Only the first n tiles of the table are loaded.
  void UseTiles(int n) {
    TIlist = table_.data();
    TItot = n;
  }
  void Open() {
    focus = FOCUS_NONE;
    BG_GoFocal();
    ASSERT_EQ(focus, FOCUS_BACKGROUND);
  }
  static void Press(int scancode) { scripted::Press(scancode); }
  static void Click(int tx, int ty, int button = 1) { scripted::Click(tx, ty, button); }
  static void Drag(int tx, int ty, int button = 1) { scripted::Drag(tx, ty, button); }
  // The middle of view cell (col, row) in toolkit coordinates.
  static int CellX(int col) { return VIEW_X + 32 * col + 10; }
  static int CellY(int row) { return VIEW_Y + 32 * row + 10; }
  // The middle of strip slot k.
  static int SlotX(int k) { return 33 + 34 * k + 16; }

  int Tile(int cx, int cy) const { return curmap->tiles[cy * curmap->width + cx]; }
  void SetTile(int cx, int cy, int t) { curmap->tiles[cy * curmap->width + cx] = static_cast<uint16_t>(t); }
  int Count(int t) const {
    int n = 0;
    for (int k = 0; k < curmap->width * curmap->height; k++) n += curmap->tiles[k] == t;
    return n;
  }
  // The control whose label is text, or null.
  const ZG_CONTROL *Control(const char *text) const {
    for (int k = 0; k < ZGtot; k++)
      if ((ZGlist[k].flags & ZG_INUSE) && strcmp(ZGlist[k].text, text) == 0) return &ZGlist[k];
    return nullptr;
  }
  void ClickButton(const char *text, int button = 1) {
    const ZG_CONTROL *c = Control(text);
    ASSERT_NE(c, nullptr) << text;
    Click(c->left + 4, c->top + 4, button);
  }

  testutil::TempDir dir_;

 private:
  TILE *saved_list_ = nullptr;
  int saved_tot_ = 0;
  std::vector<TILE> table_;
  std::vector<std::string> names_;
  char old_cwd_[4096];
};

// ---------------------------------------------------------------- the screen

TEST_F(Background, EveryControlStandsAtItsPlace) {
  Open();
  const struct {
    const char *text;
    int x, y;
    unsigned char kind;
  } want[] = {
      {"Sprites OFF", 486, 72, ZG_TOGGLE},      {"Rooftops OFF", 486, 100, ZG_TOGGLE},
      {"^", 416, 104, ZG_TEXTBUTTON},           {"<", 400, 128, ZG_TEXTBUTTON},
      {">", 432, 128, ZG_TEXTBUTTON},           {"v", 416, 150, ZG_TEXTBUTTON},
      {"<<", 8, 440, ZG_TEXTBUTTON},            {">>", 608, 440, ZG_TEXTBUTTON},
      {"Get prefab", 300, 300, ZG_TEXTBUTTON},  {"Put prefab", 400, 300, ZG_TEXTBUTTON},
      {"Make Random", 500, 300, ZG_TEXTBUTTON}, {"Fill L tile", 300, 332, ZG_TEXTBUTTON},
      {"Fill R tile", 400, 332, ZG_TEXTBUTTON}, {"Randomise tile", 500, 332, ZG_TEXTBUTTON},
      {"Randomise II", 300, 364, ZG_TEXTBUTTON}, {"Cycling off", 96, 348, ZG_TOGGLE},
      {"X:     0", 24, 40, ZG_INPUTBUTTON},     {"Y:     0", 112, 40, ZG_INPUTBUTTON},
  };
  for (auto &w : want) {
    const ZG_CONTROL *c = Control(w.text);
    ASSERT_NE(c, nullptr) << w.text;
    EXPECT_EQ(c->left, w.x) << w.text;
    EXPECT_EQ(c->top, w.y) << w.text;
    EXPECT_EQ(c->kind, w.kind) << w.text;
  }
  EXPECT_STREQ(Control("Sprites OFF")->downtext, "Sprites ON ");
  EXPECT_STREQ(Control("Rooftops OFF")->downtext, "Rooftops ON ");
  EXPECT_STREQ(Control("Cycling off")->downtext, "Cycling ON ");
  // The strip's "<" and ">" share their labels with the view's arrows.
  int small_arrows = 0;
  for (int k = 0; k < ZGtot; k++)
    if ((ZGlist[k].flags & ZG_INUSE) && ((ZGlist[k].left == 8 && ZGlist[k].top == 410 && !strcmp(ZGlist[k].text, "<")) ||
                                         (ZGlist[k].left == 616 && ZGlist[k].top == 410 && !strcmp(ZGlist[k].text, ">"))))
      small_arrows++;
  EXPECT_EQ(small_arrows, 2);
  EXPECT_EQ(ZGlist[BG_Id].state, ZG_DOWN) << "the tab is marked";
  EXPECT_NE(EdUpdateFunc, nullptr) << "the strip and the view animate";
  EXPECT_EQ(getpixel(swapscreen, VIEW_X + 16, VIEW_Y + 16), COL_GREEN) << "the view is drawn";
  EXPECT_EQ(getpixel(swapscreen, 33 + 16, 401 + 16), COL_RED) << "strip slot 0 shows tile 0";
  EXPECT_EQ(getpixel(swapscreen, 32 + 16, 341 + 16), COL_EYESORE) << "the RANDOM well";
}

TEST_F(Background, ViewCellsFollowThePointer) {
  const struct {
    int px, py;
    bool hit;
    int col, row;
  } cases[] = {
      {31, 71, true, 0, 0},   {62, 102, true, 0, 0}, {63, 103, true, 1, 1}, {286, 326, true, 7, 7},
      {287, 100, false, 0, 0}, {100, 327, false, 0, 0}, {30, 100, false, 0, 0}, {100, 70, false, 0, 0},
  };
  for (auto &c : cases) {
    int col = -1, row = -1;
    EXPECT_EQ(BG_ViewCellAt(c.px, c.py, &col, &row), c.hit) << c.px << "," << c.py;
    if (c.hit) {
      EXPECT_EQ(col, c.col) << c.px;
      EXPECT_EQ(row, c.row) << c.py;
    }
  }
}

TEST_F(Background, StripSlotsAreOnlyTheDrawnOnes) {
  const struct {
    int tiles, px, slot;
  } cases[] = {
      {TILES, 33, -1}, {TILES, 34, 0}, {TILES, 64, 0},   {TILES, 65, -1}, {TILES, 66, -1},
      {TILES, 68, 1},  {TILES, 608, 16}, {TILES, 609, -1}, {3, SlotX(2), 2}, {3, SlotX(3), -1},
      {3, SlotX(16), -1}, {0, SlotX(0), -1},
  };
  for (auto &c : cases) {
    UseTiles(c.tiles);
    EXPECT_EQ(BG_StripSlotAt(c.px), c.slot) << c.tiles << " tiles, x " << c.px;
  }
}

TEST_F(Background, StripStartStaysOnTheTable) {
  const struct {
    int tiles, start, want;
  } cases[] = {{TILES, -5, 0}, {TILES, 2, 2}, {TILES, 3, 3}, {TILES, 4, 3}, {TILES, 999, 3},
               {17, 1, 0},     {3, 5, 0},     {0, 0, 0}};
  for (auto &c : cases) {
    UseTiles(c.tiles);
    EXPECT_EQ(BG_ClampStrip(c.start), c.want) << c.tiles << " tiles from " << c.start;
  }
}

TEST_F(Background, StripButtonsScrollWithinTheTable) {
  Open();
  const ZG_CONTROL *ll = Control("<<"), *rr = Control(">>");
  ASSERT_NE(ll, nullptr);
  ASSERT_NE(rr, nullptr);
  Click(616 + 4, 410 + 4);  // ">"
  EXPECT_EQ(BG_stripstart, 1);
  Click(rr->left + 4, rr->top + 4);  // ">>": + 10, kept at 20 - 17
  EXPECT_EQ(BG_stripstart, 3);
  Click(8 + 4, 410 + 4);  // "<"
  EXPECT_EQ(BG_stripstart, 2);
  Click(ll->left + 4, ll->top + 4);  // "<<"
  EXPECT_EQ(BG_stripstart, 0);
  Click(rr->left + 4, rr->top + 4, 2);  // right on ">>": the last page
  EXPECT_EQ(BG_stripstart, 3);
  Click(ll->left + 4, ll->top + 4, 2);  // right on "<<": the first tile
  EXPECT_EQ(BG_stripstart, 0);
}

// ---------------------------------------------------------------- choosing and picking

TEST_F(Background, StripClicksChooseLAndR) {
  Open();
  BG_stripstart = 3;
  BG_lastx = 5;
  Click(SlotX(2), 410);
  EXPECT_EQ(BG_ltile, 5);
  EXPECT_EQ(L_bgtile, 5) << "World view paints with the strip's L";
  EXPECT_EQ(BG_cyclepos, 5);
  EXPECT_EQ(BG_lastx, BG_NOCELL);
  Click(SlotX(4), 410, 2);
  EXPECT_EQ(BG_rtile, 7);
  EXPECT_EQ(BG_ltile, 5);
  EXPECT_EQ(L_bgtile, 5);
  // Between two slots nothing is chosen.
  Click(33 + 34 + 33, 410);
  EXPECT_EQ(BG_ltile, 5);
}

TEST_F(Background, ClicksOnUndrawnSlotsChooseNothing) {
  UseTiles(3);
  Open();
  BG_ChooseL(1);
  BG_ChooseR(2);
  for (int k : {3, 5, 16}) {
    Click(SlotX(k), 410);
    Click(SlotX(k), 410, 2);
  }
  EXPECT_EQ(BG_ltile, 1);
  EXPECT_EQ(BG_rtile, 2);
  // And so nothing past the table can be painted.
  Drag(CellX(0), CellY(0));
  Drag(CellX(1), CellY(0), 2);
  EXPECT_EQ(Tile(0, 0), 1);
  EXPECT_EQ(Tile(1, 0), 2);
}

TEST_F(Background, RightChoiceBelowTheCycleBringsItBack) {
  BG_ChooseL(4);
  BG_cycling = 1;
  BG_cyclepos = 9;
  BG_ChooseR(6);
  EXPECT_EQ(BG_cyclepos, 6);
  BG_cycling = 0;
  BG_cyclepos = 9;
  BG_ChooseR(6);
  EXPECT_EQ(BG_cyclepos, 9) << "only while cycling";
}

TEST_F(Background, TheRandomWellPutsRandomOnAButton) {
  Open();
  BG_ChooseL(3);
  Click(32 + 10, 341 + 10);
  EXPECT_EQ(BG_ltile, BG_RANDOM);
  EXPECT_EQ(L_bgtile, BG_RANDOM);
  EXPECT_EQ(getpixel(swapscreen, 400 + 16, 192 + 16), COL_EYESORE) << "the L preview";
  Click(32 + 10, 341 + 10, 2);
  EXPECT_EQ(BG_rtile, BG_RANDOM);
  EXPECT_EQ(getpixel(swapscreen, 448 + 16, 192 + 16), COL_EYESORE) << "the R preview";
  Drag(CellX(2), CellY(2));
  EXPECT_EQ(Tile(2, 2), BG_RANDOM);
}

TEST_F(Background, PickingWithAModifierTakesTheCellsTile) {
  Open();
  BG_ChooseL(1);
  SetTile(0, 0, 2);
  SetTile(1, 0, BG_RANDOM);
  SetTile(2, 0, 30000);
  SetTile(3, 0, TILES);
  const struct {
    int col, button, shifts, want;
  } cases[] = {
      {0, 1, KB_SHIFT_FLAG, 2},          {1, 1, KB_CTRL_FLAG, TILES - 1}, {2, 2, KB_ALT_FLAG, TILES - 1},
      {3, 2, KB_MENU_FLAG, TILES - 1},   {0, 2, KB_SHIFT_FLAG, 2},
  };
  for (auto &c : cases) {
    key_shifts = c.shifts;
    Click(CellX(c.col), CellY(0), c.button);
    EXPECT_EQ(c.button == 1 ? BG_ltile : BG_rtile, c.want) << "cell " << c.col;
  }
  key_shifts = 0;
  EXPECT_EQ(L_bgtile, 1) << "picking leaves World view's tile";
  EXPECT_EQ(Tile(0, 0), 2);
  EXPECT_EQ(Tile(1, 0), BG_RANDOM) << "picking paints nothing";
  EXPECT_EQ(Tile(2, 0), 30000);
}

// ---------------------------------------------------------------- painting

TEST_F(Background, BothButtonsPaintATrail) {
  Open();
  mapx = 2;
  mapy = 3;
  BG_ChooseL(TILE_RED);
  BG_ChooseR(TILE_ANIM);
  for (int col = 0; col < 4; col++) Drag(CellX(col), CellY(1));
  for (int row = 2; row < 5; row++) Drag(CellX(6), CellY(row), 2);
  for (int col = 0; col < 4; col++) EXPECT_EQ(Tile(2 + col, 4), TILE_RED) << col;
  for (int row = 2; row < 5; row++) EXPECT_EQ(Tile(8, 3 + row), TILE_ANIM) << row;
  EXPECT_EQ(Count(TILE_RED), 4);
  EXPECT_EQ(Count(TILE_ANIM), 3);
  EXPECT_EQ(ViewCell(0, 1), COL_RED) << "the view shows the paint";
  // Beside the view nothing is painted.
  Drag(VIEW_X + 256, VIEW_Y + 100);
  EXPECT_EQ(Count(TILE_RED), 4);
}

TEST_F(Background, CyclingPaintsTheRangeInTurn) {
  Open();
  BG_ChooseL(10);
  BG_ChooseR(12);
  BG_cycling = 1;
  // Five cells, staying on each for several passes; the last two with the
  // right button, which paints the cycle too.
  for (int col = 0; col < 5; col++)
    for (int pass = 0; pass < 3; pass++) Drag(CellX(col), CellY(0), col < 3 ? 1 : 2);
  const int want[] = {10, 11, 12, 10, 11};
  for (int col = 0; col < 5; col++) EXPECT_EQ(Tile(col, 0), want[col]) << col;
  EXPECT_EQ(BG_cyclepos, 12);
  // Coming back onto the cell painted last paints nothing...
  Drag(CellX(4), CellY(0));
  EXPECT_EQ(Tile(4, 0), 11);
  // ...but another cell gets the next tile.
  Drag(CellX(0), CellY(1));
  EXPECT_EQ(Tile(0, 1), 12);
}

TEST_F(Background, CyclingRefusesRandomAndBackwardRanges) {
  const struct {
    int l, r;
  } cases[] = {{10, BG_RANDOM}, {BG_RANDOM, 10}, {12, 10}};
  for (auto &c : cases) {
    Map(20, 20, TILE_GREEN);
    BG_ltile = c.l;
    BG_rtile = c.r;
    BG_cyclepos = c.l;
    BG_lastx = BG_NOCELL;
    BG_cycling = 1;
    EXPECT_EQ(BG_PaintCell(1, 1, 1), 0) << c.l << ".." << c.r;
    EXPECT_EQ(Count(TILE_GREEN), 400);
  }
}

TEST_F(Background, CyclingNeverPaintsOutsideTheRange) {
  // R was lowered while cycling was off, then cycling went on: the cycle
  // starts again at L instead of counting on past R.
  BG_ChooseL(10);
  BG_cyclepos = 15;
  BG_ChooseR(11);
  BG_cycling = 1;
  for (int col = 0; col < 4; col++) BG_PaintCell(col, 0, 1);
  const int want[] = {10, 11, 10, 11};
  for (int col = 0; col < 4; col++) EXPECT_EQ(Tile(col, 0), want[col]) << col;
}

TEST_F(Background, FillsCoverTheViewOnly) {
  Open();
  mapx = 4;
  mapy = 6;
  BG_ChooseL(TILE_RED);
  BG_ChooseR(TILE_ANIM);
  ClickButton("Fill L tile");
  EXPECT_EQ(Count(TILE_RED), 64);
  for (int cy = 0; cy < 20; cy++)
    for (int cx = 0; cx < 20; cx++) {
      bool in = cx >= 4 && cx < 12 && cy >= 6 && cy < 14;
      ASSERT_EQ(Tile(cx, cy), in ? TILE_RED : TILE_GREEN) << cx << "," << cy;
    }
  ClickButton("Fill R tile");
  EXPECT_EQ(Count(TILE_ANIM), 64);
  EXPECT_EQ(Count(TILE_RED), 0);
}

// ---------------------------------------------------------------- view position

TEST_F(Background, ArrowsAndFieldsMoveTheViewWithinTheMap) {
  Map(30, 12);
  Open();
  Press(KEY_RIGHT);
  Press(KEY_DOWN);
  EXPECT_EQ(mapx, 1);
  EXPECT_EQ(mapy, 1);
  for (int k = 0; k < 10; k++) Press(KEY_DOWN);
  EXPECT_EQ(mapy, 4) << "12 - 8";
  Press(KEY_UP);
  EXPECT_EQ(mapy, 3);
  ClickButton("^");
  EXPECT_EQ(mapy, 2);
  ClickButton("v");
  EXPECT_EQ(mapy, 3);
  ClickButton(">");
  EXPECT_EQ(mapx, 2);
  ClickButton("<");
  EXPECT_EQ(mapx, 1);
  for (int k = 0; k < 5; k++) Press(KEY_LEFT);
  EXPECT_EQ(mapx, 0);

  answers = {17};
  Click(24 + 4, 40 + 4);
  EXPECT_EQ(asked.back(), "input: 0-22 def 0");
  EXPECT_EQ(mapx, 17);
  EXPECT_STREQ(mapxstr, "X:    17");
  answers = {4};
  Click(112 + 4, 40 + 4);
  EXPECT_EQ(asked.back(), "input: 0-4 def 3");
  EXPECT_EQ(mapy, 4);
}

TEST_F(Background, SmallMapsKeepTheViewAtZeroAndClipEverything) {
  Map(5, 5, TILE_GREEN);
  Open();
  for (int key : {KEY_RIGHT, KEY_DOWN, KEY_RIGHT, KEY_DOWN}) Press(key);
  EXPECT_EQ(mapx, 0);
  EXPECT_EQ(mapy, 0);
  Click(24 + 4, 40 + 4);
  EXPECT_EQ(asked.back(), "input: 0-0 def 0");

  BG_ChooseL(TILE_RED);
  ClickButton("Fill L tile");
  EXPECT_EQ(Count(TILE_RED), 25);
  Drag(CellX(6), CellY(6));  // a view cell past the map
  BG_cycling = 1;
  BG_ChooseR(TILE_ANIM);
  Drag(CellX(7), CellY(1));
  BG_cycling = 0;
  EXPECT_EQ(Count(TILE_RED), 25);

  BG_ChooseR(TILE_RED);
  SetTile(4, 4, BG_RANDOM);
  answers = {1};
  ClickButton("Randomise tile");
  EXPECT_EQ(Count(TILE_RED), 25);
  answers = {1};
  ClickButton("Make Random");
  EXPECT_EQ(asked.back(), "notify: 25 tiles were replaced. | ");

  ClickButton("Get prefab");
  ClickButton("Put prefab");
  EXPECT_EQ(Count(BG_RANDOM), 25);
  EXPECT_TRUE(g_bugs.empty()) << g_bugs.front();
}

// ---------------------------------------------------------------- Make Random

TEST_F(Background, MakeRandomCountsWhatItReplaced) {
  const struct {
    int l, r;
    long want;
  } cases[] = {{TILE_RED, TILE_RED, 3}, {TILE_RED, TILE_GREEN, 396}, {TILE_ANIM, TILE_ANIM, 0}, {5, 9, 2}};
  for (auto &c : cases) {
    Map(20, 20, TILE_GREEN);
    SetTile(0, 0, TILE_RED);
    SetTile(19, 19, TILE_RED);
    SetTile(7, 3, TILE_RED);
    SetTile(1, 0, 5);
    SetTile(2, 0, 9);
    SetTile(3, 0, 10);
    SetTile(4, 0, BG_RANDOM);
    int before_random = Count(BG_RANDOM), before_ten = Count(10);
    EXPECT_EQ(BG_MakeRandom(c.l, c.r), c.want) << c.l << ".." << c.r;
    EXPECT_EQ(Count(BG_RANDOM), before_random + c.want);
    EXPECT_EQ(Count(10), before_ten) << "tiles past R stay";
  }
}

TEST_F(Background, MakeRandomAsksRefusesAndReports) {
  Open();
  struct Case {
    int l, r, confirm;
    const char *last;
    int randoms;
  } cases[] = {
      {TILE_GREEN, TILE_GREEN, 0,
       "confirm: This will replace all tiles between the L and R mouse buttons | with the RANDOM tile.", 0},
      {TILE_ANIM, TILE_RED, 1,
       "notify: The tile assigned to the LEFT button must come before | the tile assigned to the RIGHT button.", 0},
      {TILE_RED, BG_RANDOM, 1, "notify: You cannot search for the RANDOM tile. | ", 0},
      {TILE_ANIM, TILE_ANIM, 1, "notify: 0 tiles were replaced. | ", 0},
      {TILE_GREEN, TILE_ANIM, 1, "notify: 400 tiles were replaced. | ", 400},
  };
  for (auto &c : cases) {
    Map(20, 20, TILE_GREEN);
    BG_ltile = c.l;
    BG_rtile = c.r;
    asked.clear();
    answers = {c.confirm};
    ClickButton("Make Random");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().rfind("confirm: ", 0), 0u) << "it asks first";
    EXPECT_EQ(asked.back(), c.last);
    EXPECT_EQ(Count(BG_RANDOM), c.randoms);
  }
}

// ---------------------------------------------------------------- randomisers

TEST_F(Background, RandomiseWithOneTileGivesItEverywhere) {
  for (int density : {-1, 0, 50, 100}) {
    Map(20, 20, BG_RANDOM);
    SetTile(5, 5, TILE_GREEN);
    srand(7);
    EXPECT_EQ(BG_Randomise(TILE_RED, TILE_RED, density), 399);
    EXPECT_EQ(Count(TILE_RED), 399) << density;
    EXPECT_EQ(Tile(5, 5), TILE_GREEN) << "cells that are not RANDOM stay";
  }
}

TEST_F(Background, RandomiseStaysInTheRangeAndSpreadsOverIt) {
  Map(40, 40, BG_RANDOM);
  srand(11);
  BG_Randomise(10, 14, -1);
  int seen[5] = {};
  for (int k = 0; k < 1600; k++) {
    int t = curmap->tiles[k];
    ASSERT_GE(t, 10);
    ASSERT_LE(t, 14);
    seen[t - 10]++;
  }
  for (int k = 1; k < 5; k++) EXPECT_GT(seen[k], 100) << "tile " << 10 + k;
  EXPECT_GT(seen[0], seen[1]) << "matches with a neighbour fall back to L";
}

TEST_F(Background, InsideTheBorderNoTileRepeatsANeighbourExceptL) {
  Map(30, 30, BG_RANDOM);
  srand(3);
  BG_Randomise(0, 1, -1);  // two tiles: 1 may never touch a 1 it was compared with
  for (int cy = 2; cy < 29; cy++)
    for (int cx = 2; cx < 29; cx++) {
      if (Tile(cx, cy) != 1) continue;
      EXPECT_NE(Tile(cx, cy - 1), 1) << cx << "," << cy;
      EXPECT_NE(Tile(cx - 1, cy), 1) << cx << "," << cy;
    }
}

TEST_F(Background, TheBorderIsNotCompared) {
  // A RANDOM cell with R all round it: in column 1 it keeps its random
  // tile, in column 2 of an inner row every R is turned into L.
  int col1_r = 0, col2_r = 0;
  for (int seed = 1; seed <= 40; seed++) {
    Map(10, 10, 1);
    SetTile(1, 5, BG_RANDOM);
    SetTile(2, 2, BG_RANDOM);
    srand(seed);
    BG_Randomise(0, 1, -1);
    col1_r += Tile(1, 5) == 1;
    col2_r += Tile(2, 2) == 1;
  }
  EXPECT_GT(col1_r, 5);
  EXPECT_EQ(col2_r, 0);
}

TEST_F(Background, DensityDecidesHowManyCellsGetARandomTile) {
  const struct {
    int density;
    int min_other, max_other;  // cells of 10 000 that are not L
  } cases[] = {{0, 1, 150}, {5, 200, 500}, {100, 2000, 4000}};
  for (auto &c : cases) {
    Map(100, 100, BG_RANDOM);
    srand(5);
    BG_Randomise(0, 1, c.density);
    int other = 10000 - Count(0);
    EXPECT_GE(other, c.min_other) << c.density;
    EXPECT_LE(other, c.max_other) << c.density;
  }
}

TEST_F(Background, RandomisersAskRefuseAndAskForTheDensity) {
  Open();
  const std::string ask = "confirm: This will replace all RANDOM tiles | with the tiles between the L and R mouse buttons.";
  struct Case {
    const char *button;
    int l, r;
    std::deque<int> answers;
    const char *last;
    bool replaced;
  } cases[] = {
      {"Randomise tile", TILE_RED, TILE_RED, {0}, nullptr, false},
      {"Randomise tile", TILE_ANIM, TILE_RED, {1},
       "notify: The tile assigned to the LEFT button must come before | the tile assigned to the RIGHT button.", false},
      {"Randomise tile", TILE_RED, BG_RANDOM, {1}, "notify: You can not choose the RANDOM tile as a replacement. | ",
       false},
      {"Randomise tile", TILE_RED, TILE_RED, {1}, nullptr, true},
      {"Randomise II", BG_RANDOM, BG_RANDOM, {1}, "notify: You can not choose the RANDOM tile as a replacement. | ",
       false},
      {"Randomise II", TILE_RED, TILE_RED, {1, -1}, "input: Enter Density 0-100 def 5", false},
      {"Randomise II", TILE_RED, TILE_RED, {1, 40}, "input: Enter Density 0-100 def 5", true},
  };
  for (auto &c : cases) {
    Map(20, 20, TILE_GREEN);
    SetTile(3, 3, BG_RANDOM);
    BG_ltile = c.l;
    BG_rtile = c.r;
    asked.clear();
    answers = c.answers;
    ClickButton(c.button);
    ASSERT_FALSE(asked.empty()) << c.button;
    EXPECT_EQ(asked.front(), ask) << c.button;
    EXPECT_EQ(asked.back(), c.last ? c.last : ask) << c.button;
    EXPECT_EQ(Tile(3, 3), c.replaced ? TILE_RED : BG_RANDOM) << c.button << " " << c.l << ".." << c.r;
  }
}

// ---------------------------------------------------------------- prefabs

std::string prefab_file() { return testutil::read_file(PREFAB_FILE); }

TEST_F(Background, GetThenPutReproducesTheBlock) {
  Open();
  // A block with RANDOM cells, each cell different along its column.
  for (int cy = 0; cy < 20; cy++)
    for (int cx = 0; cx < 20; cx++) SetTile(cx, cy, (cx + 2 * cy) % TILES);
  SetTile(3, 4, BG_RANDOM);
  SetTile(10, 9, BG_RANDOM);
  std::vector<int> block;
  for (int k = 0; k < 64; k++) block.push_back(Tile(3 + k % 8, 2 + k / 8));
  mapx = 3;
  mapy = 2;
  Press(KEY_C);
  std::string bytes = prefab_file();
  ASSERT_EQ(bytes.size(), 128u);
  for (int row = 0; row < 8; row++) {
    int t = static_cast<unsigned char>(bytes[2 * row]) | static_cast<unsigned char>(bytes[2 * row + 1]) << 8;
    EXPECT_EQ(t, Tile(3, 2 + row)) << "the first 16 bytes are the left column, row " << row;
  }
  EXPECT_EQ(static_cast<unsigned char>(bytes[2 * (8 * 0 + 2)]), 0xff) << "RANDOM at column 0, row 2";

  mapx = 12;
  mapy = 11;
  Press(KEY_V);
  for (int k = 0; k < 64; k++) EXPECT_EQ(Tile(12 + k % 8, 11 + k / 8), block[k]) << k;
  // The buttons do the same as the keys.
  Map(20, 20, TILE_GREEN);
  mapx = 0;
  mapy = 0;
  ClickButton("Put prefab");
  EXPECT_EQ(Tile(0, 2), BG_RANDOM);
  int green_in_block = 0;
  for (int t : block) green_in_block += t == TILE_GREEN;
  EXPECT_EQ(Count(TILE_GREEN), 400 - 64 + green_in_block) << "only the view's cells change";
  mapx = 8;
  ClickButton("Get prefab");
  EXPECT_EQ(static_cast<unsigned char>(prefab_file()[0]), TILE_GREEN);
}

TEST_F(Background, PrefabBytesRunDownEachColumn) {
  uint16_t buf[PREFAB_CELLS];
  for (int k = 0; k < PREFAB_CELLS; k++) buf[k] = static_cast<uint16_t>(k * 1000 + 1);
  buf[63] = BG_RANDOM;
  unsigned char out[PREFAB_BYTES];
  BG_PrefabEncode(buf, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2 * 9], (9 * 1000 + 1) & 0xff);
  EXPECT_EQ(out[2 * 9 + 1], (9 * 1000 + 1) >> 8);
  EXPECT_EQ(out[126], 0xff);
  EXPECT_EQ(out[127], 0xff);
  uint16_t back[PREFAB_CELLS];
  ASSERT_TRUE(BG_PrefabDecode(out, sizeof out, back));
  EXPECT_EQ(memcmp(back, buf, sizeof buf), 0);
}

TEST_F(Background, DamagedPrefabFilesAreIgnoredLikeMissingOnes) {
  for (int k = 0; k < PREFAB_CELLS; k++) BG_prefab[k] = TILE_ANIM;
  const std::string whole(128, '\x01');
  const struct {
    const char *what;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"empty", "", false},
      {"short", std::string(127, '\x01'), false},
      {"long", std::string(129, '\x01'), false},
      {"much longer", std::string(100000, '\x01'), false},
      {"whole", whole, true},
  };
  EXPECT_FALSE(BG_LoadPrefab(dir_.file("missing.dat").c_str()));
  for (auto &c : cases) {
    for (int k = 0; k < PREFAB_CELLS; k++) BG_prefab[k] = TILE_ANIM;
    testutil::write_file(dir_.file("p.dat"), c.bytes);
    EXPECT_EQ(BG_LoadPrefab(dir_.file("p.dat").c_str()), c.accepted) << c.what;
    EXPECT_EQ(BG_prefab[5], c.accepted ? 0x0101 : TILE_ANIM) << c.what;
  }
  // A directory where the file should be cannot be read as one.
  for (int k = 0; k < PREFAB_CELLS; k++) BG_prefab[k] = TILE_ANIM;
  testutil::write_file(dir_.file("d.dat/x"), "x");
  EXPECT_FALSE(BG_LoadPrefab(dir_.file("d.dat").c_str()));
  EXPECT_EQ(BG_prefab[5], TILE_ANIM);
}

TEST_F(Background, EnteringTheModeReloadsThePrefabFile) {
  uint16_t buf[PREFAB_CELLS];
  for (int k = 0; k < PREFAB_CELLS; k++) buf[k] = static_cast<uint16_t>(k % 2 ? TILE_RED : BG_RANDOM);
  unsigned char bytes[PREFAB_BYTES];
  BG_PrefabEncode(buf, bytes);
  testutil::write_file(dir_.file(PREFAB_FILE), std::string(reinterpret_cast<char *>(bytes), sizeof bytes));
  Open();
  EXPECT_EQ(memcmp(BG_prefab, buf, sizeof buf), 0);
  // A damaged file keeps what is in memory.
  testutil::write_file(dir_.file(PREFAB_FILE), "short");
  Press(KEY_1);
  Press(KEY_2);
  ASSERT_EQ(focus, FOCUS_BACKGROUND);
  EXPECT_EQ(memcmp(BG_prefab, buf, sizeof buf), 0);
}

TEST_F(Background, PastedNumbersThatAreNoTilesBecomeZero) {
  for (int k = 0; k < PREFAB_CELLS; k++) BG_prefab[k] = TILE_RED;
  BG_prefab[0] = TILES;        // one past the table
  BG_prefab[1] = 40000;
  BG_prefab[2] = BG_RANDOM;    // RANDOM is kept
  BG_prefab[3] = TILES - 1;
  EXPECT_EQ(BG_PutPrefab(BG_prefab), 64);
  EXPECT_EQ(Tile(0, 0), 0);
  EXPECT_EQ(Tile(0, 1), 0);
  EXPECT_EQ(Tile(0, 2), BG_RANDOM);
  EXPECT_EQ(Tile(0, 3), TILES - 1);
  EXPECT_EQ(Tile(1, 0), TILE_RED);
}

TEST_F(Background, PrefabsOnASmallMapStayOnIt) {
  Map(5, 5, TILE_RED);
  uint16_t buf[PREFAB_CELLS];
  BG_GetPrefab(buf);
  for (int k = 0; k < PREFAB_CELLS; k++) {
    bool on = k / 8 < 5 && k % 8 < 5;
    EXPECT_EQ(buf[k], on ? TILE_RED : BG_RANDOM) << k;
  }
  for (int k = 0; k < PREFAB_CELLS; k++) buf[k] = TILE_ANIM;
  EXPECT_EQ(BG_PutPrefab(buf), 25);
  EXPECT_EQ(Count(TILE_ANIM), 25);
  EXPECT_TRUE(g_bugs.empty());
}

TEST_F(Background, AFailedPrefabSaveIsReportedAndKeepsTheOldFile) {
  Open();
  Map(20, 20, TILE_RED);
  ClickButton("Get prefab");
  std::string old = prefab_file();
  ASSERT_EQ(old.size(), 128u);
  Map(20, 20, TILE_ANIM);
  save_atomic_fault = [](SaveStep step, size_t) { return step == SaveStep::write ? ENOSPC : 0; };
  asked.clear();
  ClickButton("Get prefab");
  save_atomic_fault = nullptr;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rfind("notify: The prefab could not be saved: | ", 0), 0u) << asked[0];
  EXPECT_NE(asked[0].find("prefab.dat"), std::string::npos) << asked[0];
  EXPECT_EQ(prefab_file(), old) << "the old file is whole";
  EXPECT_EQ(BG_prefab[0], TILE_ANIM) << "the buffer has the new block";
}

}  // namespace
