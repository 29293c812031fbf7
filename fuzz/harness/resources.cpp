// One section of the resource script. The demo game's own script supplies
// every other section (and its pictures and scripts the files they name);
// the input becomes the body of section MW_FUZZ_SECTION, added after them,
// so it is the one parsed (of two sections with one name the later counts).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "core/settings.h"
#include "fuzz/support/fuzz_support.h"
#include "media/media.h"
#include "resources/internal.h"
#include "resources/resources.h"

namespace {

std::string prelude;
std::string prefix;

int no_key() { return 0; }

// A load that stopped half-way leaves the sprite cache writer running and,
// inside the scripts section, the compiler open.
void forget_load() {
  end_cache_writes();
  compiler_term();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  fuzz::use_depth(16);
  ilog_printf = fuzz::quiet_printf;
  ResourceKeyWait = no_key;
  const std::string project = MW_SOURCE_DIR "/demo/demo/";
  std::ifstream in(project + "resource.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  prelude = text.str();
  if (prelude.empty()) {
    fprintf(stderr, "fuzz: the demo's resource.txt is missing (%s)\n", project.c_str());
    return 1;
  }
  prefix = project;
  ifile_prefix = prefix.data();
  // Converted sprites are cached in the working directory, so each input
  // reads the demo's pictures from the cache, as a second start-up would.
  std::string cache = fuzz::workdir() + "/cache/";
  std::snprintf(imgcachedir, sizeof imgcachedir, "%s", cache.c_str());
  // The script name must not exist in the project directory, which the file
  // layer tries first.
  const std::string whole = prelude;
  fuzz::write_input("fuzzres.txt", reinterpret_cast<const uint8_t *>(whole.data()), whole.size());
  fuzz::warm_up([] { LoadResources("fuzzres.txt"); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string script = prelude + "\nSECTION: " MW_FUZZ_SECTION "\n";
  script.append(reinterpret_cast<const char *>(data), size);
  fuzz::write_input("fuzzres.txt", reinterpret_cast<const uint8_t *>(script.data()), script.size());
  fuzz::run([] { LoadResources("fuzzres.txt"); }, forget_load, fuzz::Reclaim::kAlways);
  return 0;
}
