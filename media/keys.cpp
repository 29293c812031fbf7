// The four-slot key queue in front of Allegro's key buffer, and the key waits.
#include <chrono>
#include <cstring>
#include <thread>

#include "media/internal.h"
#include "media/media.h"
#include "core/quillib.h"
#include "core/settings.h"

namespace {

int keyqueue[4];
int kq_read = 0;
int kq_write = 0;
int hooks_installed = 0;

// Modifier flags that mark a queued key: shift, control, alt, menu, command.
constexpr int MODIFIER_MASK = 0x67;

}  // namespace

void media_install_key_hooks(int (*keypressed_fn)(), int (*readkey_fn)()) {
  install_keyboard_hooks(keypressed_fn, readkey_fn);
  hooks_installed = keypressed_fn && readkey_fn;
}

int media_have_keyboard() { return keyboard_driver != nullptr || hooks_installed; }

void media_idle() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

int media_takekey() {
  // Without a driver Allegro's keypressed() is not a yes/no answer, so there
  // is nothing to read at all.
  if (!media_have_keyboard()) return 0;
  if (keyboard_driver) poll_keyboard();
  while (keypressed()) {
    if (keyboard_driver) poll_keyboard();
    if (keyqueue[kq_write]) {
      // Queue full: the keys already queued are kept, the rest are dropped.
      clear_keybuf();
      break;
    }
    int k = readkey();
    if (!k) break;
    if (key_shifts & MODIFIER_MASK) k |= 0x8000;
    keyqueue[kq_write] = k;
    kq_write = (kq_write + 1) & 3;
  }
  int v = keyqueue[kq_read];
  if (!v) return 0;
  keyqueue[kq_read] = 0;
  kq_read = (kq_read + 1) & 3;
  return v;
}

int GetKey() { return media_takekey() >> 8; }

int WaitForKey() {
  if (!media_have_keyboard()) return 0;
  for (;;) {
    int v = media_takekey();
    CheckMouseRanges();
    if (MouseID != -1) return 116;
    if (v) return (v >> 8) & 0xff;
    media_idle();
  }
}

int WaitForAscii() {
  if (!media_have_keyboard()) return 0;
  for (;;) {
    int v = media_takekey();
    if (v) return v & 0xff;
    media_idle();
  }
}

void FlushKeys() {
  if (media_have_keyboard()) clear_keybuf();
  std::memset(keyqueue, 0, sizeof keyqueue);
  kq_read = kq_write = 0;
}
