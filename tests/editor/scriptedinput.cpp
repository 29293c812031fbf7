#include "scriptedinput.h"

#include "gui/gui.h"
#include "media/media.h"

namespace {

int fed_key = 0;
int key_waiting() { return fed_key != 0; }
int key_read() {
  int k = fed_key;
  fed_key = 0;
  return k;
}

int mouse_px = 0, mouse_py = 0;
int held = 0;     // buttons held for every read (a drag)
int pressed = 0;  // buttons seen by the next read only (a click)
int read_mx() { return mouse_px; }
int read_my() { return mouse_py; }
int read_mb() {
  if (held) return held;
  int b = pressed;
  pressed = 0;
  return b;
}
void no_pause(int) {}

}  // namespace

namespace scripted {

void Start() {
  media_install_key_hooks(key_waiting, key_read);
  zg_input = {read_mx, read_my, read_mb, no_pause};
  held = pressed = fed_key = 0;
}

void Stop() {
  held = pressed = fed_key = 0;
  media_install_key_hooks(nullptr, nullptr);
  ZG_DefaultInput();
}

void Press(int scancode) {
  fed_key = scancode << 8;
  ZG_Dispatch();
}

void Click(int tx, int ty, int button) {
  mouse_px = tx + 4;
  mouse_py = ty + 4;
  held = 0;
  pressed = button;
  ZG_Dispatch();
}

void Drag(int tx, int ty, int button) {
  mouse_px = tx + 4;
  mouse_py = ty + 4;
  held = button;
  ZG_Dispatch();
  held = 0;
}

}  // namespace scripted
