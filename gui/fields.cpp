// The key rules of the hand-drawn dialogs, one key at a time.
#include <allegro.h>

#include <algorithm>
#include <cstring>

#include "core/quillib.h"
#include "gui/internal.h"

namespace {

int scan_of(int key) { return (key >> 8) & 0xff; }
int ascii_of(int key) { return key & 0xff; }
bool is_enter(int key) {
  int s = scan_of(key);
  return s == KEY_ENTER || s == KEY_ENTER_PAD || (s == 0 && ascii_of(key) == 13);
}
bool is_escape(int key) { return scan_of(key) == KEY_ESC || (scan_of(key) == 0 && ascii_of(key) == 27); }
bool is_backspace(int key) { return scan_of(key) == KEY_BACKSPACE || (scan_of(key) == 0 && ascii_of(key) == 8); }
bool printable(int c) { return c >= 32 && c <= 126; }

// The largest magnitude that still takes another digit without passing
// the largest int.
constexpr long long DIGIT_ROOM = 214748363;

}  // namespace

// ---------------------------------------------------------------- number field

NumberField number_field(long long value) {
  NumberField f;
  f.negative = value < 0;
  f.magnitude = value < 0 ? -value : value;
  return f;
}

NumberStep number_key(NumberField &f, int key, long long min, long long max) {
  int scan = scan_of(key), c = ascii_of(key);
  if (f.fresh && c > 32) {
    f.fresh = false;
    f.negative = false;
    f.magnitude = 0;
  }
  if (c >= '0' && c <= '9') {
    if (f.magnitude <= DIGIT_ROOM) f.magnitude = f.magnitude * 10 + (c - '0');
    return NumberStep::KEEP;
  }
  if (c == '-') {
    f.negative = !f.negative;
    return NumberStep::KEEP;
  }
  if (is_backspace(key)) {
    if (f.magnitude > 0) {
      f.magnitude /= 10;
    } else {
      f.negative = false;
    }
    return NumberStep::KEEP;
  }
  if (is_enter(key)) {
    long long v = f.value();
    return v >= min && v <= max ? NumberStep::ENTER : NumberStep::KEEP;
  }
  if (is_escape(key)) return NumberStep::CANCEL;
  switch (scan) {
    case KEY_TAB:
    case KEY_UP:
    case KEY_DOWN:
    case KEY_LEFT:
    case KEY_RIGHT:
      return NumberStep::LEAVE;
    default:
      return NumberStep::KEEP;
  }
}

// ---------------------------------------------------------------- text field

TextStep text_key(TextField &f, int key) {
  int c = ascii_of(key);
  if (is_enter(key)) return TextStep::ACCEPT;
  if (is_escape(key)) {
    f.text = f.old;
    return TextStep::CANCEL;
  }
  if (is_backspace(key)) {
    if (!f.text.empty()) f.text.pop_back();
    return TextStep::KEEP;
  }
  if (!printable(c)) return TextStep::KEEP;
  if (f.fresh) {
    f.fresh = false;
    f.text.clear();
  }
  if (f.text.size() >= f.limit) return TextStep::KEEP;
  if (f.names) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c == ' ') c = '_';
  }
  f.text.push_back(static_cast<char>(c));
  return TextStep::KEEP;
}

// ---------------------------------------------------------------- preview list

void PickList::locate() {
  int last = static_cast<int>(entries.size()) - 1;
  current = last < 0 ? 0 : last;
  for (int i = 0; i <= last; i++) {
    if (std::strcmp(entries[i].c_str(), text.c_str()) >= 0) {
      current = i;
      break;
    }
  }
}

PickList pick_list(const char *const *list, int last, int lines, const char *start) {
  PickList p;
  for (int i = 0; i <= last; i++) {
    p.entries.emplace_back(list[i] ? list[i] : "");
    p.longest = std::max(p.longest, p.entries.back().size());
  }
  p.lines = std::max(lines, 1);
  p.text = start ? start : "";
  p.locate();
  return p;
}

namespace {

void take(PickList &p, int index) {
  int last = static_cast<int>(p.entries.size()) - 1;
  if (last < 0) return;
  p.current = std::clamp(index, 0, last);
  p.text = p.entries[p.current];
}

}  // namespace

PickStep pick_key(PickList &p, int key) {
  int scan = scan_of(key), c = ascii_of(key);
  if (is_enter(key)) return p.exact() ? PickStep::ACCEPT : PickStep::KEEP;
  if (is_escape(key)) {
    p.text.clear();
    return PickStep::CANCEL;
  }
  if (is_backspace(key)) {
    if (!p.text.empty()) p.text.pop_back();
    p.locate();
    return PickStep::KEEP;
  }
  switch (scan) {
    case KEY_DOWN: take(p, p.current + 1); return PickStep::KEEP;
    case KEY_UP: take(p, p.current - 1); return PickStep::KEEP;
    case KEY_PGDN: take(p, p.current + p.lines); return PickStep::KEEP;
    case KEY_PGUP: take(p, p.current - p.lines); return PickStep::KEEP;
    case KEY_END: take(p, static_cast<int>(p.entries.size()) - 1); return PickStep::KEEP;
    case KEY_HOME: take(p, 0); return PickStep::KEEP;
    case KEY_TAB: take(p, p.current); return PickStep::KEEP;
    default: break;
  }
  if (!printable(c)) return PickStep::KEEP;
  if (p.fresh) {
    p.fresh = false;
    p.text.clear();
  }
  if (p.text.size() < p.longest) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    p.text.push_back(static_cast<char>(c));
  }
  p.locate();
  return PickStep::KEEP;
}

bool copy_result(char *buffer, int size, const std::string &text, const char *what) {
  if (!buffer || size < 1) return false;
  size_t room = static_cast<size_t>(size) - 1;
  size_t n = std::min(text.size(), room);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  if (text.size() > room) {
    Bug("%s: '%s' cut to %d characters", what, text.c_str(), static_cast<int>(room));
    return false;
  }
  return true;
}
