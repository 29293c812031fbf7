// The script compiler: one source file, both passes, every function built.
#include <cstddef>
#include <cstdint>

#include "compiler/compiler.h"
#include "fuzz/support/fuzz_support.h"

namespace {

// A compilation that stopped half-way leaves its symbols and open file.
void forget_compilation() {
  compiler_term();
  if (pe_global) M_free(pe_global);
  pe_global = nullptr;
  pe_globals = 0;
}

void compile(const char *path) {
  const char *files[] = {path};
  PESINK sink;
  sink.take = [](long, OBJCODE &rec) {
    volatile unsigned sum = 0;
    for (long i = 0; i < rec.size; i++) sum = sum + rec.code[i];
  };
  compiler_compile(files, 1, sink);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  ilog_printf = fuzz::quiet_printf;
  pe_reportprintf = fuzz::quiet_printf;
  pe_quietprintf = fuzz::quiet_printf;
  compiler_loadtext = pe_load_plainfile;
  // The keyword table is built once for the whole run.
  vmspec_build();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("input.pe", data, size);
  fuzz::run([&] { compile(path); }, forget_compilation, fuzz::Reclaim::kAlways);
  return 0;
}
