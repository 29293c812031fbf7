// The object changes of the undo history: one object's record and place
// (ObjectChange), and objects entering or leaving the world (LifeGroup),
// which the history holds while they are out.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/quillib.h"
#include "editor/spritesint.h"
#include "editor/undo.h"
#include "world/world.h"

namespace {

// ---------------------------------------------------------------- places

enum class Holder : uint8_t { NONE, SQUARE, ANCHOR, POCKET };

// The chain that holds an object and its position in it.
struct Place {
  Holder kind = Holder::NONE;
  int32_t x = 0, y = 0;
  OBJECT *parent = nullptr;
  int index = 0;
  bool operator==(const Place &o) const {
    return kind == o.kind && x == o.x && y == o.y && parent == o.parent && index == o.index;
  }
};

bool square_on_map(int x, int y) {
  return curmap && curmap->matrix && x >= 0 && y >= 0 && x < curmap->width && y < curmap->height;
}

OBJECT **head_of(const Place &p) {
  switch (p.kind) {
    case Holder::SQUARE:
      return square_on_map(p.x, p.y) ? &curmap->matrix[ytab[p.y] + p.x] : nullptr;
    case Holder::ANCHOR:
      return curmap && curmap->anchor ? &curmap->anchor->next : nullptr;
    case Holder::POCKET:
      return p.parent ? &p.parent->pocket : nullptr;
    case Holder::NONE:
      break;
  }
  return nullptr;
}

int index_in(const OBJECT *first, const OBJECT *o) {
  for (int k = 0; first; first = first->next, k++)
    if (first == o) return k;
  return -1;
}

// Where o is, looked for as the world keeps it: its container's pocket, the
// square it names, the anchor chain.
Place where(OBJECT *o) {
  Place p;
  int k;
  if (o->parent && (k = index_in(o->parent->pocket, o)) >= 0) {
    p.kind = Holder::POCKET;
    p.parent = o->parent;
    p.index = k;
  } else if (square_on_map(o->x, o->y) && (k = index_in(curmap->matrix[ytab[o->y] + o->x], o)) >= 0) {
    p.kind = Holder::SQUARE;
    p.x = o->x;
    p.y = o->y;
    p.index = k;
  } else if (curmap && curmap->anchor && (k = index_in(curmap->anchor->next, o)) >= 0) {
    p.kind = Holder::ANCHOR;
    p.index = k;
  }
  return p;
}

void detach(OBJECT *o, const Place &p) {
  if (OBJECT **h = head_of(p))
    for (OBJECT **q = h; *q; q = &(*q)->next)
      if (*q == o) {
        *q = o->next;
        break;
      }
  o->next = nullptr;
}

void attach(OBJECT *o, const Place &p) {
  OBJECT **q = head_of(p);
  if (!q) return;
  for (int k = 0; k < p.index && *q; k++) q = &(*q)->next;
  o->next = *q;
  *q = o;
}

// ---------------------------------------------------------------- records

// The sub-records an object holds, each with the size of its buffer and its
// bit in OBJECT::borrowed (0: the personal name, which only a shrunk
// decorative object borrows).
struct RecordSlot {
  size_t field;  // offset of the pointer in OBJECT
  size_t size;
  uint32_t bit;
};
const RecordSlot kSubRecords[] = {
    {offsetof(OBJECT, personalname), PERSONALNAME_LEN, 0},
    {offsetof(OBJECT, schedule), SCHEDULE_ENTRIES * sizeof(SCHEDULE), REC_SCHEDULE},
    {offsetof(OBJECT, maxstats), sizeof(STATS), REC_MAXSTATS},
    {offsetof(OBJECT, stats), sizeof(STATS), REC_STATS},
    {offsetof(OBJECT, funcs), sizeof(FUNCS), REC_FUNCS},
    {offsetof(OBJECT, user), sizeof(USEDATA), REC_USER},
    {offsetof(OBJECT, labels), sizeof(LABELS), REC_LABELS},
    {offsetof(OBJECT, wield), sizeof(WIELD), REC_WIELD},
};

// The pointer field itself: the history saves and puts back records as the
// world's own bookkeeping does (OB_Lend and kin), keeping OBJECT::borrowed
// in step below.
void *&pointer(OBJECT *o, const RecordSlot &r) {
  return *reinterpret_cast<void **>(reinterpret_cast<char *>(o) + r.field);
}

// A shrunk decorative object's records are its template's: borrowed.
bool borrows(const OBJECT *o) { return o->user && o->user->decorstate == 2; }

// What an object and its records hold, taken from memory as it is.
struct State {
  alignas(OBJECT) unsigned char rec[sizeof(OBJECT)];
  bool borrowed = false;
  std::vector<char> own;  // bytes of its own sub-records, in kSubRecords order
  Place place;
  struct Square {
    OBJECT *o;
    int32_t x, y;
  };
  std::vector<Square> contents;  // the squares its contents name
  OBJECT *record() { return reinterpret_cast<OBJECT *>(rec); }
  size_t bytes() const { return sizeof(State) + own.capacity() + contents.capacity() * sizeof(Square); }
};

void contents_of(OBJECT *o, std::vector<State::Square> *out) {
  std::vector<OBJECT *> pending;
  if (o->pocket) pending.push_back(o->pocket);
  while (!pending.empty()) {
    OBJECT *c = pending.back();
    pending.pop_back();
    for (; c; c = c->next) {
      out->push_back({c, c->x, c->y});
      if (c->pocket && c != o) pending.push_back(c->pocket);
    }
  }
}

State capture(OBJECT *o) {
  State s;
  memcpy(s.rec, o, sizeof(OBJECT));
  s.borrowed = borrows(o);
  if (!s.borrowed) {
    size_t total = 0;
    for (const RecordSlot &r : kSubRecords)
      if (pointer(o, r)) total += r.size;
    s.own.resize(total);
    size_t at = 0;
    for (const RecordSlot &r : kSubRecords)
      if (void *p = pointer(o, r)) {
        memcpy(s.own.data() + at, p, r.size);
        at += r.size;
      }
  }
  s.place = where(o);
  contents_of(o, &s.contents);
  return s;
}

// o's record and sub-records become s's (its place and chain links aside).
void restore(OBJECT *o, State &s) {
  const bool borrowed_now = borrows(o);
  OBJECT *was = s.record();
  void *kept[std::size(kSubRecords)];
  uint32_t lent = 0;  // the borrowed bits o ends with
  size_t at = 0;
  for (size_t k = 0; k < std::size(kSubRecords); k++) {
    const RecordSlot &r = kSubRecords[k];
    void *cur = pointer(o, r);
    void *then = pointer(was, r);
    const bool cur_lent = r.bit ? (o->borrowed & r.bit) != 0 : borrowed_now;
    const bool then_lent = r.bit && (was->borrowed & r.bit);
    if (s.borrowed || !then) {
      if (cur && !cur_lent) M_free(cur);
      kept[k] = then;
      if (then && r.bit && (was->borrowed & r.bit)) lent |= r.bit;
    } else if (then_lent && cur == then) {
      kept[k] = then;  // still holding the same shared record, which nobody writes
      lent |= r.bit;
    } else {
      if (!cur || cur_lent) cur = M_get_record(static_cast<long>(r.size));
      memcpy(cur, s.own.data() + at, r.size);
      kept[k] = cur;
    }
    if (!s.borrowed && then) at += r.size;
  }
  OBJECT *next = o->next, *pocket = o->pocket;
  int32_t listed[2] = {o->listed[0], o->listed[1]};  // the lists' bookkeeping, as they are now
  memcpy(static_cast<void *>(o), s.rec, sizeof(OBJECT));
  o->next = next;
  o->pocket = pocket;
  o->listed[0] = listed[0];
  o->listed[1] = listed[1];
  for (size_t k = 0; k < std::size(kSubRecords); k++) pointer(o, kSubRecords[k]) = kept[k];
  o->borrowed = lent;
  if (!s.borrowed) OB_Funcs(o);
  for (const State::Square &c : s.contents) {
    c.o->x = c.x;
    c.o->y = c.y;
  }
}

// The record without its chain link and, for an object holding its own
// records, without where they lie (owning a copy changes no content).
std::vector<unsigned char> comparable(State &s) {
  std::vector<unsigned char> v(s.rec, s.rec + sizeof(OBJECT));
  OBJECT *r = reinterpret_cast<OBJECT *>(v.data());
  r->next = nullptr;
  r->listed[0] = r->listed[1] = 0;
  if (!s.borrowed) {
    for (const RecordSlot &slot : kSubRecords) {
      void *&p = pointer(r, slot);
      p = p ? reinterpret_cast<void *>(1) : nullptr;
    }
    r->borrowed = 0;
  }
  return v;
}

bool same(State &a, State &b) {
  bool eq = comparable(a) == comparable(b);
  if (!eq || a.borrowed != b.borrowed || a.own != b.own || !(a.place == b.place)) return false;
  if (a.contents.size() != b.contents.size()) return false;
  for (size_t k = 0; k < a.contents.size(); k++)
    if (a.contents[k].o != b.contents[k].o || a.contents[k].x != b.contents[k].x ||
        a.contents[k].y != b.contents[k].y)
      return false;
  return true;
}

// ActiveList holds the objects of MasterList that need attention.
void refresh_active(OBJECT *o) {
  while (ML_InList(&ActiveList, o)) ML_Del(&ActiveList, o);
  if (ML_InList(&MasterList, o)) AL_Add(&ActiveList, o);
}

// What one object and its records occupy.
size_t object_bytes() {
  size_t n = sizeof(OBJECT);
  for (const RecordSlot &r : kSubRecords) n += r.size;
  return n;
}

// ---------------------------------------------------------------- what the history holds

// The objects of a group: a short list is searched, a long one hashed (the
// sweep over MasterList asks about every reference of every object).
class Members {
 public:
  bool insert(const OBJECT *o) {
    if (has(o)) return false;
    list_.push_back(o);
    if (list_.size() > SHORT) set_.insert(o);
    if (list_.size() == SHORT + 1) set_.insert(list_.begin(), list_.end());
    return true;
  }
  bool has(const OBJECT *o) const {
    if (list_.size() == 1) return list_[0] == o;
    if (list_.size() > SHORT) return set_.count(o) != 0;
    for (const OBJECT *m : list_)
      if (m == o) return true;
    return false;
  }
  size_t size() const { return list_.size(); }

 private:
  static constexpr size_t SHORT = 16;
  std::vector<const OBJECT *> list_;
  std::unordered_set<const OBJECT *> set_;
};

// Objects the history's changes name directly, with how many name them.
// (Never destroyed, as the history that uses it.)
std::unordered_map<const OBJECT *, int> &named = *new std::unordered_map<const OBJECT *, int>;
size_t held_out = 0;

void name(const OBJECT *o) { named[o]++; }
void unname(const OBJECT *o) {
  auto it = named.find(o);
  if (it != named.end() && --it->second <= 0) named.erase(it);
}

class ObjectChange : public UndoAction {
 public:
  explicit ObjectChange(OBJECT *o) : o_(o), saved_(capture(o)) { name(o_); }
  ~ObjectChange() override { unname(o_); }
  OBJECT *object() const { return o_; }

  void Swap() override {
    State now = capture(o_);
    detach(o_, now.place);
    restore(o_, saved_);
    attach(o_, saved_.place);
    refresh_active(o_);
    saved_ = std::move(now);
    gen_largemap();
  }
  size_t Bytes() const override { return sizeof(*this) + saved_.bytes(); }
  bool Unchanged() const override {
    State now = capture(o_);
    return same(now, const_cast<State &>(saved_));
  }

 private:
  OBJECT *o_;
  State saved_;
};

// A reference another object (or a global) held to an object taken out.
struct Ref {
  enum Kind : uint8_t { ENEMY, TARGET, OWNER, MAXOWNER, SCHEDULE_TARGET, SUBTARGET, PATHGOAL, LIMBO, WIELD_SLOT, GLOBAL };
  OBJECT *holder;   // null for GLOBAL
  OBJECT **global;  // GLOBAL's location
  OBJECT *value;
  Kind kind;
  uint8_t slot;
  uint8_t hour;     // a schedule entry's hour (cleared with its target)
};

// The location a reference lives at now (records are found afresh: an
// object change may have given its holder other buffers). It is written, so
// the holder's own record.
OBJECT **location(const Ref &r) {
  OBJECT *h = r.holder;
  switch (r.kind) {
    case Ref::ENEMY: return &h->enemy;
    case Ref::TARGET: return &h->target;
    case Ref::OWNER: return h->stats ? &OB_Own(h, &OBJECT::stats)->owner : nullptr;
    case Ref::MAXOWNER: return h->maxstats ? &OB_Own(h, &OBJECT::maxstats)->owner : nullptr;
    case Ref::SCHEDULE_TARGET: return h->schedule ? &OB_Own(h, &OBJECT::schedule)[r.slot].target : nullptr;
    case Ref::SUBTARGET: return h->user ? &OB_Own(h, &OBJECT::user)->subtarget[r.slot] : nullptr;
    case Ref::PATHGOAL: return h->user ? &OB_Own(h, &OBJECT::user)->pathgoal : nullptr;
    case Ref::LIMBO: return h->user ? &OB_Own(h, &OBJECT::user)->limbocontainer : nullptr;
    case Ref::WIELD_SLOT: return h->wield ? &WieldSlot(OB_Own(h, &OBJECT::wield), r.slot) : nullptr;
    case Ref::GLOBAL: return r.global;
  }
  return nullptr;
}

// Objects entering or leaving the world together: created by one edit
// (recorded in the world, taken out by undo) or destroyed by one (taken out
// at once, put back by undo). Contents go with their container.
class LifeGroup : public UndoAction {
 public:
  LifeGroup(std::vector<OBJECT *> roots, bool out) : roots_(std::move(roots)), out_(out) {
    for (OBJECT *o : roots_) name(o);
  }
  ~LifeGroup() override {
    for (OBJECT *o : roots_) unname(o);
    if (!out_) return;
    held_out -= members_;
    for (OBJECT *t : tops_) LL_FreeDetached(t);
  }
  bool in_world() const { return !out_; }
  void add(OBJECT *o) {
    roots_.push_back(o);
    name(o);
  }
  size_t removed() const { return ml_obj_.size(); }

  void Swap() override {
    if (out_)
      put_back();
    else
      take_out();
    out_ = !out_;
    gen_largemap();
  }
  size_t Bytes() const override {
    // Contents count as well when a destroyed container is held with them.
    return sizeof(*this) + std::max(roots_.capacity(), members_) * (sizeof(OBJECT *) + object_bytes());
  }

  void take_out() {
    Members members;
    std::vector<OBJECT *> all;
    for (OBJECT *r : roots_) {
      if (!members.insert(r)) continue;
      all.push_back(r);
      std::vector<State::Square> inside;
      contents_of(r, &inside);
      for (const State::Square &c : inside)
        if (members.insert(c.o)) all.push_back(c.o);
    }
    // The outermost ones leave their chains; the others stay in their pockets.
    tops_.clear();
    places_.clear();
    Members seen;
    for (OBJECT *r : roots_) {
      if (!seen.insert(r)) continue;
      bool inner = false;
      int guard = 0;
      for (OBJECT *p = r->parent; p && guard < 100000 && !inner; p = p->parent, guard++)
        inner = members.has(p);
      if (inner) continue;
      Place pl = where(r);
      detach(r, pl);
      tops_.push_back(r);
      places_.push_back(pl);
    }
    // One walk finds each node's position and takes it out.
    ml_index_.clear();
    ml_obj_.clear();
    struct Sweep {
      const Members *members;
      LifeGroup *group;
      int at;
    } sweep{&members, this, 0};
    ML_DelMarked(
        &MasterList,
        [](const OBJECT *o, void *c) {
          Sweep *s = static_cast<Sweep *>(c);
          const int at = s->at++;
          if (!s->members->has(o)) return false;
          s->group->ml_index_.push_back(at);
          s->group->ml_obj_.push_back(const_cast<OBJECT *>(o));
          return true;
        },
        &sweep);
    ML_DelMarked(
        &ActiveList, [](const OBJECT *o, void *m) { return static_cast<const Members *>(m)->has(o); }, &members);
    clear_refs(members);
    for (OBJECT *o : all) OB_Forget(o);
    members_ = all.size();
    held_out += members_;
  }

  void put_back() {
    ML_InsertAt(&MasterList, ml_index_.data(), ml_obj_.data(), static_cast<int>(ml_obj_.size()));
    for (size_t k = tops_.size(); k-- > 0;) attach(tops_[k], places_[k]);
    for (OBJECT *o : ml_obj_) AL_Add(&ActiveList, o);
    for (size_t k = refs_.size(); k-- > 0;) {
      const Ref &r = refs_[k];
      if (OBJECT **loc = location(r)) *loc = r.value;
      if (r.kind == Ref::SCHEDULE_TARGET && r.holder->schedule) OB_Own(r.holder, &OBJECT::schedule)[r.slot].hour = r.hour;
    }
    held_out -= members_;
    members_ = 0;
    refs_.clear();
    refs_.shrink_to_fit();
  }

 private:
  // Every reference to a member from the objects left in the world, cleared
  // as the world's own clean-up clears references to the dead.
  void clear_refs(const Members &members) {
    refs_.clear();
    // The location is asked for only when a reference is cleared: it gives
    // the holder a record of its own.
    auto clear = [&](OBJECT *holder, OBJECT **global, Ref::Kind kind, int slot) {
      Ref r{holder, global, nullptr, kind, static_cast<uint8_t>(slot), 0};
      OBJECT **loc = location(r);
      r.value = *loc;
      if (kind == Ref::SCHEDULE_TARGET) {
        SCHEDULE *s = OB_Own(holder, &OBJECT::schedule);
        r.hour = s[slot].hour;
        s[slot].hour = 255;
      }
      refs_.push_back(r);
      *loc = nullptr;
    };
    // Most references are null: only a set one is looked up.
#define MW_CHECK(holder, value, global, kind, slot) \
  if ((value) && members.has(value)) clear(holder, global, kind, slot)
    for (OBJLIST *p = MasterList; p; p = p->next) {
      OBJECT *q = p->ptr;
      if (!q) continue;
      MW_CHECK(q, q->enemy, nullptr, Ref::ENEMY, 0);
      MW_CHECK(q, q->target, nullptr, Ref::TARGET, 0);
      if (const STATS *s = q->stats) MW_CHECK(q, s->owner, nullptr, Ref::OWNER, 0);
      if (const STATS *s = q->maxstats) MW_CHECK(q, s->owner, nullptr, Ref::MAXOWNER, 0);
      if (const SCHEDULE *s = q->schedule)
        for (int k = 0; k < SCHEDULE_ENTRIES; k++) MW_CHECK(q, s[k].target, nullptr, Ref::SCHEDULE_TARGET, k);
      if (const USEDATA *u = q->user) {
        for (int k = 0; k < 8; k++) MW_CHECK(q, u->subtarget[k], nullptr, Ref::SUBTARGET, k);
        MW_CHECK(q, u->pathgoal, nullptr, Ref::PATHGOAL, 0);
        MW_CHECK(q, u->limbocontainer, nullptr, Ref::LIMBO, 0);
      }
      if (const WIELD *w = q->wield)
        for (int k = 0; k < WIELD_SLOTS; k++) MW_CHECK(q, WieldSlot(w, k), nullptr, Ref::WIELD_SLOT, k);
    }
    for (OBJECT **g : {&player, &person, &current_object, &victim, &moveobject_blockage})
      MW_CHECK(nullptr, *g, g, Ref::GLOBAL, 0);
    if (party)
      for (int k = 0; k < MAX_PARTY; k++) MW_CHECK(nullptr, party[k], &party[k], Ref::GLOBAL, 0);
#undef MW_CHECK
    refs_.shrink_to_fit();
  }

  std::vector<OBJECT *> roots_;
  bool out_;
  size_t members_ = 0;
  // While out: what was taken, from where, and the references cleared.
  std::vector<OBJECT *> tops_;
  std::vector<Place> places_;
  std::vector<int> ml_index_;
  std::vector<OBJECT *> ml_obj_;
  std::vector<Ref> refs_;
};

// A location list entry an edit added: in the list while the edit is done.
class LocationAdded : public UndoAction {
 public:
  explicit LocationAdded(LOCATION *l) : entry_(l) {}
  ~LocationAdded() override {
    // Out of the list nothing names it: the labels naming it were undone.
    if (!listed_) M_free(entry_);
  }
  void Swap() override {
    if (listed_) {
      listed_ = !UnlinkLocation(entry_, &after_);
    } else {
      LinkLocation(entry_, after_);
      listed_ = true;
    }
  }
  size_t Bytes() const override { return sizeof(*this) + sizeof(LOCATION); }

 private:
  LOCATION *entry_;
  LOCATION *after_ = nullptr;
  bool listed_ = true;
};

}  // namespace

void UndoNoteLocationAdded(LOCATION *l) {
  if (l && UndoOn()) UndoNoteAction(std::make_unique<LocationAdded>(l));
}

void UndoNoteObject(OBJECT *o) {
  if (!o || (o->flags & IS_DECOR) || !UndoOn()) return;
  // A trail of moves of one object is one change: the first copy is what
  // undo puts back.
  if (auto *last = dynamic_cast<ObjectChange *>(UndoLastAction()))
    if (last->object() == o) return;
  UndoNoteAction(std::make_unique<ObjectChange>(o));
}

void UndoNoteCreated(OBJECT *o) {
  if (!o || (o->flags & IS_DECOR) || !UndoOn()) return;
  if (auto *last = dynamic_cast<LifeGroup *>(UndoLastAction()))
    if (last->in_world()) {
      last->add(o);
      UndoNoteBytes(sizeof(OBJECT *) + object_bytes());
      return;
    }
  UndoNoteAction(std::make_unique<LifeGroup>(std::vector<OBJECT *>{o}, false));
}

int UndoDestroy(const std::vector<OBJECT *> &objects) {
  std::vector<OBJECT *> roots;
  for (OBJECT *o : objects)
    if (o && !(o->flags & IS_DECOR)) roots.push_back(o);
  if (roots.empty()) return 0;
  if (!UndoOn()) {
    int before = 0, after = 0;
    for (OBJLIST *p = MasterList; p; p = p->next) before++;
    for (OBJECT *o : roots) {
      OB_Forget(o);
      for (OBJECT *c = o->pocket; c; c = c->next) OB_Forget(c);
      DestroyObject(o);
    }
    for (OBJLIST *p = MasterList; p; p = p->next) after++;
    return before - after;
  }
  auto group = std::make_unique<LifeGroup>(std::move(roots), false);
  group->Swap();
  int removed = static_cast<int>(group->removed());
  UndoNoteAction(std::move(group));
  return removed;
}

void UndoObjectFreed(OBJECT *o) {
  if (o && named.count(o)) UndoForget();
}

size_t UndoHeldObjects() { return held_out; }
