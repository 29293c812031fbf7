// The key queue and the key waits, fed from scripted keys (no keyboard).
#include <gtest/gtest.h>

#include <cstring>

#include "media/media.h"
#include "media_fixtures.h"

namespace {

// Every test starts and ends with no modifier held and both key stores empty, because key_shifts
// and the queue are globals that outlive a test.
class MediaKeyQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    media_headless();
    key_shifts = 0;
    media_feed_keys({});
    FlushKeys();
    ClearMouseRanges();
  }
  void TearDown() override {
    key_shifts = 0;
    media_no_keyboard();
    FlushKeys();
  }
};

TEST_F(MediaKeyQueue, KeysComeOutInOrderAsScanCodes) {
  // GetKey drops the ASCII half of each value. The two reads at the end show that an empty queue
  // keeps answering 0 instead of waiting.
  media_feed_keys({keyval(KEY_A, 'a'), keyval(KEY_B, 'b'), keyval(KEY_ESC, 27)});
  EXPECT_EQ(GetKey(), KEY_A);
  EXPECT_EQ(GetKey(), KEY_B);
  EXPECT_EQ(GetKey(), KEY_ESC);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), 0);
}

TEST_F(MediaKeyQueue, HeldModifierSetsBit0x80) {
  struct Case {
    int shifts;
    int expected;
  };
  const Case cases[] = {
      {0, KEY_Q},
      {KB_SHIFT_FLAG, KEY_Q | 0x80},
      {KB_CTRL_FLAG, KEY_Q | 0x80},
      {KB_ALT_FLAG, KEY_Q | 0x80},
      {KB_MENU_FLAG, KEY_Q | 0x80},
      {KB_LWIN_FLAG, KEY_Q},  // the Windows keys do not count as modifiers
      {KB_NUMLOCK_FLAG, KEY_Q},
  };
  for (const Case &c : cases) {
    key_shifts = c.shifts;
    media_feed_keys({keyval(KEY_Q, 'q')});
    EXPECT_EQ(GetKey(), c.expected) << "shifts " << c.shifts;
  }
}

// The first GetKey moves keys into the queue until it is full: 1 to 4 fit, 5 does not, and 5 and 6
// are thrown away. So nothing is left to read although only one key was returned.
TEST_F(MediaKeyQueue, FifthKeyEmptiesAllegroBufferAndKeepsTheFourQueued) {
  media_feed_keys({keyval(KEY_1, '1'), keyval(KEY_2, '2'), keyval(KEY_3, '3'), keyval(KEY_4, '4'),
                   keyval(KEY_5, '5'), keyval(KEY_6, '6')});
  EXPECT_EQ(GetKey(), KEY_1);
  EXPECT_EQ(media_keys_left(), 0) << "the keys behind a full queue are discarded";
  EXPECT_EQ(GetKey(), KEY_2);
  EXPECT_EQ(GetKey(), KEY_3);
  EXPECT_EQ(GetKey(), KEY_4);
  EXPECT_EQ(GetKey(), 0);
}

// Nine keys go through four slots, three per round, so later rounds have to cross the end of the
// queue. Each round is drained first, which keeps it below the full-queue case.
TEST_F(MediaKeyQueue, QueueWrapsAroundItsFourSlots) {
  for (int round = 0; round < 3; round++) {
    media_feed_keys({keyval(KEY_A, 'a'), keyval(KEY_B, 'b'), keyval(KEY_C, 'c')});
    EXPECT_EQ(GetKey(), KEY_A);
    EXPECT_EQ(GetKey(), KEY_B);
    EXPECT_EQ(GetKey(), KEY_C);
    EXPECT_EQ(GetKey(), 0);
  }
}

TEST_F(MediaKeyQueue, FlushKeysEmptiesQueueAndAllegroBuffer) {
  media_feed_keys({keyval(KEY_A, 'a'), keyval(KEY_B, 'b')});
  EXPECT_EQ(GetKey(), KEY_A);  // B is now queued
  // C stays in Allegro's buffer because no GetKey follows it, so FlushKeys has to clear both
  // places.
  media_feed_keys({keyval(KEY_C, 'c')});
  FlushKeys();
  EXPECT_EQ(media_keys_left(), 0);
  EXPECT_EQ(GetKey(), 0);
}

TEST_F(MediaKeyQueue, WaitsReturnScanCodeOrAscii) {
  media_feed_keys({keyval(KEY_Y, 'y')});
  EXPECT_EQ(WaitForKey(), KEY_Y);
  key_shifts = KB_SHIFT_FLAG;
  media_feed_keys({keyval(KEY_Y, 'Y')});
  EXPECT_EQ(WaitForKey(), KEY_Y | 0x80);
  media_feed_keys({keyval(KEY_Y, 'Y')});
  // Shift is still held here, yet the result is plain 'Y': the 0x80 mark belongs to scan codes
  // only.
  EXPECT_EQ(WaitForAscii(), 'Y');
}

TEST_F(MediaKeyQueue, WithoutKeyboardEveryWaitReturnsAtOnce) {
  media_no_keyboard();
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(WaitForKey(), 0);
  EXPECT_EQ(WaitForAscii(), 0);
  // The text must survive, since a caller may show the buffer again after a failed input.
  char buf[16] = "keep";
  EXPECT_EQ(GetStringInput(buf, 10), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(zarcon_getinput(buf, 10), 0);
  EXPECT_STREQ(buf, "keep");
  FlushKeys();
}

}  // namespace
