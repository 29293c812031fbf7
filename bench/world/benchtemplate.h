// What the object benchmarks share: the time per operation, and one plain
// template so that objects can be made the normal way.
#pragma once

#include <chrono>

#include "world/world.h"

namespace benchutil {

using Clock = std::chrono::steady_clock;

inline double ns_per(Clock::time_point t0, Clock::time_point t1, long n) {
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / (n ? n : 1);
}

inline void one_template() {
  CHtot = 1;
  CHlist = (OBJECT *)M_get(2, sizeof(OBJECT));
  OBJECT *t = &CHlist[0];
  t->name = (char *)"pebble";
  t->personalname = (char *)M_get(PERSONALNAME_LEN, 1);
  t->labels = (LABELS *)M_get(1, sizeof(LABELS));
  t->labels->rank = t->labels->race = t->labels->party = NOTHING;
  t->funcs = (FUNCS *)M_get(1, sizeof(FUNCS));
  OB_Funcs(t);
  t->stats = (STATS *)M_get(1, sizeof(STATS));
  t->maxstats = (STATS *)M_get(1, sizeof(STATS));
  t->user = (USEDATA *)M_get(1, sizeof(USEDATA));
  t->activity = -1;
  Init_CharLookups();
}

}  // namespace benchutil
