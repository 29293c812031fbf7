// The drawing primitives: colour, boxes, bevels, the hollow field, the meter,
// outlines and text, all on swapscreen.
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/quillib.h"
#include "gui/gui.h"
#include "gui/internal.h"
#include "media/media.h"
#include "platform/dialogs/dialogs.h"

int CURCOL;
int ScrMaxX = 640, ScrMaxY = 480, ScrCenterX = 320, ScrCenterY = 240;
BITMAP *copybitmap = nullptr;

namespace {

int text_x = 0, text_y = 0;  // where a negative DrawScreenText position goes
int last_meter = -1;

int pointer_depth = 0;
bool pointer_hidden = false;

int face() { return get_bill_color(bill_face); }

}  // namespace

void gui_pointer_off() {
  if (pointer_depth++ > 0) return;
  if (mouse_driver && swapscreen && _mouse_screen == swapscreen) {
    show_mouse(nullptr);
    pointer_hidden = true;
  }
}

void gui_pointer_on() {
  if (pointer_depth == 0 || --pointer_depth > 0) return;
  if (pointer_hidden) {
    pointer_hidden = false;
    if (mouse_driver && swapscreen) show_mouse(swapscreen);
  }
}

void InitGfx() {
  zarcon_mouse(1);
  ScrMaxX = 640;
  ScrMaxY = 480;
  ScrCenterX = 320;
  ScrCenterY = 240;
  if (!copybitmap) {
    int depth = swapscreen ? bitmap_color_depth(swapscreen) : (zar_bpp ? zar_bpp : get_color_depth());
    copybitmap = create_bitmap_ex(depth, 640, 480);
  }
  if (!copybitmap) {
    KillGFX();
    puts("SYSTEM FATAL ERROR:\n");
    puts("Out of memory getting copybitmap");
    quil_fatal(QuilReport::shown, false, nullptr, nullptr);
  }
  bill_face[0] = bill_face[1] = bill_face[2] = 160;
  last_meter = -1;
}

void TermGfx() {
  if (copybitmap) destroy_bitmap(copybitmap);
  copybitmap = nullptr;
  zarcon_mouse(0);
}

void SetColor(int colour) { CURCOL = colour; }
void setcolor(int colour) { CURCOL = colour; }
int getcolor() { return CURCOL; }

void DrawScreenBox(int x1, int y1, int x2, int y2) {
  if (!swapscreen) return;
  gui_pointer_off();
  rectfill(swapscreen, x1, y1, x2, y2, CURCOL);
  gui_pointer_on();
}

namespace {

void bevel_box(int x1, int y1, int x2, int y2, int style) {
  if (!swapscreen) return;
  gui_pointer_off();
  tdbox(swapscreen, x1, y1, x2 - x1, y2 - y1, style);
  if (x2 - 2 >= x1 + 2 && y2 - 2 >= y1 + 2) rectfill(swapscreen, x1 + 2, y1 + 2, x2 - 2, y2 - 2, face());
  gui_pointer_on();
}

}  // namespace

void DrawScreenBox3D(int x1, int y1, int x2, int y2) { bevel_box(x1, y1, x2, y2, TDBOX_RAISED); }

void DrawSunkBox3D(int x1, int y1, int x2, int y2) { bevel_box(x1, y1, x2, y2, TDBOX_SUNKEN); }

void DrawScreenBoxHollow(int x1, int y1, int x2, int y2) {
  if (!swapscreen) return;
  BITMAP *b = swapscreen;
  gui_pointer_off();
  if (x2 - 1 >= x1 + 1 && y2 - 1 >= y1 + 1) rectfill(b, x1 + 1, y1 + 1, x2 - 1, y2 - 1, QLG_BLACK);
  hline(b, x1, y2, x2, QLG_WHITE);
  vline(b, x2, y1, y2, QLG_WHITE);
  if (x2 - x1 > 20 && y2 - y1 > 20) {
    hline(b, x1 + 1, y2 - 1, x2 - 1, QLG_WHITE);
    vline(b, x2 - 1, y1 + 1, y2 - 1, QLG_WHITE);
    vline(b, x1 + 1, y1 + 1, y2 - 1, QLG_DARKGRAY);
    hline(b, x1 + 1, y1 + 1, x2 - 1, QLG_DARKGRAY);
  }
  hline(b, x1, y1, x2, QLG_DARKGRAY);
  vline(b, x1, y1, y2, QLG_DARKGRAY);
  gui_pointer_on();
  CURCOL = QLG_WHITE;
}

void DrawScreenMeter(int x1, int y1, int x2, int y2, float fraction) {
  if (!swapscreen) return;
  // Also catches NaN, which compares false both ways.
  if (!(fraction >= 0.0f)) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  int length = static_cast<int>(fraction * static_cast<float>(x2 - x1 - 2));
  if (length < 0) length = 0;
  gui_pointer_off();
  if (x1 + 1 + length <= x2 - 1) rectfill(swapscreen, x1 + 1 + length, y1 + 1, x2 - 1, y2 - 1, QLG_BLACK);
  rectfill(swapscreen, x1 + 1, y1 + 1, x1 + 1 + length, y2 - 1, QLG_LIGHTGREEN);
  gui_pointer_on();
  if (length != last_meter) {
    last_meter = length;
    Show();
  }
}

void ClipBox(int x, int y, int w, int h, int colour, BITMAP *bmp) {
  if (!bmp) return;
  int x1 = std::clamp(x, 0, ScrMaxX), y1 = std::clamp(y, 0, ScrMaxY);
  int x2 = std::clamp(x + w, 0, ScrMaxX), y2 = std::clamp(y + h, 0, ScrMaxY);
  bool on_pointer = bmp == swapscreen;
  if (on_pointer) gui_pointer_off();
  rect(bmp, x1, y1, x2, y2, colour);
  if (on_pointer) gui_pointer_on();
}

int DrawScreenText(int x, int y, const char *format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format ? format : "", ap);
  va_end(ap);
  if (x < 0) x = text_x;
  if (y < 0) y = text_y;
  if (swapscreen) {
    gui_pointer_off();
    textout_ex(swapscreen, font, text, x, y, CURCOL, -1);
    gui_pointer_on();
  }
  text_x = x;
  text_y = y + 10;
  return y + 10;
}

void gui_text_transparent() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  text_mode(-1);
#pragma GCC diagnostic pop
}
