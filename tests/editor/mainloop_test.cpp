// The rest between main loop passes: when a pass must run, and that the
// wait sleeps instead of spinning until it must.
#include "editorfix.h"
#include "gui/gui.h"

namespace {

TEST(MainLoopWake, RunsAPassOnlyWhenSomethingCanHaveChanged) {
  const EDITOR_INPUT still{0, 100, 100, 0, 50};
  const struct {
    const char *what;
    EDITOR_INPUT now;
    int ticks_matter;
    int want;
  } cases[] = {
      {"nothing happened", {0, 100, 100, 0, 50}, 1, 0},
      {"a tick, no update function", {0, 100, 100, 0, 51}, 0, 0},
      {"a tick for an animated view", {0, 100, 100, 0, 51}, 1, 1},
      {"a key", {1, 100, 100, 0, 50}, 0, 1},
      {"the pointer moved", {0, 101, 100, 0, 50}, 0, 1},
      {"the pointer moved down", {0, 100, 99, 0, 50}, 0, 1},
      {"a button went down", {0, 100, 100, 1, 50}, 0, 1},
  };
  for (auto &c : cases) EXPECT_EQ(EditorMustPass(still, c.now, c.ticks_matter), c.want) << c.what;

  const EDITOR_INPUT held{0, 100, 100, 1, 50};
  EXPECT_EQ(EditorMustPass(held, {0, 100, 100, 1, 50}, 0), 0) << "a held button, same tick";
  EXPECT_EQ(EditorMustPass(held, {0, 100, 100, 1, 51}, 0), 1) << "a held button repeats once a tick";
  EXPECT_EQ(EditorMustPass(held, {0, 100, 100, 0, 50}, 0), 1) << "the button was let go";
}

int naps, nap_ms, move_after;
int fake_x() { return naps >= move_after ? 200 : 100; }
int fake_y() { return 100; }
int fake_b() { return 0; }
void fake_pause(int ms) {
  naps++;
  nap_ms += ms;
}

TEST(MainLoopRest, SleepsUntilThePointerMoves) {
  ZG_INPUT saved = zg_input;
  zg_input = {fake_x, fake_y, fake_b, fake_pause};
  unsigned char was_running = running;
  void (*was_update)() = EdUpdateFunc;
  running = 1;
  EdUpdateFunc = nullptr;

  naps = 0;
  move_after = 1000000;
  EditorRest();  // the first rest learns where the pointer is
  naps = nap_ms = 0;
  move_after = 40;
  EditorRest();
  EXPECT_EQ(naps, 40) << "woke as soon as the pointer moved, not before";
  EXPECT_GE(nap_ms, 40 * 1);

  running = 0;  // a loop that is ending never waits
  naps = 0;
  move_after = 1000000;
  EditorRest();
  EXPECT_EQ(naps, 0);

  zg_input = saved;
  running = was_running;
  EdUpdateFunc = was_update;
}

}  // namespace
