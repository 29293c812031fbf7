// What the map-reading harnesses do after each input: every object the input
// made leaves the world, or each input adds to what the next one walks (the
// world's lists are scanned whole) and the runs slow down as they go.
#pragma once

#include "mapfiles/mapfiles.h"
#include "resources/internal.h"
#include "world/world.h"

namespace fuzz {

inline void switch_off(OBJECT *o) {
  for (; o; o = o->next) {
    o->flags &= ~IS_ON;
    switch_off(o->pocket);
  }
}

// wipe_z1 removes the map's objects; the orphans (neither on the map nor in
// a container) wait in the anchor chain, which it leaves alone because the
// game parks its party there while it changes maps.
inline void forget_objects() {
  end_cache_writes();
  if (!curmap || !curmap->matrix) return;
  if (curmap->anchor) switch_off(curmap->anchor->next);
  wipe_z1();
}

}  // namespace fuzz
