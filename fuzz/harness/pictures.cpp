// CEL, PCX and JPEG pictures through iload_bitmap (and CEL light maps
// through load_lightmap). Built once per format: MW_FUZZ_EXT names the
// extension that picks the decoder.
#include <allegro.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "media/media.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  fuzz::use_depth(32);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Both ways a picture is converted: 8-bit remaps through the palette,
  // the other depths convert colours.
  fuzz::use_depth(size % 2 ? 8 : 32);
  const char *path = fuzz::write_input("input" MW_FUZZ_EXT, data, size);
  fuzz::run([&] {
    if (BITMAP *pic = iload_bitmap(path)) destroy_bitmap(pic);
  });
#ifdef MW_FUZZ_LIGHTMAP
  fuzz::run([&] {
    if (BITMAP *map = load_lightmap(path)) destroy_bitmap(map);
  });
#endif
  return 0;
}
