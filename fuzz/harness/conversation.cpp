// Conversation files through the grammar: the checker walks every page the
// runner could reach and reads every tag, colour, time and substitution,
// with the demo game's project (its pictures and pages) around the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversations/conversations.h"
#include "fuzz/support/fuzz_support.h"

namespace {
std::string prefix;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  ilog_printf = fuzz::quiet_printf;
  prefix = MW_SOURCE_DIR "/demo/demo/";
  ifile_prefix = prefix.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A name the project does not have, so the file layer finds the input.
  fuzz::write_input("fuzztalk.txt", data, size);
  fuzz::run([&] {
    long faults = 0;
    NPC_Check("fuzztalk.txt", [&](long, const std::string &) { faults++; });
  });
  return 0;
}
