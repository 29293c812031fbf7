// Object chains (through OBJECT::next), the secondary lists MasterList and
// ActiveList with their tail caches, the final release of an object, and the
// diagnostics that look for foreign object references.
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "world/local.h"

OBJLIST *MasterList;
OBJLIST *ActiveList;
OBJECT *player, *person, *current_object, *victim;
OBJECT *syspocket;
OBJECT limbo;
OBJECT *cutbag;
unsigned char AL_dirty;
unsigned char NoDeps;
const char *lastvrmcall;
unsigned char fullrestore;

namespace {

constexpr int LLCACHE_SLOTS = 16;
struct LLCACHE {
  OBJLIST **list;
  OBJLIST *tail;
};
LLCACHE llcache[LLCACHE_SLOTS];
int llcache_used;

LLCACHE *llcache_find(OBJLIST **list) {
  for (int k = 0; k < llcache_used; k++)
    if (llcache[k].list == list) return &llcache[k];
  return nullptr;
}

const char *nameof(OBJECT *o) { return o ? o->name : nullptr; }

// Nodes per object in each list, kept by ML_Add and the deletions, so that
// releasing an object knows in constant time whether a second node (from an
// object added twice) remains to be removed.
// Open addressing with linear probing: MasterList holds every object of the
// map, and a node-based table spent more time allocating and rehashing its
// nodes than loading the objects did.
class NodeCounts {
 public:
  bool has(const OBJECT *o) const { return used_ && slots_[find(o)].obj == o; }

  void add(const OBJECT *o, int delta) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    size_t k = find(o);
    if (slots_[k].obj != o) {
      if (delta <= 0) return;
      slots_[k] = {o, 0};
      used_++;
    }
    slots_[k].count += delta;
    if (slots_[k].count <= 0) remove_at(k);
  }

  void forget(const OBJECT *o) {
    if (!used_) return;
    size_t k = find(o);
    if (slots_[k].obj == o) remove_at(k);
  }

 private:
  struct Slot {
    const OBJECT *obj;
    int count;
  };
  std::vector<Slot> slots_;  // size a power of two, null obj = free
  size_t used_ = 0;

  size_t home(const OBJECT *o) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull) &
           (slots_.size() - 1);
  }
  // The slot holding o, or the free slot where it would go.
  size_t find(const OBJECT *o) const {
    size_t k = home(o);
    while (slots_[k].obj && slots_[k].obj != o) k = (k + 1) & (slots_.size() - 1);
    return k;
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2, Slot{nullptr, 0});
    old.swap(slots_);
    for (const Slot &s : old)
      if (s.obj) slots_[find(s.obj)] = s;
  }
  // Empties slot k and moves later entries of its probe run back, so that
  // every entry stays reachable from its home slot without markers.
  void remove_at(size_t k) {
    const size_t mask = slots_.size() - 1;
    size_t hole = k;
    for (size_t j = (k + 1) & mask; slots_[j].obj; j = (j + 1) & mask) {
      const size_t h = home(slots_[j].obj);
      // Entry j may fill the hole when its home is not inside (hole, j].
      if (((j - h) & mask) >= ((j - hole) & mask)) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole] = {nullptr, 0};
    used_--;
  }
};

std::unordered_map<OBJLIST **, NodeCounts> nodecount;

// The two lists every object is on (or asked about at creation) keep their
// counts in the object itself: no table lookup, no table to grow.
int32_t *own_count(OBJLIST **list, OBJECT *o) {
  if (list == &MasterList) return &o->listed[0];
  if (list == &ActiveList) return &o->listed[1];
  return nullptr;
}

void count_node(OBJLIST **list, OBJECT *o, int delta) {
  if (int32_t *n = own_count(list, o)) {
    *n = *n + delta > 0 ? *n + delta : 0;
    return;
  }
  nodecount[list].add(o, delta);
}

bool counted(OBJLIST **list, OBJECT *o) {
  if (int32_t *n = own_count(list, o)) return *n > 0;
  auto it = nodecount.find(list);
  return it != nodecount.end() && it->second.has(o);
}

void forget_count(OBJLIST **list, OBJECT *o) {
  if (int32_t *n = own_count(list, o)) {
    *n = 0;
    return;
  }
  auto it = nodecount.find(list);
  if (it != nodecount.end()) it->second.forget(o);
}

// Removes the object's first node, and the others only when there are some.
void remove_all_nodes(OBJLIST **list, OBJECT *o) {
  ML_Del(list, o);
  if (counted(list, o)) ML_DelAll(list, o);
}

bool needs_attention(OBJECT *o) {
  if (o->activity > 0) return true;
  if (o->flags & IS_TRIGGER) return true;
  if (o->stats) {
    if (o->stats->npcflags & NPCFLAG_MARK) return true;
    if (o->stats->radius > 0) return true;
  }
  return false;
}

// True when the window caches list the object (a large object is listed
// under every square it covers, not only under its own).
bool in_window_caches(const OBJECT *o) {
  for (int k = 0; k < LMSIZE * LMSIZE; k++)
    if (largemap[k] == o || solidmap[k] == o) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- chains

void LL_Add(OBJECT **head, OBJECT *object) {
  if (!head) quil_panic("LL_Add: Attempted to add object to NULL", nameof(object));
  if (!object) quil_panic("LL_Add: Attempted to add NULL object to list", nullptr);
  object->next = nullptr;
  OBJECT **p = head;
  while (*p) p = &(*p)->next;
  *p = object;
}

void LL_Add2(OBJECT **head, OBJECT *object) {
  if (!head) quil_panic("LL_Add2: Attempted to add object to NULL", nameof(object));
  if (!object) quil_panic("LL_Add2: Attempted to add NULL object to list", nullptr);
  if (!*head) {
    object->next = nullptr;
    *head = object;
    return;
  }
  // Find the link that points at the last element and insert there.
  OBJECT **p = head;
  while ((*p)->next) p = &(*p)->next;
  object->next = *p;
  *p = object;
}

void LL_Remove(OBJECT **head, OBJECT *object) {
  if (!head) quil_panic("LL_Remove: Attempted to remove object from NULL", nameof(object));
  if (!object) quil_panic("LL_Remove: Attempted to remove NULL object from list", nullptr);
  if (!LL_Query(head, object))
    quil_panic("LL_Remove: Could not find object in the list", object->name);
  if (!chain_unlink(head, object))
    quil_panic("LL_Remove: internal error", "the chain changed while it was being unlinked");
}

int LL_Query(OBJECT **head, OBJECT *object) {
  if (!head) quil_panic("LL_Query: Attempted to query NULL list", nullptr);
  if (!object) quil_panic("LL_Query: Attempted to query NULL object in list", nullptr);
  for (OBJECT *o = *head; o; o = o->next)
    if (o == object) return 1;
  return 0;
}

void (*LL_KillHook)(OBJECT *object);

// The object's own sub-records and the object itself; borrowed records stay
// with the template.
static void free_records_and_object(OBJECT *object) {
  // A shrunk decorative object shows a fixed text as its personal name and
  // holds its template's records: neither is freed through it.
  if (object->user && (object->borrowed & REC_USER) && object->user->decorstate == 2)
    object->personalname = nullptr;
  OB_DropAll(object);
  if (object->personalname) M_free(object->personalname);
  object->personalname = nullptr;
}

void LL_Kill(OBJECT *object) {
  if (!object) quil_panic("LL_Kill: Object is NULL", nullptr);
  if (object->next) quil_panic("LL_Kill: Object is part of a linked-list", object->name);
  if (object->pocket) quil_panic("LL_Kill: Object has items in pocket", object->name);
  if (LL_KillHook) LL_KillHook(object);

  free_records_and_object(object);

  // Every node, not only the first: an object added twice must not leave a
  // node pointing at freed memory.
  remove_all_nodes(&ActiveList, object);

  if (curmap && curmap->matrix && object->x >= 0 && object->y >= 0 &&
      object->x < curmap->width && object->y < curmap->height) {
    OBJECT **sq = &curmap->matrix[ytab[object->y] + object->x];
    if (chain_unlink(sq, object))
      ilog_printf("Had to remove Lurking object %s (%x) at %d,%d\n", object->name, hexof(object),
                 object->x, object->y);
  }
  // A last element of a chain has no next, so the linked test above cannot
  // see it: look in the anchor chain and the container's pocket as well.
  if (curmap && curmap->anchor && chain_unlink(&curmap->anchor->next, object))
    ilog_printf("Had to remove Lurking object %s (%x) from the anchor chain\n", object->name,
               hexof(object));
  if (object->parent) {
    if (chain_unlink(&object->parent->pocket, object))
      ilog_printf("Had to remove Lurking object %s (%x) from a pocket\n", object->name,
                 hexof(object));
    object->parent = nullptr;
  }

  if (!NoDeps) CheckDepend(object);

  remove_all_nodes(&MasterList, object);
  if (current_object == object) current_object = nullptr;
  if (victim == object) victim = nullptr;
  if (person == object) person = nullptr;
  if (player == object) player = nullptr;
  if (moveobject_blockage == object) moveobject_blockage = nullptr;
  if (party)
    for (int k = 0; k < MAX_PARTY; k++)
      if (party[k] == object) party[k] = nullptr;

  // It is out of every chain now; rebuilt caches no longer refer to it.
  const bool cached = in_window_caches(object);
  memset(object, 0xFF, sizeof(OBJECT));
  M_free(object);
  if (cached) gen_largemap();
}

void LL_FreeDetached(OBJECT *object) {
  if (!object) return;
  while (OBJECT *c = object->pocket) {
    object->pocket = c->next;
    c->next = nullptr;
    LL_FreeDetached(c);
  }
  free_records_and_object(object);
  memset(object, 0xFF, sizeof(OBJECT));
  M_free(object);
}

// ---------------------------------------------------------------- secondary lists

namespace {

// List nodes come from blocks, handed out in order and reused through a
// free list: MasterList is walked from end to end by every load and save,
// and nodes scattered between the objects made that walk a cache miss per
// node. The sanitizer build allocates each node alone, so that a node used
// after its release is still caught.
#if defined(__SANITIZE_ADDRESS__)
OBJLIST *node_get() { return (OBJLIST *)M_get_record(sizeof(OBJLIST)); }
void node_put(OBJLIST *n) { M_free(n); }
#else
constexpr size_t NODES_PER_BLOCK = 4096;
OBJLIST *free_nodes = nullptr;   // released nodes, chained through next
OBJLIST *block_next = nullptr;   // the next unused node of the current block
size_t block_left = 0;

OBJLIST *node_get() {
  OBJLIST *n;
  if (free_nodes) {
    n = free_nodes;
    free_nodes = n->next;
  } else {
    if (!block_left) {
      block_next = (OBJLIST *)M_get_record(static_cast<long>(NODES_PER_BLOCK * sizeof(OBJLIST)));
      block_left = NODES_PER_BLOCK;
    }
    n = block_next++;
    block_left--;
  }
  n->ptr = nullptr;
  n->next = nullptr;
  return n;
}

void node_put(OBJLIST *n) {
  n->ptr = nullptr;
  n->next = free_nodes;
  free_nodes = n;
}
#endif

}  // namespace

void ML_FreeNode(OBJLIST *node) {
  if (node) node_put(node);
}


void ML_Add(OBJLIST **list, OBJECT *object) {
  if (!object) quil_panic("ML_Add: Tried to add NULL to list\n", nullptr);
  OBJLIST *node = node_get();
  node->ptr = object;
  node->next = nullptr;
  count_node(list, object, 1);
  if (!*list) {
    *list = node;
    LLcache_update(list, node);
    AL_dirty = 1;
    return;
  }
  OBJLIST *tail = LLcache_get(list);
  if (tail) {
    if (!tail->next) {
      tail->next = node;
      LLcache_update(list, node);
      AL_dirty = 1;
      return;
    }
    Bug("Cache Expired\n");
    LLcache_update(list, nullptr);
  }
  OBJLIST *p = *list;
  while (p->next) p = p->next;
  p->next = node;
  LLcache_update(list, node);
  AL_dirty = 1;
}

void ML_Del(OBJLIST **list, OBJECT *object) {
  if (!object) quil_panic("ML_Del: Attempted to remove NULL object from list", nullptr);
  if (!*list) return;
  LLcache_update(list, nullptr);
  for (OBJLIST **p = list; *p; p = &(*p)->next) {
    if ((*p)->ptr == object) {
      OBJLIST *dead = *p;
      *p = dead->next;
      node_put(dead);
      count_node(list, object, -1);
      AL_dirty = 1;
      LLcache_update(list, nullptr);
      return;
    }
  }
}

void ML_DelAll(OBJLIST **list, OBJECT *object) {
  if (!object || !*list) return;
  bool removed = false;
  for (OBJLIST **p = list; *p;) {
    if ((*p)->ptr == object) {
      OBJLIST *dead = *p;
      *p = dead->next;
      node_put(dead);
      removed = true;
    } else {
      p = &(*p)->next;
    }
  }
  forget_count(list, object);
  if (removed) {
    AL_dirty = 1;
    LLcache_update(list, nullptr);
  }
}

void ML_DelMarked(OBJLIST **list, bool (*marked)(const OBJECT *, void *), void *context) {
  if (!*list) return;
  bool removed = false;
  for (OBJLIST **p = list; *p;) {
    if (marked((*p)->ptr, context)) {
      OBJLIST *dead = *p;
      *p = dead->next;
      count_node(list, dead->ptr, -1);
      node_put(dead);
      removed = true;
    } else {
      p = &(*p)->next;
    }
  }
  if (removed) {
    AL_dirty = 1;
    LLcache_update(list, nullptr);
  }
}

void ML_InsertAt(OBJLIST **list, const int *index, OBJECT *const *objects, int count) {
  OBJLIST **p = list;
  int at = 0;
  for (int k = 0; k < count; k++) {
    while (at < index[k] && *p) {
      p = &(*p)->next;
      at++;
    }
    OBJLIST *node = node_get();
    node->ptr = objects[k];
    node->next = *p;
    *p = node;
    count_node(list, objects[k], 1);
    p = &node->next;
    at++;
  }
  if (count) {
    AL_dirty = 1;
    LLcache_update(list, nullptr);
  }
}

int ML_InList(OBJLIST **list, OBJECT *object) {
  if (!object) {
    Bug("ML_Check for NULL");
    return 0;
  }
  // Every node is made by ML_Add and unmade by ML_Del/ML_DelAll, which keep
  // the counts: answering from them keeps object creation (which asks about
  // ActiveList every time) from growing with the size of the list.
  return counted(list, object) ? 1 : 0;
}

int ML_Query(OBJLIST **list, const char *name) {
  if (!name) {
    Bug("ML_Query for NULL");
    return 0;
  }
  int n = 0;
  for (OBJLIST *p = *list; p; p = p->next)
    if (p->ptr && !istricmp(p->ptr->name, name)) n++;
  return n;
}

void AL_Add(OBJLIST **list, OBJECT *object) {
  if (!object || !needs_attention(object)) return;
  ML_Add(list, object);
  AL_dirty = 1;
}

void AL_Del(OBJLIST **list, OBJECT *object) {
  if (!object || needs_attention(object)) return;
  ML_Del(list, object);
}

// ---------------------------------------------------------------- tail cache

int LLcache_register(OBJLIST **list) {
  if (llcache_used >= LLCACHE_SLOTS) {
    Bug("LLcache_register: Failed - Too many caches.\n");
    return -1;
  }
  llcache[llcache_used].list = list;
  llcache[llcache_used].tail = nullptr;
  return llcache_used++;
}

OBJLIST *LLcache_get(OBJLIST **list) {
  LLCACHE *c = llcache_find(list);
  return c ? c->tail : nullptr;
}

void LLcache_update(OBJLIST **list, OBJLIST *node) {
  LLCACHE *c = llcache_find(list);
  if (!c) {
    Bug("LLcache_upd: couldn't update %x : no such cache (%x)\n", hexof(node), hexof(list));
    return;
  }
  c->tail = node;
}

// ---------------------------------------------------------------- diagnostics

static void dump_list(OBJLIST *list) {
  ilog_printf("Il Problemo: dumping to log\n");
  for (OBJLIST *p = list; p; p = p->next) ilog_printf("%x,%x\n", hexof(p), hexof(p->ptr));
}

// A name pointer that a valid object can hold: a template's name. Anything
// else is not dereferenced by the probe.
static bool known_name(const char *s) {
  if (!s || !CHlist) return false;
  for (int k = 0; k < CHtot; k++)
    if (CHlist[k].name == s) return true;
  return false;
}

int OB_Check(OBJECT *ref) {
  if (!ref) return 0;
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr == ref) return 1;
  if (CHlist && ref >= CHlist && ref < CHlist + CHtot) {
    Bug("%x refers to a Template\n", hexof(ref));
    return 1;
  }
  if (ref == syspocket) return 1;

  Bug("FOREIGN OBJECT 0x%x DETECTED\n", hexof(ref));
  if (lastvrmcall) Bug("Was passed as a parameter from function %s\n", lastvrmcall);
  int n = 0;
  for (OBJLIST *p = ActiveList; p; p = p->next)
    if (p->ptr == ref) n++;
  if (n)
    Bug("PRESENT IN ACTIVELIST (%d times)\n", n);
  else
    Bug("Not present in ActiveList\n");
  if (probeInvalidObject) {
    // The reference is not a known object, so its fields may be garbage:
    // texts are shown only when they are texts a real object could hold.
    Bug("Probing object:\n");
    Bug("o->name = %x:\n", hexof(ref->name));
    Bug("o->name = %s:\n", known_name(ref->name) ? ref->name : "(unreadable)");
    Bug("o->personalname = %x:\n", hexof(ref->personalname));
    Bug("o->personalname = %s:\n", "(unreadable)");
  }
  return 0;
}

int OB_ListCheck(OBJLIST *list, OBJLIST *node) {
  for (OBJLIST *p = list; p; p = p->next)
    if (p == node) return 1;
  dump_list(list);
  return 0;
}

int LLcache_ALC(const char *file, int line) {
  OBJLIST *tail = llcache_used > 1 ? llcache[1].tail : nullptr;
  if (tail) {
    for (OBJLIST *p = ActiveList; p; p = p->next)
      if (p == tail) return 1;
    dump_list(ActiveList);
  }
  ilog_printf("LL consistency check failed at: %s:%d\n", file, line);
  return 0;
}
