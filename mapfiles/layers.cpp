// The roof (".mz2"), light (".mz3") and light-state (".lsd") files: a
// 40-byte cookie, then one byte per square of the current map, rows from the
// top. The file carries no size of its own, so its length must be exactly
// 40 + width x height for the map the tile file gave.
#include <cstdlib>
#include <cstring>

#include "mapfiles/local.h"
#include "media/media.h"

namespace {

// What the editor does for a missing roof or light file: an empty layer if
// the user wants one, else the end of the program.
void offer_empty_layer(const char *name) {
  zarcon_cls();
  ilog_printf("Could not find file '%s'\n", name);
  ilog_printf("Hit Y to create a new file, or any other key to exit.\n");
  if (!ask_yes()) mapfiles_exit();
}

void load_layer(int number, const char *cookie, uint8_t *grid) {
  const char *name = mapfile_name(number, 0, cookie == MZ2_COOKIE ? ".mz2" : ".mz3");
  std::string keep = name;
  if (mapfile_where(keep.c_str(), nullptr) == MAP_NOWHERE) {
    offer_empty_layer(keep.c_str());
    return;
  }
  MapFault fault;
  if (!read_layerfile(keep.c_str(), cookie, grid, &fault)) mapfiles_stop(fault);
}

MwStatus save_layer(const char *name, const char *cookie, const uint8_t *grid) {
  if (!name) return MwStatus::failure("There is no saved-game directory to save into");
  std::string bytes = layerfile_bytes(cookie, grid);
  std::string path = mapfile_savepath(name);
  return save_atomic(path.c_str(), bytes.data(), bytes.size());
}

}  // namespace

bool read_layerfile(const char *name, const char cookie[40], uint8_t *grid, MapFault *fault) {
  std::string opened;
  IHANDLE *h = mapfile_open(name, &opened);
  const bool lightstate = cookie == LSD_COOKIE;
  if (!h) {
    *fault = mapfault(MapFault::PANIC, "cannot open file", name, opened);
    return false;
  }
  char head[40] = {};
  if (iread(head, 40, h) != 40 || memcmp(head, cookie, 40) != 0) {
    iclose(h);
    char text[1200];
    // The roof and the light reader have always said "z2" alike.
    snprintf(text, sizeof text,
             lightstate ? "File '%s' is not light state data.. it does not contain the right cookie\n"
                        : "File '%s' is not a z2 map.. it does not contain the right cookie\n",
             name);
    *fault = mapfault(MapFault::LOGEXIT, text, name, opened);
    return false;
  }
  const long long want = LAYER_HEADER_SIZE + map_squares(curmap);
  const long long length = ifilelength(h);
  if (length != want) {
    iclose(h);
    char text[1200];
    snprintf(text, sizeof text,
             "File '%s' is too %s for a %d x %d map: it should have %lld bytes, it has %lld\n", name,
             length < want ? "short" : "long", curmap->width, curmap->height, want, length);
    *fault = mapfault(MapFault::LOGEXIT, text, name, opened);
    return false;
  }
  const int n = static_cast<int>(want - LAYER_HEADER_SIZE);
  int got = iread(grid, n, h);
  iclose(h);
  if (got != n) {
    *fault = mapfault(MapFault::LOGEXIT, std::string("File '") + name + "' could not be read\n", name, opened);
    return false;
  }
  return true;
}

std::string layerfile_bytes(const char cookie[40], const uint8_t *grid) {
  std::string bytes(cookie, 40);
  bytes.append(reinterpret_cast<const char *>(grid), static_cast<size_t>(map_squares(curmap)));
  return bytes;
}

void load_z2(int number) {
  ilog_printf("  Rooftops\n");
  load_layer(number, MZ2_COOKIE, curmap->roof);
}

void load_z3(int number) { load_layer(number, MZ3_COOKIE, curmap->light); }

MwStatus save_z2(int number) { return save_layer(mapfile_name(number, 0, ".mz2"), MZ2_COOKIE, curmap->roof); }

MwStatus save_z3(int number) { return save_layer(mapfile_name(number, 0, ".mz3"), MZ3_COOKIE, curmap->light); }

void load_lightstate(int number, int slot) {
  const char *made = mapfile_name(number, slot, ".lsd");
  const size_t n = static_cast<size_t>(map_squares(curmap));
  if (!made || mapfile_where(made, nullptr) == MAP_NOWHERE) {
    memset(curmap->lightstate, 0, n);
    return;
  }
  std::string name = made;
  MapFault fault;
  if (!read_layerfile(name.c_str(), LSD_COOKIE, curmap->lightstate, &fault)) mapfiles_stop(fault);
  ilog_printf("  Done\n");
}

MwStatus save_lightstate(int number, int slot) {
  return save_layer(mapfile_name(number, slot, ".lsd"), LSD_COOKIE, curmap->lightstate);
}
