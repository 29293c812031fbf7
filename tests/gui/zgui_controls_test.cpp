// Controls as they are created and drawn, and the drawing primitives, on a
// memory work screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "support/testutil.h"

namespace {

void handler() {}

using Controls = GuiTest;

TEST_F(Controls, TheNineColoursAreMadeInTheScreenFormat) {
  struct Case {
    int colour, r, g, b;
  } cases[] = {{QLG_LIGHTGRAY, 128, 128, 128}, {QLG_DARKGRAY, 96, 96, 96}, {QLG_YELLOW, 255, 255, 0},
               {QLG_RED, 200, 0, 0},         {QLG_LIGHTGREEN, 0, 200, 0}, {QLG_BLUE, 0, 0, 200},
               {QLG_BLACK, 0, 0, 0},         {QLG_WHITE, 255, 255, 255}, {QLG_DARKRED, 160, 0, 0}};
  for (const Case &c : cases) EXPECT_EQ(c.colour, makecol(c.r, c.g, c.b));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(running, 1);
}

TEST_F(Controls, ASecondInitKeepsTheTableAndTermEndsIt) {
  ZG_TextButton(0, 0, "Keep", handler, nullptr, nullptr);
  ZG_CONTROL *table = ZGlist;
  ZG_Init(5);
  EXPECT_EQ(ZGlist, table);
  EXPECT_EQ(ZGtot, 128);
  EXPECT_TRUE(ZGlist[0].flags & ZG_INUSE);
  ZG_Term();
  EXPECT_EQ(ZGlist, nullptr);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(copybitmap, nullptr);
  EXPECT_EQ(ZG_TextButton(0, 0, "After", handler, nullptr, nullptr), -1) << "no table, no control";
  ZG_Term();
  ZG_Init(128);
}

TEST_F(Controls, TextControlsTakeTheirSizeFromTheLabel) {
  int b = ZG_TextButton(10, 20, "Load map", handler, nullptr, nullptr);
  const ZG_CONTROL &c = ZGlist[b];
  EXPECT_EQ(c.width, 72);
  EXPECT_EQ(c.height, 24);
  EXPECT_EQ(c.right, 82);
  EXPECT_EQ(c.bottom, 44);
  EXPECT_EQ(c.kind, ZG_TEXTBUTTON);
  EXPECT_EQ(c.state, ZG_UP);
  EXPECT_EQ(c.textlimit, 8);
  EXPECT_STREQ(c.downtext, "Load map");
  int r = ZG_Region(5, 6, 30, 40, handler, nullptr, nullptr);
  EXPECT_EQ(ZGlist[r].right, 35);
  EXPECT_EQ(ZGlist[r].bottom, 46);
  EXPECT_EQ(ZGlist[r].flags, ZG_INUSE | ZG_REPEAT);
}

TEST_F(Controls, NewTextIsCutToTheCreationLabel) {
  int b = ZG_InputButton(10, 20, "X: 0     ", handler, nullptr, nullptr);
  ZG_UpdateText(b, "X: 123456789");
  EXPECT_STREQ(ZGlist[b].text, "X: 123456");
  ZG_SetInText(b, "a much longer down text");
  EXPECT_STREQ(ZGlist[b].downtext, "a much lo");
  ZG_UpdateText(b, "X: 1");
  EXPECT_STREQ(ZGlist[b].text, "X: 1");
}

TEST_F(Controls, ALabelLongerThanAControlHoldsIsCutAt255) {
  std::string label(400, 'w');
  int b = ZG_TextButton(0, 0, label.c_str(), handler, nullptr, nullptr);
  EXPECT_EQ(std::strlen(ZGlist[b].text), 255u);
  EXPECT_EQ(ZGlist[b].textlimit, 255);
}

// User text (names, file names) becomes labels; it is never a format.
TEST_F(Controls, LabelsWithFormatCharactersAreDrawnAsTheyStand) {
  int b = ZG_TextButton(10, 10, "%s%n%s%n", handler, nullptr, nullptr);
  ZG_UpdateText(b, "%n%n%n%n");
  ZG_Text(10, 100, "%s%s%s", QLG_WHITE);
  EXPECT_GT(count_colour(10, 100, 40, 108, QLG_WHITE), 0);
  EXPECT_EQ(DrawScreenText(0, 200, "%s", "%n"), 210);
}

TEST_F(Controls, AnInputButtonWithoutHandlersIsGrey) {
  ZG_InputButton(10, 10, "Editable", handler, nullptr, nullptr);
  ZG_InputButton(10, 50, "Readonly", nullptr, nullptr, nullptr);
  EXPECT_GT(count_colour(14, 18, 80, 26, QLG_WHITE), 20);
  EXPECT_EQ(count_colour(14, 18, 80, 26, QLG_LIGHTGRAY), 0);
  EXPECT_GT(count_colour(14, 58, 80, 66, QLG_LIGHTGRAY), 20);
  EXPECT_EQ(count_colour(15, 59, 80, 66, QLG_WHITE), 0);
}

TEST_F(Controls, AButtonDownShowsItsDownTextTwoPixelsLower) {
  int b = ZG_TextButton(10, 10, "I", handler, nullptr, nullptr);
  auto ink_rows = [&] {
    std::vector<int> rows;
    for (int j = 10; j <= 34; j++)
      if (count_colour(13, j, 23, j, QLG_BLACK) > 0) rows.push_back(j);
    return rows;
  };
  std::vector<int> up = ink_rows();
  ZG_SetFocus(b);
  std::vector<int> down = ink_rows();
  ASSERT_FALSE(up.empty());
  ASSERT_FALSE(down.empty());
  EXPECT_EQ(down.front() - up.front(), 2);
  ZG_ResetFocus(b);
  EXPECT_EQ(ink_rows(), up);
  EXPECT_EQ(getcolor(), QLG_WHITE) << "the current colour is white after drawing a control";
}

TEST_F(Controls, AToggleShowsTheLabelOfItsValue) {
  int on = 0;
  int t = ZG_ToggleButton(10, 10, "Off", handler, nullptr, nullptr, &on);
  ZG_SetInText(t, "On!");
  auto shown = [&] { return count_colour(13, 17, 40, 26, QLG_WHITE); };
  int off_ink = shown();
  on = 1;
  draw_button(t);
  EXPECT_NE(shown(), off_ink);
  EXPECT_EQ(ZGlist[t].state, ZG_NONE);
}

TEST_F(Controls, AToggleWithoutItsIntIsFatal) {
  EXPECT_EXIT(
      {
        testutil::stdout_to_stderr();
        ZG_ToggleButton(10, 10, "Broken", handler, nullptr, nullptr, nullptr);
      },
      testing::ExitedWithCode(1), "draw_button: Toggle Button has a NULL toggle pointer!(.|\n)*Broken");
}

TEST_F(Controls, HollowBoxesHaveAnInnerBevelOnlyWhenLarge) {
  DrawScreenBoxHollow(10, 10, 40, 40);
  EXPECT_EQ(pixel(10, 10), QLG_DARKGRAY);
  EXPECT_EQ(pixel(40, 40), QLG_WHITE);
  EXPECT_EQ(pixel(40, 10), QLG_DARKGRAY) << "the top edge is drawn over the right one";
  EXPECT_EQ(pixel(10, 40), QLG_DARKGRAY) << "the left edge over the bottom one";
  EXPECT_EQ(pixel(11, 20), QLG_DARKGRAY);
  EXPECT_EQ(pixel(39, 20), QLG_WHITE);
  EXPECT_EQ(pixel(20, 20), QLG_BLACK);
  EXPECT_EQ(getcolor(), QLG_WHITE);
  DrawScreenBoxHollow(100, 10, 200, 20);  // 10 high: no inner bevel
  EXPECT_EQ(pixel(150, 11), QLG_BLACK);
  EXPECT_EQ(pixel(199, 15), QLG_BLACK);
}

TEST_F(Controls, RaisedAndSunkenBoxesAreFilledWithTheFace) {
  int face = makecol(160, 160, 160);
  DrawScreenBox3D(10, 10, 60, 40);
  // The face fills (12, 12)..(58, 38); two pixels of bevel round it reach
  // the far corner (60, 40) itself, so a control's last row and column,
  // which still take its clicks, are drawn too.
  EXPECT_EQ(count_colour(12, 12, 58, 38, face), 47 * 27);
  for (int i : {0, 1}) {
    EXPECT_GT(getr(pixel(10 + i, 25)), getr(pixel(60 - i, 25))) << "light on the left, dark on the right " << i;
    EXPECT_GT(getr(pixel(30, 10 + i)), getr(pixel(30, 40 - i))) << "light above, dark below " << i;
    EXPECT_NE(pixel(60 - i, 25), face);
    EXPECT_NE(pixel(30, 40 - i), face);
  }
  EXPECT_EQ(pixel(61, 25), 0) << "nothing beyond the corner";
  EXPECT_EQ(pixel(30, 41), 0);
  DrawSunkBox3D(100, 10, 150, 40);
  EXPECT_EQ(count_colour(102, 12, 148, 38, face), 47 * 27);
  for (int i : {0, 1}) {
    EXPECT_LT(getr(pixel(100 + i, 25)), getr(pixel(150 - i, 25))) << i;
    EXPECT_LT(getr(pixel(120, 10 + i)), getr(pixel(120, 40 - i))) << i;
  }
}

TEST_F(Controls, TheMeterIsClampedAndFilledFromTheLeft) {
  struct Case {
    float fraction;
    int green;  // filled columns of the 98 inside
  } cases[] = {{0.0f, 1}, {0.5f, 50}, {1.0f, 99}, {2.0f, 99}, {-1.0f, 1}, {NAN, 1}};
  for (const Case &c : cases) {
    DrawScreenMeter(0, 0, 100, 10, c.fraction);
    EXPECT_EQ(count_colour(1, 5, 99, 5, QLG_LIGHTGREEN), c.green) << c.fraction;
  }
}

TEST_F(Controls, ClipBoxKeepsToTheScreen) {
  ClipBox(-50, -50, 100, 100, QLG_RED, swapscreen);
  EXPECT_EQ(pixel(0, 25), QLG_RED);
  EXPECT_EQ(pixel(50, 25), QLG_RED);
  EXPECT_EQ(pixel(25, 50), QLG_RED);
  ClipBox(600, 450, 100, 100, QLG_BLUE, swapscreen);
  EXPECT_EQ(pixel(620, 450), QLG_BLUE);
  EXPECT_EQ(pixel(639, 460), QLG_BLACK) << "640 is clipped by the picture itself";
}

TEST_F(Controls, TextGoesTenPixelsDownAtTheRememberedPlace) {
  EXPECT_EQ(DrawScreenText(20, 30, "%d %s", 12, "apples"), 40);
  SetColor(QLG_YELLOW);
  EXPECT_EQ(DrawScreenText(-1, -1, "next"), 50);
  EXPECT_GT(count_colour(20, 40, 60, 48, QLG_YELLOW), 0);
  std::string longer(1000, 'a');
  EXPECT_EQ(DrawScreenText(0, 100, "%s%s", longer.c_str(), longer.c_str()), 110) << "bounded";
}

TEST_F(Controls, PanelsAndText) {
  ZG_Panel(10, 10, 50, 30);
  EXPECT_EQ(pixel(30, 25), makecol(160, 160, 160));
  ZG_BlackPanel(100, 10, 50, 30);
  EXPECT_EQ(pixel(125, 25), QLG_BLACK);
  SetColor(QLG_BLUE);
  ZG_Text(200, 10, "Hi", QLG_RED);
  EXPECT_GT(count_colour(200, 10, 216, 18, QLG_RED), 0);
  EXPECT_EQ(getcolor(), QLG_BLUE) << "the colour before is kept";
}

TEST(Cmp, SortsNamesForQsort) {
  const char *names[] = {"SKELETON", "BAT", "GOBLIN", "bat"};
  qsort(names, 4, sizeof names[0], CMP);
  EXPECT_STREQ(names[0], "BAT");
  EXPECT_STREQ(names[1], "GOBLIN");
  EXPECT_STREQ(names[2], "SKELETON");
  EXPECT_STREQ(names[3], "bat");
}

}  // namespace
