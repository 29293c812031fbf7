// The object record: what every object and template of the world is made
// of, its sub-records and its flag bits. It stands on its own (no tables, no
// functions but record helpers) so that the resource loader can build
// templates and the file readers can fill objects without the world model;
// world/world.h includes it and adds the lists and operations.
//
// 64-BIT
// Every reference between objects is a pointer-sized field. Nothing here keeps
// an object's address in a 32-bit word; files and saved games refer to objects
// by save id (saveid) or by index.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/quillib.h"

struct OBJECT;
struct SEQUENCE;          // an animation sequence of the resource tables
typedef SEQUENCE SEQDEF;  // a sequence entry of SQlist

// ---------------------------------------------------------------- flag bits

// Object flags (OBJECT::flags); aliases share a value.
constexpr uint32_t IS_ON = 0x1;
constexpr uint32_t CAN_OPEN = 0x2;
constexpr uint32_t IS_OVERLAY = 0x4;
constexpr uint32_t IS_SOLID = 0x8;
constexpr uint32_t IS_FRAGILE = 0x10;
constexpr uint32_t IS_TRIGGER = 0x20;
constexpr uint32_t IS_INVISIBLE = 0x40;
constexpr uint32_t IS_WIELDED = 0x40;
constexpr uint32_t IS_PARTY = 0x80;
constexpr uint32_t IS_FIXED = 0x100;
constexpr uint32_t IS_CONTAINER = 0x200;
constexpr uint32_t IS_TRANSLUCENT = 0x400;
constexpr uint32_t IS_LARGE = 0x800;
constexpr uint32_t IS_SPIKEPROOF = 0x1000;
constexpr uint32_t CAN_WIELD = 0x2000;
constexpr uint32_t DID_STEPUPDATE = 0x4000;
constexpr uint32_t DOES_BLOCKLIGHT = 0x10000;
constexpr uint32_t IS_TABLETOP = 0x20000;
constexpr uint32_t DID_INIT = 0x40000;
constexpr uint32_t DID_UPDATE = 0x80000;
constexpr uint32_t IS_PERSON = 0x100000;
constexpr uint32_t IS_HORRIBLE = 0x200000;
constexpr uint32_t IS_HORROR = 0x200000;
constexpr uint32_t IS_SHOCKING = 0x200000;
constexpr uint32_t IS_QUANTITY = 0x400000;
constexpr uint32_t IS_BOAT = 0x800000;
constexpr uint32_t IS_WATER = 0x800000;
constexpr uint32_t IS_SHADOW = 0x1000000;
constexpr uint32_t IS_DECOR = 0x2000000;
constexpr uint32_t IS_SYSTEM = 0x4000000;

// npcflags bits (STATS::npcflags). The script names add NPCFLAG_MARK, which
// tells the script machinery the bit lives in npcflags rather than flags.
constexpr uint32_t NPCFLAG_MARK = 0x80000000u;
constexpr uint32_t IS_FEMALE = 0x1;
constexpr uint32_t KNOW_NAME = 0x2;
constexpr uint32_t IS_HERO = 0x4;
constexpr uint32_t CANT_EAT = 0x8;
constexpr uint32_t CANT_DRINK = 0x8;
constexpr uint32_t IS_CRITICAL = 0x10;
constexpr uint32_t NOT_CLOSE_DOOR = 0x20;
constexpr uint32_t NOT_CLOSE_DOORS = 0x20;
constexpr uint32_t IS_SYMLINK = 0x40;
constexpr uint32_t IS_BIOLOGICAL = 0x80;
constexpr uint32_t IS_GUARD = 0x100;
constexpr uint32_t IS_SPAWNED = 0x200;
constexpr uint32_t NOT_OPEN_DOOR = 0x400;
constexpr uint32_t NOT_OPEN_DOORS = 0x400;
constexpr uint32_t IN_BED = 0x800;

// ---------------------------------------------------------------- sub-records

// Statistics; an object has two (stats and maxstats). speed lives in maxstats.
struct STATS {
  int32_t hp;
  int32_t dex;
  int32_t str;
  int32_t intel;
  int32_t weight;
  int32_t quantity;
  int32_t armour;
  int32_t tick;
  uint32_t npcflags;
  int32_t damage;
  int32_t radius;   // proximity radius; > 0 keeps the object on ActiveList
  OBJECT *owner;
  int32_t karma;
  int32_t bulk;
  int32_t range;
  int32_t speed;
  int32_t level;
};

constexpr int FUNCS_NAMELEN = 32;  // name slots hold up to 31 characters
constexpr int FUNCS_TALKLEN = 128; // the conversation slot up to 127
constexpr int FUNCS_MAXCONTENTS = 8;

// Behaviour function names. Each named slot has a back-reference (s...) to its
// own buffer so the script language can read every name as a text member;
// OB_Funcs re-points them after every copy of the record. Caches hold the
// resolved function number (-1 none) and are never restored from a save.
struct FUNCS {
  char use[FUNCS_NAMELEN];
  int32_t ucache;
  char *suse;
  char talk[FUNCS_TALKLEN];
  int32_t tcache;   // 1 = talk names a conversation file
  char *stalk;
  char kill[FUNCS_NAMELEN];
  int32_t kcache;
  char *skill;
  char look[FUNCS_NAMELEN];
  int32_t lcache;
  char *slook;
  char stand[FUNCS_NAMELEN];
  int32_t scache;
  char *sstand;
  char hurt[FUNCS_NAMELEN];
  int32_t hcache;
  char *shurt;
  char init[FUNCS_NAMELEN];
  int32_t icache;
  char *sinit;
  char contents[FUNCS_MAXCONTENTS][FUNCS_NAMELEN];
  int32_t ncontents;
  char resurrect[FUNCS_NAMELEN];
  char *sresurrect;
  char wield[FUNCS_NAMELEN];
  int32_t wcache;
  char *swield;
  char attack[FUNCS_NAMELEN];
  int32_t acache;
  char *sattack;
  char user1[FUNCS_NAMELEN];
  char *suser1;
  char user2[FUNCS_NAMELEN];
  char *suser2;
  char horror[FUNCS_NAMELEN];
  int32_t hrcache;
  char *shorror;
};

// One entry of a speaker's conversation memory (read pages, personal flags).
// The conversation runner owns page; CheckRefs empties entries whose player
// has died.
struct NPC_RECORD {
  char *page;
  OBJECT *player;
  NPC_RECORD *next;
};

// Script-visible working variables; zero at creation. The words are in the
// order the script language numbers them; references are pointer-sized.
struct USEDATA {
  int32_t user[20];   // user0..user19, free for scripts
  int32_t poison;
  int32_t unconscious;
  int32_t potion[10];
  int32_t dx, dy;
  int32_t vigilante;
  int32_t decorstate; // 0 ordinary, 1 decorative expanded, 2 sharing template records
  int32_t counter;    // alias timeout
  int32_t experience;
  int32_t magic;
  int32_t limbostate;      // state of a party member carried over a map change
  int32_t oldhp;
  OBJECT *limbocontainer;  // container that held such a member
  OBJECT *pathgoal;
  int32_t subaction[8];    // stack of pending actions; <= 0 empty
  OBJECT *subtarget[8];
  int32_t reserved[3];     // kept zero
  NPC_RECORD *beenread;
  NPC_RECORD *lflags;
};

// Four text labels; rank, race and party start as NOTHING.
struct LABELS {
  char *rank;
  char *race;
  char *party;
  char *location;   // an entry of LocList, or null for none
};

constexpr int SCHEDULE_ENTRIES = 24;
constexpr int SCHEDULE_NAMELEN = 33;

// One timed behaviour change; hour 255 marks an unused entry.
struct SCHEDULE {
  uint8_t reserved;
  uint8_t hour;
  uint8_t minute;
  char vrm[SCHEDULE_NAMELEN];
  int32_t call;
  OBJECT *target;
};

// What an object wears or holds (14 slots).
struct WIELD {
  OBJECT *head, *neck, *body, *legs, *feet, *arms;
  OBJECT *l_hand, *r_hand, *l_finger, *r_finger;
  OBJECT *spare1, *spare2, *spare3, *spare4;
};
constexpr int WIELD_SLOTS = 14;

// Slot k of a wield table (0 head .. 13 spare4).
inline OBJECT *&WieldSlot(WIELD *w, int k) { return (&w->head)[k]; }
inline OBJECT *WieldSlot(const WIELD *w, int k) { return (&w->head)[k]; }

// Solid or active part of a large object, in squares relative to x, y.
struct AREARECT {
  uint8_t x, y, w, h;
};

// ---------------------------------------------------------------- shared sub-records
//
// SUB-RECORDS
// Most objects never change most of their sub-records, so they need not copy
// them: an object may hold a sub-record it does not own (its bit is set in
// OBJECT::borrowed). A new object holds its template's prototype, the records
// it would otherwise have copied at creation (built once per template); a
// shrunk decorative object holds its template's own records. A borrowed
// record is shared by many objects and must never be written or freed
// through one of them.
//
// The record fields therefore give only const access. Every writer first
// asks OB_Own for a record of the object's own, which copies a borrowed one
// (the first write of one object never changes its siblings or template);
// OB_Give, OB_Lend and OB_Drop replace the pointer and free only an owned
// record. A write that forgets to own does not compile.
//
// A template's records are owned by the template. Writing one (OB_Own and
// kin on the template) marks the template's prototype stale, so objects made
// afterwards see the change while older objects keep the records they were
// made with, as copies would.

constexpr uint32_t REC_FUNCS = 0x1;
constexpr uint32_t REC_STATS = 0x2;
constexpr uint32_t REC_MAXSTATS = 0x4;
constexpr uint32_t REC_WIELD = 0x8;
constexpr uint32_t REC_SCHEDULE = 0x10;
constexpr uint32_t REC_USER = 0x20;
constexpr uint32_t REC_LABELS = 0x40;
constexpr uint32_t REC_ALL = 0x7F;

// Flag of a prototype (its own flags field) once its template was written.
constexpr uint32_t PROTO_STALE = 0x1;

struct RecordAccess;

// A sub-record pointer with read-only access; Count elements (the schedule
// is an array). Plain data: objects are made zeroed by the allocator.
template <class T, uint32_t Bit, int Count = 1>
class SubRecord {
 public:
  using type = T;
  static constexpr uint32_t bit = Bit;
  static constexpr long count = Count;
  const T *operator->() const { return p_; }
  const T &operator*() const { return *p_; }
  const T &operator[](long k) const { return p_[k]; }
  operator const T *() const { return p_; }
  const T *get() const { return p_; }

 private:
  friend struct RecordAccess;
  T *p_;
};

// ---------------------------------------------------------------- the object

typedef SubRecord<FUNCS, REC_FUNCS> RecFuncs;
typedef SubRecord<STATS, REC_STATS> RecStats;
typedef SubRecord<STATS, REC_MAXSTATS> RecMaxstats;
typedef SubRecord<WIELD, REC_WIELD> RecWield;
typedef SubRecord<SCHEDULE, REC_SCHEDULE, SCHEDULE_ENTRIES> RecSchedule;
typedef SubRecord<USEDATA, REC_USER> RecUser;
typedef SubRecord<LABELS, REC_LABELS> RecLabels;

constexpr int PERSONALNAME_LEN = 32;

struct OBJECT {
  char *name;           // template name, shared with the template
  uint32_t flags;
  int32_t reserved1;
  int32_t w, h;         // pixels of the current facing's first frame
  int32_t mw, mh;       // squares, at least 1
  int32_t x, y;         // map square; negative = not on the grid
  int32_t z;
  char *personalname;   // owned, 32 characters
  RecSchedule schedule; // 24 entries, or null
  SEQDEF *form;         // sequence now shown
  int32_t sptr;
  int32_t reserved2;
  int32_t sdir;
  RecMaxstats maxstats;
  RecStats stats;
  RecFuncs funcs;
  int32_t curdir;       // 0 north, 1 south, 2 west, 3 east
  int16_t dir[4];       // sequence number per facing
  char *desc, *shortdesc;
  OBJECT *target;
  int32_t tag;
  int32_t activity;     // script function number; -1 or 0 none
  RecUser user;
  AREARECT solid[2];    // [0] H (left/right facings), [1] V (up/down)
  AREARECT active[2];
  int32_t hotx, hoty;
  int32_t saveid;
  int32_t iid;
  int32_t light;
  RecLabels labels;
  OBJECT *enemy;
  RecWield wield;
  OBJECT *pocket;       // first contained object
  OBJECT *next;         // next in the chain holding this one
  OBJECT *parent;       // container holding this one
  uint32_t borrowed;    // REC_* bits of the sub-records held but not owned
  int32_t listed[2];    // nodes referring to it in MasterList and ActiveList
  OBJECT *proto;        // a template's prototype (see SUB-RECORDS), else null
};

// Area rectangle index for a facing: H for 2 and 3, V for 0 and 1.
constexpr int AREA_H = 0;
constexpr int AREA_V = 1;
inline int AreaFor(int curdir) { return (curdir == 0 || curdir == 1) ? AREA_V : AREA_H; }

// Node of the secondary lists.
struct OBJLIST {
  OBJECT *ptr;
  OBJLIST *next;
};

// ---------------------------------------------------------------- owning sub-records

struct RecordAccess {
  template <class R>
  static typename R::type *&ptr(R &r) { return r.p_; }
};

// Points each back-reference of an owned FUNCS record at its own name
// buffer (a borrowed one was pointed when it was made).
inline void OB_Funcs(OBJECT *object) {
  if (!object || (object->borrowed & REC_FUNCS)) return;
  FUNCS *f = RecordAccess::ptr(object->funcs);
  if (!f) return;
  f->suse = f->use;
  f->stalk = f->talk;
  f->skill = f->kill;
  f->slook = f->look;
  f->sstand = f->stand;
  f->shurt = f->hurt;
  f->sinit = f->init;
  f->sresurrect = f->resurrect;
  f->swield = f->wield;
  f->sattack = f->attack;
  f->suser1 = f->user1;
  f->suser2 = f->user2;
  f->shorror = f->horror;
}

namespace record_detail {
// A template's records change: objects made from now on need a new prototype.
inline void touched(OBJECT *o) {
  if (o->proto) o->proto->flags |= PROTO_STALE;
}
}  // namespace record_detail

// The object's own, writable copy of a sub-record (copying a borrowed one
// first); null when the object has none. Every write goes through it:
//   OB_Own(o, &OBJECT::stats)->hp = 10;
template <class R>
typename R::type *OB_Own(OBJECT *o, R OBJECT::*field) {
  typedef typename R::type T;
  T *&p = RecordAccess::ptr(o->*field);
  if (!p) return nullptr;
  if (o->borrowed & R::bit) {
    T *copy = static_cast<T *>(M_get_record(static_cast<long>(sizeof(T) * R::count)));
    memcpy(static_cast<void *>(copy), p, sizeof(T) * R::count);
    p = copy;
    o->borrowed &= ~R::bit;
    if (R::bit == REC_FUNCS) OB_Funcs(o);
  }
  record_detail::touched(o);
  return p;
}

// Frees the object's own record (a borrowed one is only let go); null after.
template <class R>
void OB_Drop(OBJECT *o, R OBJECT::*field) {
  typedef typename R::type T;
  T *&p = RecordAccess::ptr(o->*field);
  if (p && !(o->borrowed & R::bit)) M_free(p);
  p = nullptr;
  o->borrowed &= ~R::bit;
  record_detail::touched(o);
}

// Hands the object a record it owns from now on (from M_get or M_get_record).
template <class R>
void OB_Give(OBJECT *o, R OBJECT::*field, typename R::type *own) {
  OB_Drop(o, field);
  RecordAccess::ptr(o->*field) = own;
}

// Lets the object hold a record it does not own (never written or freed
// through it); null gives it none.
template <class R>
void OB_Lend(OBJECT *o, R OBJECT::*field, const typename R::type *shared) {
  OB_Drop(o, field);
  RecordAccess::ptr(o->*field) = const_cast<typename R::type *>(shared);
  if (shared) o->borrowed |= R::bit;
}

// Every sub-record of the object its own.
inline void OB_OwnAll(OBJECT *o) {
  if (!o->borrowed) return;
  OB_Own(o, &OBJECT::funcs);
  OB_Own(o, &OBJECT::stats);
  OB_Own(o, &OBJECT::maxstats);
  OB_Own(o, &OBJECT::wield);
  OB_Own(o, &OBJECT::schedule);
  OB_Own(o, &OBJECT::user);
  OB_Own(o, &OBJECT::labels);
}

// Frees every sub-record the object owns (borrowed ones are let go) and, for
// a template, its prototypes. The personal name is the caller's.
inline void OB_DropAll(OBJECT *o) {
  OB_Drop(o, &OBJECT::funcs);
  OB_Drop(o, &OBJECT::stats);
  OB_Drop(o, &OBJECT::maxstats);
  OB_Drop(o, &OBJECT::wield);
  OB_Drop(o, &OBJECT::schedule);
  OB_Drop(o, &OBJECT::user);
  OB_Drop(o, &OBJECT::labels);
  for (OBJECT *p = o->proto; p;) {
    OBJECT *older = p->proto;
    p->proto = nullptr;
    OB_DropAll(p);
    M_free(p);
    p = older;
  }
  o->proto = nullptr;
}
