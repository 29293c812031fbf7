// The control table, the key table, drawing controls and the dispatcher.
#include "gui/zgui/zgui.h"

#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/quillib.h"
#include "gui/gui.h"
#include "gui/internal.h"
#include "media/media.h"

int x, y, z;
unsigned char running, didkill, dragflag;

int QLG_LIGHTGRAY, QLG_DARKGRAY, QLG_YELLOW, QLG_RED, QLG_LIGHTGREEN, QLG_BLUE, QLG_BLACK, QLG_WHITE, QLG_DARKRED;

ZG_CONTROL *ZGlist = nullptr;
int ZGtot = 0;
ZG_KEY ZGkeys[ZG_MAXKEYS];

namespace {

// Buttons pressed since the last dispatch sampled them. The dispatcher looks
// at the buttons once a pass, and a quick click (pressed and released within
// a few milliseconds, while a pass draws or the loop rests) would otherwise
// fall between two looks and be lost. Allegro's mouse handler records every
// press here; the dispatcher clears it once it has taken the click, and
// after each handler, whose modal dialogs answer their own clicks.
volatile int pressed_since_dispatch = 0;

// The modifiers of the key the dispatcher is handling (ZG_KeyShifts).
int key_mods = 0;

// The modifiers held when each key went into Allegro's buffer, noted by its
// keyboard callback in the input thread: by the time a pass reads the key a
// quick Ctrl+Shift+Z may have let Shift go, and key_shifts would then say
// Ctrl+Z. Oldest first; a key read elsewhere (a dialog) leaves its entry,
// which the next look skips as it does not match.
constexpr int NOTED_KEYS = 64;
struct NotedKey {
  int scancode, shifts;
};
NotedKey noted[NOTED_KEYS];
volatile int noted_write = 0;
int noted_read = 0;

int note_key(int key) {
  NotedKey &n = noted[noted_write % NOTED_KEYS];
  n.scancode = (key >> 8) & 0xff;
  n.shifts = key_shifts;
  noted_write = noted_write + 1;
  return key;
}
END_OF_FUNCTION(note_key)

// The modifiers noted with the oldest entry for scan, dropping older ones;
// key_shifts now when there is none (keys fed by a hook).
int shifts_of(int scan) {
  int write = noted_write;
  if (write - noted_read > NOTED_KEYS) noted_read = write - NOTED_KEYS;
  while (noted_read < write) {
    const NotedKey n = noted[noted_read % NOTED_KEYS];
    noted_read++;
    if (n.scancode == scan) return n.shifts;
  }
  return key_shifts;
}

void note_press(int flags) {
  int b = 0;
  if (flags & MOUSE_FLAG_LEFT_DOWN) b |= 1;
  if (flags & MOUSE_FLAG_RIGHT_DOWN) b |= 2;
  if (flags & MOUSE_FLAG_MIDDLE_DOWN) b |= 4;
  if (b) pressed_since_dispatch = pressed_since_dispatch | b;
}
END_OF_FUNCTION(note_press)

int allegro_mouse_x() { return mouse_x; }
int allegro_mouse_y() { return mouse_y; }
int allegro_mouse_b() {
  if (mouse_driver && mouse_needs_poll()) poll_mouse();
  return mouse_b | pressed_since_dispatch;
}
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The line the time-out message has always named; people search logs for it.
constexpr int RELEASE_TIMEOUT_LINE = 564;
constexpr int RELEASE_POLLS = 254;

// Idle rest of a dispatch that found nothing to do: short naps until a clock
// tick, a key or a change of the buttons, at most about one tick long.
constexpr int IDLE_NAP_MS = 5;
constexpr int IDLE_NAPS = 6;

ZG_CONTROL *control(int index) {
  if (index < 0 || index >= ZGtot || !ZGlist) return nullptr;
  ZG_CONTROL *c = &ZGlist[index];
  return (c->flags & ZG_INUSE) ? c : nullptr;
}

int free_slot() {
  for (int i = 0; i < ZGtot && ZGlist; i++) {
    if (!(ZGlist[i].flags & ZG_INUSE)) return i;
  }
  return -1;
}

// Copies at most limit characters of src into a label field.
void copy_label(char *dst, const char *src, size_t limit) {
  if (!src) src = "";
  size_t n = std::strlen(src);
  if (n > limit) n = limit;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

int text_control(int px, int py, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right,
                 unsigned char kind, unsigned char state, int *value) {
  int i = free_slot();
  if (i < 0) return -1;
  ZG_CONTROL &c = ZGlist[i];
  std::memset(&c, 0, sizeof c);
  copy_label(c.text, text, ZG_TEXTMAX - 1);
  std::memcpy(c.downtext, c.text, sizeof c.text);
  int len = static_cast<int>(std::strlen(c.text));
  c.textlimit = static_cast<unsigned char>(len);
  c.left = px;
  c.top = py;
  c.width = 8 * len + 8;
  c.height = 24;
  c.right = c.left + c.width;
  c.bottom = c.top + c.height;
  c.flags = ZG_INUSE;
  c.kind = kind;
  c.state = state;
  c.value = value;
  c.leftfunc = left;
  c.bothfunc = both;
  c.rightfunc = right;
  draw_button(i);
  return i;
}

// The handler for a button combination; null for one without a handler slot.
ZG_FUNC handler_for(const ZG_CONTROL &c, int buttons) {
  switch (buttons) {
    case 1: return c.leftfunc;
    case 2: return c.rightfunc;
    case 3: return c.bothfunc;
    default: return nullptr;
  }
}

// Any other combination (the middle button) counts as qualifying: the
// control is pressed but nothing is called.
bool qualifies(const ZG_CONTROL &c, int buttons) {
  if (buttons < 1 || buttons > 3) return true;
  return handler_for(c, buttons) != nullptr;
}

bool hit(const ZG_CONTROL &c, int px, int py) {
  return c.left <= px && px <= c.right && c.top <= py && py <= c.bottom;
}

// Step 2: a key shortcut. True when a key was read (bound or not); *handled
// says whether a handler ran.
bool dispatch_key(bool *handled) {
  *handled = false;
  if (!media_have_keyboard() || !keypressed()) return false;
  int read = readkey();
  int scan = (read >> 8) & 0xff;
  if (scan == 0) return true;
  key_mods = keyboard_callback == note_key ? shifts_of(scan) : key_shifts;
  // A letter read with a control character was typed with Ctrl, even when
  // Ctrl was let go before this pass looked at key_shifts.
  int ascii = read & 0xff;
  if (ascii >= 1 && ascii <= 26 && scan >= KEY_A && scan <= KEY_Z) key_mods |= KB_CTRL_FLAG;
  const ZG_KEY *taker = nullptr;
  for (const ZG_KEY &k : ZGkeys)
    if (k.scancode == scan && k.func && k.mask && (key_mods & k.mask) == k.shifts) {
      taker = &k;
      break;
    }
  if (!taker)
    for (const ZG_KEY &k : ZGkeys)
      if (k.scancode == scan && k.func && !k.mask) {
        taker = &k;
        break;
      }
  if (taker) {
    taker->func();
    pressed_since_dispatch = 0;  // clicks the handler's own dialogs took
    *handled = true;
  }
  return true;
}

// Step 4: one click. True when a control took it.
bool dispatch_click() {
  for (int i = 0; i < ZGtot && ZGlist; i++) {
    ZG_CONTROL &c = ZGlist[i];
    if (!(c.flags & ZG_INUSE) || !hit(c, x, y) || !qualifies(c, z)) continue;
    if (c.kind == ZG_TOGGLE) {
      if (c.value) *c.value = *c.value ? 0 : 1;
    } else {
      c.state = ZG_DOWN;
    }
    draw_button(i);
    Show();
    if (!(c.flags & ZG_REPEAT)) ZG_WaitForRelease();
    ZG_FUNC f = handler_for(c, z);
    if (f) f();
    pressed_since_dispatch = 0;  // clicks the handler's own dialogs took
    // The handler may have rebuilt the table, or even ended the toolkit.
    if (!didkill && ZGlist && (ZGlist[i].flags & ZG_INUSE)) {
      if (ZGlist[i].kind == ZG_TEXTBUTTON) ZGlist[i].state = ZG_UP;
      draw_button(i);
    }
    z = zg_input.mouse_b();
    return true;
  }
  return false;
}

void idle_rest(int buttons) {
  int tick = GetZARClock();
  for (int i = 0; i < IDLE_NAPS; i++) {
    if (media_have_keyboard() && keypressed()) return;
    if (zg_input.mouse_b() != buttons) return;
    if (GetZARClock() != tick) return;
    zg_input.pause(IDLE_NAP_MS);
  }
}

}  // namespace

ZG_INPUT zg_input = {allegro_mouse_x, allegro_mouse_y, allegro_mouse_b, sleep_ms};

void ZG_DefaultInput() { zg_input = {allegro_mouse_x, allegro_mouse_y, allegro_mouse_b, sleep_ms}; }

// ---------------------------------------------------------------- life cycle

void ZG_Init(int count) {
  if (ZGlist) return;
  InitGfx();
  if (mouse_driver && swapscreen) show_mouse(swapscreen);
  if (mouse_driver) {
    LOCK_VARIABLE(pressed_since_dispatch);
    LOCK_FUNCTION(note_press);
    pressed_since_dispatch = 0;
    mouse_callback = note_press;
  }
  if (keyboard_driver && !keyboard_callback) {
    LOCK_VARIABLE(noted);
    LOCK_VARIABLE(noted_write);
    LOCK_FUNCTION(note_key);
    noted_read = noted_write;
    keyboard_callback = note_key;
  }
  QLG_LIGHTGRAY = makecol(128, 128, 128);
  QLG_DARKGRAY = makecol(96, 96, 96);
  QLG_YELLOW = makecol(255, 255, 0);
  QLG_RED = makecol(200, 0, 0);
  QLG_LIGHTGREEN = makecol(0, 200, 0);
  QLG_BLUE = makecol(0, 0, 200);
  QLG_BLACK = makecol(0, 0, 0);
  QLG_WHITE = makecol(255, 255, 255);
  QLG_DARKRED = makecol(160, 0, 0);
  SetColor(QLG_BLACK);
  if (count < 0) count = 0;
  ZGlist = static_cast<ZG_CONTROL *>(M_get(count, sizeof(ZG_CONTROL)));
  ZGtot = count;
  std::memset(ZGkeys, 0, sizeof ZGkeys);
  running = 1;
  x = 100;
  y = 300;
}

void ZG_Term() {
  if (!ZGlist) return;
  if (mouse_callback == note_press) mouse_callback = nullptr;
  if (keyboard_callback == note_key) keyboard_callback = nullptr;
  TermGfx();
  M_free(ZGlist);
  ZGlist = nullptr;
  ZGtot = 0;
  std::memset(ZGkeys, 0, sizeof ZGkeys);
  running = 0;
}

// ---------------------------------------------------------------- controls

int ZG_TextButton(int px, int py, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right) {
  return text_control(px, py, text, left, both, right, ZG_TEXTBUTTON, ZG_UP, nullptr);
}

int ZG_Tab(int px, int py, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right) {
  return text_control(px, py, text, left, both, right, ZG_TAB, ZG_REST, nullptr);
}

int ZG_ToggleButton(int px, int py, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right, int *value) {
  return text_control(px, py, text, left, both, right, ZG_TOGGLE, ZG_NONE, value);
}

int ZG_InputButton(int px, int py, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right) {
  return text_control(px, py, text, left, both, right, ZG_INPUTBUTTON, ZG_UP, nullptr);
}

int ZG_Region(int px, int py, int w, int h, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right) {
  int i = free_slot();
  if (i < 0) return -1;
  ZG_CONTROL &c = ZGlist[i];
  std::memset(&c, 0, sizeof c);
  c.left = px;
  c.top = py;
  c.width = w;
  c.height = h;
  c.right = px + w;
  c.bottom = py + h;
  c.flags = ZG_INUSE | ZG_REPEAT;
  c.kind = ZG_REGION;
  c.state = ZG_NONE;
  c.leftfunc = left;
  c.bothfunc = both;
  c.rightfunc = right;
  return i;
}

void ZG_UpdateText(int index, const char *text) {
  ZG_CONTROL *c = control(index);
  if (!c) return;
  copy_label(c->text, text, c->textlimit);
  draw_button(index);
}

void ZG_SetInText(int index, const char *text) {
  ZG_CONTROL *c = control(index);
  if (!c) return;
  copy_label(c->downtext, text, c->textlimit);
  draw_button(index);
}

void ZG_SetFocus(int index) {
  ZG_CONTROL *c = control(index);
  if (!c) return;
  c->state = ZG_DOWN;
  draw_button(index);
}

void ZG_ResetFocus(int index) {
  ZG_CONTROL *c = control(index);
  if (!c) return;
  c->state = ZG_UP;
  draw_button(index);
}

void ZG_KillAll() {
  if (ZGlist) std::memset(ZGlist, 0, sizeof(ZG_CONTROL) * ZGtot);
  std::memset(ZGkeys, 0, sizeof ZGkeys);
  didkill = 1;
}

void ZG_AddKey(int scancode, ZG_FUNC func) { ZG_AddKeyMod(scancode, 0, 0, func); }

void ZG_AddKeyMod(int scancode, int mask, int shifts, ZG_FUNC func) {
  for (ZG_KEY &k : ZGkeys) {
    if (k.scancode == 0) {
      k.scancode = static_cast<unsigned char>(scancode);
      k.func = func;
      k.mask = mask;
      k.shifts = shifts & mask;
      return;
    }
  }
}

int ZG_KeyShifts() { return key_mods; }

void draw_button(int index) {
  ZG_CONTROL *c = control(index);
  if (!c || c->kind == ZG_REGION) return;
  gui_pointer_off();
  switch (c->kind) {
    case ZG_TEXTBUTTON:
    case ZG_TAB:
      if (c->state == ZG_DOWN) {
        DrawSunkBox3D(c->left, c->top, c->right, c->bottom);
        SetColor(QLG_BLACK);
        DrawScreenText(c->left + 6, c->top + 10, "%s", c->downtext);
      } else {
        DrawScreenBox3D(c->left, c->top, c->right, c->bottom);
        SetColor(QLG_BLACK);
        DrawScreenText(c->left + 4, c->top + 8, "%s", c->text);
      }
      break;
    case ZG_TOGGLE:
      if (!c->value) {
        gui_pointer_on();
        quil_panic("draw_button: Toggle Button has a NULL toggle pointer!", c->text);
      }
      DrawScreenBoxHollow(c->left, c->top, c->right, c->bottom);
      SetColor(QLG_WHITE);
      DrawScreenText(c->left + 4, c->top + 8, "%s", *c->value ? c->downtext : c->text);
      break;
    case ZG_INPUTBUTTON:
      DrawScreenBoxHollow(c->left, c->top, c->right, c->bottom);
      SetColor(c->leftfunc || c->rightfunc || c->bothfunc ? QLG_WHITE : QLG_LIGHTGRAY);
      DrawScreenText(c->left + 4, c->top + 8, "%s", c->text);
      break;
    default:
      break;
  }
  SetColor(QLG_WHITE);
  gui_pointer_on();
}

// ---------------------------------------------------------------- dispatch

void ZG_Dispatch() {
  x = zg_input.mouse_x() - 4;
  y = zg_input.mouse_y() - 4;
  z = zg_input.mouse_b();
  pressed_since_dispatch = 0;  // this pass has the click now
  int buttons = z;
  didkill = 0;

  bool handled = false;
  bool busy = dispatch_key(&handled);
  if (handled) z = 0;

  Show();

  if (z && running) {
    if (dispatch_click()) busy = true;
    Show();
  }

  if (dragflag) dragflag--;
  if (!busy) idle_rest(buttons);
}

// ---------------------------------------------------------------- drawing helpers

void ZG_Panel(int px, int py, int w, int h) {
  gui_pointer_off();
  DrawScreenBox3D(px, py, px + w, py + h);
  gui_pointer_on();
}

void ZG_BlackPanel(int px, int py, int w, int h) {
  gui_pointer_off();
  DrawScreenBoxHollow(px, py, px + w, py + h);
  gui_pointer_on();
}

void ZG_Text(int px, int py, const char *text, int colour) {
  int old = getcolor();
  SetColor(colour);
  gui_pointer_off();
  DrawScreenText(px, py, "%s", text ? text : "");
  gui_pointer_on();
  SetColor(old);
}

// ---------------------------------------------------------------- waiting

void ZG_WaitForRelease() {
  int b = 0;
  for (int i = 0; i < RELEASE_POLLS; i++) {
    // Waiting for the buttons to be up: a press a modal dialog of the
    // handler has already answered does not hold them down.
    pressed_since_dispatch = 0;
    b = zg_input.mouse_b();
    if (!b) return;
    zg_input.pause(50);
  }
  std::fprintf(stderr, "ZAR GUI: Timed out waiting for mouse to respond (gui/zgui line %d)\n",
               RELEASE_TIMEOUT_LINE);
  std::fprintf(stderr, "Mouse says %d\n", b);
}

void waitabit() { zg_input.pause(50); }

int CMP(const void *a, const void *b) {
  return std::strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}
