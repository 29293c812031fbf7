// The text-file loader: lines, then the word split the compiler uses.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/quillib.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("input.txt", data, size);
  fuzz::run([&] {
    TEXTFILE tf;
    TF_init(&tf);
    TF_load(&tf, path);
    volatile size_t total = 0;
    for (long k = 0; k < tf.lines; k++) total = total + strlen(tf.line[k]);
    TF_splitwords(&tf, size % 2 ? '#' : ';');
    for (long k = 0; k < tf.lines; k++)
      for (int w = 0; w < tf.wordcount[k]; w++) total = total + strlen(tf.words[k][w]);
    TF_term(&tf);
  });
  return 0;
}
