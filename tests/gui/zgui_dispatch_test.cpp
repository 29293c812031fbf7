// The dispatcher's rules with a scripted mouse and fed keys: which control
// takes a click, when handlers run, key shortcuts, rebuilt tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_fixture.h"

namespace {

// What the handlers saw, in order.
std::vector<std::string> calls;
int seen_x, seen_y, seen_z, seen_buttons;
void left_a() {
  calls.push_back("left a");
  seen_x = x;
  seen_y = y;
  seen_z = z;
  seen_buttons = zg_input.mouse_b();
}
void right_a() { calls.push_back("right a"); }
void both_a() { calls.push_back("both a"); }
void left_b() { calls.push_back("left b"); }
void right_b() { calls.push_back("right b"); }
void key_1() { calls.push_back("key 1"); }
void key_2() { calls.push_back("key 2"); }

class Dispatch : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    calls.clear();
    seen_x = seen_y = seen_z = seen_buttons = -1;
  }
  // A click that is held for one look and then released; the pointer is
  // at (px, py) in toolkit coordinates (Allegro's position is 4 further).
  void click(int px, int py, int buttons = 1) {
    mouse_script({{px + 4, py + 4, buttons}, {px + 4, py + 4, 0}});
    ZG_Dispatch();
  }
};

// A text button "OK" at (100, 50) is 8 * 2 + 8 = 24 wide and 24 high, and
// both its right and bottom edges belong to it.
TEST_F(Dispatch, ATextButtonTakesClicksOnItsEdgesAndNotBeyond) {
  int b = ZG_TextButton(100, 50, "OK", left_a, nullptr, nullptr);
  ASSERT_EQ(b, 0);
  EXPECT_EQ(ZGlist[b].right, 124);
  EXPECT_EQ(ZGlist[b].bottom, 74);
  struct Case {
    int px, py;
    bool hit;
  } cases[] = {{100, 50, true}, {124, 74, true}, {124, 50, true}, {100, 74, true}, {99, 60, false},
               {125, 60, false}, {110, 49, false}, {110, 75, false}};
  for (const Case &c : cases) {
    calls.clear();
    click(c.px, c.py);
    EXPECT_EQ(calls.size(), c.hit ? 1u : 0u) << c.px << "," << c.py;
  }
  EXPECT_EQ(seen_x, 100) << "x is taken 4 pixels left of the pointer";
  EXPECT_EQ(seen_y, 74);
  EXPECT_EQ(seen_z, 1);
}

TEST_F(Dispatch, EachButtonCombinationCallsItsOwnHandler) {
  ZG_TextButton(100, 50, "Button", left_a, both_a, right_a);
  for (auto [buttons, expected] : std::vector<std::pair<int, std::string>>{
           {1, "left a"}, {2, "right a"}, {3, "both a"}}) {
    calls.clear();
    click(110, 60, buttons);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], expected);
  }
}

TEST_F(Dispatch, AClickWithoutAHandlerFallsThroughToALaterControl) {
  ZG_TextButton(100, 50, "Left only", left_a, nullptr, nullptr);
  ZG_Region(90, 40, 200, 60, nullptr, nullptr, right_b);
  click(110, 60, 2);
  EXPECT_EQ(calls, std::vector<std::string>{"right b"});
  calls.clear();
  click(110, 60, 1);
  EXPECT_EQ(calls, std::vector<std::string>{"left a"}) << "the first qualifying control wins";
  calls.clear();
  click(110, 60, 3);
  EXPECT_TRUE(calls.empty()) << "nobody handles both buttons";
}

TEST_F(Dispatch, TheMiddleButtonPressesTheFirstHitControlWithoutCallingIt) {
  int on = 0;
  int t = ZG_ToggleButton(100, 50, "Grid", nullptr, nullptr, nullptr, &on);
  ZG_TextButton(100, 50, "Under", left_b, nullptr, nullptr);
  click(110, 60, 4);
  EXPECT_EQ(on, 1) << "the toggle flipped";
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ZGlist[t].state, ZG_NONE);
}

TEST_F(Dispatch, ABoundKeyWinsOverAClickInTheSameCall) {
  ZG_TextButton(100, 50, "OK", left_a, nullptr, nullptr);
  ZG_AddKey(KEY_F1, key_1);
  feed_keys({keyval(KEY_F1)});
  click(110, 60);
  EXPECT_EQ(calls, std::vector<std::string>{"key 1"});
  EXPECT_EQ(z, 0);
}

TEST_F(Dispatch, AnUnboundKeyIsDroppedAndTheClickStillCounts) {
  ZG_TextButton(100, 50, "OK", left_a, nullptr, nullptr);
  ZG_AddKey(KEY_F1, key_1);
  feed_keys({keyval(KEY_F2), keyval(KEY_F1)});
  click(110, 60);
  EXPECT_EQ(calls, std::vector<std::string>{"left a"});
  EXPECT_EQ(keys_left(), 1) << "one key per call";
  calls.clear();
  mouse_script({});
  while (keys_left() > 0 && calls.size() < 2) ZG_Dispatch();
  EXPECT_EQ(calls, std::vector<std::string>{"key 1"});
}

TEST_F(Dispatch, TheFirstKeyEntryWithAHandlerIsTheOneCalled) {
  ZG_AddKey(KEY_F5, nullptr);
  ZG_AddKey(KEY_F5, key_1);
  ZG_AddKey(KEY_F5, key_2);
  feed_keys({keyval(KEY_F5)});
  ZG_Dispatch();
  EXPECT_EQ(calls, std::vector<std::string>{"key 1"});
}

TEST_F(Dispatch, TheKeyTableHolds128AndDropsThe129th) {
  for (int i = 0; i < ZG_MAXKEYS; i++) ZG_AddKey(KEY_F1, nullptr);
  ZG_AddKey(KEY_F2, key_2);
  feed_keys({keyval(KEY_F2)});
  ZG_Dispatch();
  EXPECT_TRUE(calls.empty());
  ZG_KillAll();
  ZG_AddKey(KEY_F2, key_2);
  feed_keys({keyval(KEY_F2)});
  ZG_Dispatch();
  EXPECT_EQ(calls, std::vector<std::string>{"key 2"}) << "ZG_KillAll empties the key table";
}

TEST_F(Dispatch, AFullControlTableCreatesNothingAndMinusOneIsIgnored) {
  for (int i = 0; i < ZGtot; i++) ASSERT_EQ(ZG_Region(0, 0, 10, 10, left_b, nullptr, nullptr), i);
  EXPECT_EQ(ZG_TextButton(300, 300, "More", left_a, nullptr, nullptr), -1);
  EXPECT_EQ(ZG_Region(300, 300, 5, 5, left_a, nullptr, nullptr), -1);
  int before = count_colour(290, 290, 400, 340, makecol(0, 0, 0));
  for (int op = 0; op < 4; op++) {
    ZG_UpdateText(-1, "x");
    ZG_SetInText(-1, "x");
    ZG_SetFocus(-1);
    ZG_ResetFocus(-1);
  }
  EXPECT_EQ(count_colour(290, 290, 400, 340, makecol(0, 0, 0)), before) << "nothing was drawn";
  click(300, 300);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Dispatch, AButtonWaitsForTheReleaseBeforeItsHandlerRuns) {
  ZG_TextButton(100, 50, "OK", left_a, nullptr, nullptr);
  // Held for four looks, then released.
  mouse_script({{110, 60, 1}, {110, 60, 1}, {110, 60, 1}, {110, 60, 1}, {110, 60, 0}});
  ZG_Dispatch();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(seen_buttons, 0) << "the handler ran after the release";
  EXPECT_EQ(mouse_pauses(), 3) << "50 ms pauses while held";
  EXPECT_EQ(ZGlist[0].state, ZG_UP) << "a text button comes back up";
}

TEST_F(Dispatch, ARegionRepeatsWhileHeldWithThePointerFollowed) {
  ZG_Region(0, 0, 256, 256, left_a, nullptr, nullptr);
  std::vector<MouseStep> drag;
  for (int i = 0; i < 5; i++) drag.push_back({20 + 10 * i, 30 + 5 * i, 1});
  std::vector<std::pair<int, int>> points;
  for (const MouseStep &s : drag) {
    mouse_script({s});
    ZG_Dispatch();
    points.emplace_back(seen_x, seen_y);
    EXPECT_EQ(seen_buttons, 1) << "no wait for the release";
  }
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(points.front(), std::make_pair(16, 26));
  EXPECT_EQ(points.back(), std::make_pair(56, 46));
}

TEST_F(Dispatch, AButtonHeldTooLongTimesOutOnStandardError) {
  ZG_TextButton(100, 50, "OK", left_a, nullptr, nullptr);
  mouse_script({{110, 60, 1}});
  testing::internal::CaptureStderr();
  ZG_Dispatch();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "ZAR GUI: Timed out waiting for mouse to respond (gui/zgui line 564)\n"
            "Mouse says 1\n");
  EXPECT_EQ(mouse_pauses(), 254);
  EXPECT_EQ(calls.size(), 1u) << "the dispatch goes on as if released";
}

// A handler that switches to another screen.
void rebuild() {
  calls.push_back("rebuild");
  ZG_KillAll();
  SetColor(makecol(0, 0, 90));
  DrawScreenBox(0, 0, 639, 479);
  ZG_SetFocus(ZG_TextButton(400, 400, "New", left_b, nullptr, nullptr));
}

TEST_F(Dispatch, AHandlerThatRebuildsTheScreenKeepsTheOldControlOff) {
  int old = ZG_TextButton(100, 50, "Switch", rebuild, nullptr, nullptr);
  click(110, 60);
  EXPECT_EQ(calls, std::vector<std::string>{"rebuild"});
  EXPECT_TRUE(didkill);
  EXPECT_EQ(count_colour(100, 50, 156, 74, makecol(0, 0, 90)), 57 * 25) << "the old button was not drawn back";
  EXPECT_STREQ(ZGlist[old].text, "New") << "the slot holds the new screen's control";
  EXPECT_EQ(ZGlist[old].state, ZG_DOWN) << "the new screen's marked choice stays marked";
}

TEST_F(Dispatch, ATabStaysDownAfterItsClick) {
  int tab = ZG_Tab(0, 0, "About", left_a, nullptr, nullptr);
  EXPECT_EQ(ZGlist[tab].state, ZG_REST);
  click(10, 10);
  EXPECT_EQ(ZGlist[tab].state, ZG_DOWN);
}

TEST_F(Dispatch, ClicksAreIgnoredOnceRunningIsCleared) {
  ZG_TextButton(100, 50, "OK", left_a, nullptr, nullptr);
  ZG_AddKey(KEY_F1, key_1);
  running = 0;
  feed_keys({keyval(KEY_F1)});
  click(110, 60);
  click(110, 60);
  running = 1;
  EXPECT_EQ(calls, std::vector<std::string>{"key 1"}) << "keys still work";
}

TEST_F(Dispatch, DragflagCountsDownOncePerCall) {
  dragflag = 2;
  ZG_Dispatch();
  EXPECT_EQ(dragflag, 1);
  ZG_Dispatch();
  ZG_Dispatch();
  EXPECT_EQ(dragflag, 0);
}

TEST_F(Dispatch, AnIdleCallRestsAndABusyOneDoesNot) {
  ZG_Region(0, 0, 100, 100, left_a, nullptr, nullptr);
  mouse_script({{300, 300, 0}});
  ZG_Dispatch();
  EXPECT_GT(mouse_pauses(), 0) << "nothing to do: a short rest";
  mouse_script({{50, 50, 1}});
  ZG_Dispatch();
  EXPECT_EQ(mouse_pauses(), 0) << "painting goes on at once";
}

}  // namespace

// Bindings with a modifier mask beside plain ones on the same scancodes: a
// plain binding takes its key with any modifiers unless a masked binding of
// the same key wants exactly those; Ctrl also counts when the key came with
// a control character (Allegro's Ctrl+letter) after Ctrl was let go.
TEST_F(Dispatch, ModifierBindingsTakeOnlyTheirCombinationAndLeavePlainKeysAlone) {
  static const auto undo = [] { calls.push_back("undo"); };
  static const auto redo = [] { calls.push_back("redo"); };
  static const auto plain_z = [] { calls.push_back("plain z"); };
  static const auto plain_y = [] { calls.push_back("plain y"); };
  struct Case {
    int key;
    int shifts;
    const char *expected;  // null: nothing is called
  };
  const Case cases[] = {
      {keyval(KEY_Z, 'z'), 0, "plain z"},
      {keyval(KEY_Z, 'Z'), KB_SHIFT_FLAG, "plain z"},
      {keyval(KEY_Z, 26), KB_CTRL_FLAG, "undo"},
      {keyval(KEY_Z, 26), 0, "undo"},  // Ctrl already up, the character tells
      {keyval(KEY_Z, 26), KB_CTRL_FLAG | KB_SHIFT_FLAG, "redo"},
      {keyval(KEY_Z, 26), KB_CTRL_FLAG | KB_ALT_FLAG, "plain z"},
      {keyval(KEY_Y, 'y'), 0, "plain y"},
      {keyval(KEY_Y, 25), KB_CTRL_FLAG, "redo"},
      {keyval(KEY_Y, 25), KB_CTRL_FLAG | KB_SHIFT_FLAG, "plain y"},
      {keyval(KEY_X, 24), KB_CTRL_FLAG, nullptr},
  };
  for (const Case &c : cases) {
    ZG_KillAll();
    ZG_AddKey(KEY_Z, plain_z);
    ZG_AddKey(KEY_Y, plain_y);
    const int all = KB_CTRL_FLAG | KB_SHIFT_FLAG | KB_ALT_FLAG;
    ZG_AddKeyMod(KEY_Z, all, KB_CTRL_FLAG, undo);
    ZG_AddKeyMod(KEY_Z, all, KB_CTRL_FLAG | KB_SHIFT_FLAG, redo);
    ZG_AddKeyMod(KEY_Y, all, KB_CTRL_FLAG, redo);
    calls.clear();
    key_shifts = c.shifts;
    feed_keys({c.key});
    ZG_Dispatch();
    key_shifts = 0;
    std::vector<std::string> want;
    if (c.expected) want.push_back(c.expected);
    EXPECT_EQ(calls, want) << "key " << std::hex << c.key << " shifts " << c.shifts;
  }
}
