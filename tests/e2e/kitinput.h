// Scripted keys and mouse for the dialog kit running in a test process on a
// private X server: keys go through Allegro's key hooks, the mouse through
// the GUI's mouse functions.
#pragma once

#include <vector>

namespace kitinput {

// One (x, y, buttons) step per look at the buttons; the last step stays.
struct MouseStep {
  int x, y, b;
};
extern std::vector<MouseStep> path;

// Empties the keys and the mouse path and puts the scripted ones in place.
void install();
// The keys to type next, one per pass of the dialog loop, starting only
// after the dialog has had a few looks (the kit empties the key buffer when
// it opens a dialog, as a stale key must not answer it).
void type(std::vector<int> keys);
// True once every key given has been read.
bool typed_all();
// Adds a key behind those still to be typed.
void add_key(int key);

}  // namespace kitinput
