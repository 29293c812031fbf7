// convlint over one conversation file, exactly as its command line runs it.
// Its sources are built into this harness with their main renamed.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"

int convlint_main(int argc, char **argv);

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("input.txt", data, size);
  char prog[] = "convlint", file[] = "input.txt";
  char *argv[] = {prog, file, nullptr};
  fuzz::run([&] { convlint_main(2, argv); });
  (void)path;
  return 0;
}
