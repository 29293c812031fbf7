// The saved-game WAD container: entries looked up by name and read.
#include <cstddef>
#include <cstdint>

#include "core/quillib.h"
#include "fuzz/support/fuzz_support.h"

namespace {

// Names the saved-game files use, one of exactly eight characters (stored
// without a terminator), and names that should never be found.
const char *const kNames[] = {"MISC", "LIGHTS", "OBJECTS", "PARTY", "ABCDEFGH", "ABCDEFGHI", "", "misc"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("input.sav", data, size);
  fuzz::run([&] {
    IHANDLE *h = iopen(path);
    for (const char *name : kNames) {
      if (!GetWadEntry(h, name)) continue;
      unsigned char buf[256];
      iread(buf, sizeof buf, h);
      igetl_native(h);
    }
    iclose(h);
  });
  return 0;
}
