// Odd text typed into the editor's own fields: the real mapwright on a copy
// of the demo game under a private X server, every text and number field
// the Sprites mode asks for (the view position, the individual name, the
// location, the tag, the user strings, the speech file, a schedule entry's
// time and function, the owner, type and Find pickers), World view's
// neighbour number and the save dialog's map number given printf
// conversions, UTF-8, control characters and thousands of characters. The
// editor must keep running, keep each value within its field (and its room
// in the file), and save a map that maptool loads without a problem.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editorsession.h"
#include "support/testutil.h"

namespace {

// A point 6 pixels into a control placed at (x, y).
constexpr int INTO = 6;
constexpr int CELL = 32, VIEW_X = 32, VIEW_Y = 72;
int cell_x(int col) { return VIEW_X + CELL * col + 16; }
int cell_y(int row) { return VIEW_Y + CELL * row + 16; }

const std::string kFormats = "%n%s%x%n%s%p";
const std::string kUtf8 = "\xc3\x9cn\xc3\xaf\xc3\xa7\xc3\xb8\x64\xc3\xa9 \xe2\x82\xac \xe6\xbc\xa2\xe5\xad\x97 \xe2\x9c\x93";

// Thousands of characters, conversions among them.
std::string overlong() {
  std::string s;
  while (s.size() < 3000) s += "Ab%n%s-";
  return s;
}

// The object record of the file that stands at (x, y): its lines.
std::vector<std::string> record_at(const std::string &mz1, int x, int y) {
  std::istringstream in(mz1);
  std::vector<std::string> record, found;
  std::string line;
  const std::string at = "at " + std::to_string(x) + " " + std::to_string(y);
  auto done = [&] {
    for (const std::string &l : record)
      if (l.find_first_not_of(" \t") != std::string::npos && l.substr(l.find_first_not_of(" \t")) == at) found = record;
    record.clear();
  };
  while (std::getline(in, line)) {
    if (line.find("object ") != std::string::npos && line.find_first_not_of(" \t") == line.find("object ")) done();
    record.push_back(line);
  }
  done();
  return found;
}

// The value of a property line ("\t\tname X") of a record, or "" without one.
std::string property(const std::vector<std::string> &record, const std::string &key) {
  for (const std::string &l : record) {
    size_t p = l.find_first_not_of(" \t");
    if (p != std::string::npos && l.compare(p, key.size() + 1, key + " ") == 0) return l.substr(p + key.size() + 1);
  }
  return "";
}

class OddTextE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!ed_.tools()) GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
  }

  // The short odd texts: conversions, UTF-8 (which the toolkit's fields
  // read as keys it does not take) and control characters.
  void odd_short() {
    ed_.type_text(kFormats, 2, false);
    ed_.type_text(kUtf8, 2, false);
    ed_.key("ctrl+a ctrl+b ctrl+e ctrl+u ctrl+w", false);
  }
  // Everything odd, into the dialog that is open. The editor reads the keys
  // of the long text well after they were typed (and may drop some when its
  // key buffer is full); the key at the end, which always shows, tells when
  // it has read them all: Backspace in a text field, which is full, and a
  // digit in a number field, which holds 0 or -0 after the text.
  void odd_text(const char *last = "BackSpace") {
    odd_short();
    ed_.type_text(overlong(), 1, false);
    ed_.key_within(last, 60);
  }
  // A number field: the odd text and a run of 40 digits (the field keeps a
  // number that fits), Escape, then the field again with a number.
  void odd_number(int fx, int fy, int value) {
    ed_.click(fx + INTO, fy + INTO);
    odd_text("5");
    ed_.type_text(std::string(40, '9'), 2);
    ed_.key("Escape");
    ed_.click(fx + INTO, fy + INTO);
    for (char c : std::to_string(value)) ed_.key(std::string(1, c), false);
    ed_.key("Return");
  }

  e2e::EditorSession ed_;
};

TEST_F(OddTextE2E, EveryFieldStaysBoundedAndTheSavedMapLoads) {
  ASSERT_TRUE(ed_.start()) << ed_.why();
  ed_.key("3");  // Sprites
  odd_number(24, 40, 8);   // the view's X
  odd_number(112, 40, 8);  // and Y: Mira (10, 11) stands in column 2, row 3
  ed_.click(cell_x(2), cell_y(3));
  e2e::Shot picked = ed_.snap("oddtext_picked");

  ed_.click(32 + INTO, 360 + INTO);  // "Individual name"
  odd_text();
  ed_.key("Return");
  ed_.click(32 + INTO, 440 + INTO);  // "Object location": the list of locations,
  ed_.press(412 + INTO, 188 + INTO);  // "Add New"
  odd_text();
  ed_.key("Return");
  odd_number(420, 432, 7);  // "TAG"
  e2e::Shot named = ed_.snap("oddtext_named");
  ASSERT_TRUE(picked.ok() && named.ok());
  // The long texts stayed inside their fields: the controls beside them
  // are drawn as they were (apart from where the pointer rests, which the
  // editor draws into its picture).
  EXPECT_TRUE(picked.same(named, 300, 250, 599, 420) && picked.same(named, 600, 320, 639, 420))
      << "see e2e-artifacts/editor/oddtext_*.bmp";

  ed_.click(32 + INTO, 400 + INTO, 3);  // the owner from the list of names, which shows the odd one
  odd_short();
  ed_.grab("oddtext_owner_list");
  ed_.key("Escape");
  ed_.click(400 + INTO, 256 + INTO);  // "Object type": the template picker
  odd_text();
  ed_.grab("oddtext_type_picker");
  ed_.key("Escape");
  ed_.key("F3");  // "Find": the template picker once more
  odd_text();
  ed_.key("Escape");  // no template: "Nothing found."
  ed_.key("Return");

  ed_.click(468 + INTO, 368 + INTO);  // "Behaviour"
  ed_.click(512 + INTO, 344 + INTO);  // "Page 2"
  ed_.click(224 + INTO, 216 + INTO);  // "User string 1"
  odd_text();
  ed_.key("Return");
  ed_.click(224 + INTO, 248 + INTO);  // "User string 2"
  odd_text();
  ed_.key("Return");
  ed_.snap("oddtext_user_strings");
  ed_.click(224 + INTO, 344 + INTO);  // "Speech File": the file selector
  odd_text();
  ed_.grab("oddtext_file_selector");
  ed_.key("Return");  // the typed name is far too long: the editor says so
  ed_.grab("oddtext_speech_file");
  ed_.key("Return");  // OK
  ed_.click(512 + INTO, 152 + INTO);  // "Finish"

  ed_.click(564 + INTO, 336 + INTO);  // "Schedule"
  ed_.click(200, 94);                 // its first entry
  ed_.click(376 + INTO, 208 + INTO);  // "Time": no HH:MM in the odd text, so no time
  odd_text();
  ed_.key("Return");
  ed_.click(376 + INTO, 248 + INTO);  // the entry's function, from the list of functions
  odd_short();
  ed_.grab("oddtext_schedule_function");
  ed_.key("Escape");
  ed_.snap("oddtext_schedule");
  ed_.click(384 + INTO, 112 + INTO);  // "Finish"

  ed_.key("1");                       // World view
  ed_.click(496 + INTO, 384 + INTO);  // "Connections"
  ed_.click(280 + INTO, 152 + INTO);  // the map to the north, by number
  odd_text("5");
  ed_.key("Escape");
  ed_.grab("oddtext_connections");
  ed_.click(160 + INTO, 288 + INTO);  // "Finish"

  ed_.key("F2");  // the map number to save under, given the odd text: cancelled
  odd_text("5");
  ed_.key("Escape");
  ed_.key("F2");
  ed_.key("Return");  // under its own number
  ASSERT_TRUE(ed_.running()) << ed_.out();
  for (const std::string &step : ed_.stuck()) ADD_FAILURE() << "a step did not show: " << step;

  // What was typed is in the file, cut to each field's room.
  std::vector<std::string> mira = record_at(ed_.project_file("demo0001.mz1"), 10, 11);
  ASSERT_FALSE(mira.empty()) << "no object at 10 11";
  for (const char *key : {"name", "labels->location"}) {
    std::string value = property(mira, key);
    EXPECT_EQ(value.rfind(kFormats, 0), 0u) << key << " " << value;
    EXPECT_LE(value.size(), 31u) << key << " " << value;
    EXPECT_EQ(value.find_first_not_of(
                  " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"),
              std::string::npos)
        << key << " holds a character that cannot be typed: " << value;
  }
  EXPECT_EQ(property(mira, "tag"), "7");
  // The saved map loads without a problem.
  int status = -1;
  std::string report = testutil::run_command(std::string(MAPTOOL_PATH) + " check " + ed_.game_path("") + " 1 2>&1", &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("1 map checked, 0 with problems"), std::string::npos) << report;

  ed_.quit_and_save();
  EXPECT_EQ(ed_.wait_exit(), 0) << ed_.out();
}

}  // namespace
