// The edit history: a list of done edits and a list of undone ones, each
// edit holding the values its locations do not hold now.
#include "editor/undo.h"

#include <allegro.h>

#include <deque>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "editor/editor.h"
#include "gui/gui.h"
#include "world/world.h"

namespace {

struct CellChange {
  uint32_t index;
  uint16_t value;
  uint8_t layer;
};
static_assert(sizeof(CellChange) <= UNDO_CELL_BYTES, "a cell change costs what the bound counts");

struct FieldChange {
  int32_t *field;
  int32_t value;
};
constexpr size_t FIELD_BYTES = sizeof(FieldChange);

struct Edit {
  int32_t width = 0, height = 0;  // the map the cells belong to
  std::vector<CellChange> cells;
  std::vector<FieldChange> fields;
  std::vector<std::unique_ptr<UndoAction>> actions;
  size_t bytes = UNDO_EDIT_BYTES;
  bool quiet = false;  // changes nothing the designer sees (UndoQuiet)
  bool empty() const { return cells.empty() && fields.empty() && actions.empty(); }
};

// Never destroyed: at exit the history would free objects whose templates
// may already be gone (the order of static destruction is not known).
std::deque<Edit> &done = *new std::deque<Edit>;
std::deque<Edit> &undone = *new std::deque<Edit>;
Edit &current = *new Edit;
bool opened = false;     // current holds the start of an edit
bool overflowed = false; // the current edit outgrew the bound
size_t held = 0;         // bytes of done and undone
size_t limit = 64u << 20;

void drop_undone() {
  for (const Edit &e : undone) held -= e.bytes;
  undone.clear();
}

// Keeps done + undone + the current edit within the limit, oldest first; when
// the current edit alone is too large it is given up.
void keep_bound() {
  while (held + current.bytes > limit && !done.empty()) {
    held -= done.front().bytes;
    done.pop_front();
  }
  if (held + current.bytes > limit) {
    current = Edit();
    overflowed = true;
  }
}

// The current edit, started on its first change; null when nothing is kept.
Edit *recording() {
  if (limit == 0 || overflowed) return nullptr;
  if (!opened) {
    drop_undone();
    current = Edit();
    current.width = curmap ? curmap->width : 0;
    current.height = curmap ? curmap->height : 0;
    opened = true;
  }
  return &current;
}

void grow(Edit *e, size_t bytes) {
  e->bytes += bytes;
  keep_bound();
}

void swap_cell(CellChange &c) {
  size_t i = c.index;
  if (c.layer == UNDO_TILES) {
    uint16_t now = curmap->tiles[i];
    curmap->tiles[i] = c.value;
    c.value = now;
  } else {
    uint8_t *grid = c.layer == UNDO_ROOF ? curmap->roof : curmap->light;
    uint8_t now = grid[i];
    grid[i] = static_cast<uint8_t>(c.value);
    c.value = now;
  }
}

void swap_field(FieldChange &f) { std::swap(*f.field, f.value); }

bool fits_map(const Edit &e) {
  if (e.cells.empty()) return true;
  return curmap && curmap->tiles && curmap->roof && curmap->light && curmap->width == e.width &&
         curmap->height == e.height;
}

void default_redraw() {
  int was = focus;
  for (int row = 0; row < EditorModeCount; row++) {
    if (EditorModes[row].focus != was) continue;
    focus = FOCUS_NONE;
    EditorOpenMode(row);
    return;
  }
}

}  // namespace

void (*UndoRedraw)() = default_redraw;

void UndoNoteCell(UndoLayer layer, size_t index, unsigned old, unsigned now) {
  if (old == now) return;
  Edit *e = recording();
  if (!e) return;
  e->cells.push_back({static_cast<uint32_t>(index), static_cast<uint16_t>(old), layer});
  grow(e, UNDO_CELL_BYTES);
}

void UndoNoteField(int32_t *field, int32_t now) {
  if (!field || *field == now) return;
  Edit *e = recording();
  if (!e) return;
  e->fields.push_back({field, *field});
  grow(e, FIELD_BYTES);
}

void UndoNoteAction(std::unique_ptr<UndoAction> action) {
  if (!action) return;
  Edit *e = recording();
  if (!e) return;
  size_t bytes = action->Bytes();
  e->actions.push_back(std::move(action));
  grow(e, bytes);
}

bool UndoOn() { return limit > 0 && !overflowed; }

UndoAction *UndoLastAction() {
  if (!opened || overflowed || current.actions.empty()) return nullptr;
  return current.actions.back().get();
}

void UndoNoteBytes(size_t bytes) {
  if (!opened || overflowed || limit == 0) return;
  grow(&current, bytes);
}

void UndoForget() {
  if (limit == 0) return;
  current = Edit();
  opened = true;
  overflowed = true;
}

void UndoCommit() {
  if (overflowed) {
    // What came before this edit can no longer be reached.
    UndoClear();
    return;
  }
  if (!opened) return;
  opened = false;
  if (current.empty() || (current.cells.empty() && current.fields.empty() &&
                           current.actions.size() == 1 && current.actions[0]->Unchanged())) {
    current = Edit();
    return;
  }
  // What the bound counts is what the edit keeps, not the vectors' spare room.
  current.cells.shrink_to_fit();
  current.fields.shrink_to_fit();
  held += current.bytes;
  done.push_back(std::move(current));
  current = Edit();
}

namespace {

// Takes back the last done edit; false when it does not fit the map (the
// history is cleared then).
bool undo_one() {
  Edit &e = done.back();
  if (!fits_map(e)) {
    UndoClear();
    return false;
  }
  gen_largemap_hold();
  for (size_t k = e.actions.size(); k-- > 0;) e.actions[k]->Swap();
  gen_largemap_release();
  for (size_t k = e.fields.size(); k-- > 0;) swap_field(e.fields[k]);
  for (size_t k = e.cells.size(); k-- > 0;) swap_cell(e.cells[k]);
  undone.push_back(std::move(e));
  done.pop_back();
  return true;
}

bool redo_one() {
  Edit &e = undone.back();
  if (!fits_map(e)) {
    UndoClear();
    return false;
  }
  for (CellChange &c : e.cells) swap_cell(c);
  for (FieldChange &f : e.fields) swap_field(f);
  gen_largemap_hold();
  for (auto &a : e.actions) a->Swap();
  gen_largemap_release();
  done.push_back(std::move(e));
  undone.pop_back();
  return true;
}

}  // namespace

// A step is an edit the designer sees with the quiet ones made after it:
// undo takes the quiet ones back on the way to it, redo makes them again
// after it.
bool Undo() {
  UndoCommit();
  if (done.empty()) return false;
  bool quiet;
  do {
    quiet = done.back().quiet;
    if (!undo_one()) return false;
  } while (quiet && !done.empty());
  return true;
}

bool Redo() {
  UndoCommit();
  if (undone.empty()) return false;
  do {
    if (!redo_one()) return false;
  } while (!undone.empty() && undone.back().quiet);
  return true;
}

void UndoQuiet() {
  if (Edit *e = opened && !overflowed ? &current : nullptr) e->quiet = true;
}

void UndoClear() {
  done.clear();
  undone.clear();
  current = Edit();
  opened = overflowed = false;
  held = 0;
}

int UndoCount() { return static_cast<int>(done.size()); }
int RedoCount() { return static_cast<int>(undone.size()); }
size_t UndoBytes() { return held + (opened ? current.bytes : 0); }

void UndoSetLimitMiB(int mib) {
  // Past a terabyte the number is a typing slip, not a wish for more room.
  constexpr int MOST = 1 << 20;
  if (mib < 0) mib = 0;
  if (mib > MOST) mib = MOST;
  UndoSetLimit(static_cast<size_t>(mib) << 20);
}

void UndoSetLimit(size_t bytes) {
  limit = bytes;
  if (limit == 0) {
    UndoClear();
    return;
  }
  while (held > limit && !undone.empty()) {
    held -= undone.front().bytes;
    undone.pop_front();
  }
  keep_bound();
}

size_t UndoLimit() { return limit; }

void UndoKey() {
  if (Undo() && UndoRedraw) UndoRedraw();
}

void RedoKey() {
  if (Redo() && UndoRedraw) UndoRedraw();
}

void UndoBindKeys() {
  UndoRedraw = default_redraw;
  const int mods = KB_CTRL_FLAG | KB_SHIFT_FLAG | KB_ALT_FLAG;
  ZG_AddKeyMod(KEY_Z, mods, KB_CTRL_FLAG, UndoKey);
  ZG_AddKeyMod(KEY_Y, mods, KB_CTRL_FLAG, RedoKey);
  ZG_AddKeyMod(KEY_Z, mods, KB_CTRL_FLAG | KB_SHIFT_FLAG, RedoKey);
}
