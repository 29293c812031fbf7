// The map files as maptool and the editor read them, faults handed back:
// the tile file (MW_FUZZ_MAPFILE 0), a roof, light or light-state layer file
// (1: the input's first byte picks the cookie, the rest is the file) and the
// object file (2), whose templates are the demo game's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/forget_objects.h"
#include "fuzz/support/fuzz_support.h"
#include "core/settings.h"
#include "mapfiles/mapfiles.h"
#include "media/media.h"
#include "resources/internal.h"
#include "resources/resources.h"
#include "world/world.h"

namespace {

std::string prefix;
int no_key() { return 0; }
void no_problem(const char *, int, const char *) {}
void no_bug(const char *) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  fuzz::use_depth(16);
  ilog_printf = fuzz::quiet_printf;
  mapfiles_problem = no_problem;
  quil_bugconsole = no_bug;
#if MW_FUZZ_MAPFILE == 2
  ResourceKeyWait = no_key;
  prefix = MW_SOURCE_DIR "/demo/demo/";
  ifile_prefix = prefix.data();
  std::string cache = fuzz::workdir() + "/cache/";
  std::snprintf(imgcachedir, sizeof imgcachedir, "%s", cache.c_str());
  fuzz::warm_up([] { LoadResources("resource.txt"); });
#endif
  MAP_Alloc(curmap, 40, 30);
  gen_largemap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  MapFault fault;
#if MW_FUZZ_MAPFILE == 0
  const char *path = fuzz::write_input("fuzz.map", data, size);
  fuzz::run([&] {
    MAP m{};
    read_tilefile(path, &m, &fault);
    MAP_Free(&m);
  });
#elif MW_FUZZ_MAPFILE == 1
  if (size == 0) return 0;
  const char *const cookies[] = {MZ2_COOKIE, MZ3_COOKIE, LSD_COOKIE};
  const char *cookie = cookies[data[0] % 3];
  const char *path = fuzz::write_input("fuzz.mz2", data + 1, size - 1);
  fuzz::run([&] { read_layerfile(path, cookie, curmap->roof, &fault); });
#else
  const char *path = fuzz::write_input("fuzz.mz1", data, size);
  fuzz::run([&] { read_objectfile(path, &fault); }, fuzz::forget_objects, fuzz::Reclaim::kAlways);
#endif
  return 0;
}
