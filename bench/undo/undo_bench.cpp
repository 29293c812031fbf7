// What recording the undo history costs on a large map: 1024 x 1024 cells
// with 100,000 objects. Times a painted cell with and without recording,
// a fill of the view, undo and redo per cell, and prints the bytes 1,000
// painted trails of 20 cells hold. Recording is per changed cell: neither
// the size of the map nor the number of objects enters the cost.
//
//   build/bench/undo/undo_bench [objects]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/world/benchtemplate.h"
#include "core/quillib.h"
#include "editor/background.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "world/world.h"

namespace {

using benchutil::Clock;
using benchutil::ns_per;
using benchutil::one_template;
constexpr int SIDE = 1024;

void report(const char *what, long n, double ns) { printf("%-56s %9ld  %10.1f ns/op\n", what, n, ns); }

// Paints `cells` cells along rows of the map, each a new value, as trails of
// `trail` cells (one edit each).
Clock::duration paint(long cells, int trail, int base) {
  auto t0 = Clock::now();
  for (long k = 0; k < cells; k++) {
    int cx = static_cast<int>(k % SIDE), cy = static_cast<int>((k / SIDE) % SIDE);
    WriteMap(cx, cy, (base + k) % 7);
    if ((k + 1) % trail == 0) UndoCommit();
  }
  UndoCommit();
  return Clock::now() - t0;
}

}  // namespace

int main(int argc, char **argv) {
  long n = argc > 1 ? atol(argv[1]) : 100000;
  std::string dir = "/tmp/mw_undo_bench";
  std::string mk = "mkdir -p " + dir;
  if (system(mk.c_str())) return 1;
  ilog_start((dir + "/bootlog.txt").c_str(), (dir + "/bootlog.prv").c_str());
  ilog_printf = ilog_quiet;
  LLcache_register(&MasterList);
  LLcache_register(&ActiveList);
  one_template();
  MAP_Alloc(curmap, SIDE, SIDE);
  for (long k = 0; k < n; k++) {
    OBJECT *o = OB_Alloc();
    OB_Init(o, "pebble");
    MoveToMap(static_cast<int>((k * 7) % SIDE), static_cast<int>((k * 13) % SIDE), o);
  }
  printf("map %d x %d, %ld objects\n", SIDE, SIDE, n);

  const long cells = 1000000;
  UndoSetLimitMiB(0);
  auto plain = paint(cells, 20, 1);
  report("painted cell, undo off (-undo_mb 0)", cells, ns_per(Clock::time_point(), Clock::time_point(plain), cells));
  UndoSetLimitMiB(64);
  auto recorded = paint(cells, 20, 2);
  report("painted cell, recorded (trails of 20)", cells, ns_per(Clock::time_point(), Clock::time_point(recorded), cells));

  UndoClear();
  paint(cells, 1000, 3);
  int edits = UndoCount();
  auto t0 = Clock::now();
  while (Undo()) {
  }
  auto t1 = Clock::now();
  report("undo, per cell (edits of 1000 cells)", cells, ns_per(t0, t1, cells));
  t0 = Clock::now();
  while (Redo()) {
  }
  t1 = Clock::now();
  report("redo, per cell", cells, ns_per(t0, t1, cells));
  printf("%-56s %9d\n", "edits kept", edits);

  UndoClear();
  t0 = Clock::now();
  for (int k = 0; k < 10000; k++) {
    mapx = (k * 8) % (SIDE - 8);
    mapy = (k / 120 * 8) % (SIDE - 8);
    mapx2 = mapx + 7;
    mapy2 = mapy + 7;
    BG_FillView(k % 5);
    UndoCommit();
  }
  t1 = Clock::now();
  report("fill of the view (64 cells), one edit each", 10000, ns_per(t0, t1, 10000));

  UndoClear();
  paint(1000L * 20, 20, 4);
  printf("%-56s %9d edits  %9zu bytes (%.1f per edit)\n", "memory of 1,000 painted trails of 20 cells", UndoCount(),
         UndoBytes(), UndoBytes() / 1000.0);
  printf("%-56s %s\n", "object edits (Sprites mode)", "not recorded: see the notes of the undo work");
  ilog_stop();
  return 0;
}
