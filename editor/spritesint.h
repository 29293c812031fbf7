// Private links between the Sprites mode's source files (sprites.cpp, the
// property pages in objedit.cpp and the pockets page in pockets.cpp).
#pragma once

struct OBJECT;

// The type chooser over one object; true when a type was chosen and set.
bool OB_ChooseType(OBJECT *o);

// An IS_QUANTITY object with records of its own gets quantity 1.
void OB_QuantityOne(OBJECT *o);

// Drops o from the selection, the schedule target and the highlight.
void OB_Forget(OBJECT *o);

// For a shared decorative object: says that its settings cannot be changed
// and returns true.
bool OB_RefuseDecor(const OBJECT *o);

// "No sprite has been selected." / "You must pick a sprite before you can
// modify it."
void OB_NoSelection();

// The map view as the mode shows it.
void OB_Redraw();

// Binds the undo keys on a page of the mode (its key table is its own); after
// an undo or redo the page is built again by `reopen`, or the mode's screen
// comes back when the selection is gone or the page refuses it.
void OB_PageUndoKeys(void (*reopen)());
