// Background mode: the tile strip, the L and R tiles, painting and picking
// in the map view, cycling, fills, prefabs, RANDOM and the two randomisers.
//
// The rules (what a click or a command does to the map and to the mode's
// state) are plain functions over the current map; the handlers around them
// only read the pointer, ask the dialogs and draw.
#include "editor/background.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/byteorder.h"
#include "core/quillib.h"
#include "core/saveatomic.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

const char PREFAB_FILE[] = "prefab.dat";

int BG_ltile = 0, BG_rtile = 0;
int BG_stripstart = 0;
int BG_cycling = 0;
int BG_cyclepos = 0;
int BG_lastx = BG_NOCELL, BG_lasty = 0;
uint16_t BG_prefab[PREFAB_CELLS];

BG_DIALOGS BG_dialogs = {Confirm, Notify, InputIntegerValue, InputIntegerValueP};

void BG_DefaultDialogs() { BG_dialogs = {Confirm, Notify, InputIntegerValue, InputIntegerValueP}; }

namespace {

constexpr int CELL = 32;

// The screen's layout.
constexpr int STRIP_X = 32, STRIP_Y = 400, STRIP_W = 576, STRIP_H = 32;
constexpr int SLOT_X = 33, SLOT_Y = 401, SLOT_PITCH = 34;
constexpr int LPREV_X = 400, RPREV_X = 448, PREV_Y = 192;
constexpr int WELL_X = 32, WELL_Y = 341;
constexpr int NAME_X = 384, NAME_Y = 240, NAME_CHARS = 16;  // the name line is 128 pixels wide
constexpr int BOX_X = 96, BOX_Y = 136, BOX_X2 = 224, BOX_Y2 = 200;

constexpr int STRIP_STEP = 10;
constexpr int DEFAULT_DENSITY = 5;

// Shift, Ctrl, Alt or the menu key turn a click in the view into a pick.
constexpr int PICK_MODIFIERS = KB_SHIFT_FLAG | KB_CTRL_FLAG | KB_ALT_FLAG | KB_MENU_FLAG;

int map_w() { return curmap && curmap->tiles ? curmap->width : 0; }
int map_h() { return curmap && curmap->tiles ? curmap->height : 0; }
bool on_map(int cx, int cy) { return cx >= 0 && cy >= 0 && cx < map_w() && cy < map_h(); }
size_t cell_index(int cx, int cy) {
  return static_cast<size_t>(cy) * static_cast<size_t>(curmap->width) + static_cast<size_t>(cx);
}
uint16_t cell(int cx, int cy) { return curmap->tiles[cell_index(cx, cy)]; }
// Every write of the mode goes through here, so that it can be taken back.
void set_cell(int cx, int cy, int tile) {
  uint16_t &c = curmap->tiles[cell_index(cx, cy)];
  UndoNoteCell(UNDO_TILES, cell_index(cx, cy), c, static_cast<uint16_t>(tile));
  c = static_cast<uint16_t>(tile);
}

bool is_loaded(int tile) { return tile >= 0 && tile < TItot; }

RLE_SPRITE *tile_frame(int tile, int frame) {
  if (!is_loaded(tile)) return nullptr;
  const SEQUENCE *s = TIlist[tile].form;
  if (!s || s->frames < 1 || !s->frame) return nullptr;
  if (frame < 0 || frame >= s->frames) frame = 0;
  return s->frame[frame] ? s->frame[frame]->image : nullptr;
}

// A tile as the strip and the previews show it: RANDOM as eyesore, a number
// with no picture as warning.
void draw_tile(int tile, int frame, int px, int py) {
  if (!swapscreen) return;
  gui_pointer_off();
  if (tile == BG_RANDOM) {
    if (eyesore) draw_sprite(swapscreen, eyesore, px, py);
  } else if (RLE_SPRITE *img = tile_frame(tile, frame)) {
    draw_rle_sprite(swapscreen, img, px, py);
  } else if (warning) {
    draw_sprite(swapscreen, warning, px, py);
  }
  gui_pointer_on();
}

void redraw_view() { DrawMap(mapx, mapy, static_cast<unsigned char>(s_proj), static_cast<unsigned char>(l_proj), 0); }

// The number box and the shared name line of a preview. The boxes are wide
// enough for five digits, so that RANDOM's 65535 leaves nothing behind.
void draw_number_and_name(int tile, int num_x, int box_x1, int box_x2) {
  if (!swapscreen) return;
  SetColor(QLG_LIGHTGRAY);
  DrawScreenBox(box_x1, 232, box_x2, 240);
  DrawScreenBox(NAME_X, NAME_Y, NAME_X + 8 * NAME_CHARS, NAME_Y + 8);
  char num[16];
  snprintf(num, sizeof num, "%d", tile);
  ZG_Text(num_x, 232, num, QLG_WHITE);
  char name[NAME_CHARS + 1] = "";
  if (tile == BG_RANDOM)
    snprintf(name, sizeof name, "RANDOM");
  else if (is_loaded(tile) && TIlist[tile].name)
    snprintf(name, sizeof name, "%s", TIlist[tile].name);
  ZG_Text(NAME_X, NAME_Y, name, QLG_WHITE);
}

void show_l() {
  draw_tile(BG_ltile, 0, LPREV_X, PREV_Y);
  draw_number_and_name(BG_ltile, 400, 400, 440);
}

void show_r() {
  draw_tile(BG_rtile, 0, RPREV_X, PREV_Y);
  draw_number_and_name(BG_rtile, 450, 450, 490);
}

// ---------------------------------------------------------------- handlers

void view_click(int button) {
  int col, row;
  if (BG_ViewCellAt(::x, ::y, &col, &row) && (key_shifts & PICK_MODIFIERS)) {
    int t = BG_PickTile(mapx + col, mapy + row);
    if (t < 0) return;
    if (button == 1) {
      BG_ltile = t;  // L_bgtile stays: World view paints with the strip's choice
      show_l();
    } else {
      BG_rtile = t;
      show_r();
    }
    return;
  }
  if (!BG_ViewCellAt(::x, ::y, &col, &row)) {
    redraw_view();
    return;
  }
  if (BG_PaintCell(col, row, button)) redraw_view();
}
void view_left() { view_click(1); }
void view_right() { view_click(2); }

void strip_left() {
  int k = BG_StripSlotAt(::x);
  if (k < 0) return;
  BG_ChooseL(BG_stripstart + k);
  show_l();
}
void strip_right() {
  int k = BG_StripSlotAt(::x);
  if (k < 0) return;
  BG_ChooseR(BG_stripstart + k);
  show_r();
}

void well_left() {
  BG_ltile = L_bgtile = BG_RANDOM;
  show_l();
}
void well_right() {
  BG_rtile = BG_RANDOM;
  show_r();
}

void fill_l() {
  BG_FillView(BG_ltile);
  redraw_view();
}
void fill_r() {
  BG_FillView(BG_rtile);
  redraw_view();
}

void get_prefab() {
  BG_GetPrefab(BG_prefab);
  MwStatus st = BG_SavePrefab(PREFAB_FILE);
  if (!st) BG_dialogs.notify(-1, -1, "The prefab could not be saved:", st.message.c_str());
}
void put_prefab() {
  BG_PutPrefab(BG_prefab);
  redraw_view();
}

// The refusals shared by the three range operations; true when L..R may be
// used. `random_refusal` is the operation's own wording for RANDOM ends.
bool range_accepted(const char *random_refusal) {
  switch (BG_CheckRange(BG_ltile, BG_rtile)) {
    case BG_RANGE_OK: return true;
    case BG_RANGE_BACKWARDS:
      BG_dialogs.notify(-1, -1, "The tile assigned to the LEFT button must come before",
                        "the tile assigned to the RIGHT button.");
      return false;
    case BG_RANGE_HAS_RANDOM: BG_dialogs.notify(-1, -1, random_refusal, ""); return false;
  }
  return false;
}

void make_random() {
  if (!BG_dialogs.confirm(-1, -1, "This will replace all tiles between the L and R mouse buttons",
                          "with the RANDOM tile."))
    return;
  if (!range_accepted("You cannot search for the RANDOM tile.")) return;
  long n = BG_MakeRandom(BG_ltile, BG_rtile);
  char line[64];
  snprintf(line, sizeof line, "%ld tiles were replaced.", n);
  BG_dialogs.notify(-1, -1, line, "");
  redraw_view();
}

void randomising_box() {
  if (!swapscreen) return;
  DrawScreenBox3D(BOX_X, BOX_Y, BOX_X2, BOX_Y2);
  ZG_Text(104, 144, "Randomising...", QLG_WHITE);
  Show();
}

bool randomise_asked() {
  if (!BG_dialogs.confirm(-1, -1, "This will replace all RANDOM tiles",
                          "with the tiles between the L and R mouse buttons."))
    return false;
  return range_accepted("You can not choose the RANDOM tile as a replacement.");
}

void randomise_one() {
  if (!randomise_asked()) return;
  randomising_box();
  BG_Randomise(BG_ltile, BG_rtile, -1);
  redraw_view();
}

void randomise_two() {
  if (!randomise_asked()) return;
  int density = BG_dialogs.input_value_p(-1, -1, 0, 100, DEFAULT_DENSITY, "Enter Density");
  if (density < 0) return;
  randomising_box();
  BG_Randomise(BG_ltile, BG_rtile, density);
  redraw_view();
}

void set_view_x() {
  int limit = EditorViewLimit(map_w());
  mapx = BG_dialogs.input_value(-1, -1, 0, limit, mapx);
  EditorClampView();
  redraw_view();
}
void set_view_y() {
  int limit = EditorViewLimit(map_h());
  mapy = BG_dialogs.input_value(-1, -1, 0, limit, mapy);
  EditorClampView();
  redraw_view();
}

// A toggle needs a handler to be clickable; cycling has nothing to redraw.
void cycling_toggled() {}

void update() {
  BG_bar();
  redraw_view();
}

void move_view(int dx, int dy) {
  mapx += dx;
  mapy += dy;
  EditorClampView();
  redraw_view();
}

void move_strip(int by) {
  BG_stripstart = BG_ClampStrip(BG_stripstart + by);
  BG_bar();
}

}  // namespace

// ---------------------------------------------------------------- the screen

void BG_up() { move_view(0, -1); }
void BG_down() { move_view(0, 1); }
void BG_left() { move_view(-1, 0); }
void BG_right() { move_view(1, 0); }

void BGBl() { move_strip(-1); }
void BGBr() { move_strip(1); }
void BGBll() { move_strip(-STRIP_STEP); }
void BGBrr() { move_strip(STRIP_STEP); }
void BGBstart() {
  BG_stripstart = 0;
  BG_bar();
}
void BGBend() {
  BG_stripstart = BG_ClampStrip(TItot - BG_STRIP_SLOTS);
  BG_bar();
}

void BG_bar() {
  if (!swapscreen) return;
  BG_stripstart = BG_ClampStrip(BG_stripstart);
  ZG_BlackPanel(STRIP_X - 1, STRIP_Y - 1, STRIP_W + 2, STRIP_H + 2);
  int slots = TItot < BG_STRIP_SLOTS ? TItot : BG_STRIP_SLOTS;
  for (int k = 0; k < slots; k++) {
    int t = BG_stripstart + k;
    draw_tile(t, t < EDITOR_TIPS ? editor_tip[t] : 0, SLOT_X + SLOT_PITCH * k, SLOT_Y);
  }
}

void BG_GoFocal() {
  if (focus == FOCUS_BACKGROUND) return;
  focus = FOCUS_BACKGROUND;
  Toolbar();
  ZG_SetFocus(BG_Id);
  BG_LoadPrefab(PREFAB_FILE);

  ZG_BlackPanel(VIEW_X - 1, VIEW_Y - 1, 258, 258);
  ZG_Region(VIEW_X, VIEW_Y, 256, 256, view_left, nullptr, view_right);

  int sprites = ZG_ToggleButton(486, 72, "Sprites OFF", redraw_view, nullptr, nullptr, &s_proj);
  ZG_SetInText(sprites, "Sprites ON ");
  int roofs = ZG_ToggleButton(486, 100, "Rooftops OFF", redraw_view, nullptr, nullptr, &l_proj);
  ZG_SetInText(roofs, "Rooftops ON ");

  ZG_TextButton(416, 104, "^", BG_up, nullptr, nullptr);
  ZG_TextButton(400, 128, "<", BG_left, nullptr, nullptr);
  ZG_TextButton(432, 128, ">", BG_right, nullptr, nullptr);
  ZG_TextButton(416, 150, "v", BG_down, nullptr, nullptr);

  ZG_BlackPanel(LPREV_X, PREV_Y, 32, 32);
  ZG_Text(400, 182, " L", QLG_BLACK);
  ZG_BlackPanel(RPREV_X, PREV_Y, 32, 32);
  ZG_Text(448, 182, " R", QLG_BLACK);
  show_r();
  show_l();

  ZG_Region(STRIP_X, STRIP_Y, STRIP_W, STRIP_H, strip_left, nullptr, strip_right);
  ZG_TextButton(8, 410, "<", BGBl, nullptr, nullptr);
  ZG_TextButton(616, 410, ">", BGBr, nullptr, nullptr);
  ZG_TextButton(8, 440, "<<", BGBll, nullptr, BGBstart);
  ZG_TextButton(608, 440, ">>", BGBrr, nullptr, BGBend);

  MapXpos_Id = ZG_InputButton(24, 40, mapxstr, set_view_x, nullptr, nullptr);
  MapYpos_Id = ZG_InputButton(112, 40, mapystr, set_view_y, nullptr, nullptr);

  ZG_TextButton(300, 300, "Get prefab", get_prefab, nullptr, nullptr);
  ZG_TextButton(400, 300, "Put prefab", put_prefab, nullptr, nullptr);
  ZG_TextButton(500, 300, "Make Random", make_random, nullptr, nullptr);
  ZG_TextButton(300, 332, "Fill L tile", fill_l, nullptr, nullptr);
  ZG_TextButton(400, 332, "Fill R tile", fill_r, nullptr, nullptr);
  ZG_TextButton(500, 332, "Randomise tile", randomise_one, nullptr, nullptr);
  ZG_TextButton(300, 364, "Randomise II", randomise_two, nullptr, nullptr);

  ZG_BlackPanel(WELL_X - 1, WELL_Y - 1, 34, 34);
  ZG_Region(WELL_X, WELL_Y, 32, 32, well_left, nullptr, well_right);
  draw_tile(BG_RANDOM, 0, WELL_X, WELL_Y);
  int cyc = ZG_ToggleButton(96, 348, "Cycling off", cycling_toggled, nullptr, nullptr, &BG_cycling);
  ZG_SetInText(cyc, "Cycling ON ");

  ZG_AddKey(KEY_UP, BG_up);
  ZG_AddKey(KEY_DOWN, BG_down);
  ZG_AddKey(KEY_LEFT, BG_left);
  ZG_AddKey(KEY_RIGHT, BG_right);
  ZG_AddKey(KEY_C, get_prefab);
  ZG_AddKey(KEY_V, put_prefab);

  BG_bar();
  redraw_view();
  EdUpdateFunc = update;
}

// ---------------------------------------------------------------- rules

bool BG_ViewCellAt(int px, int py, int *col, int *row) {
  // Column i spans 32i + 31 <= x < 32i + 63, row j 32j + 71 <= y < 32j + 103.
  int dx = px - (VIEW_X - 1), dy = py - (VIEW_Y - 1);
  if (dx < 0 || dy < 0) return false;
  int i = dx / CELL, j = dy / CELL;
  if (i >= VIEW_CELLS || j >= VIEW_CELLS) return false;
  *col = i;
  *row = j;
  return true;
}

int BG_StripSlotAt(int px) {
  // Slot k is hit strictly inside 33 + 34k .. 65 + 34k; the gaps between
  // slots and the slots not drawn choose nothing.
  int slots = TItot < BG_STRIP_SLOTS ? TItot : BG_STRIP_SLOTS;
  for (int k = 0; k < slots; k++)
    if (SLOT_X + SLOT_PITCH * k < px && px < SLOT_X + CELL + SLOT_PITCH * k) return k;
  return -1;
}

int BG_ClampStrip(int start) {
  int last = TItot - BG_STRIP_SLOTS;
  if (start > last) start = last;
  return start < 0 ? 0 : start;
}

void BG_ChooseL(int tile) {
  BG_ltile = L_bgtile = tile;
  BG_cyclepos = tile;
  BG_lastx = BG_NOCELL;
}

void BG_ChooseR(int tile) {
  BG_rtile = tile;
  if (BG_cycling && BG_rtile < BG_cyclepos) BG_cyclepos = BG_rtile;
}

int BG_PickTile(int cx, int cy) {
  if (TItot < 1 || !on_map(cx, cy)) return -1;
  int t = cell(cx, cy);
  return t >= TItot ? TItot - 1 : t;
}

int BG_PaintCell(int col, int row, int button) {
  int cx = mapx + col, cy = mapy + row;
  if (!BG_cycling) {
    if (on_map(cx, cy)) set_cell(cx, cy, button == 1 ? BG_ltile : BG_rtile);
  } else {
    if (cx == BG_lastx && cy == BG_lasty) return 0;
    if (BG_ltile == BG_RANDOM || BG_rtile == BG_RANDOM || BG_rtile < BG_ltile) return 0;
    // A cycle position outside L..R (L picked from the map, or R moved
    // below L's old cycle) would paint a tile outside the range.
    if (BG_cyclepos < BG_ltile || BG_cyclepos > BG_rtile) BG_cyclepos = BG_ltile;
    if (!on_map(cx, cy)) return 1;
    set_cell(cx, cy, BG_cyclepos);
    BG_cyclepos = BG_cyclepos >= BG_rtile ? BG_ltile : BG_cyclepos + 1;
  }
  BG_lastx = cx;
  BG_lasty = cy;
  return 1;
}

int BG_FillView(int tile) {
  int written = 0;
  for (int row = 0; row < VIEW_CELLS; row++)
    for (int col = 0; col < VIEW_CELLS; col++) {
      int cx = mapx + col, cy = mapy + row;
      if (!on_map(cx, cy)) continue;
      set_cell(cx, cy, tile);
      written++;
    }
  return written;
}

BG_RANGE_CHECK BG_CheckRange(int l, int r) {
  if (r < l) return BG_RANGE_BACKWARDS;
  if (l == BG_RANDOM || r == BG_RANDOM) return BG_RANGE_HAS_RANDOM;
  return BG_RANGE_OK;
}

long BG_MakeRandom(int l, int r) {
  long replaced = 0;
  for (int cy = 0; cy < map_h(); cy++)
    for (int cx = 0; cx < map_w(); cx++) {
      uint16_t c = cell(cx, cy);
      if (c >= l && c <= r) {
        set_cell(cx, cy, BG_RANDOM);
        replaced++;
      }
    }
  return replaced;
}

long BG_Randomise(int l, int r, int density) {
  long replaced = 0;
  int w = map_w(), h = map_h();
  for (int cy = 0; cy < h; cy++)
    for (int cx = 0; cx < w; cx++) {
      if (cell(cx, cy) != BG_RANDOM) continue;
      int t = l + rand() % (r - l + 1);
      if (density >= 0 && rand() % 100 > density) {
        t = l;
      } else if (1 < cx && cx < w - 1 && 1 < cy && cy < h - 1) {
        // Neighbours in this order; each match falls back to L, and the
        // later comparisons see the new tile.
        if (t == cell(cx, cy - 1)) t = l;
        if (t == cell(cx - 1, cy)) t = l;
        if (t == cell(cx + 1, cy)) t = l;
        if (t == cell(cx, cy + 1)) t = l;
      }
      set_cell(cx, cy, t);
      replaced++;
    }
  return replaced;
}

void BG_GetPrefab(uint16_t buf[PREFAB_CELLS]) {
  for (int k = 0; k < PREFAB_CELLS; k++) {
    int cx = mapx + k / PREFAB_SIDE, cy = mapy + k % PREFAB_SIDE;
    buf[k] = on_map(cx, cy) ? cell(cx, cy) : static_cast<uint16_t>(BG_RANDOM);
  }
}

int BG_PutPrefab(const uint16_t buf[PREFAB_CELLS]) {
  int written = 0;
  for (int k = 0; k < PREFAB_CELLS; k++) {
    int cx = mapx + k / PREFAB_SIDE, cy = mapy + k % PREFAB_SIDE;
    if (!on_map(cx, cy)) continue;
    int t = buf[k];
    set_cell(cx, cy, t == BG_RANDOM || is_loaded(t) ? t : 0);
    written++;
  }
  return written;
}

void BG_PrefabEncode(const uint16_t buf[PREFAB_CELLS], unsigned char out[PREFAB_BYTES]) {
  for (int k = 0; k < PREFAB_CELLS; k++) put_le16(out + 2 * k, buf[k]);
}

bool BG_PrefabDecode(const unsigned char *bytes, size_t size, uint16_t buf[PREFAB_CELLS]) {
  if (!bytes || size != PREFAB_BYTES) return false;
  for (int k = 0; k < PREFAB_CELLS; k++) buf[k] = get_le16(bytes + 2 * k);
  return true;
}

bool BG_LoadPrefab(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  // One byte more than a prefab tells a long file from a whole one.
  unsigned char bytes[PREFAB_BYTES + 1];
  size_t got = fread(bytes, 1, sizeof bytes, f);
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed || !BG_PrefabDecode(bytes, got, BG_prefab)) {
    ilog_quiet("%s is not a prefab of %zu bytes; the prefab in memory is kept\n", path, PREFAB_BYTES);
    return false;
  }
  return true;
}

MwStatus BG_SavePrefab(const char *path) {
  unsigned char bytes[PREFAB_BYTES];
  BG_PrefabEncode(BG_prefab, bytes);
  return save_atomic(path, bytes, sizeof bytes);
}
