// The hand-drawn dialogs run whole, headless: keys fed one at a time, the
// work screen a memory bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace {

std::vector<int> concat(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using InputDialogs = GuiTest;

TEST_F(InputDialogs, InputIntegerValueRefusesOutOfRangeAndCancelsToTheDefault) {
  struct Case {
    const char *what;
    std::vector<int> keys;
    int result;
  } cases[] = {
      {"250 refused, Backspace to 25", concat(typed("250"), {ENTER, BACKSPACE, ENTER}), 25},
      {"Esc gives the default", concat(typed("250"), {ESC}), 5},
      {"Enter on the default", {ENTER}, 5},
      {"Tab starts a new number", concat(typed("7"), concat({TAB}, concat(typed("42"), {ENTER}))), 42},
      {"Tab out of range, then Enter refused", concat(typed("999"), {TAB, ENTER, charkey('8'), ENTER}), 8},
  };
  for (const Case &c : cases) {
    feed_keys(c.keys);
    EXPECT_EQ(InputIntegerValue(-1, -1, 0, 100, 5), c.result) << c.what;
    EXPECT_EQ(keys_left(), 0) << c.what;
  }
}

TEST_F(InputDialogs, InputIntegerValuePIsMinusOneWhenCancelledEvenInRange) {
  feed_keys({ESC});
  EXPECT_EQ(InputIntegerValueP(-1, -1, -5, 5, 2, "Enter Density"), -1);
  feed_keys(concat(typed("-1"), {ENTER}));
  EXPECT_EQ(InputIntegerValueP(-1, -1, -5, 5, 2, "Enter Density"), -1) << "a typed -1 looks the same";
  feed_keys(concat(typed("3"), {ENTER}));
  EXPECT_EQ(InputIntegerValueP(-1, -1, -5, 5, 2, "Enter Density"), 3);
}

TEST_F(InputDialogs, InputIntegerReturnsTheKeyAndTheCancelMarker) {
  int v = 12;
  feed_keys({charkey('3'), UP});
  EXPECT_EQ(InputInteger(10, 10, &v, 0, 5), KEY_UP);
  EXPECT_EQ(v, 3);
  feed_keys({charkey('-'), charkey('4'), ESC});
  EXPECT_EQ(InputInteger(10, 10, &v, 0, 5), KEY_ESC);
  EXPECT_EQ(v, INPUT_CANCELLED);
}

TEST_F(InputDialogs, TheNumberIsGreyWhileOutOfRange) {
  int face = makecol(160, 160, 160);
  int v = 50;
  feed_keys({TAB});
  InputInteger(10, 10, &v, 0, 100);
  EXPECT_GT(count_colour(11, 11, 130, 22, QLG_WHITE), 0);
  EXPECT_EQ(count_colour(11, 11, 130, 22, face), 0);
  v = 500;
  feed_keys({TAB});
  InputInteger(10, 10, &v, 0, 100);
  EXPECT_EQ(count_colour(11, 11, 130, 22, QLG_WHITE), 0);
  EXPECT_GT(count_colour(11, 11, 130, 22, face), 0);
}

TEST_F(InputDialogs, TheScreenComesBackAfterADialog) {
  SetColor(makecol(0, 100, 0));
  DrawScreenBox(0, 0, 639, 479);
  feed_keys({ESC});
  InputIntegerValue(-1, -1, 0, 10, 1);
  EXPECT_EQ(count_colour(0, 0, 639, 479, makecol(0, 100, 0)), 640 * 480);
}

TEST_F(InputDialogs, InputStringMakesNames) {
  char buf[32] = "GOBLIN";
  feed_keys(concat(typed("a b"), {ENTER}));
  InputString(-1, -1, "Enter a name:", sizeof buf, buf);
  EXPECT_STREQ(buf, "A_B");
  for (size_t i = 4; i < sizeof buf; i++) EXPECT_EQ(buf[i], 0) << "zero padded";
}

TEST_F(InputDialogs, InputIStringTakes31OfA32ByteBufferAndEscRestores) {
  char buf[32 + 8];
  std::memset(buf, '#', sizeof buf);
  std::strcpy(buf, "Old Name");
  feed_keys(concat(typed(std::string(40, 'q')), {ENTER}));
  InputIString(-1, -1, "Enter the character's individual name:", 32, buf);
  EXPECT_EQ(std::string(buf), std::string(31, 'q'));
  for (size_t i = 32; i < sizeof buf; i++) EXPECT_EQ(buf[i], '#') << "nothing past the buffer";
  std::strcpy(buf, "Old Name");
  feed_keys(concat(typed("New"), {ESC}));
  InputIString(-1, -1, "Enter the user string:", 32, buf);
  EXPECT_STREQ(buf, "Old Name");
}

TEST_F(InputDialogs, AnUnterminatedBufferIsReadNoFurtherThanItsSize) {
  char buf[6 + 4];
  std::memset(buf, 'x', sizeof buf);
  feed_keys({ENTER});
  InputString(-1, -1, "Enter the time (HH:MM)", 6, buf);
  EXPECT_STREQ(buf, "xxxxx");
}

TEST_F(InputDialogs, ALongTextShowsItsEndBehindAMarker) {
  char buf[64] = "";
  feed_keys(concat(typed(std::string(30, 'a')), {ENTER}));
  InputString(100, 100, "Name:", sizeof buf, buf);
  EXPECT_EQ(std::strlen(buf), 30u);
}

// ---------------------------------------------------------------- preview list

const char *names[] = {"BAT", "GOBLIN", "GRASS", "GRAVE", "ORC", "SKELETON", "TROLL"};

struct PreviewCall {
  int x, y;
  std::string text;
  int exact;
  int painted;  // pixels the preview's fill reached
};
std::vector<PreviewCall> previews;
void record_preview(int px, int py, const char *text, int exact) {
  // Filling everything shows whether the preview is kept to its area.
  int magenta = makecol(255, 0, 255);
  rectfill(swapscreen, 0, 0, 639, 479, magenta);
  int painted = 0;
  for (int j = 0; j < 480; j++)
    for (int i = 0; i < 640; i++) painted += getpixel(swapscreen, i, j) == magenta;
  previews.push_back({px, py, text, exact, painted});
}

class PreviewList : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    previews.clear();
  }
};

TEST_F(PreviewList, TypingTabAndAnExactEnter) {
  char text[32] = "BAT";
  feed_keys({charkey('g'), charkey('r'), ENTER, TAB, ENTER});
  InputNameFromListWithFunc(-1, -1, "Choose a character:", 6, names, 5, text, sizeof text, 64, 64,
                            record_preview);
  EXPECT_STREQ(text, "GRASS");
  ASSERT_EQ(previews.size(), 5u) << "one preview per pass";
  EXPECT_EQ(previews[0].text, "BAT");
  EXPECT_EQ(previews[0].exact, 1);
  EXPECT_EQ(previews[2].text, "GR");
  EXPECT_EQ(previews[2].exact, 0);
  EXPECT_EQ(previews[3].text, "GR") << "Enter was refused";
  EXPECT_EQ(previews[4].text, "GRASS");
  EXPECT_EQ(previews[4].exact, 1);
}

TEST_F(PreviewList, ThePreviewIsKeptToItsArea) {
  char text[32] = "ORC";
  SetColor(makecol(0, 100, 0));
  DrawScreenBox(0, 0, 639, 479);
  feed_keys({ESC});
  InputNameFromListWithFunc(10, 10, "Pick:", 6, names, 5, text, sizeof text, 40, 30, record_preview);
  ASSERT_EQ(previews.size(), 1u);
  // The area starts right of the list column (8 letters: 64 pixels).
  EXPECT_EQ(previews[0].x, 10 + 64 + 161);
  EXPECT_EQ(previews[0].y, 21);
  EXPECT_EQ(previews[0].painted, 40 * 30);
  EXPECT_STREQ(text, "") << "Esc empties the result";
  EXPECT_EQ(count_colour(0, 0, 639, 479, makecol(0, 100, 0)), 640 * 480) << "and the screen is back";
}

TEST_F(PreviewList, ArrowsStopAtTheEndsOfTheList) {
  char text[32] = "SKELETON";
  feed_keys({DOWN, DOWN, DOWN, DOWN, ENTER});
  InputNameFromListWithFunc(-1, -1, "Choose:", 6, names, 5, text, sizeof text, 10, 10, record_preview);
  EXPECT_STREQ(text, "TROLL");
  std::strcpy(text, "GOBLIN");
  feed_keys({UP, UP, UP, PGUP, ENTER});
  InputNameFromListWithFunc(-1, -1, "Choose:", 6, names, 5, text, sizeof text, 10, 10, record_preview);
  EXPECT_STREQ(text, "BAT");
}

TEST_F(PreviewList, AnEntryLongerThanTheBufferIsCut) {
  char text[6 + 4];
  std::memset(text, '#', sizeof text);
  std::strcpy(text, "BAT");
  feed_keys({END, ENTER});
  InputNameFromListWithFunc(-1, -1, "Choose:", 6, names, 5, text, 6, 10, 10, record_preview);
  EXPECT_STREQ(text, "TROLL");
  std::strcpy(text, "BAT");
  feed_keys({END, UP, ENTER});
  InputNameFromListWithFunc(-1, -1, "Choose:", 6, names, 5, text, 6, 10, 10, record_preview);
  EXPECT_STREQ(text, "SKELE");
  for (size_t i = 6; i < sizeof text; i++) EXPECT_EQ(text[i], '#');
  EXPECT_NE(gui_bootlog().find("'SKELETON' cut to 5 characters"), std::string::npos);
}

}  // namespace
