// Containers and their pockets, template-declared contents, weights, heaps
// counted by quantity, the player's party and the activity system with its
// stack of pending sub-actions.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "world/local.h"

// Moves objects between a container's pocket chain and the map, fills containers from their
// templates, sums weights and counts, and keeps the party table and the queued actions of
// creatures. An object is linked into a chain through its single next field, so a move unlinks it
// before push_pocket or a drop call links it again. TakeQuantity and MoveQuantity check the total
// with SumObjects before they change any heap. Party changes feed the activity functions, which
// set o->activity and add o to ActiveList or drop it.
OBJECT **party;
// Runs parallel to party: slot k holds the name of party[k]. A buffer is 128 bytes, is made when
// its slot is first used, and stays with the slot when members move.
char **partyname;

void world_lists_start() {
  party = static_cast<OBJECT **>(M_get(MAX_PARTY, sizeof(OBJECT *)));
  partyname = static_cast<char **>(M_get(MAX_PARTY, sizeof(char *)));
  for (int k = 0; k < MAX_PARTY; k++) partyname[k] = static_cast<char *>(M_get(1, 128));
  LLcache_register(&MasterList);
  LLcache_register(&ActiveList);
}

namespace {

// Links o at the head, so the newest object is found first. The old o->next is overwritten, so o
// must already be out of its former chain, or that chain would run on into this pocket.
void push_pocket(OBJECT *c, OBJECT *o) {
  o->next = c->pocket;
  c->pocket = o;
  o->parent = c;
}

// True when putting o into c would make a container hold itself.
bool would_cycle(OBJECT *o, OBJECT *c) {
  // Walks up the parents from c. With a bag inside a chest, putting the chest into the bag meets
  // the chest at the second step and gives true; o equal to c is caught at the first. The guard
  // ends the walk if the parent links form a loop.
  int guard = 0;
  for (OBJECT *p = c; p && guard < 100000; p = p->parent, guard++)
    if (p == o) return true;
  return false;
}

bool live(OBJECT *o) { return o->flags & IS_ON; }

int hp_of(OBJECT *o) { return o->stats ? o->stats->hp : 0; }

// Yields a pointer into CHlist, or null when the name has no template.
OBJECT *template_of(const char *name) {
  int t = getnum4char(name);
  return t >= 0 ? &CHlist[t] : nullptr;
}

// Takes o off the square it lies on into c (what TakeObject does for the
// topmost object).
void take_from_square(OBJECT *o, OBJECT *c) {
  // Unlinking comes first because push_pocket overwrites o->next, which chain_unlink needs to
  // close the gap.
  if (onmap(o->x, o->y)) chain_unlink(sqhead(o->x, o->y), o);
  push_pocket(c, o);
  o->flags |= IS_FIXED;
  // The window caches can still point at o, so they are rebuilt without it.
  gen_largemap();
}

}  // namespace

// ---------------------------------------------------------------- pockets

void MoveToPocket(OBJECT *o, OBJECT *c) {
  if (!o || !c) {
    Bug("MoveToPocket(%x,%x) attempted\n", hexof(o), hexof(c));
    return;
  }
  // A dead container is passed over without a report. TransferToPocket makes neither this test nor
  // the one for the player, so its direct callers get no such refusal.
  if (!(c->flags & IS_ON)) return;
  if (o == c) {
    Bug("Object '%s' tried to vanish up it's own arse\n", o->name);
    return;
  }
  if (o == player) return;
  TransferToPocket(o, c);
}

// Finds the chain that holds o and relinks it into c: first the anchor chain, then the parent's
// pocket, and last a square of the map. The order matters because the last route assumes that
// neither of the others holds o.
void TransferToPocket(OBJECT *o, OBJECT *c) {
  if (!o || !c) return;
  if (o->flags & IS_DECOR) {
    Bug("Attempted to move decorative to pocket\n");
    return;
  }
  // A container inside the object being moved would end up holding itself.
  if (would_cycle(o, c)) {
    Bug("Object '%s' tried to vanish up it's own arse\n", o->name);
    return;
  }
  if (curmap && curmap->anchor && chain_unlink(&curmap->anchor->next, o)) {
    push_pocket(c, o);
    return;
  }
  // A parent that does not hold it is stale: the object lies on a square.
  if (o->parent && chain_unlink(&o->parent->pocket, o)) {
    push_pocket(c, o);
    return;
  }
  // The detour through square (0, 0) disturbs the position of o, so its coordinates are kept here
  // and put back at the end.
  int x = o->x, y = o->y;
  TransferObject(o, 0, 0);
  // Take this very object, not whatever lies on top at (0, 0).
  take_from_square(o, c);
  o->x = x;
  o->y = y;
}

// Takes the object that GetObject reports for the square into c. An empty square changes nothing,
// while coordinates off the map are fatal.
void TakeObject(int x, int y, OBJECT *c) {
  if (!c) return;
  if (!onmap(x, y)) {
    char msg[128];
    snprintf(msg, sizeof msg, "TakeObject(%d,%d) Attempted to get outside map boundary", x, y);
    quil_panic(msg, FAREWELL);
  }
  OBJECT *o = GetObject(x, y);
  if (!o) return;
  if (would_cycle(o, c)) {
    Bug("Object '%s' tried to vanish up it's own arse\n", o->name);
    return;
  }
  // A large object found through the window cache lies in its own square's chain.
  if (!chain_unlink(sqhead(x, y), o)) {
    if (!onmap(o->x, o->y) || !chain_unlink(sqhead(o->x, o->y), o)) return;
  }
  push_pocket(c, o);
  o->flags |= IS_FIXED;
  gen_largemap();
}

// Returns 1 when o left c for the square and 0 when nothing moved. The refusals come before o is
// unlinked, so a refused object keeps its place in the pocket.
int MoveFromPocket(OBJECT *o, OBJECT *c, int x, int y) {
  if (!o || !c || !c->pocket || !(c->flags & IS_ON)) return 0;
  if (!onmap(x, y)) return 0;  // it would be taken out and placed nowhere
  if (isSolid(x, y)) {
    OBJECT *s = GetSolidObject(x, y);
    // A solid tile takes nothing: the object stays inside, so say so.
    if (!s) return 0;
    if (!(s->flags & (IS_CONTAINER | IS_TABLETOP))) return 0;
  }
  // Only c's own chain is searched: an object in a bag inside c is not found, and the result is 0.
  if (!chain_unlink(&c->pocket, o)) return 0;
  o->parent = nullptr;
  DropObject(x, y, o);
  return 1;
}

// Unlike MoveFromPocket, this does not ask whether the square is solid.
int ForceFromPocket(OBJECT *o, OBJECT *c, int x, int y) {
  if (!o || !c || !c->pocket) return 0;
  if (!(c->flags & IS_ON)) {
    Bug("ForceFromPocket: Container is Dead!!!\n");
    return 0;
  }
  if (!onmap(x, y)) return 0;
  if (!chain_unlink(&c->pocket, o)) return 0;
  o->parent = nullptr;
  ForceDropObject(x, y, o);
  return 1;
}

void spillcontents(OBJECT *c, int x, int y) {
  if (!c || (c->flags & IS_DECOR)) return;
  // Runs before the map test below, so wielded things lose their flag even when nothing is
  // spilled.
  if (c->wield)
    for (int k = 0; k < 9; k++) {
      OBJECT *w = WieldSlot(c->wield, k);
      if (w) w->flags &= ~IS_WIELDED;
    }
  // Off the map there is nowhere to spill to: the contents stay inside.
  if (!onmap(x, y)) return;
  while (c->pocket) {
    // The head is detached completely before it is dropped, so it carries no link to its old
    // siblings into its new chain.
    OBJECT *o = c->pocket;
    c->pocket = o->next;
    o->next = nullptr;
    o->parent = nullptr;
    ForceDropObject(x, y, o);
  }
}

// Gives everything below c the same coordinates, at any depth; those of c itself are left alone.
// The o != c test prevents endless recursion if c sits directly in its own pocket.
void UpdatePocketCoords(OBJECT *c, int x, int y) {
  if (!c) return;
  for (OBJECT *o = c->pocket; o; o = o->next) {
    o->x = x;
    o->y = y;
    if (o->pocket && o != c) UpdatePocketCoords(o, x, y);
  }
}

void EraseContents(OBJECT *first) {
  OBJECT *next;
  for (OBJECT *o = first; o; o = next) {
    // Read before the deletion, since o may not be usable after it. The contents go first, while
    // o->pocket can still be reached.
    next = o->next;
    if (o->pocket) EraseContents(o->pocket);
    DeleteObject(o);
  }
}

void CreateContents(OBJECT *o) {
  if (!o || (o->flags & IS_DECOR) || !o->funcs) return;
  int n = o->funcs->ncontents;
  if (n > FUNCS_MAXCONTENTS) n = FUNCS_MAXCONTENTS;
  for (int k = 0; k < n; k++) {
    OBJECT *c = OB_Alloc();
    if (!OB_Init(c, o->funcs->contents[k])) {
      // Unknown template (already reported): do not leave an empty object.
      OB_Free(c);
      continue;
    }
    OB_SetDir(c, 1, 1);
    MoveToPocket(c, o);
  }
  // DID_INIT lets the icache function run once per object, and an icache of -1 means there is
  // none. In the editor the flag stays clear, so the function can still run later.
  if (!in_editor && !(o->flags & DID_INIT)) {
    if (o->funcs->icache != -1) CallSysfunc(o->funcs->icache, o);
    o->flags |= DID_INIT;
  }
}

// ---------------------------------------------------------------- weights

namespace {

// Passed by reference through a whole walk, so the step limit covers the entire tree and not one
// level. The member pointer picks the number to add up, which lets weight and bulk share the code.
struct Weigh {
  int steps = 0;
  bool reported = false;
  bool report;
  int STATS::*field;
};

int weigh_contents(OBJECT *c, Weigh &w) {
  int sum = 0;
  for (OBJECT *o = c->pocket; o; o = o->next) {
    // A dead container is skipped together with everything in it.
    if (!live(o)) continue;
    // Past 1000 objects the walk gives up and returns the partial sum, which also ends a walk
    // through looped pockets. The reported flag keeps the message to one per walk.
    if (++w.steps > 1000) {
      if (w.report && !w.reported) Bug("OH NO!  Too much recursion in WeighObject!\n");
      w.reported = true;
      return sum;
    }
    sum += o->stats ? o->stats->*w.field : 0;
    sum += weigh_contents(o, w);
  }
  return sum;
}

// Adds the object's own value to that of its contents: a chest of 20 holding a bag of 5 with a
// thing of 1 inside gives 26. A heap's quantity is not multiplied in, and a null or dead object
// gives 0.
int weigh(OBJECT *o, int STATS::*field, bool report) {
  if (!o || !live(o)) return 0;
  Weigh w;
  w.report = report;
  w.field = field;
  return (o->stats ? o->stats->*field : 0) + weigh_contents(o, w);
}

}  // namespace

int WeighObject(OBJECT *o) { return weigh(o, &STATS::weight, true); }

// The same walk; the step limit also guards it, silently.
int GetBulk(OBJECT *o) { return weigh(o, &STATS::bulk, false); }

// Counts live objects of that name at every depth: a heap of 30 beside a bag with a heap of 12
// gives 42. Nested calls pass 0, so start is added once.
int SumObjects(OBJECT *first, const char *name, int start) {
  int total = 0;
  for (OBJECT *o = first; o; o = o->next) {
    if (live(o) && !istricmp(o->name, name))
      total += (o->flags & IS_QUANTITY) ? (o->stats ? o->stats->quantity : 0) : 1;
    // Unlike the weight walk, this also searches the pocket of a dead object.
    if (o->pocket) total += SumObjects(o->pocket, name, 0);
  }
  return start + total;
}

// Searches depth first: an object is tested before its pocket, and its pocket before the next
// sibling. As with strcmp, cmp returns 0 for a match.
static OBJECT *first_object(OBJECT *first, const char *name, int (*cmp)(const char *, const char *)) {
  for (OBJECT *o = first; o; o = o->next) {
    if (live(o) && !cmp(o->name, name)) return o;
    if (o->pocket) {
      OBJECT *r = first_object(o->pocket, name, cmp);
      if (r) return r;
    }
  }
  return nullptr;
}

OBJECT *GetFirstObject(OBJECT *first, const char *name) { return first_object(first, name, istricmp); }

OBJECT *GetFirstObjectFuzzy(OBJECT *first, const char *name) {
  return first_object(first, name, istricmp_fuzzy);
}

// ---------------------------------------------------------------- quantities

int TakeQuantity(OBJECT *c, const char *name, int count) {
  OBJECT *t = template_of(name);
  if (!t || !c) return 0;
  if (count == 0) count = 1;
  if (SumObjects(c->pocket, name, 0) < count) return 0;
  int taken = 0;
  for (;;) {
    OBJECT *o = GetFirstObject(c->pocket, name);
    if (!o || !o->stats) break;
    if (!(t->flags & IS_QUANTITY) && o->stats->quantity != 1) OB_Own(o, &OBJECT::stats)->quantity = 1;
    int owed = count - taken;
    if (owed < o->stats->quantity) {
      OB_Own(o, &OBJECT::stats)->quantity -= owed;
      return 1;
    }
    DeleteObject(o);
    taken += o->stats->quantity;
    if (taken >= count) return 1;
  }
  Bug("take_quantity: financial irregularities detected in object %s\n", c->name);
  return 0;
}

// The result of OB_Init is not checked, so the name must be a known template; AddQuantity tests
// that first.
static OBJECT *create_from(const char *name) {
  OBJECT *o = OB_Alloc();
  OB_Init(o, name);
  return o;
}

void AddQuantity(OBJECT *c, const char *name, int count) {
  OBJECT *t = template_of(name);
  if (!t) {
    Bug("Cannot create unknown object %s\n", name ? name : "(null)");
    return;
  }
  if (!c) return;
  if (t->flags & IS_QUANTITY) {
    OBJECT *heap = count != 0 ? GetFirstObject(c->pocket, name) : nullptr;
    if (heap && heap->stats) {
      // A heap's count stays within its field, however large the counts added.
      int64_t sum = static_cast<int64_t>(heap->stats->quantity) + count;
      OB_Own(heap, &OBJECT::stats)->quantity =
          static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
      return;
    }
    OBJECT *o = create_from(name);
    if (o->stats) OB_Own(o, &OBJECT::stats)->quantity = count;
    MoveToPocket(o, c);
    return;
  }
  for (int k = 0; k < count; k++) {
    OBJECT *o = create_from(name);
    CreateContents(o);
    MoveToPocket(o, c);
  }
}

int MoveQuantity(OBJECT *from, OBJECT *to, const char *name, int count) {
  OBJECT *t = template_of(name);
  if (!t || !from || !to) return 0;
  if (count == 0) count = 1;
  if (SumObjects(from->pocket, name, 0) < count) return 0;
  int moved = 0;
  if (t->flags & IS_QUANTITY) {
    for (;;) {
      OBJECT *o = GetFirstObject(from->pocket, name);
      if (!o || !o->stats) break;
      int owed = count - moved;
      if (owed < o->stats->quantity) {
        OB_Own(o, &OBJECT::stats)->quantity -= owed;
        AddQuantity(to, name, owed);
        return 1;
      }
      int q = o->stats->quantity;
      DeleteObject(o);
      AddQuantity(to, name, q);
      moved += q;
      if (moved >= count) return 1;
    }
  } else {
    for (int k = 0; k < count; k++) {
      OBJECT *o = GetFirstObject(from->pocket, name);
      if (!o) break;
      if (o->flags & IS_DECOR) {
        Bug("Attempted to move decorative to pocket\n");
        break;
      }
      // Refuse before taking it out: TransferToPocket would refuse too, but
      // only after the object had been dropped on the map.
      if (would_cycle(o, to)) {
        Bug("Object '%s' tried to vanish up it's own arse\n", o->name);
        break;
      }
      if (chain_unlink(&from->pocket, o)) {
        o->parent = nullptr;
        ForceDropObject(0, 0, o);
      }
      TransferToPocket(o, to);
      moved++;
    }
    if (moved == count) return 1;
  }
  Bug("move_quantity: financial irregularities detected in object %s\n", from->name);
  return 0;
}

// ---------------------------------------------------------------- party

int AddToParty(OBJECT *o) {
  if (!o || !party) return -1;
  for (int k = 0; k < MAX_PARTY; k++) {
    if (party[k]) continue;
    party[k] = o;
    if (partyname) {
      if (!partyname[k]) partyname[k] = (char *)M_get(1, 128);
      snprintf(partyname[k], 128, "%s", BestName(o));
    }
    SubAction_Wipe(o);
    ActivityNum(o, Sysfunc_follower, nullptr);
    o->flags |= IS_PARTY;
    return k;
  }
  // The table is full, and o has not been changed.
  return -1;
}

int ChooseLeader(int slot) {
  if (!party || slot < 0 || slot >= MAX_PARTY || !party[slot]) {
    Bug("Election: party member %d not present\n", slot);
    return 0;
  }
  // The living members, the chosen one included, lose their activity and leave ActiveList;
  // ActivityName then puts the new player back. Members without hit points are not touched.
  for (int k = 0; k < MAX_PARTY; k++) {
    OBJECT *m = party[k];
    if (m && hp_of(m) > 0) {
      m->activity = -1;
      AL_Del(&ActiveList, m);
    }
  }
  player = party[slot];
  SubAction_Wipe(player);
  ActivityName(player, "player_action", nullptr);
  return 1;
}

void SubFromParty(OBJECT *o) {
  if (!o || !party) return;
  int slot = -1;
  for (int k = 0; k < MAX_PARTY; k++)
    if (party[k] == o) {
      slot = k;
      break;
    }
  if (slot < 0) return;

  if (hp_of(o) > 0) {
    o->flags &= ~IS_PARTY;
    ResumeSchedule(o);
  } else {
    Inactive(o);
  }
  if (o == player) {
    player = nullptr;
    // The leaving member is not a candidate.
    for (int k = 0; k < MAX_PARTY - 1; k++)
      if (party[k] && party[k] != o && hp_of(party[k]) > 0) ChooseLeader(k);
  }
  party[slot] = nullptr;
  if (partyname && partyname[slot]) partyname[slot][0] = 0;

  // Pack the table; each name goes with its member.
  for (int k = 0; k < MAX_PARTY - 1; k++) {
    // Fills each gap with the next member after it, which keeps the order: A, empty, C, D becomes
    // A, C, D, empty.
    if (party[k]) continue;
    for (int j = k + 1; j < MAX_PARTY; j++)
      if (party[j]) {
        party[k] = party[j];
        party[j] = nullptr;
        if (partyname && partyname[k] && partyname[j]) {
          memcpy(partyname[k], partyname[j], 128);
          partyname[j][0] = 0;
        }
        break;
      }
  }
}

// ---------------------------------------------------------------- activities

void ActivityNum(OBJECT *o, int number, OBJECT *target) {
  if (number < 0) return;
  if (!o) {
    ilog_printf("Tried to assign activity %d to NULL\n", number);
    quil_panic("Tried to assign activity to NULL", nullptr);
  }
  if (debug_act) {
    const char *fn = PElist && number < PEtot ? PElist[number].name : nullptr;
    if (!fn) fn = "?";
    ilog_printf("%s does %s to %s\n", o->name, fn, target ? target->name : "Nothing");
  }
  if (o->stats && (o->stats->npcflags & IN_BED)) {
    OBJECT *regs[4];
    VM_SaveRegs(regs);
    person = o;
    current_object = o;
    CallVMnum(Sysfunc_wakeup);
    VM_RestoreRegs(regs);
  }
  o->activity = number;
  o->target = target;
  if (o->user && o->user->vigilante) OB_Own(o, &OBJECT::user)->vigilante = 0;
  if (!ML_InList(&ActiveList, o)) AL_Add(&ActiveList, o);
}

void ActivityName(OBJECT *o, const char *name, OBJECT *target) {
  if (!o) {
    Bug("Tried to assign activity %s to NULL\n", name ? name : "(null)");
    return;
  }
  int n = getnum4PE(name);
  o->activity = n;
  if (n < 0) {
    Bug("Couldn't find activity script called '%s' for %s\n", name ? name : "(null)", BestName(o));
    Inactive(o);
    return;
  }
  if (o->flags & IS_DECOR) return;
  o->target = target;
  if (o->user && o->user->vigilante) OB_Own(o, &OBJECT::user)->vigilante = 0;
  if (!ML_InList(&ActiveList, o)) AL_Add(&ActiveList, o);
}

void Inactive(OBJECT *o) {
  if (!o) quil_panic("Tried to delete activity from NULL", nullptr);
  o->activity = -1;
  if (o->user && o->user->vigilante) OB_Own(o, &OBJECT::user)->vigilante = 0;
  o->target = nullptr;
  AL_Del(&ActiveList, o);
}

void SubAction_Push(OBJECT *o, int action, OBJECT *target) {
  if (!o || !o->user) return;
  for (int k = 0; k < 8; k++)
    if (o->user->subaction[k] <= 0) {
      USEDATA *u = OB_Own(o, &OBJECT::user);
      u->subaction[k] = action;
      u->subtarget[k] = target;
      return;
    }
}

void SubAction_Pop(OBJECT *o, int *action, OBJECT **target) {
  if (action) *action = 0;
  if (target) *target = nullptr;
  if (!o || !o->user || o->user->subaction[0] <= 0) return;
  USEDATA *u = OB_Own(o, &OBJECT::user);
  if (action) *action = u->subaction[0];
  if (target) *target = u->subtarget[0];
  for (int k = 0; k < 7; k++) {
    u->subaction[k] = u->subaction[k + 1];
    u->subtarget[k] = u->subtarget[k + 1];
  }
  u->subaction[7] = 0;
  u->subtarget[7] = nullptr;
}

void SubAction_Wipe(OBJECT *o) {
  if (!o || !o->user) return;
  // Written only when it changes: a wipe of an empty stack keeps a borrowed record.
  if (o->user->subaction[0] == 0 && !o->user->subtarget[0]) return;
  USEDATA *u = OB_Own(o, &OBJECT::user);
  u->subaction[0] = 0;
  u->subtarget[0] = nullptr;
}
