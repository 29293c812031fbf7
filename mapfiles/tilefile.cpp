// The tile file (".map") and the whole-map entry points: LoadMap, load_map
// with the new-map dialogue and the integrity check, save_map.
//
// Layout (numbers little-endian unless marked):
//     0  40  cookie (39 bytes compared)
//    40   4  version, big-endian, 0xF15E0005
//    44   4  width, signed       48  4  height, signed
//    52  24  six words standing for the grid slots: written 0, never read
//    76  16  north, south, east, west map numbers (0 none)
//    92 100  extra bytes, kept unchanged
//   192      width x height 16-bit tile numbers, rows from the top
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "mapfiles/local.h"
#include "media/media.h"

namespace {

constexpr int MAX_WIDTH = 32767;  // what the map record's layers take

// Bytes the grids of a w x h map need in memory: tiles, the object matrix,
// roof, light and light state.
long long grid_bytes(int w, int h) {
  return static_cast<long long>(w) * h * static_cast<long long>(2 + sizeof(OBJECT *) + 3);
}

long long physical_memory() {
  long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<long long>(pages) * size;
}

// Why a w x h map cannot be made, or "" when it can.
std::string size_problem(int w, int h) {
  char text[160];
  if (w < 1 || h < 1 || w > MAX_WIDTH || h > YTAB_ROWS) {
    snprintf(text, sizeof text, "map size %d x %d is out of range (1..%d by 1..%d squares)", w, h,
             MAX_WIDTH, YTAB_ROWS);
    return text;
  }
  long long mem = physical_memory();
  if (mem > 0 && grid_bytes(w, h) > mem) {
    snprintf(text, sizeof text, "a map of %d x %d squares needs more memory than this machine has",
             w, h);
    return text;
  }
  return "";
}

// Gives m the layers of a w x h map (fresh ones where the size changed) and
// empties the roof, light and light-state grids, which a record keeps from
// the map it held before.
void prepare_layers(MAP *m, int w, int h) {
  MAP_Alloc(m, w, h);
  size_t n = static_cast<size_t>(map_squares(m));
  memset(m->roof, 0, n);
  memset(m->light, 0, n);
  memset(m->lightstate, 0, n);
  m->anchor->next = nullptr;
}

// Reads a whole number >= 1 from the console; false when cancelled.
bool ask_size(const char *question, int *value) {
  for (;;) {
    ilog_printf("%s", question);
    char text[16] = "";
    if (!zarcon_getinput(text, 15)) return false;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (end != text && *end == 0 && v >= 1 && v <= 0x7fffffff) {
      *value = static_cast<int>(v);
      return true;
    }
  }
}

// The new-map dialogue: w x h is offered until the user accepts a size that
// can be made; false when refused or cancelled.
bool new_map_dialogue(const std::string &name, int *w, int *h) {
  ilog_printf("Could not find file '%s'\n", name.c_str());
  ilog_printf("Hit Y to create a new file, or any other key to exit.\n");
  if (!ask_yes()) return false;
  for (;;) {
    ilog_printf("\n\n\n");
    std::string problem = size_problem(*w, *h);
    if (problem.empty()) {
      ilog_printf("The new map will be %dx%d, and require %ldKB of memory.\n", *w, *h,
                  static_cast<long>(static_cast<long long>(*w) * *h * 9 / 1024));
      ilog_printf("Is this okay? (Y/N)\n");
      if (ask_yes()) return true;
      ilog_printf("No.\n");
    } else {
      ilog_printf("The new map cannot be made: %s.\n", problem.c_str());
    }
    ilog_printf("\n");
    if (!ask_size("Enter the new width of the map:\n", w)) return false;
    if (!ask_size("Enter the new height of the map:\n", h)) return false;
    map_W = *w;
    map_H = *h;
  }
}

void create_map(MAP *m, int w, int h) {
  m->version = MAP_VERSION;
  prepare_layers(m, w, h);
  memset(m->tiles, 0, static_cast<size_t>(map_squares(m)) * sizeof(uint16_t));
}

// The editor asks once what to do with tile numbers it has no tile for;
// outside it they become "no tile" and the repair is reported.
void integrity_check(MAP *m) {
  ilog_quiet("Check map integrity\n");
  long long n = map_squares(m);
  bool asked = false, repaired = false;
  for (long long k = 0; k < n; k++) {
    uint16_t t = m->tiles[k];
    if (t == NO_TILE || t < TItot) continue;
    if (!in_editor) {
      m->tiles[k] = NO_TILE;
      repaired = true;
      continue;
    }
    if (!asked) {
      ilog_printf("Invalid tiles detected in the map.\n");
      ilog_printf("Do you want to:\n");
      ilog_printf("1. Set all unknown tiles to 0\n");
      ilog_printf("2. Quit so you can add the tile to resource.txt\n");
      for (;;) {
        int key = WaitForAscii();
        if (key == '1') break;
        // Without a keyboard nobody can answer: leave as the second answer does.
        if (key == '2' || key == 0) mapfiles_exit();
      }
      asked = true;
    }
    m->tiles[k] = 0;
  }
  if (repaired) Bug("Invalid map tiles detected\n");
}

}  // namespace

// ---------------------------------------------------------------- header

void read_WORLD(MAP *map, IHANDLE *file) {
  map->version = static_cast<uint32_t>(igetl_reverse(file));
  map->width = igetl_native(file);
  map->height = igetl_native(file);
  // The six slot words held addresses once; they mean nothing on reading.
  for (int k = 0; k < 6; k++) igetl_native(file);
  map->north = igetl_native(file);
  map->south = igetl_native(file);
  map->east = igetl_native(file);
  map->west = igetl_native(file);
  memset(map->extra, 0, sizeof map->extra);
  iread(map->extra, sizeof map->extra, file);
}

void write_WORLD(MAP *map, IHANDLE *file) {
  iputl_reverse(static_cast<int32_t>(map->version), file);
  iputl_native(map->width, file);
  iputl_native(map->height, file);
  for (int k = 0; k < 6; k++) iputl_native(0, file);
  iputl_native(map->north, file);
  iputl_native(map->south, file);
  iputl_native(map->east, file);
  iputl_native(map->west, file);
  iwrite(map->extra, sizeof map->extra, file);
}

// ---------------------------------------------------------------- reading

bool read_tilefile(const char *name, MAP *m, MapFault *fault) {
  std::string opened;
  IHANDLE *h = mapfile_open(name, &opened);
  if (!h) {
    *fault = mapfault(MapFault::PANIC, "load_map: cannot open file", name, opened);
    return false;
  }
  auto fail = [&](std::string message) {
    iclose(h);
    *fault = mapfault(MapFault::PANIC, std::move(message), name, opened);
    return false;
  };

  char cookie[40] = {};
  if (iread(cookie, 40, h) != 40 || memcmp(cookie, MAP_COOKIE, 39) != 0)
    return fail("load_map: file does not contain the right cookie");
  const long long length = ifilelength(h);
  if (length < MAP_HEADER_SIZE) return fail("load_map: file ends inside its header");

  MAP head {};
  read_WORLD(&head, h);
  if (head.version != MAP_VERSION) {
    char text[96];
    snprintf(text, sizeof text, "Current map version is 0x%x, but this is 0x%x\n", MAP_VERSION,
             head.version);
    return fail(text);
  }
  std::string problem = size_problem(head.width, head.height);
  if (!problem.empty()) return fail("load_map: " + problem);
  const long long want = MAP_HEADER_SIZE + 2 * map_squares(&head);
  if (length != want) {
    char text[200];
    snprintf(text, sizeof text, "load_map: file is too %s: a %d x %d map has %lld bytes, this file %lld",
             length < want ? "short" : "long", head.width, head.height, want, length);
    return fail(text);
  }

  std::string grid(static_cast<size_t>(want - MAP_HEADER_SIZE), '\0');
  if (iread(grid.data(), static_cast<int>(grid.size()), h) != static_cast<int>(grid.size()))
    return fail("load_map: cannot read file");
  iclose(h);

  m->version = head.version;
  m->north = head.north;
  m->south = head.south;
  m->east = head.east;
  m->west = head.west;
  memcpy(m->extra, head.extra, sizeof m->extra);
  prepare_layers(m, head.width, head.height);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(grid.data());
  long long n = map_squares(m);
  for (long long k = 0; k < n; k++) m->tiles[k] = static_cast<uint16_t>(b[2 * k] | b[2 * k + 1] << 8);
  return true;
}

long count_invalid_tiles(const MAP *m) {
  if (!m->tiles) return 0;
  long count = 0;
  long long n = map_squares(m);
  for (long long k = 0; k < n; k++)
    if (m->tiles[k] != NO_TILE && m->tiles[k] >= TItot) count++;
  return count;
}

void load_map(int number) {
  MAP *m = curmap;
  int w = map_W, h = map_H;
  ilog_printf("Opening map: %04d\n", number);
  const char *made = mapfile_name(number, 0, ".map");
  if (!made) quil_panic("load_map: Cannot open map", nullptr);
  std::string name = made;

  if (mapfile_where(name.c_str(), nullptr) != MAP_NOWHERE) {
    MapFault fault;
    if (!read_tilefile(name.c_str(), m, &fault)) mapfiles_stop(fault);
  } else {
    if (!new_map_dialogue(name, &w, &h)) mapfiles_exit();
    create_map(m, w, h);
  }
  map_W = m->width;
  map_H = m->height;
  integrity_check(m);
}

void LoadMap(int number) {
  ilog_printf("  base\n");
  load_map(number);

  const char *mz1 = mapfile_name(number, 0, ".mz1");
  if (!mz1) quil_panic("LoadMap: Cannot open map file", nullptr);
  std::string objects = mz1;
  ilog_printf("  objects: ");
  load_z1(objects.c_str());

  ilog_printf("  roof: ");
  load_z2(number);
  ilog_printf("Done\n");

  ilog_printf("  lights: ");
  load_z3(number);
  ilog_printf("Done\n");
  ilog_printf("\n");

  ilog_printf("Run Object Inits\n");
  if (!in_editor) {
    for (OBJLIST *p = MasterList; p; p = p->next) {
      OBJECT *o = p->ptr;
      if (!o || (o->flags & DID_INIT)) continue;
      if (o->funcs && o->funcs->icache != -1) {
        new_x = o->x;
        new_y = o->y;
        current_object = person = o;
        CallVMnum(o->funcs->icache);
      }
      o->flags |= DID_INIT;
    }
  }
  ilog_printf("\n");
}

bool read_mapfiles(int number, MapRead *out) {
  static const char *const exts[MAPFILE_COUNT] = {".map", ".mz1", ".mz2", ".mz3"};
  std::string names[MAPFILE_COUNT];
  for (int k = 0; k < MAPFILE_COUNT; k++) {
    const char *made = mapfile_name(number, 0, exts[k]);
    if (!made) {
      out->fault = mapfault(MapFault::PANIC, "no name can be made for map " + std::to_string(number), "", "");
      return false;
    }
    names[k] = made;
    std::string path;
    out->missing[k] = mapfile_where(made, &path) == MAP_NOWHERE;
    out->file[k] = out->missing[k] ? mapfile_savepath(made) : path;
  }
  if (out->missing[MAPFILE_MAP]) {
    out->fault = mapfault(MapFault::PANIC, "the map does not exist", names[MAPFILE_MAP], out->file[MAPFILE_MAP]);
    return false;
  }
  if (!read_tilefile(names[MAPFILE_MAP].c_str(), curmap, &out->fault)) return false;
  map_W = curmap->width;
  map_H = curmap->height;
  if (!out->missing[MAPFILE_MZ1] && !read_objectfile(names[MAPFILE_MZ1].c_str(), &out->fault)) return false;
  if (!out->missing[MAPFILE_MZ2] && !read_layerfile(names[MAPFILE_MZ2].c_str(), MZ2_COOKIE, curmap->roof, &out->fault))
    return false;
  if (!out->missing[MAPFILE_MZ3] && !read_layerfile(names[MAPFILE_MZ3].c_str(), MZ3_COOKIE, curmap->light, &out->fault))
    return false;
  return true;
}

// ---------------------------------------------------------------- writing

std::string tilefile_bytes(MAP *map) {
  MemFile out;
  iwrite(MAP_COOKIE, 40, out.handle());
  write_WORLD(map, out.handle());
  long long n = map_squares(map);
  std::string grid(static_cast<size_t>(2 * n), '\0');
  for (long long k = 0; k < n; k++) {
    grid[2 * k] = static_cast<char>(map->tiles[k] & 0xff);
    grid[2 * k + 1] = static_cast<char>(map->tiles[k] >> 8);
  }
  return out.take() + grid;
}

MwStatus save_map(int number) {
  const char *name = mapfile_name(number, 0, ".map");
  if (!name) return MwStatus::failure("save_map: no name for the map");
  curmap->version = MAP_VERSION;
  std::string bytes = tilefile_bytes(curmap);
  std::string path = mapfile_savepath(name);
  return save_atomic(path.c_str(), bytes.data(), bytes.size());
}

void erase_curmap() {
  if (!curmap) return;
  MAP_Free(curmap);
}
