#include "tools/common/headless.h"

#include <allegro.h>
#include <unistd.h>

#include <cstdio>

#include "media/media.h"

void tool_true_colour_without_display() {
  set_color_depth(32);
  // Without a display Allegro lays 32-bit pixels out as no display does;
  // the picture loaders expect a display's order (red highest).
  _rgb_r_shift_32 = 16;
  _rgb_g_shift_32 = 8;
  _rgb_b_shift_32 = 0;
  _rgb_a_shift_32 = 24;
  zar_bpp = 32;
  zar_transparent = makecol_depth(32, 255, 0, 255);
}

void tool_fatal_to_stderr() {
  fflush(stdout);
  dup2(2, 1);
}
