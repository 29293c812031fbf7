// maptool: a game's map files on the command line, through the editor's own
// readers and writers, with no window.
//
//   maptool info GAMEDIR MAP         what map MAP holds
//   maptool resave GAMEDIR MAP       load it and save it again, as the editor's exit save does
//   maptool check GAMEDIR [MAP...]   load every map (or those named) and list the problems
//   maptool export-tmx GAMEDIR MAP OUT.tmx    the map for a TMX map editor (tmxexport.cpp)
//   maptool import-tmx GAMEDIR MAP IN.tmx     such a map back into the map files (tmximport.cpp)
//   maptool render GAMEDIR MAP OUT.png        a picture of the whole map (render.cpp)
//
// It starts like the editor: GAMEDIR is the directory holding editor.ini, the
// INI files name the project, and the project's resources are loaded (with
// Allegro's display-less driver) so that templates, tiles and script
// functions are known. Problems are printed on standard error as compilers
// print them, FILE:LINE: error: MESSAGE (LINE left out where there is none).
// Exit status 0 when all is well, 1 when a map has problems or cannot be
// read (or saved), 2 for a wrong command line.
#include <allegro.h>
#include <sys/wait.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/quillib.h"
#include "core/settings.h"
#include "mapfiles/mapfiles.h"
#include "media/media.h"
#include "resources/resources.h"
#include "startup/startup.h"
#include "tools/common/headless.h"
#include "tools/common/project.h"
#include "tools/maptool/maptool.h"
#include "world/world.h"

namespace {

const char *const usage_line =
    "usage: maptool info|resave|check GAMEDIR [MAP...] [--force]\n"
    "       maptool export-tmx|import-tmx|render GAMEDIR MAP FILE [options]\n";

const char *const help_text =
    "usage: maptool COMMAND GAMEDIR [MAP...]\n"
    "\n"
    "Reads and writes the map files of the game in GAMEDIR (the directory holding\n"
    "editor.ini, whose -project line names the project) with the editor's own\n"
    "code, after loading the project's resources. MAP is a map number, 1 to 9999.\n"
    "\n"
    "commands:\n"
    "  info GAMEDIR MAP        size, neighbours, objects by template, containers,\n"
    "                          roofs, lights, invalid tiles and orphans of map MAP\n"
    "  resave GAMEDIR MAP      load map MAP and save its four files again, as the\n"
    "                          editor's exit save does (the old object file becomes\n"
    "                          the .bak file); a map with problems is not saved\n"
    "                          unless --force is given\n"
    "  check GAMEDIR [MAP...]  load every map of the project (or the maps named)\n"
    "                          and print one line per problem\n"
    "  export-tmx GAMEDIR MAP OUT.tmx\n"
    "                          write map MAP as a TMX map (32x32 tiles) with the\n"
    "                          layers tiles, objects, contents (what containers\n"
    "                          hold, hidden at first), lights and roof; beside it\n"
    "                          OUT-tiles.tsx, OUT-objects.tsx, OUT-lights.tsx,\n"
    "                          OUT-roof.tsx and their PNG pictures\n"
    "  import-tmx GAMEDIR MAP IN.tmx\n"
    "                          read such a TMX map (also as a TMX editor saved it)\n"
    "                          into map MAP: tiles, roofs, lights, neighbours and\n"
    "                          objects (matched by their saveid property: moved,\n"
    "                          added, removed; in the layer contents, inside the\n"
    "                          object their container property names); the map\n"
    "                          takes the TMX's size, and a map that does not exist\n"
    "                          yet is made; nothing is written when anything in\n"
    "                          it cannot be used\n"
    "  render GAMEDIR MAP OUT.png\n"
    "                          draw the whole map as the editor's view draws it\n"
    "\n"
    "options:\n"
    "  --force                 resave: save even a map with problems, as the editor\n"
    "                          would (unknown tiles become tile 0, orphaned objects\n"
    "                          are dropped)\n"
    "  --scale N               render: 1, 2, 4 or 8; a square is 32/N pixels (1)\n"
    "  --no-objects            render: tiles only (and roofs or lights if asked)\n"
    "  --roofs                 render: draw the roofs over everything\n"
    "  --lights                render: the editor's darkness preview of the lights\n"
    "  --help                  this text\n"
    "\n"
    "Problems go to standard error as FILE:LINE: error: MESSAGE. Exit status: 0\n"
    "when every map loads cleanly (and, for resave, was saved), 1 when a map has\n"
    "problems or could not be read or saved, 2 for a wrong command line.\n";

struct Options {
  std::string command, gamedir, file, shown_file;
  std::vector<int> maps;
  bool force = false;
  bool render_option = false;
  maptool::RenderOptions render;
};

bool takes_file(const std::string &command) {
  return command == "export-tmx" || command == "import-tmx" || command == "render";
}

// FILE is named from where maptool was started, and maptool works inside
// GAMEDIR.
std::string absolute(const std::string &path) {
  if (path.empty() || path[0] == '/') return path;
  char here[4096];
  if (!getcwd(here, sizeof here)) {
    fprintf(stderr, "maptool: cannot tell the current directory: %s\n", strerror(errno));
    exit(1);
  }
  return std::string(here) + "/" + path;
}

[[noreturn]] void usage_error(const std::string &what) { tool_usage_error("maptool", what, usage_line); }

int map_number(const std::string &text) {
  int n;
  if (!tool_map_number(text, &n)) usage_error("'" + text + "' is not a map number (1 to 9999)");
  return n;
}

Options parse(int argc, char **argv) {
  Options o;
  std::vector<std::string> plain;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(help_text, stdout);
      exit(0);
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--scale") {
      if (i + 1 >= argc) usage_error("--scale needs 1, 2, 4 or 8");
      std::string v = argv[++i];
      if (v != "1" && v != "2" && v != "4" && v != "8") usage_error("--scale takes 1, 2, 4 or 8, not '" + v + "'");
      o.render.scale = v[0] - '0';
      o.render_option = true;
    } else if (a == "--no-objects") {
      o.render.objects = false;
      o.render_option = true;
    } else if (a == "--roofs") {
      o.render.roofs = true;
      o.render_option = true;
    } else if (a == "--lights") {
      o.render.lights = true;
      o.render_option = true;
    } else if (a.size() > 1 && a[0] == '-') {
      usage_error("unknown option " + a);
    } else {
      plain.push_back(a);
    }
  }
  if (plain.empty()) usage_error("a command is needed");
  o.command = plain[0];
  if (o.command != "info" && o.command != "resave" && o.command != "check" && !takes_file(o.command))
    usage_error("unknown command '" + o.command + "'");
  if (plain.size() < 2) usage_error("GAMEDIR is needed");
  o.gamedir = plain[1];
  if (takes_file(o.command)) {
    if (plain.size() != 4) usage_error(o.command + " takes GAMEDIR, one MAP and a FILE");
    o.maps.push_back(map_number(plain[2]));
    o.shown_file = plain[3];
    o.file = absolute(plain[3]);
  } else {
    for (size_t i = 2; i < plain.size(); i++) o.maps.push_back(map_number(plain[i]));
  }
  if (o.command != "check" && o.maps.size() != 1)
    usage_error(o.command + " takes GAMEDIR and one MAP");
  if (o.force && o.command != "resave") usage_error("--force belongs to resave");
  if (o.render_option && o.command != "render")
    usage_error("--scale, --no-objects, --roofs and --lights belong to render");
  return o;
}

// ---------------------------------------------------------------- reporting

std::string shown_dir;  // put before every file name: GAMEDIR as given, with "/"
int problems;           // printed since the map's load began
bool bug_told;          // the Bug() that follows a problem report is the same problem
std::string bug_file;   // where a Bug() of its own is said to come from

}  // namespace

namespace maptool {

void fail(const std::string &what) { tool_fail("maptool", what); }

int problem_count() { return problems; }

std::string shown(const std::string &file) {
  if (file.empty() || file[0] == '/') return file;
  return shown_dir + file;
}

}  // namespace maptool

namespace {

using maptool::fail;
using maptool::problem;
using maptool::shown;

std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char &c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

void maptool::problem(const std::string &file, int line, const std::string &text) {
  problem_as_named(shown(file), line, text);
}

void maptool::problem_as_named(const std::string &file, int line, const std::string &text) {
  problems++;
  std::string where = file;
  if (line > 0) where += ":" + std::to_string(line);
  fprintf(stderr, "%s: error: %s\n", where.c_str(), one_line(text).c_str());
  fflush(stderr);
}

namespace {

void on_problem(const char *file, int line, const char *text) {
  problem(file, line, text);
  bug_told = true;
}

// Reports the loader survives that come without a line of the file (an
// unknown script function of an object, say) are problems of the map too.
void on_bug(const char *message) {
  if (bug_told) {
    bug_told = false;
    return;
  }
  problem(bug_file, 0, message);
}

// ---------------------------------------------------------------- start-up

void start(const Options &opt) {
  if (MwStatus in = tool_enter_game_dir(opt.gamedir); !in) fail(in.message);
  shown_dir = tool_shown_dir(opt.gamedir);

  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) fail("cannot start Allegro");
  // True colour, as the editor has on today's displays: pictures (render,
  // the TMX tilesets) show the project's colours unchanged.
  tool_true_colour_without_display();

  quil_devmode = 1;
  in_editor = 1;  // load as the editor does: no init functions, schedules kept
  curmap = &worldcache;
  ilog_printf = tool_keep_progress;
  quil_userexitfunction = tool_fatal_to_stderr;

  static char home[IFILE_PATHMAX];
  if (MwStatus open = tool_open_project(opt.gamedir, home); !open) fail(open.message);

  world_lists_start();
  startup_makepath(imgcachedir, true, "the sprite cache", "%s/cache/%s.%d/", home, projectname, zar_bpp);

  tool_load_resources("maptool", "the project's resources could not be loaded");

  mapfiles_problem = on_problem;
  quil_bugconsole = on_bug;
}

}  // namespace

bool maptool::load(int number, MapRead *r, bool missing_is_problem) {
  problems = 0;
  bug_told = false;
  const char *mz1 = mapfile_name(number, 0, ".mz1");
  bug_file = mz1 ? mapfile_savepath(mz1) : "";
  bool ok = read_mapfiles(number, r);
  if (ok) bug_file = r->file[MAPFILE_MZ1];
  for (const MapProblem &p : mapread_problems(number, *r, ok, missing_is_problem)) problem(p.file, p.line, p.text);
  return ok;
}

namespace {

using maptool::load;

// ---------------------------------------------------------------- info

struct Counts {
  std::map<std::string, long> by_template;
  long objects = 0, decorative = 0;
};

void count_chain(OBJECT *first, Counts *c) {
  for (OBJECT *o = first; o; o = o->next) {
    c->objects++;
    c->by_template[o->name ? o->name : "?"]++;
    if ((o->flags & IS_DECOR) || (o->user && o->user->decorstate != 0)) c->decorative++;
    if (o->pocket && !(o->flags & IS_DECOR)) count_chain(o->pocket, c);
  }
}

// Objects inside o, at every depth, and how deep the deepest lies.
void contents(const OBJECT *o, long *count, int *depth, int level = 1) {
  for (const OBJECT *p = o->pocket; p; p = p->next) {
    (*count)++;
    *depth = std::max(*depth, level);
    contents(p, count, depth, level + 1);
  }
}

std::string describe(const OBJECT *o) {
  std::string s = o->name ? o->name : "?";
  if (o->personalname && o->personalname[0]) s += " \"" + std::string(o->personalname) + "\"";
  if (o->saveid > 0) s += " (object " + std::to_string(o->saveid) + ")";
  return s;
}

int info(int number) {
  MapRead r;
  if (!load(number, &r, false)) return 1;
  MAP *m = curmap;
  const long long squares = static_cast<long long>(m->width) * m->height;
  printf("map %d: %s\n", number, shown(r.file[MAPFILE_MAP]).c_str());
  printf("size: %d x %d squares\n", m->width, m->height);
  printf("neighbours: north %d, south %d, east %d, west %d\n", m->north, m->south, m->east, m->west);

  long none = 0, roofs = 0, lights = 0;
  for (long long k = 0; k < squares; k++) {
    none += m->tiles[k] == NO_TILE;
    roofs += m->roof[k] != 0;
    lights += m->light[k] != 0;
  }
  printf("tiles: %lld squares, %ld without a tile, %ld invalid\n", squares, none, count_invalid_tiles(m));
  auto layer = [&](const char *what, int k, long used) {
    if (r.missing[k])
      printf("%s: no file (%s)\n", what, shown(r.file[k]).c_str());
    else
      printf("%s: %ld square%s (%s)\n", what, used, used == 1 ? "" : "s", shown(r.file[k]).c_str());
  };
  layer("roofs", MAPFILE_MZ2, roofs);
  layer("lights", MAPFILE_MZ3, lights);

  Counts c;
  for (long long k = 0; k < squares; k++) count_chain(m->matrix[k], &c);
  if (r.missing[MAPFILE_MZ1])
    printf("objects: no file (%s)\n", shown(r.file[MAPFILE_MZ1]).c_str());
  else
    printf("objects: %ld (%ld decorative) in %s\n", c.objects, c.decorative, shown(r.file[MAPFILE_MZ1]).c_str());
  for (const auto &[name, n] : c.by_template) printf("  %6ld  %s\n", n, name.c_str());

  std::vector<std::string> containers;
  for (int y = 0; y < m->height; y++)
    for (int x = 0; x < m->width; x++)
      for (OBJECT *o = m->matrix[ytab[y] + x]; o; o = o->next) {
        if (!o->pocket || (o->flags & IS_DECOR)) continue;
        long count = 0;
        int depth = 0;
        contents(o, &count, &depth);
        char text[64];
        snprintf(text, sizeof text, " at %d,%d: %ld inside, %d deep", x, y, count, depth);
        containers.push_back(describe(o) + text);
      }
  printf("containers: %zu\n", containers.size());
  for (const std::string &s : containers) printf("  %s\n", s.c_str());

  std::vector<std::string> orphans;
  for (OBJECT *o = m->anchor ? m->anchor->next : nullptr; o; o = o->next) orphans.push_back(describe(o));
  printf("orphans: %zu\n", orphans.size());
  for (const std::string &s : orphans) printf("  %s\n", s.c_str());
  return problems ? 1 : 0;
}

// ---------------------------------------------------------------- resave

const char *const layer_words[MAPFILE_COUNT] = {"tile", "object", "roof", "light"};

int resave(int number, bool force) {
  MapRead r;
  if (!load(number, &r, false)) return 1;
  bool orphans = curmap->anchor && curmap->anchor->next;
  if ((problems || orphans) && !force) {
    fprintf(stderr, "maptool: map %d was not saved: it has problems (above); --force saves it as the editor would\n",
            number);
    return 1;
  }
  // What the editor's integrity question does on its first answer.
  const long long squares = static_cast<long long>(curmap->width) * curmap->height;
  for (long long k = 0; k < squares; k++)
    if (curmap->tiles[k] != NO_TILE && curmap->tiles[k] >= TItot) curmap->tiles[k] = 0;
  for (int k = MAPFILE_MZ1; k < MAPFILE_COUNT; k++)
    if (r.missing[k])
      fprintf(stderr, "maptool: map %d had no %s file; writing an empty one: %s\n", number, layer_words[k],
              shown(r.file[k]).c_str());
  MwStatus s = save_mapfiles(number);
  if (!s) fail(s.message);
  printf("map %d saved: %s\n", number, shown(r.file[MAPFILE_MAP]).c_str());
  return 0;
}

// ---------------------------------------------------------------- check

// Each map is loaded in a process of its own, so that one map's objects
// never meet another's and a map that brings the loader down is reported
// like any other problem.
int check(std::vector<int> maps) {
  if (maps.empty()) {
    for (int n = 1; n <= 9999; n++) {
      const char *name = mapfile_name(n, 0, ".map");
      if (name && mapfile_where(name, nullptr) != MAP_NOWHERE) maps.push_back(n);
    }
    if (maps.empty()) {
      fprintf(stderr, "maptool: the project '%s' has no maps\n", projectname);
      return 0;
    }
  }
  int bad = 0;
  for (int n : maps) {
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) fail(std::string("cannot start a process: ") + strerror(errno));
    if (pid == 0) {
      MapRead r;
      bool ok = load(n, &r, true);
      fflush(stderr);
      _exit(ok && problems == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      const char *name = mapfile_name(n, 0, ".map");
      problem(name ? mapfile_savepath(name) : "", 0,
              std::string("reading this map stopped maptool (") + strsignal(WTERMSIG(status)) + ")");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bad++;
  }
  printf("%zu map%s checked, %d with problems\n", maps.size(), maps.size() == 1 ? "" : "s", bad);
  return bad ? 1 : 0;
}

// Loading a large map touches some hundred megabytes of fresh heap, and
// taking it in 4 KB pages costs a page fault each, a good part of the whole
// run. The kernel gives 2 MB pages only to ranges asked for them, and a heap
// grown later forms a range of its own, so the heap is grown once, up front,
// by more than a large map needs and that range is asked for. Untouched
// parts cost nothing; where the kernel says no, pages stay small.
void back_heap_with_huge_pages() {
  constexpr size_t reserve = size_t(256) << 20, huge = size_t(2) << 20;
  // Nothing given back to the system before the exit: a heap that shrank
  // and grew again would be a new range, in small pages.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_TOP_PAD, static_cast<int>(reserve));
  // Beyond the first small top, from the heap rather than a mapping of its
  // own: the heap grows by the pad.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  void *grow = malloc(1 << 20);
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  char *end = static_cast<char *>(sbrk(0));
  if (grow && end != reinterpret_cast<char *>(-1)) {
    uintptr_t from = (reinterpret_cast<uintptr_t>(grow) + huge - 1) & ~(huge - 1);
    uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(huge - 1);
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
  }
  free(grow);
  mallopt(M_TOP_PAD, 32 << 20);
}

}  // namespace

int main(int argc, char **argv) {
  // A large map makes hundreds of thousands of small records: the heap
  // grows in steps of 32 MB rather than a few pages at a time (a system call
  // and a new mapping each). Untouched parts of a step cost nothing.
  mallopt(M_TOP_PAD, 32 << 20);
  back_heap_with_huge_pages();
  Options opt = parse(argc, argv);
  start(opt);
  int status = opt.command == "info"         ? info(opt.maps[0])
               : opt.command == "resave"     ? resave(opt.maps[0], opt.force)
               : opt.command == "export-tmx" ? maptool::export_tmx(opt.maps[0], opt.file, opt.shown_file)
               : opt.command == "import-tmx" ? maptool::import_tmx(opt.maps[0], opt.file, opt.shown_file)
               : opt.command == "render"     ? maptool::render(opt.maps[0], opt.file, opt.shown_file, opt.render)
                                             : check(opt.maps);
  // Everything is written; taking a large world apart object by object
  // would only cost time.
  fflush(stdout);
  fflush(stderr);
  _exit(status);
}
END_OF_MAIN()
