// World view: the whole map at one pixel per cell, block painting, the
// choice of the part of the map that the other modes show, and the numbers
// of the four neighbouring maps.
//
// Maps of any size are legal, also ones smaller than the 8 x 8 view or the
// 32 x 32 block: the overview draws what exists, a block is moved back to
// end inside the map and clipped where the map is smaller than the block,
// and the view origin a right click sets is kept on the map.
#include <cstdio>
#include <cstring>

#include "core/quillib.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

int BM_scrollx = 0, BM_scrolly = 0;
int BM_readonly = 1;
int BM_solid = 0;
int BM_eggs = 0;

namespace {

// The neighbour fields' labels: "%6d" or "None  ".
constexpr int LABEL_LEN = 6;
char north_label[LABEL_LEN + 1] = "None  ";
char south_label[LABEL_LEN + 1] = "None  ";
char east_label[LABEL_LEN + 1] = "None  ";
char west_label[LABEL_LEN + 1] = "None  ";
int north_id = -1, south_id = -1, east_id = -1, west_id = -1;

constexpr int SMALL_BLOCK = 8, LARGE_BLOCK = 32;
constexpr int SCROLL_STEP = 16;

int map_w() { return curmap ? curmap->width : 0; }
int map_h() { return curmap ? curmap->height : 0; }

bool on_map(int cx, int cy) { return cx >= 0 && cy >= 0 && cx < map_w() && cy < map_h(); }

// The colour of cell (cx, cy) of the current map.
int cell_colour(int cx, int cy) {
  return BM_TileColour(curmap->tiles[static_cast<size_t>(cy) * static_cast<size_t>(map_w()) + cx]);
}

OBJECT *chain(int cx, int cy) {
  return curmap->matrix ? curmap->matrix[static_cast<size_t>(cy) * static_cast<size_t>(map_w()) + cx] : nullptr;
}

void plot_overview(int cx, int cy, int colour) {
  int px = BM_OVX + cx - BM_scrollx, py = BM_OVY + cy - BM_scrolly;
  if (px < BM_OVX || py < BM_OVY || px >= BM_OVX + BM_OVERVIEW || py >= BM_OVY + BM_OVERVIEW) return;
  putpixel(swapscreen, px, py, colour);
}

// The marks of the solid and eggs toggles over the shown cells.
void draw_marks(int w, int h) {
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      int cx = BM_scrollx + i, cy = BM_scrolly + j;
      for (OBJECT *o = chain(cx, cy); o; o = o->next) {
        if (BM_solid && (o->flags & IS_SOLID)) {
          if (o->flags & IS_LARGE) {
            const AREARECT &a = o->solid[AreaFor(o->curdir)];
            for (int v = 0; v < a.h; v++)
              for (int u = 0; u < a.w; u++) plot_overview(cx + a.x + u, cy + a.y + v, QLG_BLUE);
          } else {
            plot_overview(cx, cy, QLG_BLUE);
          }
        }
        if (BM_eggs && o->name && istricmp_fuzzy(o->name, "egg*") == 0) plot_overview(cx, cy, QLG_YELLOW);
      }
    }
}

void draw_small_overview() {
  int sx = BM_SmallStep(map_w()), sy = BM_SmallStep(map_h());
  for (int j = 0; j < BM_SMALL; j++) {
    int cy = j * sy;
    if (cy >= map_h()) break;
    for (int i = 0; i < BM_SMALL; i++) {
      int cx = i * sx;
      if (cx >= map_w()) break;
      putpixel(swapscreen, BM_SMX + i, BM_SMY + j, cell_colour(cx, cy));
    }
  }
}

void draw_overview() {
  if (!swapscreen || !curmap || !curmap->tiles) return;
  gui_pointer_off();
  BM_scrollx = BM_ClampScroll(BM_scrollx, map_w());
  BM_scrolly = BM_ClampScroll(BM_scrolly, map_h());
  int w = map_w() < BM_OVERVIEW ? map_w() : BM_OVERVIEW;
  int h = map_h() < BM_OVERVIEW ? map_h() : BM_OVERVIEW;
  // What the map does not cover stays the panel's black.
  rectfill(swapscreen, BM_OVX, BM_OVY, BM_OVX + BM_OVERVIEW - 1, BM_OVY + BM_OVERVIEW - 1, QLG_BLACK);
  rectfill(swapscreen, BM_SMX, BM_SMY, BM_SMX + BM_SMALL - 1, BM_SMY + BM_SMALL - 1, QLG_BLACK);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++)
      putpixel(swapscreen, BM_OVX + i, BM_OVY + j, cell_colour(BM_scrollx + i, BM_scrolly + j));
  if (BM_solid || BM_eggs) draw_marks(w, h);
  draw_small_overview();
  gui_pointer_on();
}

void scroll_up() {
  BM_scrolly -= SCROLL_STEP;
  draw_overview();
}
void scroll_down() {
  BM_scrolly += SCROLL_STEP;
  draw_overview();
}
void scroll_left() {
  BM_scrollx -= SCROLL_STEP;
  draw_overview();
}
void scroll_right() {
  BM_scrollx += SCROLL_STEP;
  draw_overview();
}

// Each painted cell shows at once on the overview.
void show_painted(int cx, int cy) { plot_overview(cx, cy, BM_TileColour(L_bgtile)); }

// The clicked cell, or false when the click lies beside the map.
bool clicked_cell(int *cx, int *cy) {
  *cx = BM_scrollx + ::x - BM_OVX;
  *cy = BM_scrolly + ::y - BM_OVY;
  return on_map(*cx, *cy);
}

void paint(int block) {
  if (BM_readonly || !curmap || !curmap->tiles) return;
  int cx, cy;
  if (!clicked_cell(&cx, &cy)) return;
  int x0 = BM_BlockOrigin(cx, map_w(), block), y0 = BM_BlockOrigin(cy, map_h(), block);
  gui_pointer_off();
  if (BM_PaintBlock(x0, y0, block, L_bgtile, show_painted) > 0) {
    int i = x0 / BM_SmallStep(map_w()), j = y0 / BM_SmallStep(map_h());
    if (i < BM_SMALL && j < BM_SMALL) putpixel(swapscreen, BM_SMX + i, BM_SMY + j, BM_TileColour(L_bgtile));
  }
  gui_pointer_on();
}

void paint_small() { paint(SMALL_BLOCK); }
void paint_large() { paint(LARGE_BLOCK); }

// The other modes open with the clicked cell at the top-left of their view.
void move_view() {
  mapx = BM_scrollx + ::x - BM_OVX;
  mapy = BM_scrolly + ::y - BM_OVY;
  EditorClampView();
}

void redraw() { draw_overview(); }

// ---------------------------------------------------------------- connections page

void refresh_labels() {
  BM_NeighbourLabel(north_label, sizeof north_label, curmap->north);
  BM_NeighbourLabel(south_label, sizeof south_label, curmap->south);
  BM_NeighbourLabel(east_label, sizeof east_label, curmap->east);
  BM_NeighbourLabel(west_label, sizeof west_label, curmap->west);
  ZG_UpdateText(north_id, north_label);
  ZG_UpdateText(south_id, south_label);
  ZG_UpdateText(east_id, east_label);
  ZG_UpdateText(west_id, west_label);
}

void ask_neighbour(int32_t *number) {
  int answer = InputIntegerValueP(-1, -1, 0, 9999, *number, "Enter map number ");
  if (answer == -1) return;
  if (answer == mapnumber &&
      !Confirm(-1, -1, "That's this map.", "Are you sure you want to link this map to itself?"))
    return;
  UndoNoteField(number, answer);
  *number = answer;
  refresh_labels();
}

void set_north() { ask_neighbour(&curmap->north); }
void set_south() { ask_neighbour(&curmap->south); }
void set_east() { ask_neighbour(&curmap->east); }
void set_west() { ask_neighbour(&curmap->west); }

void finish_connections() {
  ZG_WaitForRelease();
  BM_GoFocal();
}

void connections() {
  focus = FOCUS_SUBPAGE;
  ZG_KillAll();
  ZG_Panel(128, 128, 256, 192);
  ZG_Text(144, 160, "Map to the North", QLG_WHITE);
  ZG_Text(144, 192, "Map to the South:", QLG_WHITE);
  ZG_Text(144, 224, "Map to the East:", QLG_WHITE);
  ZG_Text(144, 256, "Map to the West:", QLG_WHITE);
  BM_NeighbourLabel(north_label, sizeof north_label, curmap->north);
  BM_NeighbourLabel(south_label, sizeof south_label, curmap->south);
  BM_NeighbourLabel(east_label, sizeof east_label, curmap->east);
  BM_NeighbourLabel(west_label, sizeof west_label, curmap->west);
  north_id = ZG_InputButton(280, 152, north_label, set_north, nullptr, nullptr);
  south_id = ZG_InputButton(280, 184, south_label, set_south, nullptr, nullptr);
  east_id = ZG_InputButton(280, 216, east_label, set_east, nullptr, nullptr);
  west_id = ZG_InputButton(280, 248, west_label, set_west, nullptr, nullptr);
  ZG_TextButton(160, 288, "Finish", finish_connections, nullptr, nullptr);
  ZG_AddKey(KEY_ESC, finish_connections);
  // The table was cleared, but a screenshot is wanted of every page.
  ZG_AddKey(KEY_F10, Snap);
  UndoBindKeys();
  UndoRedraw = refresh_labels;
  EdUpdateFunc = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- pure helpers

int BM_ClampScroll(int scroll, int side) {
  if (side < scroll + BM_OVERVIEW) scroll = side - BM_OVERVIEW;
  return scroll < 0 ? 0 : scroll;
}

int BM_BlockOrigin(int cell, int side, int block) {
  int limit = side - block;
  if (cell > limit) cell = limit;
  return cell < 0 ? 0 : cell;
}

int BM_PaintBlock(int x0, int y0, int block, int tile, void (*painted)(int x, int y)) {
  int written = 0;
  for (int j = 0; j < block; j++)
    for (int i = 0; i < block; i++) {
      int cx = x0 + i, cy = y0 + j;
      if (!on_map(cx, cy)) continue;
      WriteMap(cx, cy, tile);
      written++;
      if (painted) painted(cx, cy);
    }
  return written;
}

int BM_TileColour(int tile) {
  if (tile == NO_TILE) return QLG_BLUE;
  if (tile < 0 || tile >= TItot) return QLG_RED;
  const SEQUENCE *s = TIlist[tile].form;
  if (!s || s->frames < 1 || !s->frame || !s->frame[0]) return QLG_RED;
  return s->frame[0]->keycol;
}

int BM_SmallStep(int side) {
  int step = side >> 6;
  return step < 1 ? 1 : step;
}

void BM_NeighbourLabel(char *buf, size_t size, int number) {
  if (size == 0) return;
  if (number == 0)
    snprintf(buf, size, "None  ");
  else
    snprintf(buf, size, "%6d", number);
}

// ---------------------------------------------------------------- the mode

void BM_GoFocal() {
  if (focus == FOCUS_WORLD) return;
  focus = FOCUS_WORLD;
  Toolbar();
  ZG_SetFocus(BM_Id);

  ZG_TextButton(516, 104, "^", scroll_up, nullptr, nullptr);
  ZG_TextButton(500, 128, "<", scroll_left, nullptr, nullptr);
  ZG_TextButton(532, 128, ">", scroll_right, nullptr, nullptr);
  ZG_TextButton(516, 150, "v", scroll_down, nullptr, nullptr);
  int eggs = ZG_ToggleButton(500, 192, "Don't show eggs", redraw, nullptr, nullptr, &BM_eggs);
  ZG_SetInText(eggs, "Display eggs   ");
  int solid = ZG_ToggleButton(500, 224, "Normal View  ", redraw, nullptr, nullptr, &BM_solid);
  ZG_SetInText(solid, "Solid Objects");
  // The value is 1 while the overview is read-only, so the down text is
  // the read-only one.
  int lock = ZG_ToggleButton(500, 256, "Can Edit ", redraw, nullptr, nullptr, &BM_readonly);
  ZG_SetInText(lock, "Read-Only");
  ZG_BlackPanel(BM_SMX - 2, BM_SMY - 2, BM_SMALL + 4, BM_SMALL + 4);
  ZG_BlackPanel(BM_OVX - 2, BM_OVY - 2, BM_OVERVIEW + 2, BM_OVERVIEW + 2);
  ZG_Region(BM_OVX, BM_OVY, BM_OVERVIEW, BM_OVERVIEW, paint_small, paint_large, move_view);
  ZG_TextButton(496, 384, "Connections", connections, nullptr, nullptr);

  if (map_w() >= BM_OVERVIEW || map_h() >= BM_OVERVIEW) {
    ZG_AddKey(KEY_UP, scroll_up);
    ZG_AddKey(KEY_DOWN, scroll_down);
    ZG_AddKey(KEY_LEFT, scroll_left);
    ZG_AddKey(KEY_RIGHT, scroll_right);
  }
  draw_overview();
  EdUpdateFunc = nullptr;
}
