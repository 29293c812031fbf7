// Background mode as a designer uses it: the real mapwright on a copy of the
// demo game under a private X server, driven with real clicks, drags and
// keys (xdotool). Tiles are chosen in the strip and picked from the map,
// trails are painted with both buttons, with and without cycling, the view
// is filled, turned RANDOM and randomised both ways, and a prefab is copied
// and pasted, also in a later run. Every result is checked on the saved
// tile file and on prefab.dat, byte for byte where the result is certain and
// by range where it is random.
//
// The mode's strip and view animate, so the screen never stands still;
// each step waits instead for its own sign on the screen (a preview showing
// the chosen tile, a view cell showing its paint, a dialog opening or
// closing).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editorsession.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// The toolkit's pointer is 4 pixels up and left of the real one.
constexpr int POINTER = 4;

// The demo's tiles, by strip slot (the strip starts at tile 0 and holds all
// of them). Floor, reeds and flowers animate; the others are still, so
// their pictures can be compared.
enum { GRASS, MEADOW, CLOVER, WATER, SAND, MUD, STONE, PATH, WALL, UPRIGHT, FLOOR, REEDS, FLOWERS };
constexpr int RANDOM = 65535;

using e2e::Shot;

// Whether the 32 x 32 pictures at (ax, ay) and (bx, by) are the same.
bool same_square(const Shot &s, int ax, int ay, int bx, int by) {
  for (int j = 0; j < 32; j++)
    for (int i = 0; i < 32; i++) {
      const unsigned char *a = s.at(ax + i, ay + j), *b = s.at(bx + i, by + j);
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) return false;
    }
  return true;
}

bool same_region(const Shot &a, const Shot &b, int x1, int y1, int x2, int y2) {
  if (!a.ok() || !b.ok()) return false;
  for (int py = y1; py <= y2; py++)
    for (int px = x1; px <= x2; px++) {
      const unsigned char *p = a.at(px, py), *q = b.at(px, py);
      if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) return false;
    }
  return true;
}

// Where the screen shows a tile: strip slot k, the RANDOM well, the view's
// cells and the L preview.
int slot_x(int k) { return 33 + 34 * k; }
constexpr int SLOT_Y = 401;
constexpr int WELL_X = 32, WELL_Y = 341;
int cell_x(int col) { return 32 + 32 * col; }
int cell_y(int row) { return 72 + 32 * row; }

// Where every dialog of the mode stands, and nothing else of the mode's
// screen or the About page changes.
constexpr int DLG_X1 = 300, DLG_Y1 = 220, DLG_X2 = 370, DLG_Y2 = 260;

int le16(const std::string &b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
int le32(const std::string &b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// The tile file: a 192-byte header (width at 44, height at 48), then the
// tiles row by row.
constexpr size_t MAP_TILES = 192;

class BackgroundE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!ed_.tools()) GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
    ASSERT_TRUE(ed_.x().ok()) << "the X server did not start";
    if (!fs::exists(map_path())) GTEST_SKIP() << "the demo game has no map 1 yet";
    original_ = testutil::read_file(map_path());
    ASSERT_GT(original_.size(), MAP_TILES);
    width_ = le32(original_, 44);
    height_ = le32(original_, 48);
    ASSERT_EQ(original_.size(), MAP_TILES + 2u * width_ * height_);
    ASSERT_GE(width_, 24);
    ASSERT_GE(height_, 16);
    fs::remove(ed_.game_path("prefab.dat"));
  }

  std::string map_path() const { return ed_.project_path("demo0001.map"); }
  std::string saved() const { return testutil::read_file(map_path()); }
  static int tile(const std::string &map, int width, int cx, int cy) {
    return le16(map, MAP_TILES + 2 * (static_cast<size_t>(cy) * width + cx));
  }
  int tile(const std::string &map, int cx, int cy) const { return tile(map, width_, cx, cy); }
  void set_tile(std::string &map, int cx, int cy, int t) const {
    size_t at = MAP_TILES + 2 * (static_cast<size_t>(cy) * width_ + cx);
    map[at] = static_cast<char>(t & 0xff);
    map[at + 1] = static_cast<char>(t >> 8);
  }

  // Starts the editor, waits for its About page and opens Background mode.
  void start() {
    ASSERT_TRUE(ed_.start()) << ed_.why();
    // The About page stands still once it is drawn.
    Shot last;
    ASSERT_TRUE(e2e::wait_until(30, [&] {
      Shot now = ed_.current();
      bool still = same_region(now, last, 0, 0, 639, 479);
      last = now;
      return still;
    })) << "the About page keeps changing";
    about_ = last;
    do_until("key 2",
             [&](const Shot &s) {
               return !same_region(s, about_, 32, 400, 607, 431) && same_square(s, 400, 192, slot_x(GRASS), SLOT_Y);
             },
             "the tile strip and grass on L");
    // Objects off, so that the view shows nothing but tiles.
    Shot sprites_on = ed_.current();
    do_until(button_at(486, 72), [&](const Shot &s) { return !same_region(s, sprites_on, 486, 72, 580, 96); },
             "\"Sprites OFF\"");
    page_ = ed_.current();
  }
  // Runs xdotool and waits until the screen shows what the step should do.
  // After a step failed the rest of the test only fails faster.
  void do_until(const std::string &args, const std::function<bool(const Shot &)> &done, const std::string &what) {
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ed_.x().xdotool(args)) << args;
    Shot last;
    bool ok = e2e::wait_until(30, [&] {
      last = ed_.current();
      return last.ok() && done(last);
    });
    if (!ok) keep(last, what);
    ASSERT_TRUE(ok) << what << " did not show after: " << args;
  }
  // Keeps a screen that did not show what a step waited for, as a PPM
  // picture in the build folder, for a person to look at.
  void keep(const Shot &s, const std::string &what) {
    if (!s.ok()) return;
    std::string dir = std::string(MW_BINARY_DIR) + "/e2e-artifacts/background";
    fs::create_directories(dir);
    std::string name;
    for (char c : what) name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::string ppm = "P6\n" + std::to_string(s.w) + " " + std::to_string(s.h) + "\n255\n";
    ppm.append(s.rgb.begin(), s.rgb.end());
    testutil::write_file(dir + "/" + name + ".ppm", ppm);
  }
  // The same, waiting for the dialog area to differ from how it was.
  void do_changing_dialog(const std::string &args, const std::string &what) {
    Shot before = ed_.current();
    do_until(args, [&](const Shot &s) { return !same_region(s, before, DLG_X1, DLG_Y1, DLG_X2, DLG_Y2); }, what);
  }
  bool no_dialog(const Shot &s, const Shot &page) const { return same_region(s, page, DLG_X1, DLG_Y1, DLG_X2, DLG_Y2); }

  // A click with the toolkit's pointer at (tx, ty), the button held long
  // enough for a pass of the editor to see it, and a pause after it as a
  // hand makes: a button waits for the release in polls 50 ms apart, and a
  // press that came within one poll would be taken as still holding it.
  std::string click_at(int tx, int ty, int button = 1) const {
    return "mousemove " + std::to_string(tx + POINTER) + " " + std::to_string(ty + POINTER) + " mousedown " +
           std::to_string(button) + " sleep 0.2 mouseup " + std::to_string(button) + " sleep 0.15 mousemove 620 300";
  }
  // A control at (left, top) is hit 6 pixels into its corner.
  std::string button_at(int left, int top, int button = 1) const { return click_at(left + 6, top + 6, button); }

  // Chooses a still tile in the strip with xdotool's button 1 (left, L) or
  // 3 (right, R) and waits for its preview.
  void choose(int k, int button) {
    int preview = button == 1 ? 400 : 448;
    do_until(click_at(slot_x(k) + 16, SLOT_Y + 16, button),
             [&](const Shot &s) { return same_square(s, preview, 192, slot_x(k), SLOT_Y); },
             "tile " + std::to_string(k) + " on button " + std::to_string(button));
  }
  // Chooses an animated tile: its preview changes.
  void choose_changing(int k, int button) {
    int preview = button == 1 ? 400 : 448;
    Shot before = ed_.current();
    do_until(click_at(slot_x(k) + 16, SLOT_Y + 16, button),
             [&](const Shot &s) { return !same_region(s, before, preview, 192, preview + 31, 223); },
             "tile " + std::to_string(k) + " on button " + std::to_string(button));
  }
  // A drag over view cells of one row, resting on each.
  std::string drag(int row, int from, int to, int button) const {
    std::string a;
    for (int col = from; col <= to; col++) {
      a += "mousemove " + std::to_string(cell_x(col) + 16 + POINTER) + " " + std::to_string(cell_y(row) + 16 + POINTER);
      a += col == from ? " mousedown " + std::to_string(button) + " sleep 0.25 " : " sleep 0.25 ";
    }
    return a + "mouseup " + std::to_string(button) + " mousemove 620 300";
  }
  std::function<bool(const Shot &)> cell_shows(int col, int row, int k) const {
    return [=](const Shot &s) { return same_square(s, cell_x(col), cell_y(row), slot_x(k), SLOT_Y); };
  }
  std::function<bool(const Shot &)> cell_random(int col, int row) const {
    return [=](const Shot &s) { return same_square(s, cell_x(col), cell_y(row), WELL_X, WELL_Y); };
  }
  std::function<bool(const Shot &)> cell_not_random(int col, int row) const {
    return [=](const Shot &s) { return !same_square(s, cell_x(col), cell_y(row), WELL_X, WELL_Y); };
  }

  // A number typed into the dialog a field or a command opened.
  void answer_number(int n) {
    std::string keys = "key --delay 60";
    for (char c : std::to_string(n)) keys += std::string(" ") + c;
    keys += " Return";
    do_until(keys, [&](const Shot &s) { return no_dialog(s, page_); }, "the number dialog closing");
  }
  // Moves the view with the "X:" and "Y:" fields.
  void view_at(int vx, int vy) {
    do_changing_dialog(button_at(24, 40), "the X field's dialog");
    answer_number(vx);
    do_changing_dialog(button_at(112, 40), "the Y field's dialog");
    answer_number(vy);
    vx_ = vx;
    vy_ = vy;
  }
  // A command that asks Confirm (answered yes) and then finishes with
  // `after` (nothing, a Notify answered OK, or a number).
  void confirmed(int left, int top, const std::function<void()> &after = nullptr) {
    do_changing_dialog(button_at(left, top), "the question");
    if (after) {
      do_changing_dialog("key y", "what follows the question");
      after();
    } else {
      do_until("key y", [&](const Shot &s) { return no_dialog(s, page_); }, "the question closing");
    }
  }

  // Back to the About page (which stands still), quit and save under the
  // same number, and wait for the editor to end.
  void quit_saving() {
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ed_.x().xdotool("key 0"));
    ASSERT_TRUE(e2e::wait_until(60, [&] { return ed_.about_shown(); })) << "the About page";
    do_changing_dialog("key Escape", "the quit question");
    do_changing_dialog("key y", "the save question");
    ASSERT_TRUE(ed_.x().xdotool("key Return"));
    ASSERT_EQ(ed_.wait_exit(), 0) << ed_.out();
  }

  std::string prefab() const { return testutil::read_file(ed_.game_path("prefab.dat")); }

  // The pointer rests on the panel, away from every control.
  e2e::EditorSession ed_{616, 296};
  std::string original_;
  int width_ = 0, height_ = 0;
  int vx_ = 0, vy_ = 0;
  Shot about_, page_;
};

TEST_F(BackgroundE2E, TrailsPicksCyclesAndFillsAreSaved) {
  start();
  view_at(0, 0);
  choose(SAND, 1);
  choose(MUD, 3);
  do_until(drag(0, 0, 3, 1), cell_shows(3, 0, SAND), "a trail of sand");
  do_until(drag(1, 0, 3, 3), cell_shows(3, 1, MUD), "a trail of mud with the right button");
  // Shift-click on a mud cell puts mud on L; the next trail paints mud.
  ASSERT_TRUE(ed_.x().xdotool("keydown shift " + click_at(cell_x(1) + 16, cell_y(1) + 16, 1) + " keyup shift"));
  ASSERT_TRUE(e2e::wait_until(30, [&] { return same_square(ed_.current(), 400, 192, slot_x(MUD), SLOT_Y); }))
      << "picking mud";
  do_until(drag(2, 0, 1, 1), cell_shows(1, 2, MUD), "a trail of the picked mud");

  // Cycling from floor to flowers over five cells.
  choose_changing(FLOOR, 1);
  choose_changing(FLOWERS, 3);
  Shot off = ed_.current();
  do_until(button_at(96, 348), [&](const Shot &s) { return !same_region(s, off, 96, 348, 190, 372); },
           "\"Cycling ON \"");
  Shot before_cycle = ed_.current();
  do_until(drag(3, 0, 4, 1),
           [&](const Shot &s) { return !same_region(s, before_cycle, cell_x(4), cell_y(3), cell_x(4) + 31, cell_y(3) + 31); },
           "a cycling trail");
  Shot on = ed_.current();
  do_until(button_at(96, 348), [&](const Shot &s) { return !same_region(s, on, 96, 348, 190, 372); },
           "\"Cycling off\"");

  // The arrow keys move the view to x = 8; fill it with path.
  for (int k = 1; k <= 8; k++) {
    Shot before = ed_.current();
    do_until("key Right", [&](const Shot &s) { return !same_region(s, before, 24, 40, 100, 64); },
             "the X field after Right");
  }
  choose(PATH, 1);
  do_until(button_at(300, 332), cell_shows(7, 7, PATH), "\"Fill L tile\"");
  quit_saving();

  std::string want = original_;
  for (int cx = 0; cx < 4; cx++) set_tile(want, cx, 0, SAND);
  for (int cx = 0; cx < 4; cx++) set_tile(want, cx, 1, MUD);
  for (int cx = 0; cx < 2; cx++) set_tile(want, cx, 2, MUD);
  const int cycle[] = {FLOOR, REEDS, FLOWERS, FLOOR, REEDS};
  for (int cx = 0; cx < 5; cx++) set_tile(want, cx, 3, cycle[cx]);
  for (int cy = 0; cy < 8; cy++)
    for (int cx = 8; cx < 16; cx++) set_tile(want, cx, cy, PATH);
  std::string got = saved();
  ASSERT_EQ(got.size(), want.size());
  for (int cy = 0; cy < height_; cy++)
    for (int cx = 0; cx < width_; cx++)
      EXPECT_EQ(tile(got, cx, cy), tile(want, cx, cy)) << "cell " << cx << "," << cy;
  EXPECT_EQ(got, want) << "nothing else in the file changed";
}

TEST_F(BackgroundE2E, RandomTilesRandomisersAndPrefabsSurviveARestart) {
  start();
  // Every stone floor of the map becomes RANDOM, then sand or mud.
  std::vector<std::pair<int, int>> stones;
  for (int cy = 0; cy < height_; cy++)
    for (int cx = 0; cx < width_; cx++)
      if (tile(original_, cx, cy) == STONE) stones.push_back({cx, cy});
  ASSERT_FALSE(stones.empty()) << "the demo map has stone floors";
  view_at(std::min(stones[0].first, width_ - 8), std::min(stones[0].second, height_ - 8));
  int scol = stones[0].first - vx_, srow = stones[0].second - vy_;
  choose(STONE, 1);
  choose(STONE, 3);
  confirmed(500, 300, [&] {
    // "%ld tiles were replaced." and OK.
    do_until("key Return", [&](const Shot &s) { return no_dialog(s, page_) && cell_random(scol, srow)(s); },
             "RANDOM stone floors");
  });
  choose(SAND, 1);
  choose(MUD, 3);
  confirmed(500, 332);  // "Randomise tile"
  ASSERT_TRUE(e2e::wait_until(30, [&] { return cell_not_random(scol, srow)(ed_.current()); })) << "randomised";

  // A view of RANDOM, randomised with density 50 over grass..clover.
  view_at(16, 0);
  do_until(click_at(WELL_X + 16, WELL_Y + 16, 1), [](const Shot &s) { return same_square(s, 400, 192, WELL_X, WELL_Y); },
           "RANDOM on L");
  do_until(button_at(300, 332), cell_random(7, 7), "a RANDOM fill");
  choose(GRASS, 1);
  choose(CLOVER, 3);
  confirmed(300, 364, [&] {
    answer_number(50);  // "Enter Density"
  });
  ASSERT_TRUE(e2e::wait_until(30, [&] { return cell_not_random(7, 7)(ed_.current()); })) << "randomised II";

  // That view as a prefab (C), pasted below it (V).
  ASSERT_TRUE(ed_.x().xdotool("key c"));
  ASSERT_TRUE(e2e::wait_until(30, [&] { return prefab().size() == 128; })) << "prefab.dat written";
  view_at(16, 8);
  do_until("key v", cell_not_random(7, 7), "the prefab pasted");
  quit_saving();

  std::string got = saved();
  ASSERT_EQ(got.size(), original_.size());
  auto in_block = [](int cx, int cy) { return cx >= 16 && cx < 24 && cy < 16; };
  for (auto [cx, cy] : stones) {
    if (in_block(cx, cy)) continue;  // painted over later
    int t = tile(got, cx, cy);
    EXPECT_TRUE(t == SAND || t == MUD) << "stone at " << cx << "," << cy << " became " << t;
  }
  int grass = 0;
  for (int cy = 0; cy < 8; cy++)
    for (int cx = 16; cx < 24; cx++) {
      int t = tile(got, cx, cy);
      EXPECT_LE(t, CLOVER) << cx << "," << cy;
      grass += t == GRASS;
      EXPECT_EQ(tile(got, cx, cy + 8), t) << "the prefab below, " << cx << "," << cy;
    }
  EXPECT_GT(grass, 16) << "density 50 leaves about half the cells grass";
  std::string pf = prefab();
  ASSERT_EQ(pf.size(), 128u);
  for (int k = 0; k < 64; k++) EXPECT_EQ(le16(pf, 2 * k), tile(got, 16 + k / 8, k % 8)) << "prefab entry " << k;
  for (int cy = 0; cy < height_; cy++)
    for (int cx = 0; cx < width_; cx++) {
      if (in_block(cx, cy) || tile(original_, cx, cy) == STONE) continue;
      EXPECT_EQ(tile(got, cx, cy), tile(original_, cx, cy)) << cx << "," << cy;
    }

  // A second run reads prefab.dat again: "Put prefab" at the map's corner.
  start();
  view_at(0, 8);
  // A cell the paste changes, to see it done.
  int col = 0, row = 0;
  for (int k = 0; k < 64; k++)
    if (le16(pf, 2 * k) != tile(got, k / 8, 8 + k % 8)) {
      col = k / 8;
      row = k % 8;
      break;
    }
  do_until(button_at(400, 300), cell_shows(col, row, le16(pf, 2 * (8 * col + row))), "the prefab of the last run");
  quit_saving();
  std::string again = saved();
  ASSERT_EQ(again.size(), got.size());
  for (int k = 0; k < 64; k++)
    EXPECT_EQ(tile(again, k / 8, 8 + k % 8), le16(pf, 2 * k)) << "prefab entry " << k << " pasted";
  // Everything else is as the first run left it: the map was read back whole.
  for (int cy = 0; cy < height_; cy++)
    for (int cx = 0; cx < width_; cx++) {
      if (cx < 8 && cy >= 8 && cy < 16) continue;
      EXPECT_EQ(tile(again, cx, cy), tile(got, cx, cy)) << "after the restart, " << cx << "," << cy;
    }
}

}  // namespace
