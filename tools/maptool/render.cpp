// maptool render: the whole map as the editor's view shows it, drawn by the
// editor's own view code into a memory bitmap one view at a time, without a
// window, and written as a PNG.
#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ifile.h"
#include "core/saveatomic.h"
#include "editor/editor.h"
#include "mapfiles/mapfiles.h"
#include "media/lighting.h"
#include "media/loaders.h"
#include "media/media.h"
#include "tools/maptool/maptool.h"
#include "tools/maptool/png.h"
#include "world/world.h"

namespace {

constexpr int CELL = 32;

// The largest picture made, in pixels: beyond it a smaller --scale is needed.
constexpr long long MAX_PIXELS = 1LL << 30;
constexpr int MAX_SIDE = 1000000;  // what PNG readers accept

// The editor's marker pictures (no tile, unknown tile), when the project has them.
BITMAP *marker(const char *name) {
  char path[IFILE_PATHMAX];
  return loadfile(name, path) ? iload_bitmap(path) : nullptr;
}

BITMAP *need(BITMAP *b) {
  if (!b) maptool::fail("out of memory for the picture");
  return b;
}

}  // namespace

int maptool::render(int number, const std::string &out, const std::string &shown_out, const RenderOptions &opt) {
  MapRead r;
  if (!load(number, &r, false)) return 1;
  MAP *m = curmap;
  const int scale = opt.scale, out_cell = CELL / scale;
  const long long width = static_cast<long long>(m->width) * out_cell,
                  height = static_cast<long long>(m->height) * out_cell;
  if (width > MAX_SIDE || height > MAX_SIDE || width * height > MAX_PIXELS)
    fail("a picture of map " + std::to_string(number) + " at --scale " + std::to_string(scale) + " would be " +
         std::to_string(width) + " x " + std::to_string(height) + " pixels; take a larger --scale");

  // maptool's colour depth is the 32 bits the project's pictures were loaded in.
  zar_black = makecol_depth(32, 0, 0, 0);
  gamewin = need(create_bitmap_ex(32, VIEW_CELLS * CELL, VIEW_CELLS * CELL));
  lightsmap = need(create_bitmap_ex(32, VIEW_CELLS * CELL, VIEW_CELLS * CELL));
  darkmap = need(create_bitmap_ex(8, VIEW_CELLS * CELL, VIEW_CELLS * CELL));
  darken_detect_cpu();  // as the editor's media start-up does, for the packed darkening
  darken_init(32);
  set_trans_blender(0, 0, 0, 128);
  eyesore = marker("eyesore.cel");
  warning = marker("warning.cel");
  s_proj = opt.objects;
  sx_proj = 1;
  ow_proj = 0;
  objsel = schsel = nullptr;
  preview_light = 1;

  // Each view is drawn with its corner `lead` squares above and left of the
  // part it gives the picture, so that light maps reaching in from squares
  // there are drawn too (objects are, by the view's own margin).
  const int lead = opt.lights ? VIEW_CELLS / 2 : 0, step = VIEW_CELLS - lead;
  const int strip_h = step * CELL;
  BITMAP *strip = need(create_bitmap_ex(32, m->width * CELL, strip_h));

  std::string why;
  int strip_row = -1;  // the first square row the strip holds
  auto fill_strip = [&](int row0) {
    clear_to_color(strip, zar_black);
    for (int col0 = 0; col0 < m->width; col0 += step) {
      mapx = col0 - lead;
      mapy = row0 - lead;
      EditorDrawView(mapx, mapy, opt.objects, opt.roofs, opt.lights);
      blit(gamewin, strip, lead * CELL, lead * CELL, col0 * CELL, 0, step * CELL, step * CELL);
    }
    strip_row = row0;
  };
  std::vector<unsigned> sum(static_cast<size_t>(width) * 3);
  std::string png = png_encode(
      static_cast<int>(width), static_cast<int>(height), false,
      [&](int y, uint8_t *px) {
        const long long top = static_cast<long long>(y) * scale;  // first picture line at scale 1
        const int row = static_cast<int>(top / CELL);
        if (strip_row < 0 || row >= strip_row + step) fill_strip(row - row % step);
        std::fill(sum.begin(), sum.end(), 0u);
        for (int j = 0; j < scale; j++) {
          const int line = static_cast<int>(top + j - static_cast<long long>(strip_row) * CELL);
          const uint32_t *pixels = reinterpret_cast<const uint32_t *>(strip->line[line]);
          for (long long x = 0; x < width * scale; x++) {
            int c = pixels[x];
            unsigned *s = &sum[static_cast<size_t>(x / scale) * 3];
            s[0] += getr32(c);
            s[1] += getg32(c);
            s[2] += getb32(c);
          }
        }
        const unsigned n = static_cast<unsigned>(scale * scale);
        for (size_t k = 0; k < sum.size(); k++) px[k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
      },
      &why);
  if (png.empty()) fail("cannot make the picture " + shown_out + ": " + why);
  MwStatus s = save_atomic(out.c_str(), png.data(), png.size());
  if (!s) fail(s.message);
  printf("map %d drawn: %s (%lld x %lld pixels)\n", number, shown_out.c_str(), width, height);
  return problem_count() ? 1 : 0;
}
