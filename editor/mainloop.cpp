// The editor's main loop pass, and the rest between passes.
//
// A pass (dispatch, then the mode's update) is the same whether or not the
// user did anything; what changes is when the next one runs. While nothing
// can have changed (no key waiting, the pointer still, no button changed,
// and no clock tick that the mode would use) the loop sleeps in short naps
// instead of running passes, so an idle editor costs next to no CPU. A mode
// with an update function animates, so its passes follow the 35 Hz clock; a
// held button repeats (painting by dragging) at the same rate while the
// pointer stands still, and at once when it moves.
#include <allegro.h>

#include "editor/editor.h"
#include "editor/undo.h"
#include "gui/gui.h"
#include "media/media.h"

namespace {

// Short enough that a key or click is answered at once (a third of a clock
// tick late at most), long enough that the naps cost nothing measurable.
constexpr int NAP_MS = 10;

EDITOR_INPUT seen;  // what the last pass was started on

EDITOR_INPUT input_now() {
  EDITOR_INPUT in;
  in.key_waiting = media_have_keyboard() && keypressed();
  in.mouse_x = zg_input.mouse_x ? zg_input.mouse_x() : 0;
  in.mouse_y = zg_input.mouse_y ? zg_input.mouse_y() : 0;
  in.mouse_b = zg_input.mouse_b ? zg_input.mouse_b() : 0;
  in.clock = GetZARClock();
  return in;
}

}  // namespace

int EditorMustPass(const EDITOR_INPUT &last, const EDITOR_INPUT &now, int ticks_matter) {
  if (now.key_waiting) return 1;
  if (now.mouse_x != last.mouse_x || now.mouse_y != last.mouse_y || now.mouse_b != last.mouse_b) return 1;
  if (now.clock != last.clock && (ticks_matter || now.mouse_b)) return 1;
  return 0;
}

void EditorRest() {
  EDITOR_INPUT now = input_now();
  while (running && !EditorMustPass(seen, now, EdUpdateFunc != nullptr)) {
    if (zg_input.pause)
      zg_input.pause(NAP_MS);
    else
      rest(NAP_MS);
    now = input_now();
  }
  seen = now;
}

void EditorAfterDispatch() {
  // No button held after the dispatch: the input that made the open edit
  // (a trail, a button's handler, a key) is over.
  if (z == 0) UndoCommit();
}

void EditorPass() {
  ZG_Dispatch();
  EditorAfterDispatch();
  if (EdUpdateFunc) EdUpdateFunc();
  EditorRest();
}
