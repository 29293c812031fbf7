// The editor as a designer uses it: the real mapwright on a copy of the demo
// game under a private X server, driven with real key presses and clicks
// (xdotool). The tabs and keys, World view's painting and right click, the
// neighbours, saving under the same and other numbers, quitting, the exit
// save and a save that fails, each checked on the files it leaves, byte
// for byte. Every page is shot with the editor's own F10 and kept in the
// build folder (e2e-artifacts/editor/) for a person to look at.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editorsession.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// A control is hit from its corner: a point 6 pixels into a control.
constexpr int INTO = 6;

const char *const kFiles[] = {".map", ".mz1", ".mz2", ".mz3"};

using e2e::Shot;

int distinct_colours(const Shot &s, int x1, int y1, int x2, int y2) {
  std::set<int> seen;
  for (int y = y1; y <= y2 && y < s.h; y++)
    for (int x = x1; x <= x2 && x < s.w; x++) seen.insert(s.colour(x, y));
  return static_cast<int>(seen.size());
}

// Two shots show the same page. The editor draws its own pointer into the
// picture, and where it stands when a shot is taken is up to how soon the
// pointer's motion reached the editor: the shots may differ in the two
// pointer-sized places where the pointer stands in one or the other, and
// nowhere else.
bool same_page(const Shot &a, const Shot &b) {
  std::vector<std::pair<int, int>> pointers;  // the tip of each, found first row by row
  for (int y = 0; y < a.h && y < b.h; y++)
    for (int x = 0; x < a.w && x < b.w; x++) {
      if (a.colour(x, y) == b.colour(x, y)) continue;
      bool known = false;
      for (auto [px, py] : pointers) known |= x >= px - 4 && x < px + 16 && y >= py && y < py + 24;
      if (known) continue;
      if (pointers.size() == 2) return false;
      pointers.emplace_back(x, y);
    }
  return true;
}

// Sets the 16-bit tile number of cell (cx, cy) in a tile file's bytes.
void set_tile(std::string &map, int width, int cx, int cy, int tile) {
  size_t at = 192 + 2 * (static_cast<size_t>(cy) * width + cx);
  map[at] = static_cast<char>(tile & 0xff);
  map[at + 1] = static_cast<char>(tile >> 8);
}
int header_word(const std::string &map, size_t at) {
  unsigned v = static_cast<unsigned char>(map[at]) | static_cast<unsigned char>(map[at + 1]) << 8 |
               static_cast<unsigned char>(map[at + 2]) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(map[at + 3])) << 24;
  return static_cast<int>(v);
}

// Two files' bytes are the same; on a difference, says where (map files are
// too big to print).
testing::AssertionResult Same(const std::string &got, const std::string &want) {
  if (got == want) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  return testing::AssertionFailure() << got.size() << " bytes against " << want.size()
                                     << " expected, first difference at byte " << at;
}

class EditorE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!ed_.tools()) GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
    ASSERT_TRUE(ed_.x().ok()) << "the X server did not start";
    ASSERT_TRUE(fs::exists(project("demo0001.map"))) << "the demo maps are made by the demo_maps target";
    for (const char *ext : kFiles) original_[ext] = testutil::read_file(project(std::string("demo0001") + ext));
    width_ = header_word(original_[".map"], 44);
  }
  // Every step had to change the screen.
  void TearDown() override {
    for (const std::string &step : ed_.stuck()) ADD_FAILURE() << "the screen did not answer: " << step;
  }

  std::string project(const std::string &name) const { return ed_.project_path(name); }
  static std::string name_of(int map, const char *ext) {
    char name[32];
    snprintf(name, sizeof name, "demo%04d%s", map, ext);
    return name;
  }
  // Where map `map`'s file is, as the editor looks: the project directory,
  // else the game directory (the working directory, where a map that did
  // not exist before is written); empty when neither holds it.
  std::string where(int map, const char *ext) const {
    for (const std::string &path : {project(name_of(map, ext)), ed_.game_path(name_of(map, ext))})
      if (fs::exists(path)) return path;
    return "";
  }
  std::string file(int map, const char *ext) const {
    std::string path = where(map, ext);
    return path.empty() ? std::string() : testutil::read_file(path);
  }
  bool exists(int map, const char *ext) const { return !where(map, ext).empty(); }

  // Starts the editor and waits for its About page. As root, the editor
  // runs as an ordinary user, so that a read-only directory means what it
  // says. runner: a command that runs the editor (its path follows).
  void start(const std::vector<std::string> &runner = {}) {
    ed_.run_through(runner);
    ASSERT_TRUE(ed_.start()) << ed_.why();
  }

  void key(const std::string &name) { ed_.key(name); }
  // A click on the control whose corner is at toolkit pixel (sx, sy).
  void click(int sx, int sy, int button = 1) { ed_.click(sx + INTO, sy + INTO, button); }
  // A click on overview cell (cx, cy) of World view (cells at 64 + c).
  // Whether it shows depends on the click (a right click, or one on a
  // read-only overview, shows nothing), so the files tell what it did.
  void click_cell(int cx, int cy, int button = 1) {
    ed_.press(64 + cx, 64 + cy, button, false, 0);
    ed_.park();
    ed_.settle();
  }

  // F10, and the shot it wrote, kept as an artifact under `name`.
  Shot snap(const std::string &name) {
    Shot s = ed_.snap(name);
    if (!s.ok()) return s;
    EXPECT_EQ(s.w, 640) << name;
    EXPECT_EQ(s.h, 480) << name;
    EXPECT_GT(distinct_colours(s, 0, 0, 639, 479), 3) << name << " is not drawn";
    return s;
  }

  // Esc, yes to "Are you sure", then the exit save's question: a number to
  // save under, or -1 to cancel it.
  void quit(int save_as) {
    key("Escape");
    key("y");
    if (save_as < 0)
      key("Escape");
    else if (save_as == 0)
      key("Return");
    else
      ed_.number(save_as);
  }
  void expect_clean_exit() {
    ASSERT_EQ(ed_.wait_exit(), 0) << ed_.out();
    std::string o = ed_.out();
    const std::string last = "Thankyou for using the ZAR World Editor.\n";
    ASSERT_GE(o.size(), last.size());
    EXPECT_EQ(o.substr(o.size() - last.size()), last) << o;
    EXPECT_EQ(ed_.bootlog().find("BUG:"), std::string::npos) << ed_.bootlog();
  }
  void expect_map1_as_shipped(const char *why) {
    for (const char *ext : kFiles) EXPECT_TRUE(Same(file(1, ext), original_[ext])) << ext << ": " << why;
  }

  // The pointer rests over the panel, away from every control.
  e2e::EditorSession ed_{616, 296};
  std::map<std::string, std::string> original_;
  int width_ = 0;
};

TEST_F(EditorE2E, TabsAndKeysOpenEveryPageAndEachIsShot) {
  start();
  Shot about = snap("about");
  key("1");
  Shot world = snap("world_view");
  click(100, 4);  // the "Background" tab
  Shot background = snap("background");
  key("3");
  snap("sprites");
  click(268, 4);  // "Roof"
  snap("roof");
  key("5");
  snap("lights");
  key("1");
  click(496, 384);  // "Connections"
  Shot connections = snap("connections");
  key("Escape");  // its Finish
  key("0");
  Shot again = snap("about_again");

  ASSERT_TRUE(about.ok() && world.ok() && background.ok() && connections.ok() && again.ok());
  EXPECT_TRUE(same_page(about, again)) << "the About page is built the same way each time";
  EXPECT_NE(about.rgb, world.rgb);
  // World view's overview holds the map's colours; the painting modes'
  // pages show the map view; the connections page its own box.
  EXPECT_GT(distinct_colours(world, 64, 64, 64 + 63, 64 + 63), 4);
  EXPECT_GT(distinct_colours(background, 32, 72, 32 + 255, 72 + 255), 20);
  EXPECT_NE(connections.colour(200, 140), world.colour(200, 140));

  quit(-1);
  expect_clean_exit();
  expect_map1_as_shipped("nothing was saved");
}

TEST_F(EditorE2E, TheCurrentModesKeyDoesNothingAndEscCanBeAnsweredNo) {
  start();
  key("1");
  std::vector<unsigned char> world = ed_.current().rgb;
  ed_.key("1", false);
  EXPECT_EQ(ed_.current().rgb, world);
  key("Escape");
  key("n");
  EXPECT_TRUE(ed_.running());
  EXPECT_EQ(ed_.current().rgb, world) << "the screen is put back after the question";
  quit(-1);
  expect_clean_exit();
}

TEST_F(EditorE2E, PaintedBlocksSurviveSaveQuitAndRestart) {
  start();
  key("1");
  click_cell(50, 10);  // read-only: nothing is painted
  click(500, 256);     // "Read-Only" becomes "Can Edit "
  click_cell(width_ - 2, 40);  // an 8 x 8 block, moved back to end at the edge
  ed_.act("mousemove " + std::to_string(64 + 3 + 4) + " " + std::to_string(64 + 3 + 4) +
          " mousedown 1 mousedown 3 sleep 0.3 mouseup 3 mouseup 1");  // both buttons: 32 x 32
  ed_.park();
  ed_.settle();
  quit(0);  // saved under its own number
  expect_clean_exit();

  std::string want = original_[".map"];
  for (int cy = 40; cy < 48; cy++)
    for (int cx = width_ - 8; cx < width_; cx++) set_tile(want, width_, cx, cy, 0);
  for (int cy = 3; cy < 35; cy++)
    for (int cx = 3; cx < 35; cx++) set_tile(want, width_, cx, cy, 0);
  EXPECT_NE(want, original_[".map"]) << "the blocks must change something to be seen";
  EXPECT_TRUE(Same(file(1, ".map"), want));
  EXPECT_TRUE(Same(file(1, ".bak"), original_[".mz1"]));
  EXPECT_TRUE(Same(file(1, ".mz1"), original_[".mz1"]));
  EXPECT_TRUE(Same(file(1, ".mz2"), original_[".mz2"]));
  EXPECT_TRUE(Same(file(1, ".mz3"), original_[".mz3"]));

  // A second run reads what the first wrote.
  start();
  key("1");
  Shot after = snap("world_view_painted");
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.colour(64 + 5, 64 + 5), after.colour(64 + 30, 64 + 30));
  EXPECT_EQ(after.colour(64 + width_ - 1, 64 + 44), after.colour(64 + 5, 64 + 5));
  quit(-1);
  expect_clean_exit();
  EXPECT_TRUE(Same(file(1, ".map"), want));
}

// Ctrl-C (or kill) leaves the editor as Quit does: the exit save is offered,
// so the painted block is not lost, and the run ends with status 1.
TEST_F(EditorE2E, AnInterruptOffersTheExitSaveInsteadOfHanging) {
  start();
  key("1");
  click(500, 256);
  click_cell(width_ - 2, 40);
  ed_.park();
  ed_.settle();
  ed_.signal(SIGINT);
  key("Return");  // the exit save's question, under the open map's number
  ASSERT_EQ(ed_.wait_exit(), 1) << ed_.out();
  EXPECT_NE(ed_.out().find("mapwright: interrupted"), std::string::npos) << ed_.out();
  std::string want = original_[".map"];
  for (int cy = 40; cy < 48; cy++)
    for (int cx = width_ - 8; cx < width_; cx++) set_tile(want, width_, cx, cy, 0);
  EXPECT_TRUE(Same(file(1, ".map"), want));
  EXPECT_TRUE(Same(file(1, ".mz1"), original_[".mz1"]));
}

TEST_F(EditorE2E, RightClickNearTheEdgeThenAPaintingModeShowsOnlyTheMap) {
  start();
  key("1");
  click_cell(width_ - 1, 60, 3);  // the view's corner would be off the map
  key("2");
  Shot view = snap("background_at_the_edge");
  ASSERT_TRUE(view.ok());
  // Every cell of the 8 x 8 view is on the map: none is left black.
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 8; col++) {
      int black = 0;
      for (int py = 0; py < 32; py++)
        for (int px = 0; px < 32; px++) black += view.colour(32 + col * 32 + px, 72 + row * 32 + py) == 0;
      EXPECT_LT(black, 32 * 32) << "view cell " << col << "," << row << " is off the map";
    }
  quit(0);
  expect_clean_exit();
  expect_map1_as_shipped("nothing was changed");
}

TEST_F(EditorE2E, NeighboursAreSetAndTheSelfLinkIsAsked) {
  start();
  key("1");
  click(496, 384);  // "Connections"
  click(280, 152);  // north
  ed_.number(5);
  click(280, 184);  // south: this map itself, refused
  ed_.number(1);
  key("n");
  click(280, 216);  // east: this map itself, accepted
  ed_.number(1);
  key("y");
  click(280, 248);  // west: cancelled
  key("Escape");
  snap("connections_set");
  click(160, 288);  // "Finish"
  quit(0);
  expect_clean_exit();

  std::string map = file(1, ".map");
  ASSERT_EQ(map.size(), original_[".map"].size());
  EXPECT_EQ(header_word(map, 76), 5);
  EXPECT_EQ(header_word(map, 80), header_word(original_[".map"], 80));
  EXPECT_EQ(header_word(map, 84), 1);
  EXPECT_EQ(header_word(map, 88), header_word(original_[".map"], 88));
  std::string rest = map, shipped = original_[".map"];
  rest.replace(76, 16, 16, '\0');
  shipped.replace(76, 16, 16, '\0');
  EXPECT_TRUE(Same(rest, shipped)) << "only the neighbours changed";
}

TEST_F(EditorE2E, F2SavesUnderTheSameAndOtherNumbersAskingBeforeReplacingAMap) {
  ASSERT_TRUE(fs::exists(project("demo0002.map"))) << "the demo game has a map 2";
  std::map<std::string, std::string> map2;
  for (const char *ext : kFiles) map2[ext] = file(2, ext);
  start();

  key("F2");
  key("Return");  // under its own number
  expect_map1_as_shipped("saved unchanged");
  EXPECT_TRUE(Same(file(1, ".bak"), original_[".mz1"]));

  key("F2");
  ed_.number(7);  // no map 7 yet: no question
  for (const char *ext : kFiles) EXPECT_TRUE(Same(file(7, ext), original_[ext])) << ext;
  EXPECT_FALSE(exists(7, ".bak")) << "a new map has no backup";

  key("F2");
  ed_.number(2);  // map 2 exists: asked, and refused
  key("n");
  for (const char *ext : kFiles) EXPECT_TRUE(Same(file(2, ext), map2[ext])) << ext << " of map 2 was replaced";

  key("F2");
  ed_.number(2);  // asked again, and accepted
  key("y");
  for (const char *ext : kFiles) EXPECT_TRUE(Same(file(2, ext), original_[ext])) << ext;
  EXPECT_TRUE(Same(file(2, ".bak"), map2[".mz1"]));

  quit(-1);
  expect_clean_exit();
}

TEST_F(EditorE2E, TheExitSaveWritesTheMapAndKeepsABackup) {
  start();
  quit(0);
  expect_clean_exit();
  expect_map1_as_shipped("the exit save of an unchanged map");
  EXPECT_TRUE(Same(file(1, ".bak"), original_[".mz1"]));
  EXPECT_NE(ed_.bootlog().find("Stop Editor"), std::string::npos);
}

TEST_F(EditorE2E, AFailedSaveIsReportedAndLeavesTheFilesIntact) {
  start();
  key("1");
  click(500, 256);  // unlock, and paint: there is work to lose
  click_cell(10, 10);
  chmod(project("").c_str(), 0555);
  key("F2");
  key("Return");  // the save fails: an alert says so
  key("Return");  // OK
  EXPECT_TRUE(ed_.running()) << "editing goes on";
  expect_map1_as_shipped("the failed save");

  // At exit: asked to try again; yes asks for the number once more, and no
  // quits without saving.
  key("Escape");
  key("y");
  key("Return");  // fails
  key("y");       // try again
  key("Return");  // fails again
  key("n");       // quit without saving
  chmod(project("").c_str(), 0755);
  expect_clean_exit();
  expect_map1_as_shipped("both failed saves");
  EXPECT_FALSE(exists(1, ".bak"));
  for (const auto &e : fs::directory_iterator(project("")))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A disk that fills up under the save: the editor runs with a file size
// limit of 4 KiB (SIGXFSZ ignored, so a write past it fails with EFBIG, for
// any user), smaller than map 1's tile file. The alert tells of the failure,
// the files stay as shipped and editing goes on; once the limit is lifted
// the next save writes the painted map that stayed in memory.
TEST_F(EditorE2E, AFullDiskIsReportedAndTheEditsStayInMemory) {
  start({"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=4096:unlimited \"$0\""});
  key("1");
  click(500, 256);  // unlock, and paint
  click_cell(10, 10);
  key("F2");
  key("Return");  // the save fails: an alert says so
  key("Return");  // OK
  EXPECT_TRUE(ed_.running()) << "editing goes on";
  expect_map1_as_shipped("the save onto a full disk");
  for (const auto &e : fs::directory_iterator(project("")))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // Lifted as the editor's own user (root may lack the right to change
  // another user's limits).
  int lifted = 0;
  std::string as_editor = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  testutil::run_command(as_editor + "prlimit --pid " + std::to_string(ed_.pid()) + " --fsize=unlimited:unlimited",
                        &lifted);
  ASSERT_EQ(lifted, 0);
  key("F2");
  key("Return");  // saved under its own number
  quit(-1);
  expect_clean_exit();
  EXPECT_FALSE(Same(file(1, ".map"), original_[".map"])) << "the painted block was saved";
  EXPECT_TRUE(Same(file(1, ".bak"), original_[".mz1"]));
}

}  // namespace
