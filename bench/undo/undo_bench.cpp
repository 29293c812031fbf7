// What recording the undo history costs on a large map: 1024 x 1024 cells
// with 100,000 objects. Times a painted cell with and without recording,
// a fill of the view, undo and redo per cell, and prints the bytes 1,000
// painted trails of 20 cells hold; then the object edits of Sprites mode: a
// property edit and a drag step (one object copied), an insert, a delete
// (which walks MasterList for the references to the object, recorded or
// not), their undo, and the memory they keep. Recording a cell or an object
// change costs what it changes: neither the size of the map nor the number
// of objects enters it.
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
  if (!benchutil::start_quiet_world(dir)) return 1;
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

  // Object edits as the Sprites mode's handlers record them.
  std::vector<OBJECT *> objs;
  for (OBJLIST *p = MasterList; p; p = p->next) objs.push_back(p->ptr);
  const long changes = 100000;
  UndoClear();
  t0 = Clock::now();
  for (long k = 0; k < changes; k++) {
    OBJECT *o = objs[(k * 7919) % objs.size()];
    UndoNoteObject(o);
    o->tag = static_cast<int>(k + 1);
    UndoCommit();
  }
  t1 = Clock::now();
  report("object property edit, recorded (one object each)", changes, ns_per(t0, t1, changes));
  UndoClear();
  for (long k = 0; k < 1000; k++) {
    OBJECT *o = objs[(k * 7919) % objs.size()];
    UndoNoteObject(o);
    o->tag = static_cast<int>(k + 2);
    UndoCommit();
  }
  printf("%-56s %9d edits  %9zu bytes (%.1f per edit)\n", "memory of 1,000 object property edits", UndoCount(),
         UndoBytes(), UndoBytes() / 1000.0);
  UndoClear();
  const long moves = 100000;
  UndoSetLimitMiB(0);
  t0 = Clock::now();
  for (long k = 0; k < moves; k++) {
    OBJECT *o = objs[(k * 104729) % objs.size()];
    UndoNoteObject(o);
    TransferObject(o, static_cast<int>((k * 29) % SIDE), static_cast<int>((k * 19) % SIDE));
    UndoCommit();
  }
  t1 = Clock::now();
  report("object drag step, undo off", moves, ns_per(t0, t1, moves));
  UndoSetLimitMiB(64);
  t0 = Clock::now();
  for (long k = 0; k < moves; k++) {
    OBJECT *o = objs[(k * 104729) % objs.size()];
    UndoNoteObject(o);
    TransferObject(o, static_cast<int>((k * 31) % SIDE), static_cast<int>((k * 17) % SIDE));
    UndoCommit();
  }
  t1 = Clock::now();
  report("object drag step, recorded", moves, ns_per(t0, t1, moves));
  t0 = Clock::now();
  int undone = 0;
  while (Undo()) undone++;
  t1 = Clock::now();
  report("undo of an object drag step", undone, ns_per(t0, t1, undone));
  UndoClear();

  const long inserts = 10000;
  t0 = Clock::now();
  for (long k = 0; k < inserts; k++) {
    OBJECT *o = OB_Alloc();
    UndoNoteCreated(o);
    OB_Init(o, "pebble");
    MoveToMap(static_cast<int>((k * 5) % SIDE), static_cast<int>((k * 3) % SIDE), o);
    UndoCommit();
  }
  t1 = Clock::now();
  report("object insert, recorded", inserts, ns_per(t0, t1, inserts));
  printf("%-56s %9d edits  %9zu bytes (%.1f per edit)\n", "memory of 10,000 object inserts", UndoCount(), UndoBytes(),
         UndoBytes() / static_cast<double>(UndoCount() ? UndoCount() : 1));
  const long undos = 100;
  t0 = Clock::now();
  for (long k = 0; k < undos; k++) Undo();
  t1 = Clock::now();
  report("undo of an insert (takes it out of MasterList)", undos, ns_per(t0, t1, undos));
  UndoClear();

  // A delete walks MasterList (the references to the object) with or without
  // recording: the history keeps the object instead of freeing it.
  const long deletes = 100;
  objs.clear();
  for (OBJLIST *p = MasterList; p; p = p->next) objs.push_back(p->ptr);
  UndoSetLimitMiB(0);
  t0 = Clock::now();
  for (long k = 0; k < deletes; k++) UndoDestroy({objs[k * 101]});
  t1 = Clock::now();
  report("object delete, undo off", deletes, ns_per(t0, t1, deletes));
  UndoSetLimitMiB(64);
  t0 = Clock::now();
  for (long k = 0; k < deletes; k++) {
    UndoDestroy({objs[k * 101 + 50]});
    UndoCommit();
  }
  t1 = Clock::now();
  report("object delete, recorded", deletes, ns_per(t0, t1, deletes));
  t0 = Clock::now();
  for (long k = 0; k < deletes; k++) Undo();
  t1 = Clock::now();
  report("undo of a delete (back at its place in MasterList)", deletes, ns_per(t0, t1, deletes));
  UndoClear();
  ilog_stop();
  return 0;
}
