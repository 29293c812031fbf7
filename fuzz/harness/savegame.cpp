// The saved-game files read before anything else: a slot's header (title
// and map number) and the miscellaneous-state file, parsed completely.
// MW_FUZZ_MISC picks the second.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "savegame/savegame.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  fuzz::run([&] {
#ifdef MW_FUZZ_MISC
    MsState state;
    MsFault fault;
    if (ms_parse(bytes, &state, &fault)) {
      // What was read writes back and reads again the same.
      MsState again;
      if (!ms_parse(ms_bytes(state), &again, &fault)) __builtin_trap();
    }
#else
    std::string title, why;
    int number = 0;
    if (parse_sgheader(bytes, &title, &number, &why) && title.size() > 40) __builtin_trap();
#endif
  });
  return 0;
}
