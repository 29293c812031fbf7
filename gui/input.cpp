// The hand-drawn dialogs: string entry, number entry and the preview list.
// Each saves the work screen into the copy picture, draws on swapscreen,
// reads keys with readkey() and puts the screen back before it returns.
#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/quillib.h"
#include "gui/gui.h"
#include "gui/internal.h"
#include "media/media.h"
#include "platform/dialogs/dialogs.h"

namespace {

int face() { return get_bill_color(bill_face); }

void nap() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// Waits until no key is held, so that the key that opened a dialog does not
// also answer it. A key held longer than a few seconds is taken as stuck.
void wait_no_key() {
  if (!keyboard_driver) return;
  for (int i = 0; i < 1000; i++) {
    if (keyboard_needs_poll()) poll_keyboard();
    bool held = false;
    for (int k = 1; k < KEY_MAX; k++) {
      if (key[k]) {
        held = true;
        break;
      }
    }
    if (!held) return;
    nap();
  }
}

// The next key as readkey() gives it; Esc at once when no key can come, so
// that a dialog never waits for ever on a machine without a keyboard.
int next_key() {
  if (!media_have_keyboard()) return (KEY_ESC << 8) | 27;
  for (;;) {
    if (keyboard_driver && keyboard_needs_poll()) poll_keyboard();
    if (keypressed()) return readkey();
    nap();
  }
}

void save_screen() {
  if (swapscreen && copybitmap) {
    gui_pointer_off();
    blit(swapscreen, copybitmap, 0, 0, 0, 0, 640, 480);
    gui_pointer_on();
  }
}

void restore_screen() {
  if (swapscreen && copybitmap) {
    gui_pointer_off();
    blit(copybitmap, swapscreen, 0, 0, 0, 0, 640, 480);
    gui_pointer_on();
  }
  Show();
  FlushKeys();
}

void centre(int *px, int *py, int w, int h) {
  if (*px < 0 || *py < 0) {
    *px = (ScrMaxX - w) / 2;
    *py = (ScrMaxY - h) / 2;
  }
}

// A raised kit box filled with the face colour, with a white prompt.
void dialog_box(int px, int py, int w, int h, const char *prompt) {
  DrawScreenBox3D(px, py, px + w, py + h);
  SetColor(QLG_WHITE);
  DrawScreenText(px + 10, py + 8, "%s", prompt ? prompt : "");
}

// The starting text of a buffer of size bytes, even when it is not
// terminated within it.
std::string buffer_text(const char *buffer, int size) {
  if (!buffer || size < 1) return {};
  return std::string(buffer, strnlen(buffer, static_cast<size_t>(size) - 1));
}

void string_dialog(int px, int py, const char *prompt, int size, char *buffer, bool names, int most_shown) {
  if (!buffer || size < 1) return;
  wait_no_key();
  save_screen();
  TextField f;
  f.text = buffer_text(buffer, size);
  f.old = f.text;
  f.limit = static_cast<size_t>(size) - 1;
  f.names = names;

  int visible = std::min(size - 1, most_shown);
  int plen = prompt ? static_cast<int>(std::strlen(prompt)) : 0;
  int w = 8 * std::max(visible, plen) + 26, h = 50;
  centre(&px, &py, w, h);
  gui_pointer_off();
  dialog_box(px, py, w, h, prompt);
  DrawScreenBoxHollow(px + 10, py + 28, px + 15 + 8 * visible, py + 41);
  gui_pointer_on();

  for (;;) {
    gui_pointer_off();
    SetColor(QLG_BLACK);
    DrawScreenBox(px + 11, py + 29, px + 14 + 8 * visible, py + 40);
    SetColor(QLG_WHITE);
    int len = static_cast<int>(f.text.size());
    if (len > visible) {
      // The end of a long text, marked as running on to the left.
      DrawScreenText(px + 11, py + 31, "<");
      DrawScreenText(px + 13, py + 31, "<%s", f.text.c_str() + (len - (visible - 1)));
    } else {
      DrawScreenText(px + 13, py + 31, "%s", f.text.c_str());
      if (len < visible) DrawScreenText(px + 13 + 8 * len, py + 32, "_");
    }
    gui_pointer_on();
    Show();
    if (text_key(f, next_key()) != TextStep::KEEP) break;
  }
  // The old text is given back on Esc; the rest of the buffer is zeroed.
  std::memset(buffer, 0, static_cast<size_t>(size));
  std::memcpy(buffer, f.text.data(), std::min(f.text.size(), static_cast<size_t>(size) - 1));
  restore_screen();
}

int integer_value(int px, int py, int min, int max, int def, const std::string &prompt, bool *cancelled) {
  wait_no_key();
  int w = 8 * static_cast<int>(prompt.size()) + 25, h = 55;
  centre(&px, &py, w, h);
  save_screen();
  gui_pointer_off();
  dialog_box(px, py, w, h, prompt.c_str());
  gui_pointer_on();
  int value = def;
  *cancelled = false;
  for (;;) {
    int k = InputInteger(px + 10, py + 28, &value, min, max);
    if (k == KEY_ENTER) break;
    if (k == KEY_ESC) {
      *cancelled = true;
      break;
    }
  }
  restore_screen();
  return value;
}

}  // namespace

void InputString(int px, int py, const char *prompt, int size, char *buffer) {
  string_dialog(px, py, prompt, size, buffer, true, 20);
}

void InputIString(int px, int py, const char *prompt, int size, char *buffer) {
  string_dialog(px, py, prompt, size, buffer, false, 70);
}

int InputInteger(int px, int py, int *value, int min, int max) {
  wait_no_key();
  gui_pointer_off();
  DrawScreenBoxHollow(px, py, px + 121, py + 13);
  gui_pointer_on();
  NumberField f = number_field(value ? *value : 0);
  int result;
  for (;;) {
    long long v = f.value();
    bool valid = v >= min && v <= max;
    gui_pointer_off();
    SetColor(QLG_BLACK);
    DrawScreenBox(px + 1, py + 1, px + 120, py + 12);
    SetColor(valid ? QLG_WHITE : face());
    DrawScreenText(px + 3, py + 3, f.negative ? "-%lld" : "%lld", f.magnitude);
    gui_pointer_on();
    Show();
    int k = next_key();
    NumberStep s = number_key(f, k, min, max);
    if (s == NumberStep::KEEP) continue;
    result = (k >> 8) & 0xff;
    if (s == NumberStep::ENTER) result = KEY_ENTER;
    if (s == NumberStep::CANCEL) result = KEY_ESC;
    break;
  }
  if (value) *value = result == KEY_ESC ? INPUT_CANCELLED : static_cast<int>(f.value());
  FlushKeys();
  return result;
}

int InputIntegerValue(int px, int py, int min, int max, int def) {
  char prompt[80];
  std::snprintf(prompt, sizeof prompt, "Enter a number (%d-%d):", min, max);
  bool cancelled;
  int v = integer_value(px, py, min, max, def, prompt, &cancelled);
  return cancelled ? def : v;
}

int InputIntegerValueP(int px, int py, int min, int max, int def, const char *prompt) {
  char text[256];
  std::snprintf(text, sizeof text, "%s (%d-%d):", prompt ? prompt : "", min, max);
  bool cancelled;
  int v = integer_value(px, py, min, max, def, text, &cancelled);
  return cancelled ? -1 : v;
}

void InputNameFromListWithFunc(int px, int py, const char *prompt, int last, const char *const *list, int lines,
                               char *text, int size, int pw, int ph, PREVIEWFUNC preview) {
  if (!text || size < 1) return;
  if (!preview) {
    InputNameFromList(px, py, prompt, last + 1, list, text, size);
    return;
  }
  if (last < 0 || !list) {
    Notify(-1, -1, "No items in list!", "Ooops, my bad");
    text[0] = 0;
    return;
  }
  wait_no_key();
  PickList p = pick_list(list, last, lines, buffer_text(text, size).c_str());
  int plen = prompt ? static_cast<int>(std::strlen(prompt)) : 0;
  int chars = std::max(static_cast<int>(p.longest), plen - 13);
  int W = 8 * chars;
  int w = pw < 1 ? W + 158 : pw + W + 168;
  int h = ph < 66 ? 112 : ph + 20;
  // Room for every line of the page under the field.
  h = std::max(h, 48 + 10 * p.lines + 8);
  centre(&px, &py, w, h);
  // The field holds the longest entry and stays clear of the preview.
  int field_right = px + W + 150;
  int prev_x = px + W + 161, prev_y = py + 11;
  int prev_x2 = std::min(prev_x + pw - 1, ScrMaxX - 1), prev_y2 = std::min(prev_y + ph - 1, ScrMaxY - 1);
  bool has_preview = pw >= 1 && ph >= 1 && prev_x <= prev_x2 && prev_y <= prev_y2;

  save_screen();
  gui_pointer_off();
  if (swapscreen) {
    tdbox(swapscreen, px, py, w - 1, h - 1, TDBOX_RAISED);
    rectfill(swapscreen, px + 2, py + 2, px + w - 3, py + h - 3, face());
  }
  DrawScreenBoxHollow(px + 10, py + 28, field_right, py + 41);
  SetColor(QLG_WHITE);
  DrawScreenText(px + 10, py + 8, "%s", prompt ? prompt : "");
  gui_pointer_on();

  int last_line_y = py + 48 + 10 * p.lines - 1;
  for (;;) {
    bool exact = p.exact();
    gui_pointer_off();
    SetColor(face());
    DrawScreenBox(px + 10, py + 48, px + 10 + W, last_line_y);
    SetColor(QLG_BLACK);
    int end = std::min(p.current + p.lines - 1, last);
    for (int i = p.current; i <= end; i++) {
      DrawScreenText(px + 10, py + 48 + 10 * (i - p.current), "%s", p.entries[i].c_str());
    }
    SetColor(QLG_BLACK);
    DrawScreenBox(px + 11, py + 29, field_right - 1, py + 40);
    SetColor(exact ? QLG_WHITE : face());
    DrawScreenText(px + 13, py + 31, "%s", p.text.c_str());
    if (has_preview && swapscreen) {
      // The preview draws inside its own area only, on a fresh background
      // each pass so that one name's picture does not show through the next.
      SetColor(QLG_DARKGRAY);
      DrawScreenBox(prev_x, prev_y, prev_x2, prev_y2);
      set_clip_rect(swapscreen, prev_x, prev_y, prev_x2, prev_y2);
      preview(prev_x, prev_y, p.text.c_str(), exact ? 1 : 0);
      set_clip_rect(swapscreen, 0, 0, swapscreen->w - 1, swapscreen->h - 1);
    }
    gui_pointer_on();
    Show();
    if (pick_key(p, next_key()) != PickStep::KEEP) break;
  }
  restore_screen();
  gui_text_transparent();
  copy_result(text, size, p.text, "InputNameFromListWithFunc");
}
