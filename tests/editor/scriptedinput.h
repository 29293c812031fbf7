// Keys and mouse for headless mode tests: the toolkit reads a scripted
// pointer and a scripted key, so a test clicks, drags and presses through
// the real ZG_Dispatch.
#pragma once

namespace scripted {

// Installs the scripted key and mouse in the toolkit and the media layer;
// Stop puts the real ones back.
void Start();
void Stop();

// Presses a key (an Allegro scancode) and dispatches once.
void Press(int scancode);

// A click with the toolkit's pointer at (tx, ty) (the real pointer is 4
// pixels further right and down): the button is seen by one read only.
void Click(int tx, int ty, int button = 1);

// One dispatch with the button held at (tx, ty): one step of a drag.
void Drag(int tx, int ty, int button = 1);

}  // namespace scripted
