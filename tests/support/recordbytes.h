// The bytes of every sub-record an object holds, for tests that check a
// write reached only the object written (compare the texts as truth values:
// they are no reading matter).
#pragma once

#include <string>

#include "object/object.h"

inline std::string RecordBytes(const OBJECT *o) {
  std::string s;
  auto add = [&s](const void *p, size_t n) {
    if (p)
      s.append(static_cast<const char *>(p), n);
    else
      s += "-";
    s += '|';
  };
  add(o->funcs.get(), sizeof(FUNCS));
  add(o->stats.get(), sizeof(STATS));
  add(o->maxstats.get(), sizeof(STATS));
  add(o->wield.get(), sizeof(WIELD));
  add(o->schedule.get(), SCHEDULE_ENTRIES * sizeof(SCHEDULE));
  add(o->user.get(), sizeof(USEDATA));
  add(o->labels.get(), sizeof(LABELS));
  return s;
}
