// The area editor as a designer uses it: mapwright -area on a copy of the
// demo game under a private X server, driven with real clicks and keys
// (xdotool). The cart (96 x 64 pixels, 3 x 2 cells) gets new rectangles in
// both orientations, one of them back to its default size; the direction is
// flipped, another template is looked at in the chooser and the chooser is
// cancelled; then the tool is quit. The drawn lines and rectangles are read
// from the screen, the printed lines from standard output and the boot log,
// and the printed lines, pasted into a copy of the resource script, load
// back as exactly those areas.
#include <allegro.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/e2e/editorsession.h"
#include "resources/fixture.h"
#include "resources/resources.h"

namespace fs = std::filesystem;

namespace {

// Corners of the tool's controls (toolkit pixels); a click goes a few
// pixels in.
constexpr int IN = 6;
constexpr int VERTICAL_X = 152, TABS_Y = 48, FLIP_X = 240, NEW_OBJECT_X = 368, BUTTONS_Y = 352;
constexpr int FIELD_X = 524;
int field_y(int k) { return 88 + 32 * k; }
enum { SOLID_X, SOLID_Y, SOLID_W, SOLID_H, ACTIVE_X, ACTIVE_Y, ACTIVE_W, ACTIVE_H };
constexpr int PICTURE_X = 64, PICTURE_Y = 112, LINES_X = 40, LINES_Y = 424;

bool white(const e2e::Shot &s, int px, int py) {
  int c = s.colour(px, py);
  return (c >> 16) > 240 && ((c >> 8) & 255) > 240 && (c & 255) > 240;
}
bool red(const e2e::Shot &s, int px, int py) {
  int c = s.colour(px, py);
  return (c >> 16) > 180 && ((c >> 8) & 255) < 30 && (c & 255) < 30;
}
bool blue(const e2e::Shot &s, int px, int py) {
  int c = s.colour(px, py);
  return (c >> 16) < 30 && ((c >> 8) & 255) < 30 && (c & 255) > 180;
}

// Every file of a folder tree and its bytes.
std::map<std::string, std::string> files_of(const std::string &dir) {
  std::map<std::string, std::string> all;
  for (const auto &e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) all[fs::relative(e.path(), dir).string()] = testutil::read_file(e.path().string());
  return all;
}

class AreaE2E : public ResourcesTest {
 protected:
  // A value typed into the field's number box.
  void type_into(int field, int value) {
    ed.click(FIELD_X + IN, field_y(field) + IN);
    for (char c : std::to_string(value)) ed.key(std::string(1, c), false);
    ed.key("Return");
  }
  e2e::EditorSession ed;
};

const char *const kPrinted =
    "# The areas of cart, for its entry in SECTION: CHARACTERS:\n"
    "setsolid      H 0 0 2 1\n"
    "setsolid      V 0 0 3 2\n"
    "setactivearea H 1 0 2 2\n"
    "setactivearea V 0 0 3 3\n";

TEST_F(AreaE2E, ADesignerMeasuresTheCartAndItsLinesLoadBack) {
  if (!ed.tools()) GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
  const std::map<std::string, std::string> before = files_of(ed.project_path(""));

  // The name is found whatever its case; the tool opens on the picture.
  ASSERT_TRUE(ed.start({"-area", "CART"}, [](const e2e::Shot &s) {
    return blue(s, PICTURE_X + 200, PICTURE_Y + 200) && white(s, PICTURE_X, PICTURE_Y + 16);
  })) << ed.why();
  e2e::Shot first = ed.grab("area-start");
  ASSERT_TRUE(first.ok());
  // The shipped areas: solid 0 0 3 1 in white, active 0 0 3 2 in red one
  // pixel inside.
  EXPECT_TRUE(white(first, PICTURE_X, PICTURE_Y + 16));
  EXPECT_TRUE(white(first, PICTURE_X + 48, PICTURE_Y + 32));
  EXPECT_TRUE(red(first, PICTURE_X + 1, PICTURE_Y + 48));
  EXPECT_TRUE(red(first, PICTURE_X + 48, PICTURE_Y + 64));
  EXPECT_TRUE(blue(first, PICTURE_X + 48, PICTURE_Y + 66));

  // Horizontal: a narrower solid part and an active part moved right.
  type_into(SOLID_W, 2);
  type_into(ACTIVE_X, 1);
  type_into(ACTIVE_W, 2);
  // The cart looks the same in every direction: nothing to see, but both
  // ways of flipping are taken.
  ed.click(FLIP_X + IN, TABS_Y + IN, 1, false);
  ed.key("space", false);
  // Vertical: taller rectangles, and a solid part moved right then given a
  // width of 0, which is the cart's own width again from the left.
  ed.click(VERTICAL_X + IN, TABS_Y + IN);
  type_into(SOLID_H, 2);
  type_into(ACTIVE_H, 3);
  type_into(SOLID_X, 1);
  type_into(SOLID_W, 0);
  // Another template looked at in the chooser, then cancelled.
  ed.click(NEW_OBJECT_X + IN, BUTTONS_Y + IN);
  for (const char *k : {"h", "e", "r", "o"}) ed.key(k, false);
  ed.key("Escape");

  // Back on the cart, horizontal: solid (0, 0) 64 x 32, active from (33, 1)
  // to (64, 64).
  e2e::Shot last = ed.grab("area-lines");
  ASSERT_TRUE(last.ok());
  EXPECT_TRUE(white(last, PICTURE_X, PICTURE_Y + 16));
  EXPECT_TRUE(white(last, PICTURE_X + 16, PICTURE_Y + 32));
  EXPECT_TRUE(red(last, PICTURE_X + 33, PICTURE_Y + 48));
  EXPECT_TRUE(red(last, PICTURE_X + 48, PICTURE_Y + 64));
  EXPECT_FALSE(white(last, PICTURE_X + 80, PICTURE_Y + 32));
  EXPECT_FALSE(red(last, PICTURE_X + 1, PICTURE_Y + 48));
  // The four lines as drawn, pixel for pixel in the built-in font.
  const std::vector<std::string> lines = {"setsolid      H 0 0 2 1", "setsolid      V 0 0 3 2",
                                          "setactivearea H 1 0 2 2", "setactivearea V 0 0 3 3"};
  BITMAP *text = create_bitmap_ex(8, 256, 32);
  ASSERT_NE(text, nullptr);
  clear_to_color(text, 0);
  for (size_t k = 0; k < lines.size(); k++) textout_ex(text, font, lines[k].c_str(), 0, 8 * k, 1, 0);
  int wrong = 0;
  for (int j = 0; j < 32; j++)
    for (int i = 0; i < 248; i++) wrong += (getpixel(text, i, j) == 1) != white(last, LINES_X + i, LINES_Y + j);
  destroy_bitmap(text);
  EXPECT_EQ(wrong, 0) << "the drawn lines differ; see e2e-artifacts/editor/area-lines.ppm";

  // Esc ends the tool with status 1 and the lines to paste.
  ed.key("Escape", false);
  EXPECT_EQ(ed.wait_exit(), 1);
  EXPECT_TRUE(ed.stuck().empty()) << ed.stuck()[0];
  EXPECT_NE(ed.out().find(kPrinted), std::string::npos) << ed.out();
  EXPECT_NE(ed.bootlog().find(kPrinted), std::string::npos);
  // No map was loaded or saved and the designer's files are as they were.
  EXPECT_EQ(files_of(ed.project_path("")), before);
  EXPECT_EQ(ed.bootlog().find("Load Map"), std::string::npos);

  // Pasted over the cart's own lines in a copy of the script, the printed
  // lines give the template exactly those areas.
  std::string script = ed.project_file("resource.txt");
  const std::string shipped =
      "  setsolid v 0 0 3 1\n  setsolid h 0 0 3 1\n  setactive v 0 0 3 2\n  setactive h 0 0 3 2\n";
  size_t at = script.find(shipped);
  ASSERT_NE(at, std::string::npos) << "the demo's cart entry has changed";
  std::string out = ed.out();
  std::string printed = out.substr(out.find(kPrinted), std::string(kPrinted).size());
  script.replace(at, shipped.size(), printed);
  fs::copy(ed.project_path(""), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Write("resource.txt", script);
  Load();
  int cart = getnum4char("cart");
  ASSERT_GE(cart, 0);
  const OBJECT &t = CHlist[cart];
  struct {
    const char *what;
    AREARECT got;
    std::vector<int> want;
  } rects[] = {{"solid H", t.solid[AREA_H], {0, 0, 2, 1}},
               {"solid V", t.solid[AREA_V], {0, 0, 3, 2}},
               {"active H", t.active[AREA_H], {1, 0, 2, 2}},
               {"active V", t.active[AREA_V], {0, 0, 3, 3}}};
  for (auto &r : rects) EXPECT_EQ((std::vector<int>{r.got.x, r.got.y, r.got.w, r.got.h}), r.want) << r.what;
}

}  // namespace
