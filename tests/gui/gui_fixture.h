// Headless set-up for the toolkit and dialog tests: Allegro without a
// display, a memory work screen, the toolkit started, a scripted mouse and
// keys fed through Allegro's key hooks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui.h"
#include "media/media.h"

// One look at the mouse: position and buttons.
struct MouseStep {
  int x, y, b;
};

// The scripted mouse: each read of the buttons moves on one step; the last
// step stays. Pauses are counted, never slept.
void mouse_script(const std::vector<MouseStep> &steps);
int mouse_pauses();
int mouse_button_reads();

// Keys as readkey values, one at a time as a person types.
void feed_keys(const std::vector<int> &keys);
int keys_left();
constexpr int keyval(int scan, int ascii = 0) { return (scan << 8) | ascii; }
// readkey value of a printable character as a US keyboard sends it.
int charkey(char c);
std::vector<int> typed(const std::string &text);
extern const int ENTER, ESC, BACKSPACE, TAB, UP, DOWN, LEFT, RIGHT, PGUP, PGDN, HOME, END;

// Starts Allegro headless at the given depth with a fresh toolkit and work
// screen cleared to black.
class GuiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  int pixel(int px, int py) const;
  // How many pixels of colour c lie in the box (inclusive).
  int count_colour(int x1, int y1, int x2, int y2, int c) const;
  int depth_ = 32;
};

// What has reached the boot log (Bug reports go there).
std::string gui_bootlog();
