// RAR data archives: the check, the scan into the archive index, and every
// member read back through the file layer (whole, and around its end).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/quillib.h"
#include "fuzz/support/fuzz_support.h"

namespace {

void read_member(const char *name) {
  IHANDLE *h = iopen(name);
  std::vector<unsigned char> buf(4096);
  long total = 0;
  for (int n; (n = iread(buf.data(), static_cast<int>(buf.size()), h)) > 0;) total += n;
  if (total != ifilelength(h)) __builtin_trap();  // a member reads exactly its length
  iseek(h, -4, 2);
  igetl_native(h);
  ieof(h);
  iseek(h, 0, 0);
  igetc(h);
  itell(h);
  iclose(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  ilog_printf = fuzz::quiet_printf;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::write_input("input.rar", data, size);
  fuzz::run(
      [&] {
        check_rar_file(path);
        scan_rar_file(path);
        ifile_hash();
        std::vector<std::string> names;
        for (int i = 0; i < ifile_count(); i++) names.emplace_back(ifile_entryname(i));
        for (const std::string &n : names) read_member(n.c_str());
      },
      ifile_reset, fuzz::Reclaim::kAlways);
  return 0;
}
