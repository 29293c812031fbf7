// Undo and redo as a designer uses them: the real editor on a copy of the
// demo game, edited in the Background, Roof and Sprites modes with real
// clicks, drags and keys, saved with F2; Ctrl+Z takes every edit back (the
// next save writes the shipped files byte for byte) and Ctrl+Y /
// Ctrl+Shift+Z make them again (the exit save writes what the first save
// wrote).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editorsession.h"

namespace {

constexpr int CELL = 32, VIEW_X = 32, VIEW_Y = 72;
int cell_x(int col) { return VIEW_X + CELL * col + 16; }
int cell_y(int row) { return VIEW_Y + CELL * row + 16; }
// Background mode's strip slot k (the strip starts at tile 0).
int slot_x(int k) { return 33 + 34 * k + 16; }
constexpr int BG_SLOT_Y = 401 + 16;
constexpr int SAND = 4;

const char *const kFiles[] = {"demo0001.map", "demo0001.mz1", "demo0001.mz2", "demo0001.mz3"};

// The squares the object file puts objects on ("at X Y" lines), in order.
std::vector<std::pair<int, int>> object_squares(const std::string &mz1) {
  std::vector<std::pair<int, int>> at;
  std::istringstream in(mz1);
  std::string line;
  while (std::getline(in, line)) {
    int x, y;
    if (sscanf(line.c_str(), " at %d %d", &x, &y) == 2 || sscanf(line.c_str(), " decorative %*s at %d %d", &x, &y) == 2)
      at.push_back({x, y});
  }
  return at;
}

int le32(const std::string &b, size_t at) {
  return static_cast<int>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                          static_cast<unsigned char>(b[at + 2]) << 16 |
                          static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24);
}

class UndoE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!ed_.tools()) GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
  }
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> f;
    for (const char *name : kFiles) f[name] = ed_.project_file(name);
    return f;
  }
  void save() {
    ed_.key("F2");
    ed_.key("Return");
  }
  void expect_files(const std::map<std::string, std::string> &want, const char *when) {
    for (const char *name : kFiles) EXPECT_TRUE(ed_.project_file(name) == want.at(name)) << name << " " << when;
  }
  e2e::EditorSession ed_;
};

TEST_F(UndoE2E, EveryEditIsTakenBackAndMadeAgainInTheSavedFiles) {
  const std::map<std::string, std::string> shipped = files();
  ASSERT_GT(shipped.at("demo0001.map").size(), 48u);
  ASSERT_TRUE(ed_.start()) << ed_.why();

  // ---- Background (its strip animates, so every step waits its longest:
  // few steps): the view's prefab copied, a trail, a fill, the prefab put
  // 8 rows further down.
  ed_.key("2");
  ed_.key("c", false);                 // "Get prefab" copies only
  ed_.click(slot_x(SAND), BG_SLOT_Y);  // L: sand
  ed_.drag({{cell_x(0), cell_y(0)}, {cell_x(1), cell_y(0)}, {cell_x(2), cell_y(0)}, {cell_x(3), cell_y(0)}});
  ed_.click(300 + 6, 332 + 6);  // "Fill L tile"
  ed_.click(112 + 10, 40 + 10);  // "Y:"
  ed_.number(8);
  ed_.key("v");  // "Put prefab"
  // ---- Roof: the first house loses the roof of one square.
  ed_.key("4");
  ed_.view_at(6, 6);
  ed_.click(cell_x(1), cell_y(1), 3);
  // ---- Sprites: a view with an object to delete, its centre (where a new
  // item appears) and the cell it is dragged to empty.
  const std::vector<std::pair<int, int>> squares = object_squares(shipped.at("demo0001.mz1"));
  const std::set<std::pair<int, int>> taken(squares.begin(), squares.end());
  const int map_w = le32(shipped.at("demo0001.map"), 44), map_h = le32(shipped.at("demo0001.map"), 48);
  int vx = -1, vy = -1, tcol = 0, trow = 0;
  for (auto [ox, oy] : squares) {
    for (int y0 = std::max(0, oy - 7); y0 <= oy && vx < 0; y0++)
      for (int x0 = std::max(0, ox - 7); x0 <= ox && vx < 0; x0++) {
        if (x0 + 8 > map_w || y0 + 8 > map_h) continue;
        if (taken.count({x0 + 4, y0 + 4}) || taken.count({x0 + 6, y0 + 2})) continue;
        vx = x0;
        vy = y0;
        tcol = ox - x0;
        trow = oy - y0;
      }
    if (vx >= 0) break;
  }
  ASSERT_GE(vx, 0) << "the demo map has an object with room around it";
  ed_.key("3");
  ed_.view_at(vx, vy);
  ed_.click(cell_x(tcol), cell_y(trow));  // picks the object
  ed_.key("Delete");
  ed_.click(300 + 6, 400 + 6);  // "New Item": the type chooser
  for (char c : std::string("chest")) ed_.key(std::string(1, c));
  ed_.key("Return");
  ed_.drag({{cell_x(4), cell_y(4)}, {cell_x(5), cell_y(3)}, {cell_x(6), cell_y(2)}});
  ed_.click(32 + 6, 360 + 6);  // "Individual name:"
  for (char c : std::string("Tomas")) ed_.key(std::string(1, c));
  ed_.key("Return");
  ed_.snap("undo_edited");
  save();
  const std::map<std::string, std::string> edited = files();
  EXPECT_FALSE(edited.at("demo0001.map") == shipped.at("demo0001.map")) << "the tiles were painted";
  EXPECT_FALSE(edited.at("demo0001.mz2") == shipped.at("demo0001.mz2")) << "a roof was taken off";
  const std::string &objects = edited.at("demo0001.mz1");
  EXPECT_NE(objects.find("\t\tname Tomas\n"), std::string::npos) << "the new chest is named";
  EXPECT_NE(objects.find("\t\tat " + std::to_string(vx + 6) + " " + std::to_string(vy + 2) + "\n"), std::string::npos)
      << "and dragged";
  auto on_target = [&](const std::string &mz1) {
    int n = 0;
    for (auto sq : object_squares(mz1)) n += sq == std::make_pair(vx + tcol, vy + trow);
    return n;
  };
  EXPECT_EQ(on_target(objects), on_target(shipped.at("demo0001.mz1")) - 1) << "an object was deleted";

  // ---- Eight edits back, and one Ctrl+Z more that finds nothing.
  for (int k = 0; k < 9; k++) ed_.key("ctrl+z", false);
  ed_.snap("undo_all_undone");
  save();
  expect_files(shipped, "after undoing everything");

  // ---- And made again, with both redo keys.
  ed_.key("ctrl+y", false);
  ed_.key("ctrl+shift+z", false);
  ed_.key("ctrl+y", false);
  ed_.key("ctrl+y", false);
  for (int k = 0; k < 4; k++) ed_.key(k % 2 ? "ctrl+shift+z" : "ctrl+y", false);
  ed_.snap("undo_all_redone");
  EXPECT_TRUE(ed_.stuck().empty()) << ed_.stuck().front();
  ed_.quit_and_save();
  ASSERT_EQ(ed_.wait_exit(), 0) << ed_.out();
  EXPECT_EQ(ed_.bootlog().find("BUG:"), std::string::npos) << ed_.bootlog();
  expect_files(edited, "after redoing everything");
}

}  // namespace
