// Lights mode: the light maps on the strip and in the previews, the display
// tabs, and the screen around the shared layer painting.
#include "editor/lights.h"

#include <allegro.h>

#include "editor/editor.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

namespace {

constexpr int CELL = 32;

int light_total() { return LTtot; }

// A light map is a grid of intensities, not of colours: it is shown as grey
// of its intensity, 0 see-through, as the plain light projection shows it.
// A light larger than the square is shrunk to fit, so the strip shows the
// whole glow and not only its corner.
void draw_light(int n, int px, int py) {
  BITMAP *map = LTlist[n].bitmap;
  if (!map || bitmap_color_depth(map) != 8 || map->w < 1 || map->h < 1) return;
  const int depth = bitmap_color_depth(swapscreen);
  BITMAP *grey = create_bitmap_ex(depth, map->w, map->h);
  if (!grey) return;
  clear_to_color(grey, bitmap_mask_color(grey));
  for (int j = 0; j < map->h; j++)
    for (int i = 0; i < map->w; i++) {
      int v = map->line[j][i];
      if (v) putpixel(grey, i, j, makecol_depth(depth, v, v, v));
    }
  int w = map->w, h = map->h;
  if (w > CELL || h > CELL) {
    // Keep the proportions: the longer side becomes 32.
    if (w >= h) {
      h = h * CELL / w;
      w = CELL;
    } else {
      w = w * CELL / h;
      h = CELL;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    masked_stretch_blit(grey, swapscreen, 0, 0, map->w, map->h, px, py, w, h);
  } else {
    masked_blit(grey, swapscreen, 0, 0, px, py, w, h);
  }
  destroy_bitmap(grey);
}

struct DisplayTab {
  const char *text;
  int x, y;
  int depth;    // lightdepth it sets
  int preview;  // preview_light it sets
};
// ORDER LT_DISPLAY
constexpr DisplayTab kDisplayTabs[LT_DISPLAYS] = {
    {"Off", 486, 104, 0, 0},
    {"1/2", 526, 104, 128, 0},
    {"On ", 566, 104, 255, 0},
    {"Preview Light", 486, 136, 0, 1},
};
int tab_ids[LT_DISPLAYS] = {-1, -1, -1, -1};

// All four up, the one of the settings down, then the view.
void mark_display() {
  LT_DISPLAY down = LT_Display();
  for (int k = 0; k < LT_DISPLAYS; k++) ZG_ResetFocus(tab_ids[k]);
  ZG_SetFocus(tab_ids[down]);
  LT_redraw();
}

template <int Tab>
void choose_display() {
  lightdepth = kDisplayTabs[Tab].depth;
  preview_light = kDisplayTabs[Tab].preview;
  mark_display();
}
constexpr ZG_FUNC kChooseDisplay[LT_DISPLAYS] = {choose_display<LT_OFF>, choose_display<LT_HALF>,
                                                choose_display<LT_ON>, choose_display<LT_PREVIEW>};

}  // namespace

LAYER_PAINT LT_paint = {0, 0, 0, {}, light_total, WriteLight, ReadLight, draw_light, LT_redraw, false};

LT_DISPLAY LT_Display() {
  if (preview_light) return LT_PREVIEW;
  for (int k = LT_OFF; k <= LT_ON; k++)
    if (lightdepth == kDisplayTabs[k].depth) return static_cast<LT_DISPLAY>(k);
  lightdepth = kDisplayTabs[LT_HALF].depth;
  return LT_HALF;
}

void LT_redraw() { DrawMap(mapx, mapy, static_cast<unsigned char>(s_proj), 0, 1); }

void LT_up() { LP_MoveView(0, -1); }
void LT_down() { LP_MoveView(0, 1); }
void LT_left() { LP_MoveView(-1, 0); }
void LT_right() { LP_MoveView(1, 0); }

void LT_bar() { LP_DrawStrip(LT_paint); }

void LT_GoFocal() {
  if (focus == FOCUS_LIGHTS) return;
  focus = FOCUS_LIGHTS;
  Toolbar();
  ZG_SetFocus(LT_Id);
  LP_BuildScreen(LT_paint);
  for (int k = 0; k < LT_DISPLAYS; k++)
    tab_ids[k] = ZG_Tab(kDisplayTabs[k].x, kDisplayTabs[k].y, kDisplayTabs[k].text, kChooseDisplay[k], nullptr,
                        nullptr);
  mark_display();
  EdUpdateFunc = nullptr;
}
