// RIFF WAVE sounds through iload_wav.
#include <allegro.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "media/media.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  fuzz::use_depth(16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("input.wav", data, size);
  fuzz::run([&] {
    if (SAMPLE *s = iload_wav(path)) {
      // Touch every byte the sample claims, so a length that runs past its
      // data shows.
      const unsigned char *p = static_cast<const unsigned char *>(s->data);
      size_t bytes = static_cast<size_t>(s->len) * (s->stereo ? 2 : 1) * (s->bits == 16 ? 2 : 1);
      volatile unsigned sum = 0;
      for (size_t i = 0; i < bytes; i++) sum = sum + p[i];
      destroy_sample(s);
    }
  });
  return 0;
}
