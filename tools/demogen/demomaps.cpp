// Builds the demo game's world:
//   demomaps [--force] <project directory> <cache directory>
// Map 1 is a village by a pond (64 x 64): painted terrain, paths, water with
// reeds, flowers, two houses with walls, floors, doors, roofs and lights,
// people with names and homes, a chest with contents its owner keeps, trees,
// rocks, bushes, a sign, a banner, a large cart and a welcome egg. Map 2, to
// its east, is the farmland the road leads to.
//
// The maps are made the way the editor makes them: the project's resources
// are loaded, objects are created from its templates and placed with the
// world's own operations, and the four files of each map are written by
// the map-file layer. So they are exactly what the editor and the game
// read. Each object file is read back and written again until it no longer
// changes, so that a map opened and saved unchanged gives the same bytes.
//
// Maps that are there already are left alone (a designer may have edited
// them); --force makes them again.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/quillib.h"
#include "mapfiles/mapfiles.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

namespace {

const char *const kExts[] = {".map", ".mz1", ".mz2", ".mz3"};

[[noreturn]] void fail(const std::string &what) {
  std::fprintf(stderr, "demomaps: %s\n", what.c_str());
  std::exit(1);
}

int tile(const char *name) {
  int t = getnum4tile(name);
  if (t < 0) fail(std::string("the demo has no tile '") + name + "'");
  return t;
}
int roof(const char *file) {
  int r = getnum4rooftile(file);
  if (r <= 0) fail(std::string("the demo has no roof tile ") + file);
  return r;
}
int light(const char *file) {
  int l = getnum4lightmap(file);
  if (l <= 0) fail(std::string("the demo has no light map ") + file);
  return l;
}

// A fixed pseudo-random number 0..n-1 for a cell, so that the maps come out
// the same on every machine.
int hash(int x, int y, int seed, int n) {
  unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u ^
               static_cast<unsigned>(seed) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<int>(h % static_cast<unsigned>(n));
}

void set_tile(int x, int y, int t) { curmap->tiles[static_cast<size_t>(y) * curmap->width + x] = static_cast<uint16_t>(t); }
void set_roof(int x, int y, int r) { curmap->roof[static_cast<size_t>(y) * curmap->width + x] = static_cast<uint8_t>(r); }
void set_light(int x, int y, int l) { curmap->light[static_cast<size_t>(y) * curmap->width + x] = static_cast<uint8_t>(l); }

// ---------------------------------------------------------------- terrain

// Grass of three kinds, with patches of flowers.
void meadow(int seed) {
  int kinds[] = {tile("grass"), tile("grass"), tile("meadow"), tile("clover")};
  for (int y = 0; y < curmap->height; y++)
    for (int x = 0; x < curmap->width; x++) {
      int t = kinds[hash(x / 2, y / 2, seed, 4)];
      if (hash(x, y, seed + 1, 23) == 0) t = tile("flowers");
      set_tile(x, y, t);
    }
}

void fill(int x0, int y0, int x1, int y1, int t) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) set_tile(x, y, t);
}

// A pond: deep water inside, reeds at its rim, sand around it.
void pond(double cx, double cy, double rx, double ry) {
  for (int y = 0; y < curmap->height; y++)
    for (int x = 0; x < curmap->width; x++) {
      double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
      if (d <= 0.75)
        set_tile(x, y, tile("water"));
      else if (d <= 1.0)
        set_tile(x, y, hash(x, y, 5, 3) ? tile("reeds") : tile("water"));
      else if (d <= 1.3)
        set_tile(x, y, tile("sand"));
    }
}

// A house: walls round x0..x1, y0..y1 with a door gap in the south wall at
// door_x, floor boards inside and a roof over all of it.
void house(int x0, int y0, int x1, int y1, int door_x, int roof_tile) {
  fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, tile("floor"));
  for (int x = x0; x <= x1; x++) {
    set_tile(x, y0, tile("wall"));
    set_tile(x, y1, tile("wall"));
  }
  for (int y = y0 + 1; y < y1; y++) {
    set_tile(x0, y, tile("wall upright"));
    set_tile(x1, y, tile("wall upright"));
  }
  set_tile(door_x, y1, tile("floor"));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) set_roof(x, y, roof_tile);
}

// ---------------------------------------------------------------- objects

// A new object of template `name` standing on (x, y), facing as given.
OBJECT *put(const char *name, int x, int y, int facing = 1) {
  OBJECT *o = OB_Alloc();
  if (!OB_Init(o, name)) fail(std::string("the demo has no template '") + name + "'");
  OB_SetDir(o, facing, 1);
  o->x = x;
  o->y = y;
  if (!MoveToMap(x, y, o)) fail(std::string("cannot place ") + name);
  return o;
}

// A decorative object, put down as the object file reader puts one down in
// the editor: an object of its own that shares its template's records.
void decor(const char *name, int x, int y) {
  OBJECT *o = OB_Alloc();
  if (!OB_Init(o, name)) fail(std::string("the demo has no template '") + name + "'");
  if (!o->user || o->user->decorstate != 1) fail(std::string("'") + name + "' is not a decorative template");
  ShrinkDecor(o);
  o->x = x;
  o->y = y;
  if (!MoveToMap(x, y, o)) fail(std::string("cannot place ") + name);
}

// The contents the template declares, and theirs in turn.
void fill_contents(OBJECT *o) {
  CreateContents(o);
  for (OBJECT *c = o->pocket; c; c = c->next) fill_contents(c);
}

OBJECT *person(const char *tmpl, const char *name, int x, int y, int facing, const char *home) {
  OBJECT *o = put(tmpl, x, y, facing);
  snprintf(o->personalname, PERSONALNAME_LEN, "%s", name);
  if (home) SetLocation(o, home);
  return o;
}

// ---------------------------------------------------------------- the maps

void new_map(int w, int h) {
  if (curmap->matrix) wipe_z1();
  MAP_Free(&worldcache);
  curmap = &worldcache;
  MAP_Alloc(&worldcache, w, h);
  curmap->north = curmap->south = curmap->east = curmap->west = 0;
}

// Map 1: the village.
void village() {
  new_map(64, 64);
  meadow(1);
  pond(40.5, 45.0, 7.0, 5.0);
  // The road runs along rows 30 and 31 to the east edge, where map 2 goes on.
  fill(0, 30, 63, 31, tile("path"));
  fill(11, 16, 11, 29, tile("path"));
  fill(29, 18, 29, 29, tile("path"));
  fill(48, 32, 49, 38, tile("path"));  // down to the pond
  house(6, 6, 17, 15, 11, roof("roof/red.cel"));
  house(24, 8, 35, 17, 29, roof("roof/slate.cel"));
  fill(52, 52, 55, 55, tile("mud"));
  fill(2, 50, 9, 57, tile("stone floor"));  // an old square, paved
  curmap->east = 2;

  // Lights in the houses.
  set_light(8, 8, light("light/torch.cel"));
  set_light(14, 12, light("light/small.cel"));
  set_light(30, 12, light("light/wide.cel"));
  set_light(26, 15, light("light/small.cel"));

  // Mira's house.
  put("door", 11, 15);
  put("torch", 8, 8);
  OBJECT *mira = person("villager", "Mira", 10, 11, 1, "Mira's house");
  fill_contents(mira);
  OBJECT *chest = put("chest", 15, 8);
  fill_contents(chest);
  OB_Own(chest, &OBJECT::stats)->owner = mira;
  SetLocation(chest, "Mira's house");
  put("banner", 12, 7);

  // Tam's house, with the guard at its door.
  put("door", 29, 17);
  put("torch", 25, 9);
  fill_contents(person("villager", "Old Tam", 27, 11, 3, "Tam's house"));
  OBJECT *guard = person("guard", "Brannoc", 31, 19, 1, nullptr);
  fill_contents(guard);

  // Out of doors.
  person("hero", "Hero", 16, 31, 3, nullptr);
  put("sign", 20, 29);
  put("egg_welcome", 60, 30);
  put("cart", 50, 24);
  const int trees[][2] = {{2, 2},  {4, 20}, {20, 4},  {40, 4},  {44, 10}, {56, 6},  {60, 16},
                          {3, 36}, {22, 40}, {26, 54}, {58, 44}, {60, 58}, {14, 60}, {36, 24}};
  for (auto &t : trees) put("tree", t[0], t[1]);
  const int rocks[][2] = {{46, 40}, {33, 50}, {54, 36}, {8, 44}};
  for (auto &r : rocks) put("rock", r[0], r[1]);
  const int bushes[][2] = {{19, 8},  {19, 12}, {22, 19}, {37, 14}, {5, 27},
                           {42, 34}, {30, 38}, {12, 48}, {18, 56}, {50, 60}};
  for (auto &b : bushes) decor("bush", b[0], b[1]);
}

// Map 2: the farmland east of the village.
void farmland() {
  new_map(48, 40);
  meadow(2);
  fill(0, 30, 20, 31, tile("path"));
  fill(19, 8, 20, 29, tile("path"));
  for (int y = 0; y < 40; y++)
    for (int x = 32; x <= 34; x++) set_tile(x + (y / 7) % 2, y, x == 33 ? tile("water") : tile("reeds"));
  fill(6, 10, 15, 20, tile("mud"));  // a ploughed field
  curmap->west = 1;

  fill_contents(person("villager", "Farmer Joss", 10, 22, 0, "the farm"));
  put("cart", 22, 12);
  put("sign", 18, 29);
  const int trees[][2] = {{4, 4}, {26, 4}, {40, 8}, {42, 30}, {4, 34}, {28, 36}};
  for (auto &t : trees) put("tree", t[0], t[1]);
  put("rock", 24, 24);
  const int bushes[][2] = {{2, 26}, {16, 6}, {28, 20}, {40, 20}, {44, 36}};
  for (auto &b : bushes) decor("bush", b[0], b[1]);
}

std::string file_name(int number, const char *ext) { return mapfile_name(number, 0, ext); }

std::string read_all(const std::string &path) {
  std::string data;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
  }
  return data;
}

// Writes the current map as `number`, then reads its object file back and
// writes it again until it stands still.
void save(int number) {
  std::string before;
  for (int round = 0; round < 4; round++) {
    MwStatus st = save_mapfiles(number);
    if (!st) fail("cannot write map " + std::to_string(number) + ": " + st.message);
    std::string now = read_all(file_name(number, ".mz1"));
    if (now == before) {
      std::remove(file_name(number, ".bak").c_str());
      std::printf("demomaps: map %d written (%dx%d)\n", number, curmap->width, curmap->height);
      return;
    }
    before = now;
    wipe_z1();
    MapFault fault;
    if (!read_objectfile(file_name(number, ".mz1").c_str(), &fault))
      fail("cannot read back map " + std::to_string(number) + ": " + fault.message + " " + fault.detail);
  }
  fail("the object file of map " + std::to_string(number) + " changes each time it is read and written");
}

bool maps_there() {
  for (int n = 1; n <= 2; n++)
    for (const char *ext : kExts)
      if (access(file_name(n, ext).c_str(), F_OK) != 0) return false;
  return true;
}

int usage(FILE *to, int status) {
  std::fprintf(to,
               "usage: demomaps [--force] <project directory> <cache directory>\n"
               "Writes maps 1 and 2 of the demo game into the project directory (the one\n"
               "holding resource.txt), unless they are there already; --force writes them\n"
               "again. The cache directory receives the converted sprites and a log.\n");
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  bool force = false;
  const char *project = nullptr, *cache_dir = nullptr;
  for (int k = 1; k < argc; k++) {
    if (!std::strcmp(argv[k], "--help") || !std::strcmp(argv[k], "-h")) return usage(stdout, 0);
    if (!std::strcmp(argv[k], "--force"))
      force = true;
    else if (!project)
      project = argv[k];
    else if (!cache_dir)
      cache_dir = argv[k];
    else
      return usage(stderr, 2);
  }
  if (!project || !cache_dir) return usage(stderr, 2);

  // The cache is named before the move into the project directory.
  std::string cache = cache_dir;
  if (cache[0] != '/') {
    char here[4096];
    if (!getcwd(here, sizeof here)) fail("cannot tell the working directory");
    cache = std::string(here) + "/" + cache;
  }
  if (cache.back() != '/') cache += '/';
  if (cache.size() >= sizeof imgcachedir) fail("the cache directory's path is too long");
  if (chdir(project) != 0) fail(std::string(project) + ": " + std::strerror(errno));

  // The maps are named after the project, whose files are right here.
  snprintf(projectname, sizeof projectname, "demo");
  ifile_prefix = nullptr;
  if (!force && maps_there()) {
    std::printf("demomaps: maps 1 and 2 are there already (--force writes them again)\n");
    return 0;
  }

  std::strcpy(imgcachedir, cache.c_str());
  makepath((cache + "x").c_str());
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) fail("cannot start Allegro");
  set_color_depth(16);
  zar_bpp = 16;
  zar_transparent = makecol_depth(16, 255, 0, 255);
  ilog_start((cache + "demomaps.log").c_str(), (cache + "demomaps.prv").c_str());
  ilog_printf = ilog_quiet;
  quil_devmode = 1;
  in_editor = 1;
  curmap = &worldcache;
  LLcache_register(&MasterList);
  LLcache_register(&ActiveList);

  LoadResources("resource.txt");
  Init_Funcs();

  village();
  save(1);
  farmland();
  save(2);
  if (buggy) fail("the kernel reported problems; see " + cache + "demomaps.log");
  return 0;
}
