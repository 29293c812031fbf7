// Sound files through the sound layer's decoders (the format chosen by the
// first bytes: WAVE, Ogg Vorbis, MP3): streamed piece by piece to the end,
// then decoded whole into a sample, as music and effects are.
#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/sound/decoders.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  fuzz::use_depth(16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::run([&] {
    if (auto dec = fsound::open_decoder(fsound::memory_source(data, size))) {
      if (dec->channels < 1 || dec->channels > 2 || dec->rate < 1000 || dec->rate > 192000) __builtin_trap();
      std::vector<int16_t> buf(4096 * 2);
      long total = 0;
      for (long n; (n = dec->decode(buf.data(), 4096)) > 0;) {
        if (n > 4096) __builtin_trap();  // never more than asked for
        total += n;
      }
      // No check of total against dec->length: an Ogg stream's length is
      // its last page's own claim, which damaged pages before it can
      // contradict, and nothing sizes anything by it.
      (void)total;
    }
    if (SAMPLE *s = fsound::decode_sample(data, size)) destroy_sample(s);
  });
  return 0;
}
