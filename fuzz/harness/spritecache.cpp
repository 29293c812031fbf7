// Sprite cache files: a sprite that load_rle_sprite accepts is drawn, whole
// and clipped on every side, since drawing follows its run-length data.
#include <allegro.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/quillib.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  fuzz::use_depth(16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("input.spr", data, size);
  fuzz::run([&] {
    int extra = 0;
    RLE_SPRITE *s = load_rle_sprite(path, &extra);
    if (!s) return;
    int w = std::min(s->w, 64) + 2, h = std::min(s->h, 64) + 2;
    BITMAP *b = create_bitmap_ex(s->color_depth, w, h);
    if (b) {
      const int spots[][2] = {{0, 0}, {1, 1}, {-3, -2}, {w - 3, h - 2}, {-s->w / 2, 0}, {0, -s->h / 2}};
      for (const auto &at : spots) draw_rle_sprite(b, s, at[0], at[1]);
      destroy_bitmap(b);
    }
    destroy_rle_sprite(s);
  });
  return 0;
}
