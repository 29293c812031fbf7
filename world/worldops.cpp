// World operations: placing and dropping, the movement rule, re-stacking,
// destruction now (DestroyObject) or deferred (DeleteObject marks,
// DeletePending sweeps), the reference clean-up that keeps dead objects from
// being reached, and the lookups by save id, tag and location label.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "world/local.h"

// After a MoveObject call this holds the object that stopped the move. It is null if the move
// succeeded, or if terrain or an early refusal stopped it, so a zero result with null here means
// there is no object to react to.
OBJECT *moveobject_blockage;
// Raised by DeleteObject and lowered once a sweep finds no dead object left, so DeletePending
// costs nothing when no deletion is waiting.
unsigned char pending_delete;
// Shared store of location names. Object labels point straight at the name inside a node, so a
// node has to outlive every label that uses it.
LOCATION *LocList;
const char *NoLocation = "-";

namespace {

// The anchor is a header node and the loose objects start at its next. Neither curmap nor its
// anchor is tested here, so both must exist before this is called.
OBJECT **anchorhead() { return &curmap->anchor->next; }

OBJECT *chain_last(OBJECT *o) {
  if (!o) return nullptr;
  while (o->next) o = o->next;
  return o;
}

// Looking at the tail alone is enough, because a decorative object is kept last in its chain. An
// empty square gives false.
bool ends_with_decor(int x, int y) {
  OBJECT *l = chain_last(*sqhead(x, y));
  return l && (l->flags & IS_DECOR);
}

// Adds o to a square: before a final decorative object, else at the end.
void add_to_square(int x, int y, OBJECT *o) {
  if (ends_with_decor(x, y))
    LL_Add2(sqhead(x, y), o);
  else
    LL_Add(sqhead(x, y), o);
}

// Takes IS_FIXED from the character template and leaves the other flags alone. A name with no
// template (negative index) ends up not fixed.
void reset_fixed_from_template(OBJECT *o) {
  int t = getnum4char(o->name);
  uint32_t fixed = t >= 0 ? (CHlist[t].flags & IS_FIXED) : 0;
  o->flags = (o->flags & ~IS_FIXED) | fixed;
}

bool is_person(OBJECT *o) { return (o->flags & IS_PERSON) != 0; }

const char *label_party(OBJECT *o) { return o->labels ? o->labels->party : nullptr; }
const char *label_rank(OBJECT *o) { return o->labels ? o->labels->rank : nullptr; }

// A null pointer does not count as dead. The test reads the object's flags, so it works only while
// a dead object's memory still exists; references have to be cleared before the object is freed.
bool dead(OBJECT *o) { return o && !(o->flags & IS_ON); }

// Takes every node of a dying object out of ActiveList (an object added
// twice has two).
void leave_active_list(OBJECT *o) {
  ML_Del(&ActiveList, o);
  if (ML_InList(&ActiveList, o)) ML_DelAll(&ActiveList, o);
}

// current_object is put back after the call, so a behaviour that triggers another one still finds
// its own object there when the inner call returns.
void call_behaviour(int func, OBJECT *o) {
  OBJECT *saved = current_object;
  current_object = o;
  CallVMnum(func);
  current_object = saved;
}

// Places o (detached) on a square, refusing a second decorative object.
// Returns false when it stayed unplaced.
bool place_on_square(int x, int y, OBJECT *o) {
  // Position, fixed flag and parent are changed before the decor test, so a refused object already
  // carries the new coordinates although no chain holds it.
  o->x = x;
  o->y = y;
  reset_fixed_from_template(o);
  o->parent = nullptr;
  if (!ends_with_decor(x, y)) {
    LL_Add(sqhead(x, y), o);
  } else if (o->flags & IS_DECOR) {
    Bug("Can't have two decor objects on one square at %d,%d\n", x, y);
    return false;
  } else {
    LL_Add2(sqhead(x, y), o);
  }
  gen_largemap();
  return true;
}

}  // namespace

// A negative function number means there is nothing to run, so callers may pass an unset system
// function directly.
void CallSysfunc(int func, OBJECT *object) {
  if (func < 0) return;
  call_behaviour(func, object);
}

// ---------------------------------------------------------------- placing

void ForceDropObject(int x, int y, OBJECT *o) {
  if (!o || !onmap(x, y)) return;
  place_on_square(x, y, o);
}

// Works only for objects in the loose chain. One that is in a pocket or already on a square gives
// 0 and is left untouched.
int MoveToMap(int x, int y, OBJECT *o) {
  if (!o) return 0;
  // Refuse before unlinking, so that a bad square cannot leave the object in
  // no chain at all.
  if (!onmap(x, y)) return 0;
  if (!chain_has(*anchorhead(), o)) return 0;
  LL_Remove(anchorhead(), o);
  ForceDropObject(x, y, o);
  o->parent = nullptr;
  return 1;
}

int DropObject(int x, int y, OBJECT *o) {
  if (!o) return 0;
  // The link is cut without unlinking anything, so o must already be out of every chain; otherwise
  // the objects behind it would be lost.
  o->next = nullptr;
  if (!onmap(x, y)) return 0;
  for (OBJECT *c = GetObjectBase(x, y); c; c = c->next) {
    if (c->flags & IS_CONTAINER) {
      int ex, ey;
      // The first container on the square swallows the object. TakeObject is given a square, not
      // an object, so o is first parked as the sole occupant of an empty one, where it cannot be
      // confused with anything else.
      FindEmptySquare(&ex, &ey);
      o->x = ex;
      o->y = ey;
      *sqhead(ex, ey) = o;
      TakeObject(ex, ey, c);
      return 1;
    }
  }
  // A second decorative object is refused by the square: not placed.
  return place_on_square(x, y, o) ? 1 : 0;
}

void WhereIs(OBJECT *o) {
  if (!o) {
    ilog_printf("Object is Null\n");
    return;
  }
  ilog_printf("Looking for object %s\n", o->name);
  if (o->flags & IS_DECOR) {
    ilog_printf("Object is Decorative\n");
    return;
  }
  if (player && player->wield)
    for (int k = 0; k < 10; k++)
      if (WieldSlot(player->wield, k) == o) ilog_printf("Object is wielded by player\n");
  if (!o->parent) {
    ilog_printf("Object has no parent\n");
    // With no parent, OB_CheckPos tests the object's own square, so this confirms that the chain
    // at its recorded coordinates really holds it.
    if (OB_CheckPos(o)) {
      ilog_printf("Object is where it should be (%d,%d)\n", o->x, o->y);
      return;
    }
  } else {
    ilog_printf("Object is inside %s (%x)\n", o->parent->name, hexof(o->parent));
  }
  if (curmap && curmap->anchor && chain_has(*anchorhead(), o)) {
    ilog_printf("Object is in the LLB\n");
  } else if (chain_has(limbo.pocket, o)) {
    ilog_printf("Object is in limbo\n");
  } else {
    ilog_printf("Object could not be found\n");
    ilog_printf("obj %s (%x) at %d,%d (id %d iid %d), next=%x, flags=%x", o->name, hexof(o), o->x,
               o->y, o->saveid, o->iid, hexof(o->next), o->flags);
  }
}

// Relinks an object onto another square from a pocket, the loose chain or a square, without asking
// whether the move is allowed; MoveObject holds those rules. Decorative objects and bad targets
// are ignored, and so is a target equal to the current coordinates.
void TransferObject(OBJECT *o, int x, int y) {
  if (!o || (o->flags & IS_DECOR)) return;
  if (!(o->flags & IS_ON)) Bug("TransferObject: FYI, %s (%x) is Dead\n", o->name, hexof(o));
  if (o->x == x && o->y == y) return;
  if (x < 0 || !onmap(x, y)) return;

  bool detached = false;
  if (o->parent) {
    if (o->parent->flags & IS_ON) {
      if (chain_unlink(&o->parent->pocket, o)) {
        // Square (0,0) serves as a staging point: once the object is there, the code below can
        // unlink it like any other object standing on the map.
        ForceDropObject(0, 0, o);
        detached = true;
      }
    } else {
      Bug("ForceFromPocket: Container is Dead!!!\n");
    }
  }
  if (!detached && !(onmap(o->x, o->y) && chain_has(*sqhead(o->x, o->y), o))) {
    if (chain_has(*anchorhead(), o)) {
      LL_Remove(anchorhead(), o);
      ForceDropObject(0, 0, o);
      o->parent = nullptr;
    } else {
      WhereIs(o);
      char msg[256];
      snprintf(msg, sizeof msg, "move_object(%s,%d,%d) Object moved without using move_object",
               o->name, o->x, o->y);
      quil_panic(msg, FAREWELL);
    }
  }

  // Read only now, because an object taken from a pocket or the loose chain has just had its
  // coordinates set to (0,0), and LL_Remove below needs the square that really holds it.
  const int ox = o->x, oy = o->y;
  const bool oldwater = IsTileWater(ox, oy);
  const bool newwater = IsTileWater(x, y);
  bool oldboat = false, newboat = false;
  // The mover is left out, so a boat leaving a water square does not count as a boat that stays
  // behind there.
  for (OBJECT *c = GetObjectBase(ox, oy); c; c = c->next)
    if (c != o && (c->flags & IS_BOAT)) oldboat = true;
  for (OBJECT *c = GetObjectBase(x, y); c; c = c->next)
    if (c->flags & IS_BOAT) newboat = true;

  LL_Remove(sqhead(ox, oy), o);
  o->x = x;
  o->y = y;
  // Contents carry coordinates of their own, so they have to follow their container.
  UpdatePocketCoords(o, x, y);
  o->flags |= DID_STEPUPDATE;
  add_to_square(x, y, o);
  gen_largemap();

  // Open water is water with no boat on it. From land to open water, the object gets the shadow
  // flag and a splash; from one open water square to the next, neither branch runs; from open
  // water to land or a boat square, the flag returns to its template value.
  const bool oldopen = oldwater && !oldboat;
  const bool newopen = newwater && !newboat;
  if (oldopen && !newopen && (o->flags & IS_SHADOW)) {
    int t = getnum4char(o->name);
    uint32_t sh = t >= 0 ? (CHlist[t].flags & IS_SHADOW) : 0;
    o->flags = (o->flags & ~IS_SHADOW) | sh;
  }
  if (newopen && !oldopen && !(o->flags & IS_SPIKEPROOF)) {
    // A boat entering open water still splashes but does not get the shadow flag.
    if (!(o->flags & IS_BOAT)) o->flags |= IS_SHADOW;
    CallSysfunc(Sysfunc_splash, o);
  }
}

// ---------------------------------------------------------------- movement rule

static int into_container(OBJECT *mover, OBJECT *c) {
  moveobject_blockage = nullptr;
  if (!(c->flags & IS_ON)) return 1;
  if (c == mover) {
    Bug("Object '%s' tried to vanish up it's own arse\n", mover->name);
    return 1;
  }
  if (mover == player) return 1;
  if (mover->flags & IS_DECOR) {
    Bug("Attempted to move decorative to pocket\n");
    return 1;
  }
  TransferToPocket(mover, c);
  return 1;
}

// The player may change places with a party member. Otherwise both need the same non-empty party
// label, the one standing there must be a follower, and the mover must not be one. A leader can
// pass a follower, but two followers block each other.
static bool may_swap(OBJECT *mover, OBJECT *s) {
  if (mover == player && (s->flags & IS_PARTY)) return true;
  const char *sp = label_party(s), *mp = label_party(mover);
  const char *sr = label_rank(s), *mr = label_rank(mover);
  if (!sp || !*sp || !mp || istricmp(sp, mp)) return false;
  if (!sr || istricmp(sr, "follower")) return false;
  return !mr || istricmp(mr, "follower") != 0;
}

int MoveObject(OBJECT *o, int x, int y, int force) {
  moveobject_blockage = nullptr;
  if (!o) return 0;
  if (o->x == x && o->y == y) return 1;
  if (!onmap(x, y)) return 0;
  if (o->flags & (IS_FIXED | IS_SYSTEM)) return 0;

  if (!force && o->maxstats && o->stats && o->maxstats->speed) {
    STATS *st = OB_Own(o, &OBJECT::stats);
    st->speed += o->maxstats->speed;
    if (st->speed <= 100) return 0;
    st->speed -= 100;
  }

  if (o->flags & IS_LARGE) {
    const AREARECT &r = o->solid[AreaFor(o->curdir)];
    for (int j = 0; j < r.h; j++)
      for (int i = 0; i < r.w; i++) {
        int sx = x + r.x + i, sy = y + r.y + j;
        if (isSolid(sx, sy)) {
          OBJECT *s = GetSolidObject(sx, sy);
          if (s && s != o) {
            moveobject_blockage = s;
            return 0;
          }
        }
        if (IsTileSolid(sx, sy)) return 0;
      }
  }

  bool mayenter = true;
  const bool water = IsTileWater(x, y);
  if (isSolid(x, y)) {
    OBJECT *s = GetSolidObject(x, y);
    moveobject_blockage = s;
    mayenter = false;
    if (s == o) {
      TransferObject(o, x, y);
      moveobject_blockage = nullptr;
      return 1;
    }
    if (water && !s && !is_person(o)) mayenter = true;
    if (!s) {
      for (OBJECT *c = GetObjectBase(x, y); c; c = c->next)
        if ((c->flags & IS_BOAT) && water) mayenter = true;
    } else {
      if (water && (s->flags & IS_BOAT)) mayenter = true;
      if (may_swap(o, s)) {
        int ex, ey, ox = o->x, oy = o->y;
        FindEmptySquare(&ex, &ey);
        TransferObject(o, ex, ey);
        TransferObject(s, ox, oy);
        TransferObject(o, x, y);
        moveobject_blockage = nullptr;
        return 1;
      }
      if ((s->flags & IS_TABLETOP) && (force || (!is_person(o) && o != player))) mayenter = true;
      if ((s->flags & IS_CONTAINER) && !(o->flags & (IS_PERSON | IS_SPIKEPROOF)))
        return into_container(o, s);
    }
  }

  if (!(o->flags & (IS_PERSON | IS_SPIKEPROOF))) {
    OBJECT *top = GetObject(x, y);
    if (top && (top->flags & IS_CONTAINER) && top != o) return into_container(o, top);
  }
  if (mayenter) {
    TransferObject(o, x, y);
    moveobject_blockage = nullptr;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- decorative objects, stacking

void TransferDecor(int fx, int fy, int tx, int ty) {
  if (!onmap(fx, fy) || !onmap(tx, ty)) return;
  if (!GetObjectBase(fx, fy)) return;
  // Only the tail can be decorative, so nothing else on the square is considered. The record's own
  // x and y are left as they were; just the chains change.
  OBJECT *d = chain_last(*sqhead(fx, fy));
  if (!d || !(d->flags & IS_DECOR)) return;
  // A decorative record ends every chain that holds it; putting it before
  // another one would give it a next and join the chains.
  if (ends_with_decor(tx, ty)) {
    Bug("Can't have two decor objects on one square at %d,%d\n", tx, ty);
    return;
  }
  LL_Remove(sqhead(fx, fy), d);
  LL_Add(sqhead(tx, ty), d);
  gen_largemap();
}

// Unlinks the record from this one square and does not free it.
void DelDecor(int x, int y, OBJECT *o) {
  if (!o || !onmap(x, y)) return;
  if (chain_has(*sqhead(x, y), o)) {
    LL_Remove(sqhead(x, y), o);
    gen_largemap();
  }
}

// Puts the object just above the last fixed, non-decorative one, or first if there is none. In a
// chain F1, a, F2, b, o, where F1 and F2 are fixed, o ends up between F2 and b.
void MoveToFloor(OBJECT *o) {
  if (!o || o->parent) return;
  if (!onmap(o->x, o->y) || !chain_has(*sqhead(o->x, o->y), o)) return;
  OBJECT **head = sqhead(o->x, o->y);
  LL_Remove(head, o);
  OBJECT *after = nullptr;
  for (OBJECT *c = *head; c; c = c->next)
    if ((c->flags & IS_FIXED) && !(c->flags & IS_DECOR)) after = c;
  if (after) {
    o->next = after->next;
    after->next = o;
  } else {
    o->next = *head;
    *head = o;
  }
}

void MoveToTop(OBJECT *o) {
  if (!o || o->parent) return;
  if (o->x == 0 && o->y == 0) {
    // Moving to (0, 0) and back would do nothing here: re-append directly.
    if (onmap(0, 0) && chain_has(*sqhead(0, 0), o)) {
      LL_Remove(sqhead(0, 0), o);
      add_to_square(0, 0, o);
      gen_largemap();
    }
    return;
  }
  int x = o->x, y = o->y;
  // TransferObject does nothing when the coordinates are unchanged, so the object goes away and
  // comes back; the second call appends it at the end, before any decorative object.
  TransferObject(o, 0, 0);
  TransferObject(o, x, y);
}

// Scans row by row from the top left for a square with no chain at all, so a square holding just
// decor counts as taken. The outputs are written only on success.
void FindEmptySquare(int *x, int *y) {
  if (curmap && curmap->matrix)
    for (int r = 0; r < curmap->height; r++)
      for (int c = 0; c < curmap->width; c++)
        if (!*sqhead(c, r)) {
          *x = c;
          *y = r;
          return;
        }
  quil_panic("FindEmptySquare failed", "Map probably corrupted");
}

// ---------------------------------------------------------------- removal

void DestroyObject(OBJECT *o) {
  if (!o) quil_panic("DestroyObject: Attempted to destroy NULL", nullptr);
  if (o->flags & IS_DECOR) return;
  if (o->user && o->user->decorstate != 0) ExpandDecor(o);

  if (o == player)
    player = nullptr;
  else if (player && player->wield)
    for (int k = 0; k < 10; k++)
      if (WieldSlot(player->wield, k) == o) WieldSlot(OB_Own(player, &OBJECT::wield), k) = nullptr;

  if (!o->parent && OB_CheckPos(o)) {
    LL_Remove(sqhead(o->x, o->y), o);
    FreePockets(o);
    LL_Kill(o);
    return;
  }

  // A contained object leaves through its container's pocket even under
  // NoDeps (unless it is loose in the anchor chain as well).
  const bool loose = curmap && curmap->anchor && chain_has(*anchorhead(), o);
  if (!o->parent || (NoDeps && loose)) {
    if (!loose) {
      char detail[256];
      snprintf(detail, sizeof detail, "obj %s (%x) at %d,%d (id %d iid %d), next=%x, flags=%x",
               o->name, hexof(o), o->x, o->y, o->saveid, o->iid, hexof(o->next), o->flags);
      quil_panic("DestroyObject: Object has no physical existence", detail);
    }
    Bug("Removing loose object %s\n", o->name);
    LL_Remove(anchorhead(), o);
    o->parent = nullptr;
  } else {
    OBJECT *p = o->parent;
    o->parent = nullptr;
    LL_Remove(&p->pocket, o);
  }
  FreePockets(o);
  LL_Kill(o);
}

// Empties the object and marks it dead, but leaves it in its chain and in MasterList. Code still
// walking those lists keeps valid links until DeletePending runs.
int DeleteObject(OBJECT *o) {
  if (!o || (o->flags & IS_DECOR)) return 0;
  if (o->pocket) {
    if (o->wield)
      for (int k = 0; k < 9; k++) {
        OBJECT *w = WieldSlot(o->wield, k);
        if (w) w->flags &= ~IS_WIELDED;
      }
    while (o->pocket) {
      OBJECT *c = o->pocket;
      // The pocket head moves on before the child's link is cut, or the remaining contents would
      // be lost.
      o->pocket = c->next;
      c->next = nullptr;
      c->parent = nullptr;
      if (onmap(o->x, o->y))
        ForceDropObject(o->x, o->y, c);
      else
        LL_Add(anchorhead(), c);  // no square to drop on: they become loose objects
    }
  }
  leave_active_list(o);
  o->flags &= ~IS_ON;
  pending_delete = 1;
  return 1;
}

// Decorative objects must be skipped: DestroyObject ignores them, so returning one would make the
// sweep loops run forever.
static OBJECT *first_dead() {
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr && !(p->ptr->flags & IS_ON) && !(p->ptr->flags & IS_DECOR)) return p->ptr;
  return nullptr;
}

void DeletePending() {
  if (!pending_delete) return;
  // The search restarts from the head each time, because destroying an object also frees its
  // contents and a remembered next node could be gone.
  for (OBJECT *o; (o = first_dead());) DestroyObject(o);
  pending_delete = 0;
}

void DeletePendingProgress(void (*progress)(int done, int total)) {
  if (!pending_delete) return;
  int total = 0, done = 0;
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr && !(p->ptr->flags & IS_ON) && !(p->ptr->flags & IS_DECOR)) total++;
  for (OBJECT *o; (o = first_dead());) {
    DestroyObject(o);
    done++;
    if (progress) progress(done, total);
  }
  pending_delete = 0;
}

// ---------------------------------------------------------------- references

void CheckDepend(OBJECT *o) {
  if (!o) return;
  o->flags &= ~IS_ON;
  leave_active_list(o);
  MassCheckDepend();
}

void MassCheckDepend() {
  for (OBJLIST **p = &MasterList; *p;) {
    if (!(*p)->ptr) {
      Bug("NULL in masterlist at %x\n", hexof(*p));
      OBJLIST *dead_node = *p;
      *p = dead_node->next;
      ML_FreeNode(dead_node);
      LLcache_update(&MasterList, nullptr);
      continue;
    }
    CheckRefs((*p)->ptr);
    p = &(*p)->next;
  }
  if (!in_editor) wipe_refs();
  // Party slots are cleared in the editor too: a dead member must not stay
  // reachable through the party table.
  if (party)
    for (int k = 0; k < MAX_PARTY; k++)
      if (party[k] && !(party[k]->flags & IS_ON)) party[k] = nullptr;
}

static void clear_if_dead(OBJECT **ref) {
  if (*ref && dead(*ref)) *ref = nullptr;
}

static void clear_memory(NPC_RECORD *r) {
  for (; r; r = r->next)
    if (r->player && dead(r->player)) {
      // The record stays in its list with its player gone and its text emptied.
      r->player = nullptr;
      if (r->page) r->page[0] = 0;
    }
}

void CheckRefs(OBJECT *o) {
  if (!o) return;
  clear_if_dead(&o->enemy);
  // Records are owned only where a reference is cleared: this runs over the
  // whole world, and borrowed records refer to no object.
  if (o->stats && o->stats->owner && dead(o->stats->owner)) OB_Own(o, &OBJECT::stats)->owner = nullptr;
  if (o->maxstats && o->maxstats->owner && dead(o->maxstats->owner))
    OB_Own(o, &OBJECT::maxstats)->owner = nullptr;
  clear_if_dead(&o->target);
  if (o->schedule)
    for (int k = 0; k < SCHEDULE_ENTRIES; k++)
      if (o->schedule[k].target && dead(o->schedule[k].target)) {
        SCHEDULE *s = OB_Own(o, &OBJECT::schedule);
        s[k].target = nullptr;
        s[k].hour = 255;
      }
  if (o->user) {
    const USEDATA *u = o->user;
    bool stale = (u->pathgoal && dead(u->pathgoal)) || (u->limbocontainer && dead(u->limbocontainer));
    for (int k = 0; k < 8; k++) stale = stale || (u->subtarget[k] && dead(u->subtarget[k]));
    if (stale) {
      USEDATA *w = OB_Own(o, &OBJECT::user);
      for (int k = 0; k < 8; k++) clear_if_dead(&w->subtarget[k]);
      clear_if_dead(&w->pathgoal);
      clear_if_dead(&w->limbocontainer);
    }
    clear_memory(o->user->beenread);
    clear_memory(o->user->lflags);
  }
  if (o->wield)
    for (int k = 0; k < WIELD_SLOTS; k++)
      if (WieldSlot(o->wield, k) && dead(WieldSlot(o->wield, k)))
        WieldSlot(OB_Own(o, &OBJECT::wield), k) = nullptr;
  if (o->parent && dead(o->parent)) {
    OBJECT *p = o->parent;
    o->parent = nullptr;
    if (chain_unlink(&p->pocket, o)) {
      ForceDropObject(0, 0, o);
      o->flags &= ~IS_ON;
      leave_active_list(o);
    }
  }
}

// For a pointer held outside any object: a live target has its own references checked, while a
// dead one has the pointer itself set to null.
void CheckRefsPtr(OBJECT **loc) {
  if (!loc) return;
  OBJECT *o = *loc;
  if (!o || (o->flags & IS_ON)) {
    CheckRefs(o);
    return;
  }
  ilog_printf("CREV: destroy bad global %s (%x)\n", o->name, hexof(o));
  *loc = nullptr;
}

// For a contained object the outermost container is tested, at that container's coordinates. The
// guard ends the climb if damaged parent links form a loop.
int OB_CheckPos(OBJECT *o) {
  if (!o) return 0;
  int guard = 0;
  while (o->parent && guard++ < 100000) o = o->parent;
  if (!onmap(o->x, o->y)) return 0;
  return chain_has(*sqhead(o->x, o->y), o) ? 1 : 0;
}

// ---------------------------------------------------------------- lookups

OBJECT *find_id(int saveid) {
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr && p->ptr->saveid == saveid) return p->ptr;
  return nullptr;
}

// Returns the first match in MasterList order. A null name matches on the tag alone; otherwise
// case is ignored. Objects marked dead but not yet destroyed can be returned.
OBJECT *FindTag(int tag, const char *name) {
  for (OBJLIST *p = MasterList; p; p = p->next) {
    OBJECT *o = p->ptr;
    if (o && o->tag == tag && (!name || !istricmp(o->name, name))) return o;
  }
  return nullptr;
}

namespace {

// The location labels by lower-cased name, so that a map with many distinct
// labels loads in linear time. LocList stays the record (the editor lists
// it, tests and resets free it): the index follows it and is rebuilt when
// the list was replaced or emptied behind its back.
struct LocationIndex {
  std::unordered_map<std::string, LOCATION *> byname;
  LOCATION *head = nullptr;  // LocList when the index was last brought up to date
  LOCATION *tail = nullptr;  // last entry indexed

  static std::string key(const char *text) {
    std::string k(text);
    for (char &c : k)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return k;
  }
  // Indexes every entry after `from`, keeping the first of equal names as
  // the list scan would find it.
  void add_from(LOCATION *from) {
    for (LOCATION *l = from; l; l = l->next) {
      byname.emplace(key(l->name), l);
      tail = l;
    }
  }
  void sync() {
    if (head != LocList || !LocList) {
      byname.clear();
      head = LocList;
      tail = nullptr;
      add_from(LocList);
    } else if (tail && tail->next) {
      add_from(tail->next);
    }
  }
};
LocationIndex locindex;

}  // namespace

void SetLocation(OBJECT *o, const char *text) {
  if (!o || !o->labels) return;
  if (!text || !*text || !strcmp(text, "-")) {
    OB_Own(o, &OBJECT::labels)->location = nullptr;
    return;
  }
  locindex.sync();
  auto found = locindex.byname.find(LocationIndex::key(text));
  if (found != locindex.byname.end()) {
    OB_Own(o, &OBJECT::labels)->location = found->second->name;
    return;
  }
  // A new entry at the end of the list. (A text longer than a name's field
  // matches no entry, as the cut name differs from it.)
  LOCATION *l = (LOCATION *)M_get(1, sizeof(LOCATION));
  snprintf(l->name, sizeof l->name, "%s", text);
  if (locindex.tail)
    locindex.tail->next = l;
  else
    LocList = l;
  locindex.sync();
  OB_Own(o, &OBJECT::labels)->location = l->name;
}

bool UnlinkLocation(LOCATION *l, LOCATION **before) {
  LOCATION *prev = nullptr;
  for (LOCATION **q = &LocList; *q; prev = *q, q = &(*q)->next)
    if (*q == l) {
      *q = l->next;
      l->next = nullptr;
      if (before) *before = prev;
      locindex = LocationIndex();  // it may hold the entry: built again on its next use
      return true;
    }
  return false;
}

void LinkLocation(LOCATION *l, LOCATION *after) {
  if (!l) return;
  // After `after`, or at the end when it is no longer listed.
  LOCATION **q = &LocList;
  if (after) {
    while (*q && *q != after) q = &(*q)->next;
    if (*q) q = &(*q)->next;
  }
  l->next = *q;
  *q = l;
  locindex = LocationIndex();
}

// Entry 0 is the "no location" marker, so two stored names give a count of 3. The array is newly
// allocated on each call, but its strings still belong to LocList.
void GetLocationList(const char ***array, int *count) {
  int n = 1;
  for (LOCATION *l = LocList; l; l = l->next) n++;
  const char **a = (const char **)M_get(n, sizeof(char *));
  a[0] = NoLocation;
  int k = 1;
  for (LOCATION *l = LocList; l; l = l->next) a[k++] = l->name;
  *array = a;
  *count = n;
}

const char *BestName(OBJECT *o) {
  if (!o) return "Nothing";
  // A personal name is shown only if the KNOW_NAME flag is set, so an object without stats falls
  // through to its description.
  if (o->personalname && o->personalname[0] && strcmp(o->personalname, "-") && o->stats &&
      (o->stats->npcflags & KNOW_NAME))
    return o->personalname;
  if (o->shortdesc) return o->shortdesc;
  return o->name ? o->name : "Nothing";
}

// Compares personal names, ignoring case, and looks only at objects standing on the visible
// squares, not inside pockets.
int IsOnscreen(const char *name) {
  if (!name) return 0;
  for (int r = 0; r < VSH; r++)
    for (int c = 0; c < VSW; c++)
      for (OBJECT *o = GetObjectBase(mapx + c, mapy + r); o; o = o->next)
        if (o->personalname && !istricmp(o->personalname, name)) return 1;
  return 0;
}

void CheckHurt(OBJECT *first) {
  if (!first) {
    ilog_printf("CheckHurt NULL\n");
    return;
  }
  OBJECT *next;
  for (OBJECT *o = first; o; o = next) {
    next = o->next;
    if (o->flags & IS_DECOR) break;
    if (!(o->flags & IS_ON) || !o->stats || !o->user || !o->funcs) continue;
    if (o->stats->hp < o->user->oldhp) {
      if (o->stats->hp > 0 && o->funcs->hcache != -1) call_behaviour(o->funcs->hcache, o);
      OB_Own(o, &OBJECT::user)->oldhp = o->stats->hp;
    }
    if (o->stats->hp <= 0) {
      if (o->funcs->kcache != -1) {
        call_behaviour(o->funcs->kcache, o);
        if (current_object) OB_Own(o, &OBJECT::user)->oldhp = o->stats->hp;
      } else if (o->stats->hp < destroyhp) {
        CallSysfunc(Sysfunc_erase, o);
        if (victim == o) victim = nullptr;
      }
    }
  }
}
