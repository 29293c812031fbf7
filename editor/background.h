// Background mode: painting the map's tile grid.
//
// The designer holds one tile on each mouse button (L and R), chosen from a
// scrolling strip of every tile or picked up from the map with a modifier
// key, and paints cell by cell in the 8 x 8 map view; dragging paints a
// trail because the view is a repeating region. Beside single cells the mode
// fills the view, copies it to and from the prefab file, turns a range of
// tiles into the RANDOM placeholder and replaces RANDOM cells by random tiles
// of a range (two randomisers). Cycling paints successive tiles of L..R on
// successive cells.
//
// RANDOM is tile number 65535, the map's empty cell, drawn with `eyesore`.
//
// Everything here works on the current map and clips to it: a map smaller
// than the view is painted, filled, copied and randomised only where it has
// cells. Tile numbers chosen in the strip or picked from the map are always
// loaded tiles (or RANDOM); a prefab never pastes a number that is not.
//
// PREFAB FILE
// "prefab.dat" in the editor's working directory: exactly 128 bytes, the 64
// cells of an 8 x 8 block as unsigned 16-bit little-endian tile numbers,
// column by column (entry k is column k / 8, row k % 8; 65535 for RANDOM). A
// file of any other size is ignored as a missing one is. It is written with
// save_atomic, so a failed write leaves the previous file whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"

// The RANDOM tile.
constexpr int BG_RANDOM = 65535;

// Tiles the strip shows at once, and the strip's place on the screen.
constexpr int BG_STRIP_SLOTS = 17;

// The prefab: an 8 x 8 block, 64 cells, 128 bytes on disk.
constexpr int PREFAB_SIDE = 8;
constexpr int PREFAB_CELLS = PREFAB_SIDE * PREFAB_SIDE;
constexpr size_t PREFAB_BYTES = 2 * PREFAB_CELLS;
extern const char PREFAB_FILE[];  // "prefab.dat"

// ---------------------------------------------------------------- state
// All of it lives as long as the editor and survives switching modes.

extern int BG_ltile, BG_rtile;   // the L and R tiles (BG_RANDOM for RANDOM), 0 at start
extern int BG_stripstart;        // tile shown first in the strip
extern int BG_cycling;           // the cycling toggle
extern int BG_cyclepos;          // the tile cycling paints next
extern int BG_lastx, BG_lasty;   // map cell painted last; BG_lastx == BG_NOCELL after a reset
constexpr int BG_NOCELL = -666;
extern uint16_t BG_prefab[PREFAB_CELLS];  // column-major, as in the file

// The Confirm, Notify and number dialogs the mode asks through; the real
// ones by default, replaceable by headless tests.
struct BG_DIALOGS {
  int (*confirm)(int x, int y, const char *line1, const char *line2);
  void (*notify)(int x, int y, const char *line1, const char *line2);
  int (*input_value)(int x, int y, int min, int max, int def);
  int (*input_value_p)(int x, int y, int min, int max, int def, const char *prompt);
};
extern BG_DIALOGS BG_dialogs;

// Puts the real dialogs back.
void BG_DefaultDialogs();

// ---------------------------------------------------------------- the screen

// The mode (focus 1): tool bar, every control, the previews and the strip;
// the prefab is reloaded from PREFAB_FILE; the update function redraws the
// strip and the view.
void BG_GoFocal();

// View moves by one cell, clamped to 0 .. max(0, side - 8); redraw.
void BG_up();
void BG_down();
void BG_left();
void BG_right();

// Draws the strip: min(17, TItot) tiles from the strip start, each in its
// current animation frame.
void BG_bar();

// Strip start - 1, + 1, - 10, + 10, first tile, last page; redraw the strip.
void BGBl();
void BGBr();
void BGBll();
void BGBrr();
void BGBstart();
void BGBend();

// ---------------------------------------------------------------- rules
// The mode's behaviour on the current map, without the screen.

// The view cell under toolkit pointer (px, py): true with *col, *row in 0..7.
bool BG_ViewCellAt(int px, int py, int *col, int *row);

// The strip slot under toolkit pointer x px, or -1: only drawn slots count.
int BG_StripSlotAt(int px);

// A strip start kept in 0 .. TItot - 17 (0 with fewer than 17 tiles).
int BG_ClampStrip(int start);

// L := L_bgtile := tile, cycling restarts at it, last painted cell reset.
void BG_ChooseL(int tile);

// R := tile; with cycling on, a cycle position past R comes back to R.
void BG_ChooseR(int tile);

// The tile picking cell (cx, cy) gives: its number, or TItot - 1 when that
// is TItot or more (RANDOM included). -1 when there are no tiles or the cell
// is not on the map.
int BG_PickTile(int cx, int cy);

// A paint with the left (button 1) or right (2) button on view cell
// (col, row): the button's tile, or with cycling the next tile of L..R.
// Returns 1 when the view is to be redrawn (0: a cycling paint that was
// skipped). Cells off the map are not written.
int BG_PaintCell(int col, int row, int button);

// Writes tile into every cell of the view that is on the map; returns the
// number of cells written.
int BG_FillView(int tile);

// Why a range operation refuses L..R, or BG_RANGE_OK.
enum BG_RANGE_CHECK { BG_RANGE_OK, BG_RANGE_BACKWARDS, BG_RANGE_HAS_RANDOM };
BG_RANGE_CHECK BG_CheckRange(int l, int r);

// Every cell of the map whose tile t has l <= t <= r becomes RANDOM; returns
// how many did.
long BG_MakeRandom(int l, int r);

// Replaces every RANDOM cell, row by row, by l + rand() % (r - l + 1). Inside
// the border (1 < x < width - 1, 1 < y < height - 1) the tile is compared in
// turn with the cells above, left, right and below, and becomes l after each
// comparison that finds it equal. density < 0: the first randomiser. Else
// the second: after the tile a second rand() % 100 is drawn, and when it is
// above density the cell gets l instead. Returns the cells replaced.
long BG_Randomise(int l, int r, int density);

// The view's 64 cells into buf, column-major; cells off the map read as
// RANDOM (the empty cell).
void BG_GetPrefab(uint16_t buf[PREFAB_CELLS]);

// buf into the view's cells that are on the map; numbers that are neither
// loaded tiles nor RANDOM become 0. Returns the cells written.
int BG_PutPrefab(const uint16_t buf[PREFAB_CELLS]);

// The file's bytes of a prefab, and back. Decoding accepts exactly
// PREFAB_BYTES bytes and leaves buf alone otherwise (false).
void BG_PrefabEncode(const uint16_t buf[PREFAB_CELLS], unsigned char out[PREFAB_BYTES]);
bool BG_PrefabDecode(const unsigned char *bytes, size_t size, uint16_t buf[PREFAB_CELLS]);

// Reads the prefab file at path into BG_prefab: true when it was a prefab,
// false (BG_prefab unchanged) when it is missing, short, long or unreadable.
// Never reads more than one byte past a prefab's size.
bool BG_LoadPrefab(const char *path);

// Writes BG_prefab to path with save_atomic.
[[nodiscard]] MwStatus BG_SavePrefab(const char *path);
