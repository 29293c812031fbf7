// Undo and redo of the designer's edits.
//
// EDITS
// An edit is one action as the designer sees it. Every change an edit makes
// is recorded where it is written (the grid writers note the cell's old
// value, the map's other fields their old number) into the edit being made.
// The edit is open from its first change until the input that made it ends:
// the main loop closes it (UndoCommit) after a pass with no mouse button
// held, so a painted trail is one edit from button down to button up, and a
// button's or key's handler (a fill, a paste, a dialog's answer) is one edit
// however many cells it writes. Undo and Redo close the open edit first.
//
// CHANGES
// A change is kept as the location and the value it does not hold now: undo
// walks an edit's changes backwards swapping each stored value with the
// current one, redo walks them forwards doing the same. Only writes that
// change a value are kept, so the cost is that of what the edit changed,
// never of the map. Changes of other kinds (object records) are UndoAction
// objects with the same swap.
//
// BOUND
// Done and undone edits together hold at most the limit (UndoSetLimit,
// from -undo_mb): the oldest are dropped first. An edit larger than the
// whole bound cannot be taken back: it clears the history. A limit of 0
// records nothing.
//
// A new edit clears the redo history. Saving keeps the history (the save-as
// number is not part of the map's content).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct LOCATION;
struct OBJECT;

// A recorded change that is not a cell or a map field: Swap exchanges what
// it holds with what the world holds (undo calls it on the edit's changes
// from last to first, redo from first to last).
struct UndoAction {
  virtual ~UndoAction() = default;
  virtual void Swap() = 0;
  virtual size_t Bytes() const = 0;
  // True when undoing it would change nothing (a dialog that was cancelled):
  // an edit of that one change alone is not kept.
  virtual bool Unchanged() const { return false; }
};

enum UndoLayer : uint8_t { UNDO_TILES, UNDO_ROOF, UNDO_LIGHT };

// Called by the writers before a cell of curmap's layer changes from `old`
// to `now` (index = y * width + x). Nothing is kept when they are equal.
void UndoNoteCell(UndoLayer layer, size_t index, unsigned old, unsigned now);

// Called before a number of curmap's record (a neighbour) changes.
void UndoNoteField(int32_t *field, int32_t now);

// Adds a change of another kind to the open edit.
void UndoNoteAction(std::unique_ptr<UndoAction> action);

// True when changes are being kept (a bound above 0 and the open edit not
// given up).
bool UndoOn();

// The last change of the open edit (to extend it), or null.
UndoAction *UndoLastAction();

// The last change of the open edit grew by this many bytes.
void UndoNoteBytes(size_t bytes);

// The open edit cannot be taken back (it changed what is not recorded along
// with what is): when it closes, the history is cleared.
void UndoForget();

// The open edit changes nothing the designer sees (a Copy, which changes
// only what the cut and paste holder keeps): it is no undo step of its own.
// Undo takes it back together with the edit before it, and redo makes it
// again after that one, so Ctrl+Z after it always shows a change.
void UndoQuiet();

// Closes the open edit (nothing when it changed nothing).
void UndoCommit();

// Takes back the last edit / makes the last undone one again (with the
// quiet edits after it); false when there is none. The screen is not
// redrawn (see UndoKeys).
bool Undo();
bool Redo();

// Forgets every edit.
void UndoClear();

// Edits that Undo / Redo can take, and the bytes the history holds.
int UndoCount();
int RedoCount();
size_t UndoBytes();

// The bound in bytes; 0 turns recording off. Edits beyond it are dropped.
void UndoSetLimit(size_t bytes);
size_t UndoLimit();

// The bound from the -undo_mb option's mebibytes (negative: 0, off).
void UndoSetLimitMiB(int mib);

// What one recorded cell and one edit cost (for the bound's arithmetic).
constexpr size_t UNDO_CELL_BYTES = 8;
constexpr size_t UNDO_EDIT_BYTES = 96;

// ---------------------------------------------------------------- objects
//
// An object change keeps a copy of one object's record, its sub-records and
// its place (which chain, at which position) and swaps it with what the
// object holds. An object that an edit creates or destroys is taken out of
// the world (its square or pocket, MasterList at its position, the references
// other objects hold to it) and kept by the history, never freed while an
// edit can bring it back; it is freed when its edit leaves the history. So a
// record never points at freed memory: what it points at is either in the
// world or held by the history, and undo runs the edits last to first, which
// puts back the world each record was taken in.

// Before an object's fields or its place change.
void UndoNoteObject(OBJECT *o);

// After a new object entered the world (OB_Alloc, OB_Copy).
void UndoNoteCreated(OBJECT *o);

// Destroys objects with their contents as DestroyObject does; while changes
// are kept, they are taken out and held by the history instead. Returns the
// objects that left MasterList (contents included). Decorations that are
// template records (IS_DECOR) stay, as DestroyObject leaves them.
int UndoDestroy(const std::vector<OBJECT *> &objects);

// After an edit added an entry to the location list (LocList): undo takes it
// out of the list, so that the chooser no longer offers it, and redo puts it
// back. An entry out of the list is the history's, freed when its edit goes.
void UndoNoteLocationAdded(LOCATION *entry);

// Set as LL_KillHook: an object the history holds being freed by a path that
// does not keep it makes the history unusable (cleared when the edit closes).
void UndoObjectFreed(OBJECT *o);

// Objects the history holds out of the world (for tests and the bench).
size_t UndoHeldObjects();

// The handlers of Ctrl+Z and Ctrl+Y / Ctrl+Shift+Z: undo or redo, then the
// current screen is rebuilt to show it. UndoBindKeys binds them in the key
// table (after Toolbar or on a page that clears the table) and put back the
// shell's UndoRedraw.
void UndoKey();
void RedoKey();
void UndoBindKeys();

// What rebuilds the screen after UndoKey / RedoKey; the shell's default
// reopens the current mode. A page may set its own after binding the keys.
extern void (*UndoRedraw)();
