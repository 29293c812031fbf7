// The Background mode's prefab.dat, read as the editor reads it at start.
#include <cstddef>
#include <cstdint>

#include "editor/background.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("prefab.dat", data, size);
  fuzz::run([&] {
    if (BG_LoadPrefab(path) && size != PREFAB_BYTES) __builtin_trap();  // only a prefab's exact size is one
  });
  return 0;
}
