#include "kitinput.h"

#include <allegro.h>

#include <algorithm>
#include <utility>

namespace kitinput {

std::vector<MouseStep> path;

namespace {

std::vector<int> keys;
size_t key_pos = 0;
bool just_read = false;
int not_yet = 0;

int script_keypressed() {
  if (not_yet > 0) {
    not_yet--;
    return 0;
  }
  if (just_read) {
    just_read = false;
    return 0;
  }
  return key_pos < keys.size();
}
int script_readkey() {
  just_read = true;
  return key_pos < keys.size() ? keys[key_pos++] : 0;
}

size_t path_pos = 0;
MouseStep here() { return path.empty() ? MouseStep{0, 0, 0} : path[std::min(path_pos, path.size() - 1)]; }
int script_mouse_x() { return here().x; }
int script_mouse_y() { return here().y; }
int script_mouse_z() { return 0; }
int script_mouse_b() {
  int b = here().b;
  if (path_pos < path.size()) path_pos++;
  return b;
}

}  // namespace

void install() {
  keys.clear();
  key_pos = 0;
  just_read = false;
  install_keyboard_hooks(script_keypressed, script_readkey);
  path.clear();
  path_pos = 0;
  gui_mouse_x = script_mouse_x;
  gui_mouse_y = script_mouse_y;
  gui_mouse_z = script_mouse_z;
  gui_mouse_b = script_mouse_b;
}

void type(std::vector<int> k) {
  keys = std::move(k);
  key_pos = 0;
  just_read = false;
  not_yet = 3;
}

bool typed_all() { return key_pos >= keys.size(); }

void add_key(int key) { keys.push_back(key); }

}  // namespace kitinput
