// Mouse ranges: numbered clickable rectangles on the work screen.
#include <cstring>

#include "media/internal.h"
#include "media/media.h"
#include "core/quillib.h"
#include "core/settings.h"


MOUSERANGE MouseRange[MAX_MOUSERANGES];
int MouseRanges = -1;
int MouseID = -1, MouseGridX = -1, MouseGridY = -1, MouseMapX = 0, MouseMapY = 0;
int MouseOver = 0;
BITMAP *MouseOverPtr = nullptr;
RLE_SPRITE *(*mouserange_findsprite)(const char *name) = nullptr;
const int *mouserange_mapx = nullptr;
const int *mouserange_mapy = nullptr;

namespace {

MOUSERANGE MouseBackup[MAX_MOUSERANGES];
// Starting at -1 makes a RestoreRanges without an earlier SaveRanges leave an empty table.
int MouseBackups = -1;
BITMAP *pointer_set = nullptr;  // the mouse sprite installed last (null: arrow)

// With duplicate ids the earliest range wins, so the setters below reach only that one. An unknown
// id gives null, which they ignore.
MOUSERANGE *find_range(int id) {
  for (int i = 0; i <= MouseRanges; i++) {
    if (MouseRange[i].id == id) return &MouseRange[i];
  }
  return nullptr;
}

// All four comparisons are strict: a range with x 10 and width 20 is hit from 11 to 29.
bool inside(const MOUSERANGE &r, int mx, int my) {
  return r.left < mx && mx < r.right && r.top < my && my < r.bottom;
}

}  // namespace

// Old entries stay in the table; AddMouseRange resets each slot when it reuses it.
void ClearMouseRanges() {
  MouseRanges = -1;
  MouseOver = 0;
}

void AddMouseRange(int id, int x, int y, int w, int h) {
  if (MouseRanges + 1 >= MAX_MOUSERANGES) return;
  MOUSERANGE &r = MouseRange[++MouseRanges];
  // Clears pictures, pointer and flags left by an earlier user of this slot.
  r = MOUSERANGE{};
  r.left = x;
  r.top = y;
  r.right = x + w;
  r.bottom = y + h;
  r.id = id;
  r.flags = MR_LEFT;
  r.cellw = r.cellh = 1;
}

void SetRangeButton(int id, const char *picture, const char *pushed) {
  RLE_SPRITE *pic = mouserange_findsprite ? mouserange_findsprite(picture) : nullptr;
  if (!pic) {
    Bug("Set button %d: Can't find sprite %s\n", id, picture);
    return;
  }
  RLE_SPRITE *push = mouserange_findsprite && pushed ? mouserange_findsprite(pushed) : nullptr;
  // DrawButtons then has a picture to draw in the pushed state as well.
  if (!push) push = pic;
  MOUSERANGE *r = find_range(id);
  if (!r) return;
  r->picture = pic;
  r->pushed = push;
  r->flags |= MR_BUTTON;
  // The picture's size replaces the width and height given to AddMouseRange, so the clickable area
  // matches what is drawn.
  r->right = r->left + pic->w;
  r->bottom = r->top + pic->h;
}

void SetRangeGrid(int id, int cellw, int cellh) {
  MOUSERANGE *r = find_range(id);
  if (!r) return;
  r->flags |= MR_GRID;
  // CheckMouseRangesAt divides by the cell size, so zero must not get in.
  r->cellw = cellw < 1 ? 1 : cellw;
  r->cellh = cellh < 1 ? 1 : cellh;
}

void SetRangePointer(int id, int on) {
  MOUSERANGE *r = find_range(id);
  if (!r) return;
  r->pointer = on;
  MouseOver = 1;
}

void PushButton(int id, int pushed) {
  MOUSERANGE *r = find_range(id);
  if (!r) return;
  if (pushed) {
    r->flags |= MR_PUSHED;
  } else {
    r->flags &= ~MR_PUSHED;
  }
}

void RightClick(int id) {
  MOUSERANGE *r = find_range(id);
  if (!r) return;
  // MR_LEFT has to go, or the range would answer both buttons.
  r->flags = (r->flags & ~MR_LEFT) | MR_RIGHT;
}

void SaveRanges() {
  std::memcpy(MouseBackup, MouseRange, sizeof MouseRange);
  MouseBackups = MouseRanges;
}

void RestoreRanges() {
  std::memcpy(MouseRange, MouseBackup, sizeof MouseRange);
  MouseRanges = MouseBackups;
}

void CheckMouseRanges() {
  // The results are reset before anything else, so that a failing poll can
  // never leave an old hit to be reported again.
  MouseID = MouseGridX = MouseGridY = -1;
  // A non-zero poll result means the mouse could not be read, so the position is not used.
  if (!mouse_driver || poll_mouse() != 0) return;
  CheckMouseRangesAt(mouse_x, mouse_y, mouse_b);
}

void CheckMouseRangesAt(int mx, int my, int buttons) {
  MouseID = MouseGridX = MouseGridY = -1;
  DrawButtons();

  BITMAP *wanted = nullptr;
  if (MouseOver && MouseOverPtr) {
    for (int i = 0; i <= MouseRanges; i++) {
      if (MouseRange[i].pointer && inside(MouseRange[i], mx, my)) {
        wanted = MouseOverPtr;
        break;
      }
    }
  }

  for (int pass = 0; pass < 2; pass++) {
    int button = pass == 0 ? 1 : 2;
    int answers = pass == 0 ? MR_LEFT : MR_RIGHT;
    if (!(buttons & button)) continue;
    for (int i = 0; i <= MouseRanges; i++) {
      const MOUSERANGE &r = MouseRange[i];
      if (!(r.flags & answers) || !inside(r, mx, my)) continue;
      if (r.flags & MR_GRID) {
        MouseGridX = (mx - r.left) / r.cellw;
        MouseGridY = (my - r.top) / r.cellh;
        MouseMapX = MouseGridX + (mouserange_mapx ? *mouserange_mapx : 0);
        MouseMapY = MouseGridY + (mouserange_mapy ? *mouserange_mapy : 0);
      }
      MouseID = r.id;
      return;
    }
  }

  if (wanted != pointer_set) {
    if (mouse_driver) set_mouse_sprite(wanted);
    pointer_set = wanted;
  }
}

void DrawButtons() {
  if (!swapscreen) return;
  for (int i = 0; i <= MouseRanges; i++) {
    const MOUSERANGE &r = MouseRange[i];
    if (!(r.flags & MR_BUTTON)) continue;
    RLE_SPRITE *pic = (r.flags & MR_PUSHED) ? r.pushed : r.picture;
    if (pic) draw_rle_sprite(swapscreen, pic, r.left, r.top);
  }
}

void DrawRanges() {
  if (!swapscreen) return;
  int red = makecol(255, 0, 0);
  for (int i = 0; i <= MouseRanges; i++) {
    const MOUSERANGE &r = MouseRange[i];
    // The outline runs along the edge coordinates themselves, which inside() does not count as
    // hits.
    rect(swapscreen, r.left, r.top, r.right, r.bottom, red);
  }
}

void WaitForMouseRelease() {
  if (!mouse_driver) return;
  for (;;) {
    // Polling inside the loop refreshes mouse_b for drivers that need it; media_idle runs between
    // polls while a button is still down.
    poll_mouse();
    if (!mouse_b) return;
    media_idle();
  }
}
