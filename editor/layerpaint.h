// Painting a one-byte layer of the map: what the Roof and Lights modes share.
//
// Both modes paint a grid of the current map that holds one number per cell
// (0 = nothing there) chosen from a table of pictures: the roof tiles
// (RTlist, RTtot) or the light maps (LTlist, LTtot). Each keeps one number on
// each mouse button (L and R), chosen from a scrolling strip of the table,
// paints cells of the 8 x 8 view (dragging paints, the view is a repeating
// region), fills the view with L or R, and copies an 8 x 8 screen of values
// to a buffer in memory and back. A LAYER_PAINT holds one mode's state and
// the few things that differ between the two: the table, the grid accessors,
// how an entry's picture is drawn and how the view is drawn.
//
// Numbers a cell can hold: the grid stores a byte, so only 0..255 can be
// chosen, whatever the table's size; the strip shows no entry past 255 and a
// choice outside the table or past 255 is refused. Clicks on the strip hit
// only slots that are drawn.
//
// Everything clips to the map: a map smaller than the view is painted,
// filled, cut and pasted only where it has cells.
#pragma once

#include <cstdint>

// Entries the strip shows at once, and the largest number a cell can hold.
constexpr int LP_STRIP_SLOTS = 17;
constexpr int LP_MAX_NUMBER = 255;

// The copied screen: entry k is column k / 8, row k % 8 of the view.
constexpr int LP_SCREEN_SIDE = 8;
constexpr int LP_SCREEN_CELLS = LP_SCREEN_SIDE * LP_SCREEN_SIDE;

struct LAYER_PAINT {
  // The mode's state; it lives as long as the editor and survives switching
  // modes. All 0 at start.
  int l, r;                                // the numbers on the left and right buttons
  int stripstart;                          // number shown first in the strip
  uint16_t screen[LP_SCREEN_CELLS];        // the copied screen, column-major

  // What differs between the modes.
  int (*total)();                          // entries of the table (entry 0 is "none")
  void (*write)(int cx, int cy, int v);    // the grid accessors
  int (*read)(int cx, int cy);
  // Draws the picture of entry n (0 < n < total) into the 32 x 32 square
  // whose corner is (px, py) on swapscreen; nothing outside that square.
  void (*draw_entry)(int n, int px, int py);
  void (*redraw)();                        // draws the map view as the mode shows it
  bool page_jumps;                         // "<<" and ">>" jump to the first / last page on the right button
};

// The numbers that can be chosen: min(total, 256).
int LP_Choices(const LAYER_PAINT &p);

// Slots the strip draws: min(17, LP_Choices).
int LP_StripSlots(const LAYER_PAINT &p);

// The strip slot under toolkit pointer x px (strictly inside 33 + 34k ..
// 65 + 34k), or -1; only drawn slots count.
int LP_StripSlotAt(const LAYER_PAINT &p, int px);

// A strip start kept in 0 .. LP_Choices - 17 (0 with fewer than 17).
int LP_ClampStrip(const LAYER_PAINT &p, int start);

// Puts number n on button 1 (left) or 2 (right); false, with nothing
// changed, when n cannot be chosen (below 0, past the table or past 255).
bool LP_Choose(LAYER_PAINT &p, int button, int n);

// A paint with button 1 or 2 at toolkit pointer (px, py): the button's
// number goes into the map cell under the pointer when there is one on the
// map. Returns 1 when a cell was written. The view is not redrawn here.
int LP_PaintAt(LAYER_PAINT &p, int px, int py, int button);

// Writes v into every cell of the view that is on the map; returns the
// number of cells written.
int LP_FillView(LAYER_PAINT &p, int v);

// Copies the view's 64 cells into the screen buffer; cells off the map read
// as 0. The grid is not changed.
void LP_CutScreen(LAYER_PAINT &p);

// Writes the screen buffer into the view's cells that are on the map;
// returns the number of cells written.
int LP_PasteScreen(LAYER_PAINT &p);

// ---------------------------------------------------------------- the screen

// The number dialog the position fields ask through (InputIntegerValue by
// default; headless tests put their own).
extern int (*LP_input_value)(int x, int y, int min, int max, int def);

// The mode whose controls are on screen, or null. Set by LP_BuildScreen.
extern LAYER_PAINT *LP_shown;

// Creates the controls both modes share, at their places, bound to p: the
// view (black panel and region), the "Sprites" toggle, the strip with its
// scroll buttons, the L and R previews, the position fields, "Cut screen",
// "Paste screen", "Fill L tile", "Fill R tile", the four arrows and the keys
// (arrows, C, V). Draws the strip and the previews; the caller draws the view.
void LP_BuildScreen(LAYER_PAINT &p);

// Moves the shown mode's view by (dx, dy) cells, kept on the map; redraws.
void LP_MoveView(int dx, int dy);

// Draws the strip of p: black panel, then LP_StripSlots entries from the
// strip start; entry 0 is a black square.
void LP_DrawStrip(LAYER_PAINT &p);

// Draws the L (button 1) or R (2) preview: black, then the entry's picture
// unless it is 0.
void LP_DrawPreview(LAYER_PAINT &p, int button);
