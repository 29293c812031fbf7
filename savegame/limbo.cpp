// Carrying the party over a map change. Before the old map is wiped, the
// party and what must survive go into the holding object `limbo`, each with
// a state in its user record telling where it goes in the new map:
//   0, 1  onto the map at the arrival square (a member; a container holding one)
//   2     into the new map's anchor object
//   3     back into the container that held it (kept in limbocontainer)
//   4     into the new map's chain of loose objects
#include <algorithm>
#include <vector>

#include "savegame/savegame.h"

int change_map_tag;
int change_map_x, change_map_y;

namespace {

enum { LIMBO_MAP = 0, LIMBO_CONTAINER = 1, LIMBO_ANCHORED = 2, LIMBO_POCKET = 3, LIMBO_LOOSE = 4 };

bool unlink(OBJECT **head, OBJECT *o) {
  for (OBJECT **p = head; *p; p = &(*p)->next)
    if (*p == o) {
      *p = o->next;
      o->next = nullptr;
      return true;
    }
  return false;
}

OBJECT **anchor_chain() { return curmap && curmap->anchor ? &curmap->anchor->next : nullptr; }

OBJECT **square_chain(const OBJECT *o) {
  if (!curmap || !curmap->matrix || o->x < 0 || o->y < 0 || o->x >= curmap->width || o->y >= curmap->height)
    return nullptr;
  return &curmap->matrix[ytab[o->y] + o->x];
}

// Takes o out of whatever chain holds it: a container's pocket, the map's
// loose chain or its square. Its flags and position are left as they are.
void detach(OBJECT *o) {
  if (o->parent) {
    unlink(&o->parent->pocket, o);
    o->parent = nullptr;
    return;
  }
  if (OBJECT **loose = anchor_chain(); loose && unlink(loose, o)) return;
  if (OBJECT **square = square_chain(o)) unlink(square, o);
}

void into_limbo(OBJECT *o, int state) {
  if (!o || o == &limbo || o->parent == &limbo) return;
  detach(o);
  o->next = limbo.pocket;
  limbo.pocket = o;
  o->parent = &limbo;
  if (o->user && o->user->limbostate != state) OB_Own(o, &OBJECT::user)->limbostate = state;
}

}  // namespace

void save_objects() {
  for (int k = 0; k < MAX_PARTY && party; k++) {
    OBJECT *member = party[k];
    if (!member || member->parent == &limbo) continue;
    OBJECT *container = member->parent;
    if (!container) {
      into_limbo(member, LIMBO_MAP);
      continue;
    }
    ilog_quiet("%s is in pocket\n", member->name ? member->name : "?");
    ilog_quiet("pocket is called %s\n", container->name ? container->name : "?");
    into_limbo(member, LIMBO_POCKET);
    if (member->user) OB_Own(member, &OBJECT::user)->limbocontainer = container;
    if (container->parent != &limbo && container != &limbo) into_limbo(container, LIMBO_CONTAINER);
  }
  if (OBJECT **loose = anchor_chain()) {
    while (*loose) into_limbo(*loose, LIMBO_LOOSE);
  }
  if (curmap && curmap->anchor) {
    while (curmap->anchor->pocket) into_limbo(curmap->anchor->pocket, LIMBO_ANCHORED);
  }
  gen_largemap();
}

void restore_objects() {
  if (change_map_tag) {
    OBJECT *mark = FindTag(change_map_tag, "target");
    if (!mark) mark = FindTag(change_map_tag, nullptr);
    if (mark) {
      change_map_x = mark->x;
      change_map_y = mark->y;
    }
    change_map_tag = 0;
  }
  std::vector<OBJECT *> held;
  for (OBJECT *o = limbo.pocket; o; o = o->next) held.push_back(o);
  // Containers first, so that a member going back into one finds it placed.
  std::stable_partition(held.begin(), held.end(),
                        [](OBJECT *o) { return !o->user || o->user->limbostate != LIMBO_POCKET; });
  OBJECT **loose = anchor_chain();
  for (OBJECT *o : held) {
    int state = o->user ? o->user->limbostate : LIMBO_MAP;
    OBJECT *container = o->user ? o->user->limbocontainer : nullptr;
    if (o->user && (o->user->limbostate || o->user->limbocontainer)) {
      USEDATA *u = OB_Own(o, &OBJECT::user);
      u->limbostate = 0;
      u->limbocontainer = nullptr;
    }
    if (state == LIMBO_ANCHORED && curmap && curmap->anchor) {
      detach(o);
      o->next = curmap->anchor->pocket;
      curmap->anchor->pocket = o;
      o->parent = curmap->anchor;
      continue;
    }
    if (state == LIMBO_POCKET && container && container != o) {
      detach(o);
      o->next = container->pocket;
      container->pocket = o;
      o->parent = container;
      o->x = container->x;
      o->y = container->y;
      continue;
    }
    if (!loose) {
      Bug("Problem restoring '%s' from Limbo!\n", o->name ? o->name : "?");
      continue;  // no map to take it: it stays in limbo
    }
    detach(o);
    LL_Add(loose, o);
    if (state == LIMBO_LOOSE) continue;
    if (MoveToMap(change_map_x, change_map_y, o))
      UpdatePocketCoords(o, o->x, o->y);
    else
      Bug("Problem restoring '%s' from Limbo!\n", o->name ? o->name : "?");
  }
  gen_largemap();
}
