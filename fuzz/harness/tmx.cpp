// maptool's TMX import: the input is a TMX map read onto demo map 1, beside
// the tilesets maptool exported from the demo (beside the seed corpus, in
// tmx-tilesets/). The demo game is copied into the working directory first, so
// that what an import saves lands in the copy; map 1's files are put back
// before every input. maptool's own sources are built in with main renamed;
// one run of its main (an export) loads the project, and the import is then
// called directly.
#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/forget_objects.h"
#include "fuzz/support/fuzz_support.h"
#include "mapfiles/mapfiles.h"
#include "resources/internal.h"
#include "tools/maptool/maptool.h"
#include "world/world.h"

int maptool_main(int argc, char **argv);

namespace {

namespace fs = std::filesystem;

std::string game, input;
std::vector<std::pair<std::string, std::string>> map_files;  // path, bytes

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put_back_map() {
  for (const auto &f : map_files) std::ofstream(f.first, std::ios::binary | std::ios::trunc) << f.second;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  const fs::path work = fuzz::workdir();
  game = (work / "game").string();
  fs::remove_all(game);
  fs::create_directories(game);
  fs::copy_file(MW_SOURCE_DIR "/demo/editor.ini", game + "/editor.ini");
  fs::copy(MW_SOURCE_DIR "/demo/demo", game + "/demo", fs::copy_options::recursive);
  for (const char *ext : {".map", ".mz1", ".mz2", ".mz3"}) {
    std::string path = game + "/demo/demo0001" + ext;
    map_files.push_back({path, slurp(path)});
  }
  // The tilesets the seed was exported with, beside the input.
  for (const auto &e : fs::directory_iterator(MW_FUZZ_SEEDS "/tmx-tilesets")) {
    std::string ext = e.path().extension().string();
    if (ext == ".tsx" || ext == ".png") fs::copy_file(e.path(), work / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  input = (work / "demo1.tmx").string();
  // maptool's start-up, through one export of map 1 (main ends with _exit,
  // which jumps back here).
  std::string scratch = (work / "scratch.tmx").string();
  std::vector<std::string> args = {"maptool", "export-tmx", game, "1", scratch};
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = 0;
  fuzz::run([&] { maptool_main(static_cast<int>(args.size()), argv.data()); }, nullptr, fuzz::Reclaim::kAfterExit,
            &status);
  if (status != 0) {
    fprintf(stderr, "fuzz: maptool could not export the demo's map 1 (status %d)\n", status);
    return 1;
  }
  fuzz::forget_objects();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  put_back_map();
  fuzz::write_input(input.c_str(), data, size);
  fuzz::run([&] { maptool::import_tmx(1, input, "demo1.tmx"); }, fuzz::forget_objects, fuzz::Reclaim::kAlways);
  fuzz::forget_objects();
  return 0;
}
