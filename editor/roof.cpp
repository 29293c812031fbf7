// Roof mode: the roof tiles on the strip and in the previews, and the
// screen around the shared layer painting.
#include "editor/roof.h"

#include <allegro.h>

#include "editor/editor.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

namespace {

int roof_total() { return RTtot; }

// A roof tile is drawn whole inside its 32 x 32 square; a larger picture is
// cut there rather than spilling over the next slot.
void draw_roof(int n, int px, int py) {
  RLE_SPRITE *img = RTlist[n].image;
  if (!img) return;
  int x1, y1, x2, y2;
  get_clip_rect(swapscreen, &x1, &y1, &x2, &y2);
  set_clip_rect(swapscreen, px, py, px + 31, py + 31);
  draw_rle_sprite(swapscreen, img, px, py);
  set_clip_rect(swapscreen, x1, y1, x2, y2);
}

}  // namespace

LAYER_PAINT TL_paint = {0, 0, 0, {}, roof_total, WriteRoof, ReadRoof, draw_roof, TL_redraw, true};

void TL_redraw() { DrawMap(mapx, mapy, static_cast<unsigned char>(s_proj), 1, 0); }

void TL_up() { LP_MoveView(0, -1); }
void TL_down() { LP_MoveView(0, 1); }
void TL_left() { LP_MoveView(-1, 0); }
void TL_right() { LP_MoveView(1, 0); }

void TL_bar() { LP_DrawStrip(TL_paint); }

void TL_GoFocal() {
  if (focus == FOCUS_ROOF) return;
  focus = FOCUS_ROOF;
  Toolbar();
  ZG_SetFocus(TL_Id);
  LP_BuildScreen(TL_paint);
  TL_redraw();
  EdUpdateFunc = nullptr;
}
