// What the object benchmarks share: the time per operation, and one plain
// template so that objects can be made the normal way.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/quillib.h"
#include "world/world.h"

namespace benchutil {

using Clock = std::chrono::steady_clock;

inline double ns_per(Clock::time_point t0, Clock::time_point t1, long n) {
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / (n ? n : 1);
}

// A quiet log in dir (made when missing) and the object lists' tail cache,
// as a benchmark's world starts. False when dir cannot be made.
inline bool start_quiet_world(const std::string &dir) {
  std::string mk = "mkdir -p " + dir;
  if (system(mk.c_str())) return false;
  ilog_start((dir + "/bootlog.txt").c_str(), (dir + "/bootlog.prv").c_str());
  ilog_printf = ilog_quiet;
  LLcache_register(&MasterList);
  LLcache_register(&ActiveList);
  return true;
}

inline void one_template() {
  CHtot = 1;
  CHlist = (OBJECT *)M_get(2, sizeof(OBJECT));
  OBJECT *t = &CHlist[0];
  t->name = (char *)"pebble";
  t->personalname = (char *)M_get(PERSONALNAME_LEN, 1);
  LABELS *l = (LABELS *)M_get(1, sizeof(LABELS));
  l->rank = l->race = l->party = NOTHING;
  OB_Give(t, &OBJECT::labels, l);
  OB_Give(t, &OBJECT::funcs, (FUNCS *)M_get(1, sizeof(FUNCS)));
  OB_Funcs(t);
  OB_Give(t, &OBJECT::stats, (STATS *)M_get(1, sizeof(STATS)));
  OB_Give(t, &OBJECT::maxstats, (STATS *)M_get(1, sizeof(STATS)));
  OB_Give(t, &OBJECT::user, (USEDATA *)M_get(1, sizeof(USEDATA)));
  t->activity = -1;
  Init_CharLookups();
}

}  // namespace benchutil
