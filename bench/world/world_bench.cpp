// Times the object lists: appending to and deleting from MasterList-style
// lists, and creating, placing and destroying whole objects, 100,000 of each.
// Prints the time per operation.
//
//   build/bench/world/world_bench [count]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/world/benchtemplate.h"
#include "world/world.h"

namespace {

using benchutil::Clock;
using benchutil::ns_per;
using benchutil::one_template;

void report(const char *what, long n, double ns) { printf("%-52s %8ld  %10.1f ns/op\n", what, n, ns); }

}  // namespace

int main(int argc, char **argv) {
  long n = argc > 1 ? atol(argv[1]) : 100000;
  std::string dir = "/tmp/mw_world_bench";
  if (!benchutil::start_quiet_world(dir)) return 1;

  // Bare list nodes.
  std::vector<OBJECT> dummies(n);
  auto t0 = Clock::now();
  for (long k = 0; k < n; k++) ML_Add(&MasterList, &dummies[k]);
  auto t1 = Clock::now();
  report("ML_Add (append through the tail cache)", n, ns_per(t0, t1, n));
  t0 = Clock::now();
  for (long k = 0; k < n; k++) ML_Del(&MasterList, &dummies[k]);
  t1 = Clock::now();
  report("ML_Del (oldest first)", n, ns_per(t0, t1, n));

  // A list of `small` nodes, deleting the newest first: every delete walks.
  long small = n / 10;
  for (long k = 0; k < small; k++) ML_Add(&MasterList, &dummies[k]);
  t0 = Clock::now();
  for (long k = small - 1; k >= 0; k--) ML_Del(&MasterList, &dummies[k]);
  t1 = Clock::now();
  report("ML_Del (newest first, walks the list)", small, ns_per(t0, t1, small));

  // Whole objects: allocate from a template, place on its own square.
  one_template();
  int side = 1;
  while ((long)side * side < n) side++;
  MAP_Alloc(curmap, side, side);
  std::vector<OBJECT *> objs(n);
  t0 = Clock::now();
  for (long k = 0; k < n; k++) {
    OBJECT *o = OB_Alloc();
    OB_Init(o, "pebble");
    MoveToMap((int)(k % side), (int)(k / side), o);
    objs[k] = o;
  }
  t1 = Clock::now();
  report("OB_Alloc + OB_Init + MoveToMap", n, ns_per(t0, t1, n));

  // Mark them all, then sweep as a bulk discard does (NoDeps).
  t0 = Clock::now();
  for (long k = 0; k < n; k++) DeleteObject(objs[k]);
  t1 = Clock::now();
  report("DeleteObject (mark)", n, ns_per(t0, t1, n));
  NoDeps = 1;
  t0 = Clock::now();
  DeletePending();
  t1 = Clock::now();
  NoDeps = 0;
  report("DeletePending (destroy, NoDeps bulk discard)", n, ns_per(t0, t1, n));

  // With the reference clean-up every destruction visits every live object.
  long few = n / 50;
  for (long k = 0; k < few; k++) {
    OBJECT *o = OB_Alloc();
    OB_Init(o, "pebble");
    MoveToMap((int)(k % side), (int)(k / side), o);
    objs[k] = o;
  }
  t0 = Clock::now();
  for (long k = 0; k < few; k++) DestroyObject(objs[k]);
  t1 = Clock::now();
  report("DestroyObject (with reference clean-up)", few, ns_per(t0, t1, few));

  ilog_stop();
  return 0;
}
