// The map view shared by the painting modes: the 8 x 8 window of 32-pixel
// cells onto the current map, the tile animation, the projections of objects,
// roofs and lights onto it, and the grid accessors the modes paint through.
//
// Every routine here clips to the map: the view's corner is kept on the map
// (EditorClampView), but a map smaller than the view leaves cells of the view
// that are on no map square, and those are drawn black and never read.
#include <cstdio>
#include <cstring>

#include "core/quillib.h"
#include "core/settings.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

BITMAP *gamewin = nullptr;
BITMAP *eyesore = nullptr;
BITMAP *warning = nullptr;

uint8_t editor_tip[EDITOR_TIPS];

int s_proj = 1;
int l_proj = 0;
int sx_proj = 1;
int ow_proj = 0;
OBJECT *objsel = nullptr;
OBJECT *schsel = nullptr;
int preview_light = 0;
int lightdepth = 128;

int MapXpos_Id = -1, MapYpos_Id = -1;
char mapxstr[MAPPOS_LEN] = "X: 0    ";
char mapystr[MAPPOS_LEN] = "Y: 0    ";

namespace {

// Ticks each tile number has waited since its last frame change.
uint8_t tip_ticks[EDITOR_TIPS];

constexpr int CELL = 32;

// The object projection scans this many cells above and left of the view,
// so that large objects standing there and reaching into the view are drawn.
constexpr int PROJECT_MARGIN = 10;

// Overlays drawn over everything else, at most this many per projection.
constexpr int MAX_POST_OVERLAYS = 255;

bool on_map(int cx, int cy) {
  return curmap && cx >= 0 && cy >= 0 && cx < curmap->width && cy < curmap->height;
}

size_t cell_index(int cx, int cy) {
  return static_cast<size_t>(cy) * static_cast<size_t>(curmap->width) + static_cast<size_t>(cx);
}

// The picture of a sequence frame, or null.
RLE_SPRITE *frame_image(const SEQUENCE *s, int frame) {
  if (!s || s->frames < 1 || !s->frame) return nullptr;
  if (frame < 0 || frame >= s->frames) frame = 0;
  SPRITE *sp = s->frame[frame];
  return sp ? sp->image : nullptr;
}

// Puts the normal 50% translucency back after a projection changed blenders.
void default_blender() { set_trans_blender(0, 0, 0, 128); }

}  // namespace

// ---------------------------------------------------------------- grid accessors

void WriteMap(int cx, int cy, int tile) {
  if (!on_map(cx, cy) || !curmap->tiles) {
    Bug("WriteMap: %d,%d is not on the map\n", cx, cy);
    return;
  }
  size_t i = cell_index(cx, cy);
  UndoNoteCell(UNDO_TILES, i, curmap->tiles[i], static_cast<uint16_t>(tile));
  curmap->tiles[i] = static_cast<uint16_t>(tile);
}

int ReadMap(int cx, int cy) {
  if (!on_map(cx, cy) || !curmap->tiles) {
    Bug("ReadMap: %d,%d is not on the map\n", cx, cy);
    return NO_TILE;
  }
  return curmap->tiles[cell_index(cx, cy)];
}

void WriteRoof(int cx, int cy, int roof) {
  if (!on_map(cx, cy) || !curmap->roof) {
    Bug("WriteRoof: %d,%d is not on the map\n", cx, cy);
    return;
  }
  size_t i = cell_index(cx, cy);
  UndoNoteCell(UNDO_ROOF, i, curmap->roof[i], static_cast<uint8_t>(roof));
  curmap->roof[i] = static_cast<uint8_t>(roof);
}

int ReadRoof(int cx, int cy) {
  if (!on_map(cx, cy) || !curmap->roof) {
    Bug("ReadRoof: %d,%d is not on the map\n", cx, cy);
    return 0;
  }
  return curmap->roof[cell_index(cx, cy)];
}

void WriteLight(int cx, int cy, int light) {
  if (!on_map(cx, cy) || !curmap->light) {
    Bug("WriteLight: %d,%d is not on the map\n", cx, cy);
    return;
  }
  size_t i = cell_index(cx, cy);
  UndoNoteCell(UNDO_LIGHT, i, curmap->light[i], static_cast<uint8_t>(light));
  curmap->light[i] = static_cast<uint8_t>(light);
}

int ReadLight(int cx, int cy) {
  if (!on_map(cx, cy) || !curmap->light) {
    Bug("ReadLight: %d,%d is not on the map\n", cx, cy);
    return 0;
  }
  return curmap->light[cell_index(cx, cy)];
}

// ---------------------------------------------------------------- the view origin

int EditorViewLimit(int side) { return side > VIEW_CELLS ? side - VIEW_CELLS : 0; }

void EditorClampView() {
  int w = curmap ? curmap->width : 0, h = curmap ? curmap->height : 0;
  if (mapx > EditorViewLimit(w)) mapx = EditorViewLimit(w);
  if (mapy > EditorViewLimit(h)) mapy = EditorViewLimit(h);
  if (mapx < 0) mapx = 0;
  if (mapy < 0) mapy = 0;
  mapx2 = mapx + VSW - 1;
  mapy2 = mapy + VSH - 1;
}

void EditorInit() {
  // view_w and view_h are the game's; the editor's screen is made for 8 x 8.
  VSW = VIEW_CELLS;
  VSH = VIEW_CELLS;
  EditorClampView();
  UndoSetLimitMiB(undo_mb);
}

// ---------------------------------------------------------------- tile animation

void EditorAnimateTiles() {
  int tiles = TItot < EDITOR_TIPS ? TItot : EDITOR_TIPS;
  for (int t = 0; t < tiles; t++) {
    const SEQUENCE *s = TIlist[t].form;
    if (!s || s->frames < 1) continue;
    if (++tip_ticks[t] < s->speed) continue;
    tip_ticks[t] = 0;
    int next = editor_tip[t] + 1;  // every tile with a sequence steps by one
    editor_tip[t] = static_cast<uint8_t>(next >= s->frames ? 0 : next);
  }
}

// ---------------------------------------------------------------- drawing

void EditorDrawView(int vx, int vy, unsigned char sprites, unsigned char roofs, unsigned char lights) {
  if (!gamewin) return;
  clear_to_color(gamewin, zar_black);
  for (int row = 0; row < VIEW_CELLS; row++)
    for (int col = 0; col < VIEW_CELLS; col++) {
      int cx = vx + col, cy = vy + row;
      if (!on_map(cx, cy) || !curmap->tiles) continue;
      int tile = curmap->tiles[cell_index(cx, cy)];
      int px = CELL * col, py = CELL * row;
      if (tile == NO_TILE) {
        if (eyesore) draw_sprite(gamewin, eyesore, px, py);
      } else if (tile < TItot) {
        RLE_SPRITE *img = frame_image(TIlist[tile].form, editor_tip[tile]);
        if (img)
          draw_rle_sprite(gamewin, img, px, py);
        else if (warning)
          draw_sprite(gamewin, warning, px, py);
      } else if (warning) {
        draw_sprite(gamewin, warning, px, py);
      }
    }

  if (sprites) Eproject_sprites();
  if (lights) Eproject_light(vx, vy);
  if (roofs) Eproject_roof(vx, vy);
}

void DrawMap(int vx, int vy, unsigned char sprites, unsigned char roofs, unsigned char lights) {
  if (!gamewin) return;
  if (UpdateAnim()) EditorAnimateTiles();
  EditorDrawView(vx, vy, sprites, roofs, lights);

  if (swapscreen) {
    gui_pointer_off();
    draw_sprite(swapscreen, gamewin, VIEW_X, VIEW_Y);
    gui_pointer_on();
  }

  snprintf(mapxstr, sizeof mapxstr, "X: %5d", vx);
  snprintf(mapystr, sizeof mapystr, "Y: %5d", vy);
  ZG_UpdateText(MapXpos_Id, mapxstr);
  ZG_UpdateText(MapYpos_Id, mapystr);
}

namespace {

// Draws an object's current frame at pixel (px, py) of gamewin with the
// blend its flags ask for.
void draw_object(OBJECT *o, RLE_SPRITE *img, int px, int py) {
  if (o->flags & IS_TRANSLUCENT) {
    set_trans_blender(0, 0, 0, o->form ? o->form->translucency : 128);
    draw_trans_rle_sprite(gamewin, img, px, py);
    default_blender();
  } else if ((o->flags & IS_SHADOW) && !(o->flags & IS_INVISIBLE)) {
    set_burn_blender(32, 32, 32, 48);
    draw_trans_rle_sprite(gamewin, img, px, py);
    default_blender();
  } else {
    draw_rle_sprite(gamewin, img, px, py);
  }
}

bool named_like_selection(const OBJECT *o) {
  return objsel && objsel->name && o->name && istricmp(o->name, objsel->name) == 0;
}

}  // namespace

void Eproject_sprites() {
  if (!gamewin || !curmap || !curmap->matrix) return;
  int x0 = mapx - PROJECT_MARGIN, y0 = mapy - PROJECT_MARGIN;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  int x1 = mapx + VIEW_CELLS, y1 = mapy + VIEW_CELLS;  // exclusive
  if (x1 > curmap->width) x1 = curmap->width;
  if (y1 > curmap->height) y1 = curmap->height;

  struct Post {
    const SEQUENCE *seq;
    int px, py;
  } post[MAX_POST_OVERLAYS];
  int posts = 0;

  for (int cy = y0; cy < y1; cy++)
    for (int cx = x0; cx < x1; cx++)
      for (OBJECT *o = curmap->matrix[cell_index(cx, cy)]; o; o = o->next) {
        if (!sx_proj && !named_like_selection(o)) continue;
        int px = (cx - mapx) * CELL, py = (cy - mapy) * CELL;
        RLE_SPRITE *img = frame_image(o->form, o->sptr);
        if (img) draw_object(o, img, px, py);

        const SEQUENCE *s = o->form;
        if (s && s->overlay && s->overlay->image) {
          if (s->flags & SEQ_POSTOVERLAY) {
            if (posts < MAX_POST_OVERLAYS) post[posts++] = {s, px, py};
          } else {
            draw_rle_sprite(gamewin, s->overlay->image, px, py);
          }
        }

        if (o == objsel) ClipBox(px, py, o->w - 1, o->h - 1, QLG_WHITE, gamewin);
        if (objsel && objsel->stats && objsel->stats->owner == o)
          ClipBox(px, py, o->w - 1, o->h - 1, QLG_RED, gamewin);
        if (o == schsel) ClipBox(px, py, o->w - 1, o->h - 1, QLG_BLUE, gamewin);

        if (ow_proj && o->stats && o->stats->owner && img) {
          set_invert_blender(128, 128, 255, 255);
          draw_trans_rle_sprite(gamewin, img, px, py);
          default_blender();
        }
      }

  for (int k = 0; k < posts; k++) draw_rle_sprite(gamewin, post[k].seq->overlay->image, post[k].px, post[k].py);
}

void Eproject_roof(int vx, int vy) {
  if (!gamewin || !curmap || !curmap->roof) return;
  for (int row = 0; row < VIEW_CELLS; row++)
    for (int col = 0; col < VIEW_CELLS; col++) {
      int cx = vx + col, cy = vy + row;
      if (!on_map(cx, cy)) continue;
      int r = curmap->roof[cell_index(cx, cy)];
      if (r == 0 || r >= RTtot || !RTlist[r].image) continue;
      draw_rle_sprite(gamewin, RTlist[r].image, col * CELL, row * CELL);
    }
}

namespace {

// A light map's intensities as grey on lightsmap: what the plain light
// projection shows as a translucent patch.
void draw_light_patch(BITMAP *map, int px, int py) {
  if (bitmap_color_depth(map) != 8) return;
  for (int j = 0; j < map->h; j++) {
    int ty = py + j;
    if (ty < 0 || ty >= lightsmap->h) continue;
    for (int i = 0; i < map->w; i++) {
      int tx = px + i;
      if (tx < 0 || tx >= lightsmap->w) continue;
      int v = map->line[j][i];
      if (v) putpixel(lightsmap, tx, ty, makecol_depth(bitmap_color_depth(lightsmap), v, v, v));
    }
  }
}

BITMAP *lightmap_picture(int n) { return (n > 0 && n < LTtot) ? LTlist[n].bitmap : nullptr; }

}  // namespace

void Eproject_light(int vx, int vy) {
  if (preview_light) {
    Eproject_dark(vx, vy);
    return;
  }
  if (!gamewin || !lightsmap || !curmap || !curmap->light) return;
  clear_to_color(lightsmap, zar_transparent);
  for (int row = 0; row < VIEW_CELLS; row++)
    for (int col = 0; col < VIEW_CELLS; col++) {
      int cx = vx + col, cy = vy + row;
      if (!on_map(cx, cy)) continue;
      BITMAP *map = lightmap_picture(curmap->light[cell_index(cx, cy)]);
      if (map) draw_light_patch(map, col * CELL, row * CELL);
    }
  set_trans_blender(0, 0, 0, lightdepth);
  draw_trans_sprite(gamewin, lightsmap, 0, 0);
  default_blender();
}

void Eproject_dark(int vx, int vy) {
  if (!gamewin || !darkmap || !curmap || !curmap->light) return;
  darken_project_lights(gamewin, darkmap, curmap->light, curmap->width, curmap->height, vx, vy, VIEW_CELLS,
                        VIEW_CELLS, lightmap_picture, LTtot);
}
