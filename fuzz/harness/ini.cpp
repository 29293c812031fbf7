// INI files and the option reader: every line of the input is a command
// line for OSCLI, with list and game files, archives and fonts registered.
#include <cstddef>
#include <cstdint>

#include "core/quillib.h"
#include "fuzz/support/fuzz_support.h"
#include "startup/startup.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("fuzz.ini", data, size);
  // The datafile list holds 32 archives for the whole run; start each input
  // with an empty one.
  fuzz::run([&] { INI_file(path); }, ifile_reset, fuzz::Reclaim::kAlways);
  return 0;
}
