// The key rules of the number, string and preview-list dialogs, one key at
// a time, as tables of key sequences and what they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/internal.h"
#include "gui_fixture.h"

namespace {

std::string step_name(NumberStep s) {
  switch (s) {
    case NumberStep::KEEP: return "keep";
    case NumberStep::ENTER: return "enter";
    case NumberStep::CANCEL: return "cancel";
    case NumberStep::LEAVE: return "leave";
  }
  return "?";
}

TEST(NumberKeys, Table) {
  struct Case {
    const char *what;
    long long start, min, max;
    std::vector<int> keys;
    const char *last_step;  // what the last key did
    long long value;
  } cases[] = {
      {"typing replaces the start", 5, 0, 100, typed("42"), "keep", 42},
      {"Enter ends in range", 5, 0, 100, {charkey('7'), ENTER}, "enter", 7},
      {"Enter out of range is refused", 5, 0, 100, {charkey('2'), charkey('5'), charkey('0'), ENTER}, "keep", 250},
      {"Backspace drops a digit", 5, 0, 100, {charkey('2'), charkey('5'), charkey('0'), BACKSPACE}, "keep", 25},
      {"Backspace first edits the start", 77, 0, 100, {BACKSPACE}, "keep", 7},
      {"Backspace at 0 drops the sign", -3, -10, 10, {BACKSPACE, BACKSPACE}, "keep", 0},
      {"minus flips the sign", 0, -10, 10, {charkey('-'), charkey('4')}, "keep", -4},
      {"minus twice", 0, -10, 10, {charkey('-'), charkey('-'), charkey('4')}, "keep", 4},
      {"minus is a first key too", 9, -10, 10, {charkey('-')}, "keep", 0},
      {"Esc cancels", 5, 0, 100, {charkey('3'), ESC}, "cancel", 3},
      {"Tab leaves unchecked", 5, 0, 100, {charkey('9'), charkey('9'), charkey('9'), TAB}, "leave", 999},
      {"Up leaves", 5, 0, 100, {UP}, "leave", 5},
      {"Down leaves", 5, 0, 100, {DOWN}, "leave", 5},
      {"Left leaves", 5, 0, 100, {LEFT}, "leave", 5},
      {"Right leaves", 5, 0, 100, {RIGHT}, "leave", 5},
      {"Home is ignored", 5, 0, 100, {HOME}, "keep", 5},
      {"letters are ignored", 5, 0, 100, {charkey('a')}, "keep", 0},
      {"ten digits stop short of overflow", 0, 0, 2147483647, typed("9999999999"), "keep", 999999999},
      {"the largest magnitude", 0, 0, 2147483647, typed("21474836399"), "keep", 2147483639},
      {"Enter at a negative bound", 0, -2100000000, 2100000000, {charkey('-'), charkey('1'), ENTER}, "enter", -1},
      {"keypad Enter", 5, 0, 100, {keyval(KEY_ENTER_PAD, 13)}, "enter", 5},
  };
  for (const Case &c : cases) {
    NumberField f = number_field(c.start);
    NumberStep s = NumberStep::KEEP;
    for (int k : c.keys) s = number_key(f, k, c.min, c.max);
    EXPECT_EQ(step_name(s), c.last_step) << c.what;
    EXPECT_EQ(f.value(), c.value) << c.what;
  }
}

TEST(TextKeys, Table) {
  struct Case {
    const char *what;
    const char *start;
    size_t limit;
    bool names;
    std::vector<int> keys;
    const char *text;
  } cases[] = {
      {"a name: upper case, space as _", "GOBLIN", 31, true, typed("a b"), "A_B"},
      {"kept as typed", "old", 31, false, typed("a b"), "a b"},
      {"Backspace first edits the old text", "GOBLIN", 31, true, {BACKSPACE}, "GOBLI"},
      {"then typing still replaces it", "GOBLIN", 31, true, {BACKSPACE, charkey('x')}, "X"},
      {"at the limit further keys are ignored", "", 3, false, typed("abcdef"), "abc"},
      {"Esc gives back the old text", "Old Text", 31, false, {charkey('z'), ESC}, "Old Text"},
      {"control keys are not text", "ab", 31, false, {keyval(KEY_F1), keyval(KEY_DEL, 127), TAB}, "ab"},
      {"digits and punctuation in names", "", 8, true, typed("12:30"), "12:30"},
  };
  for (const Case &c : cases) {
    TextField f;
    f.text = f.old = c.start;
    f.limit = c.limit;
    f.names = c.names;
    for (int k : c.keys) text_key(f, k);
    EXPECT_EQ(f.text, c.text) << c.what;
  }
  TextField f;
  f.limit = 5;
  EXPECT_EQ(text_key(f, ENTER), TextStep::ACCEPT);
  EXPECT_EQ(text_key(f, ESC), TextStep::CANCEL);
}

const char *sorted[] = {"BAT", "GOBLIN", "GRASS", "GRAVE", "ORC", "SKELETON", "TROLL"};
constexpr int LAST = 6;

TEST(PickKeys, Table) {
  struct Case {
    const char *what;
    const char *start;
    std::vector<int> keys;
    const char *text;
    int current;
  } cases[] = {
      {"starts at the first entry at or after the text", "GRB", {}, "GRB", 4},
      {"typing g r positions on GRASS", "BAT", typed("gr"), "GR", 2},
      {"Tab completes", "BAT", {charkey('g'), charkey('r'), TAB}, "GRASS", 2},
      {"Down takes the next entry", "GRASS", {DOWN}, "GRAVE", 3},
      {"Up takes the previous entry", "GRASS", {UP}, "GOBLIN", 1},
      {"Up stops at the first entry", "BAT", {UP, UP}, "BAT", 0},
      {"Down stops at the last entry", "TROLL", {DOWN, DOWN}, "TROLL", 6},
      {"PgDn moves a page", "BAT", {PGDN}, "GRAVE", 3},
      {"PgDn stops at the last", "ORC", {PGDN, PGDN}, "TROLL", 6},
      {"PgUp stops at the first", "GRASS", {PGUP}, "BAT", 0},
      {"End takes the last", "BAT", {END}, "TROLL", 6},
      {"Home takes the first", "ORC", {HOME}, "BAT", 0},
      {"past every entry: the last one", "ZZZ", {}, "ZZZ", 6},
      {"Backspace and a new position", "GRAVE", {BACKSPACE, BACKSPACE, BACKSPACE}, "GR", 2},
      {"no longer than the longest entry", "", typed("skeletonsss"), "SKELETON", 5},
  };
  for (const Case &c : cases) {
    PickList p = pick_list(sorted, LAST, 3, c.start);
    for (int k : c.keys) pick_key(p, k);
    EXPECT_EQ(p.text, c.text) << c.what;
    EXPECT_EQ(p.current, c.current) << c.what;
  }
}

TEST(PickKeys, EnterOnlyOnAnExactMatchAndEscEmpties) {
  PickList p = pick_list(sorted, LAST, 5, "");
  pick_key(p, charkey('g'));
  pick_key(p, charkey('r'));
  EXPECT_FALSE(p.exact());
  EXPECT_EQ(pick_key(p, ENTER), PickStep::KEEP);
  pick_key(p, TAB);
  EXPECT_TRUE(p.exact());
  EXPECT_EQ(pick_key(p, ENTER), PickStep::ACCEPT);
  EXPECT_EQ(pick_key(p, ESC), PickStep::CANCEL);
  EXPECT_EQ(p.text, "");
}

TEST(PickKeys, DuplicatesDoNotTrapTheArrows) {
  const char *dup[] = {"A", "B", "B", "C"};
  PickList p = pick_list(dup, 3, 5, "B");
  pick_key(p, DOWN);
  pick_key(p, DOWN);
  EXPECT_EQ(p.text, "C");
}

class CopyResult : public GuiTest {};

TEST_F(CopyResult, ALongerEntryIsCutWithABugReport) {
  char buf[8 + 4];
  std::memset(buf, '#', sizeof buf);
  EXPECT_FALSE(copy_result(buf, 8, "A_VERY_LONG_NAME", "test list"));
  EXPECT_STREQ(buf, "A_VERY_");
  EXPECT_EQ(buf[8], '#') << "nothing past the buffer";
  EXPECT_NE(gui_bootlog().find("BUG: test list: 'A_VERY_LONG_NAME' cut to 7 characters"), std::string::npos);
  EXPECT_TRUE(copy_result(buf, 8, "SHORT", "test list"));
  EXPECT_STREQ(buf, "SHORT");
}

}  // namespace
