// Painting a one-byte layer: the rules the Roof and Lights modes share, and
// the controls of their screens.
//
// The rules are plain functions over a LAYER_PAINT and the current map; the
// handlers below read the pointer and act on the mode whose screen is shown
// (LP_shown). Only one mode's controls exist at a time, since every screen
// starts by clearing the control table.
#include "editor/layerpaint.h"

#include <allegro.h>

#include "editor/background.h"
#include "editor/editor.h"
#include "gui/gui.h"
#include "media/media.h"
#include "world/world.h"

int (*LP_input_value)(int x, int y, int min, int max, int def) = InputIntegerValue;
LAYER_PAINT *LP_shown = nullptr;

namespace {

constexpr int CELL = 32;

// The screen's layout.
constexpr int STRIP_X = 32, STRIP_Y = 400, STRIP_W = 576, STRIP_H = 32;
constexpr int SLOT_X = 33, SLOT_Y = 401, SLOT_PITCH = 34;
constexpr int LPREV_X = 400, RPREV_X = 448, PREV_Y = 192;
constexpr int STRIP_STEP = 10;

int map_w() { return curmap ? curmap->width : 0; }
int map_h() { return curmap ? curmap->height : 0; }
bool on_map(int cx, int cy) { return cx >= 0 && cy >= 0 && cx < map_w() && cy < map_h(); }

// Entry n into the square at (px, py): black, then its picture unless n is
// 0 or not in the table. The square is cleared first so that a smaller
// picture leaves nothing of the previous one.
void draw_square(const LAYER_PAINT &p, int n, int px, int py) {
  if (!swapscreen) return;
  gui_pointer_off();
  rectfill(swapscreen, px, py, px + CELL - 1, py + CELL - 1, QLG_BLACK);
  if (n > 0 && n < p.total() && p.draw_entry) p.draw_entry(n, px, py);
  gui_pointer_on();
}

// ---------------------------------------------------------------- handlers

void view_click(int button) {
  if (!LP_shown) return;
  LP_PaintAt(*LP_shown, ::x, ::y, button);
  LP_shown->redraw();  // the view is redrawn whether a cell was hit or not
}
void view_left() { view_click(1); }
void view_right() { view_click(2); }

void strip_click(int button) {
  if (!LP_shown) return;
  int k = LP_StripSlotAt(*LP_shown, ::x);
  if (k < 0) return;
  if (LP_Choose(*LP_shown, button, LP_shown->stripstart + k)) LP_DrawPreview(*LP_shown, button);
}
void strip_left() { strip_click(1); }
void strip_right() { strip_click(2); }

void scroll_strip(int by) {
  if (!LP_shown) return;
  LP_shown->stripstart = LP_ClampStrip(*LP_shown, LP_shown->stripstart + by);
  LP_DrawStrip(*LP_shown);
}
void strip_back() { scroll_strip(-1); }
void strip_on() { scroll_strip(1); }
void strip_back_ten() { scroll_strip(-STRIP_STEP); }
void strip_on_ten() { scroll_strip(STRIP_STEP); }
void strip_first() {
  if (!LP_shown) return;
  LP_shown->stripstart = 0;
  LP_DrawStrip(*LP_shown);
}
void strip_last() {
  if (!LP_shown) return;
  LP_shown->stripstart = LP_ClampStrip(*LP_shown, LP_Choices(*LP_shown) - LP_STRIP_SLOTS);
  LP_DrawStrip(*LP_shown);
}

void fill(int button) {
  if (!LP_shown) return;
  LP_FillView(*LP_shown, button == 1 ? LP_shown->l : LP_shown->r);
  LP_shown->redraw();
}
void fill_l() { fill(1); }
void fill_r() { fill(2); }

void cut_screen() {
  if (LP_shown) LP_CutScreen(*LP_shown);
}
void paste_screen() {
  if (!LP_shown) return;
  LP_PasteScreen(*LP_shown);
  LP_shown->redraw();
}

void set_view_x() {
  mapx = LP_input_value(-1, -1, 0, EditorViewLimit(map_w()), mapx);
  EditorClampView();
  if (LP_shown) LP_shown->redraw();
}
void set_view_y() {
  mapy = LP_input_value(-1, -1, 0, EditorViewLimit(map_h()), mapy);
  EditorClampView();
  if (LP_shown) LP_shown->redraw();
}

void redraw_shown() {
  if (LP_shown) LP_shown->redraw();
}

void move_up() { LP_MoveView(0, -1); }
void move_down() { LP_MoveView(0, 1); }
void move_left() { LP_MoveView(-1, 0); }
void move_right() { LP_MoveView(1, 0); }

}  // namespace

// ---------------------------------------------------------------- rules

int LP_Choices(const LAYER_PAINT &p) {
  int n = p.total ? p.total() : 0;
  if (n > LP_MAX_NUMBER + 1) n = LP_MAX_NUMBER + 1;
  return n < 0 ? 0 : n;
}

int LP_StripSlots(const LAYER_PAINT &p) {
  int n = LP_Choices(p);
  return n < LP_STRIP_SLOTS ? n : LP_STRIP_SLOTS;
}

int LP_StripSlotAt(const LAYER_PAINT &p, int px) {
  int slots = LP_StripSlots(p);
  for (int k = 0; k < slots; k++)
    if (SLOT_X + SLOT_PITCH * k < px && px < SLOT_X + CELL + SLOT_PITCH * k) return k;
  return -1;
}

int LP_ClampStrip(const LAYER_PAINT &p, int start) {
  int last = LP_Choices(p) - LP_STRIP_SLOTS;
  if (start > last) start = last;
  return start < 0 ? 0 : start;
}

bool LP_Choose(LAYER_PAINT &p, int button, int n) {
  if (n < 0 || n >= LP_Choices(p)) return false;
  (button == 1 ? p.l : p.r) = n;
  return true;
}

int LP_PaintAt(LAYER_PAINT &p, int px, int py, int button) {
  int col, row;
  if (!BG_ViewCellAt(px, py, &col, &row)) return 0;
  int cx = mapx + col, cy = mapy + row;
  if (!on_map(cx, cy)) return 0;
  p.write(cx, cy, button == 1 ? p.l : p.r);
  return 1;
}

int LP_FillView(LAYER_PAINT &p, int v) {
  int written = 0;
  for (int row = 0; row < VIEW_CELLS; row++)
    for (int col = 0; col < VIEW_CELLS; col++) {
      int cx = mapx + col, cy = mapy + row;
      if (!on_map(cx, cy)) continue;
      p.write(cx, cy, v);
      written++;
    }
  return written;
}

void LP_CutScreen(LAYER_PAINT &p) {
  for (int k = 0; k < LP_SCREEN_CELLS; k++) {
    int cx = mapx + k / LP_SCREEN_SIDE, cy = mapy + k % LP_SCREEN_SIDE;
    p.screen[k] = static_cast<uint16_t>(on_map(cx, cy) ? p.read(cx, cy) : 0);
  }
}

int LP_PasteScreen(LAYER_PAINT &p) {
  int written = 0;
  for (int k = 0; k < LP_SCREEN_CELLS; k++) {
    int cx = mapx + k / LP_SCREEN_SIDE, cy = mapy + k % LP_SCREEN_SIDE;
    if (!on_map(cx, cy)) continue;
    p.write(cx, cy, p.screen[k]);
    written++;
  }
  return written;
}

// ---------------------------------------------------------------- the screen

void LP_MoveView(int dx, int dy) {
  mapx += dx;
  mapy += dy;
  EditorClampView();
  redraw_shown();
}

void LP_DrawStrip(LAYER_PAINT &p) {
  if (!swapscreen) return;
  p.stripstart = LP_ClampStrip(p, p.stripstart);
  ZG_BlackPanel(STRIP_X - 1, STRIP_Y - 1, STRIP_W + 2, STRIP_H + 2);
  int slots = LP_StripSlots(p);
  for (int k = 0; k < slots; k++) draw_square(p, p.stripstart + k, SLOT_X + SLOT_PITCH * k, SLOT_Y);
}

void LP_DrawPreview(LAYER_PAINT &p, int button) {
  draw_square(p, button == 1 ? p.l : p.r, button == 1 ? LPREV_X : RPREV_X, PREV_Y);
}

void LP_BuildScreen(LAYER_PAINT &p) {
  LP_shown = &p;

  ZG_BlackPanel(VIEW_X - 1, VIEW_Y - 1, 258, 258);
  ZG_Region(VIEW_X, VIEW_Y, 256, 256, view_left, nullptr, view_right);

  int sprites = ZG_ToggleButton(486, 72, "Sprites OFF", redraw_shown, nullptr, nullptr, &s_proj);
  ZG_SetInText(sprites, "Sprites ON ");

  ZG_TextButton(8, 410, "<", strip_back, nullptr, nullptr);
  ZG_TextButton(616, 410, ">", strip_on, nullptr, nullptr);
  ZG_TextButton(8, 440, "<<", strip_back_ten, nullptr, p.page_jumps ? strip_first : nullptr);
  ZG_TextButton(608, 440, ">>", strip_on_ten, nullptr, p.page_jumps ? strip_last : nullptr);

  ZG_BlackPanel(LPREV_X, PREV_Y, 32, 32);
  ZG_Text(400, 182, " L", QLG_BLACK);
  ZG_BlackPanel(RPREV_X, PREV_Y, 32, 32);
  ZG_Text(448, 182, " R", QLG_BLACK);
  LP_DrawPreview(p, 1);
  LP_DrawPreview(p, 2);

  ZG_BlackPanel(STRIP_X - 1, STRIP_Y - 1, STRIP_W + 2, STRIP_H + 2);
  ZG_Region(STRIP_X, STRIP_Y, STRIP_W, STRIP_H, strip_left, nullptr, strip_right);
  LP_DrawStrip(p);

  MapXpos_Id = ZG_InputButton(24, 40, mapxstr, set_view_x, nullptr, nullptr);
  MapYpos_Id = ZG_InputButton(112, 40, mapystr, set_view_y, nullptr, nullptr);

  ZG_TextButton(300, 300, "Cut screen", cut_screen, nullptr, nullptr);
  ZG_TextButton(400, 300, "Paste screen", paste_screen, nullptr, nullptr);
  ZG_TextButton(300, 348, "Fill L tile", fill_l, nullptr, nullptr);
  ZG_TextButton(400, 348, "Fill R tile", fill_r, nullptr, nullptr);

  ZG_TextButton(416, 104, "^", move_up, nullptr, nullptr);
  ZG_TextButton(400, 128, "<", move_left, nullptr, nullptr);
  ZG_TextButton(432, 128, ">", move_right, nullptr, nullptr);
  ZG_TextButton(416, 150, "v", move_down, nullptr, nullptr);

  ZG_AddKey(KEY_UP, move_up);
  ZG_AddKey(KEY_DOWN, move_down);
  ZG_AddKey(KEY_LEFT, move_left);
  ZG_AddKey(KEY_RIGHT, move_right);
  ZG_AddKey(KEY_C, cut_screen);
  ZG_AddKey(KEY_V, paste_screen);
}
