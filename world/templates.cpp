// Object creation from character templates: allocation with empty records,
// initialisation and copying, release, facings and sequences, and the two
// memory-saving kinds (decorative objects sharing their template's records,
// system objects without behaviour records).
#include <cstring>

#include "world/world.h"

namespace {

// Shown as the personal name of a shrunk decorative object; never written to
// and never freed (LL_Kill recognises shared records).
char decor_personalname[] = "Decorative Object - Don't Edit";

SCHEDULE *new_schedule() {
  SCHEDULE *s = (SCHEDULE *)M_get_record(SCHEDULE_ENTRIES * sizeof(SCHEDULE));
  for (int k = 0; k < SCHEDULE_ENTRIES; k++) s[k].hour = 255;
  return s;
}

LABELS *new_labels() {
  LABELS *l = (LABELS *)M_get_record(sizeof(LABELS));
  l->rank = l->race = l->party = NOTHING;
  l->location = in_editor ? nullptr : NOTHING;
  return l;
}

// Shows facing `facing`'s sequence with its hot spot.
void show_facing(OBJECT *o, int facing) {
  // A facing without a valid sequence number gives a null form, and the hot spot then falls back
  // to 0,0.
  o->form = SeqForFacing(o, facing);
  o->hotx = SeqHotX(o->form);
  o->hoty = SeqHotY(o->form);
}

// Compares addresses, not characters: an owned buffer that happens to hold the same words is still
// writable and freeable.
bool is_fixed_text(const char *p) { return p == decor_personalname; }

// Gives o new, empty sub-records of its own: a cleared behaviour record,
// zero statistics and working variables, an empty wield table, a schedule
// of unused entries and labels referring to NOTHING.
void give_own_records(OBJECT *o) {
  OB_Give(o, &OBJECT::funcs, (FUNCS *)M_get_record(sizeof(FUNCS)));
  OB_Funcs(o);
  OB_Give(o, &OBJECT::stats, (STATS *)M_get_record(sizeof(STATS)));
  OB_Give(o, &OBJECT::maxstats, (STATS *)M_get_record(sizeof(STATS)));
  OB_Give(o, &OBJECT::wield, (WIELD *)M_get_record(sizeof(WIELD)));
  OB_Give(o, &OBJECT::schedule, new_schedule());
  OB_Give(o, &OBJECT::user, (USEDATA *)M_get_record(sizeof(USEDATA)));  // zero: no pathgoal
  OB_Give(o, &OBJECT::labels, new_labels());
}

// Lets o hold every sub-record of holder (which keeps owning them).
void lend_records(OBJECT *o, const OBJECT *holder) {
  OB_Lend(o, &OBJECT::funcs, holder->funcs.get());
  OB_Lend(o, &OBJECT::stats, holder->stats.get());
  OB_Lend(o, &OBJECT::maxstats, holder->maxstats.get());
  OB_Lend(o, &OBJECT::wield, holder->wield.get());
  OB_Lend(o, &OBJECT::schedule, holder->schedule.get());
  OB_Lend(o, &OBJECT::user, holder->user.get());
  OB_Lend(o, &OBJECT::labels, holder->labels.get());
}

// The empty records of a new object (the labels' location depends on
// in_editor, so one set per mode). Never freed; objects only borrow them.
OBJECT empty_records[2];

const OBJECT *empty_set() {
  OBJECT *e = &empty_records[in_editor ? 1 : 0];
  if (!e->funcs) give_own_records(e);
  return e;
}

bool holds_all_of(const OBJECT *o, const OBJECT *holder) {
  return o->borrowed == REC_ALL && o->funcs.get() == holder->funcs.get() &&
         o->stats.get() == holder->stats.get() && o->maxstats.get() == holder->maxstats.get() &&
         o->wield.get() == holder->wield.get() && o->schedule.get() == holder->schedule.get() &&
         o->user.get() == holder->user.get() && o->labels.get() == holder->labels.get();
}

// The records an object takes over from its template or from the object it
// copies: maximum statistics, behaviours, rank/race/party and the decorative
// state. The object owns its records then, so a shrunk source (decorative
// state 2) gives an expanded object (1).
void take_records_of(OBJECT *o, const OBJECT *src) {
  if (o->maxstats && src->maxstats) *OB_Own(o, &OBJECT::maxstats) = *src->maxstats;
  if (o->funcs && src->funcs) {
    *OB_Own(o, &OBJECT::funcs) = *src->funcs;
    OB_Funcs(o);
  }
  if (o->labels && src->labels) {
    LABELS *l = OB_Own(o, &OBJECT::labels);
    l->rank = src->labels->rank;
    l->race = src->labels->race;
    l->party = src->labels->party;
  }
  if (o->user && src->user)
    OB_Own(o, &OBJECT::user)->decorstate = src->user->decorstate == 2 ? 1 : src->user->decorstate;
}

// What OB_Init does to the sub-records of an object of template t. For an
// object with empty records the result depends only on t (and in_editor),
// which is what a prototype holds.
void init_records(OBJECT *o, const OBJECT *t) {
  if (o->stats && t->stats) *OB_Own(o, &OBJECT::stats) = *t->stats;
  if (o->user && o->stats && o->user->oldhp != o->stats->hp)
    OB_Own(o, &OBJECT::user)->oldhp = o->stats->hp;
  if (o->flags & IS_SYSTEM) {
    if (o->stats && t->stats) OB_Own(o, &OBJECT::stats)->npcflags = t->stats->npcflags;
    return;
  }
  take_records_of(o, t);
  if (o->schedule && t->schedule)
    memcpy(OB_Own(o, &OBJECT::schedule), t->schedule.get(), SCHEDULE_ENTRIES * sizeof(SCHEDULE));

  if (o->maxstats && o->stats) {
    STATS *m = OB_Own(o, &OBJECT::maxstats);
    if (!m->hp) m->hp = o->stats->hp;
    if (!m->str) m->str = o->stats->str;
    if (!m->dex) m->dex = o->stats->dex;
    if (!m->intel) m->intel = o->stats->intel;
  }
}

// The records a new object of template t borrows: made on first use and
// again after the template's records were written (the older ones stay
// with the objects that hold them) or in_editor changed.
const OBJECT *prototype_of(OBJECT *t) {
  OBJECT *p = t->proto;
  const char *location = in_editor ? nullptr : NOTHING;
  if (p && !(p->flags & PROTO_STALE) && p->labels->location == location) return p;
  OBJECT *n = (OBJECT *)M_get_record(sizeof(OBJECT));
  give_own_records(n);
  init_records(n, t);
  n->proto = p;
  t->proto = n;
  return n;
}

}  // namespace

OBJECT *OB_Alloc() {
  if (!curmap || !curmap->anchor) quil_panic("OB_Alloc: There is no current map", nullptr);
  OBJECT *o = (OBJECT *)M_get_record(sizeof(OBJECT));
  o->next = nullptr;
  LL_Add(&curmap->anchor->next, o);
  ML_Add(&MasterList, o);

  o->flags |= IS_ON;
  o->sdir = 0;
  o->sptr = 0;
  o->tag = 0;
  o->target = nullptr;
  o->parent = nullptr;
  o->activity = -1;

  o->personalname = (char *)M_get(PERSONALNAME_LEN, 1);
  lend_records(o, empty_set());
  return o;
}

int OB_Init(OBJECT *o, const char *name) {
  int idx = getnum4char(name);
  if (idx < 0) {
    Bug("OB_Init: Could not find object in Section: CHARACTERS\n");
    Bug("         '%s'\n", name ? name : "(null)");
    return 0;
  }
  OBJECT *t = &CHlist[idx];
  o->name = t->name;
  if (t->flags & IS_DECOR) quil_panic("OB_Init: Didn't catch DECOR object!", t->name);

  o->activity = t->activity;
  for (int k = 0; k < 4; k++) o->dir[k] = t->dir[k];
  if (!o->personalname) o->personalname = (char *)M_get(PERSONALNAME_LEN, 1);
  if (!is_fixed_text(o->personalname)) o->personalname[0] = 0;
  // An object still holding the empty records ends up with exactly its
  // template's prototype: borrow that instead of writing copies.
  if (!(o->flags & IS_SYSTEM) && holds_all_of(o, empty_set()))
    lend_records(o, prototype_of(t));
  else
    init_records(o, t);

  if (o->flags & IS_SYSTEM) {
    o->curdir = 0;
    show_facing(o, 0);
    o->desc = t->desc;
    o->shortdesc = t->shortdesc;
    o->flags = t->flags;
    o->reserved1 = t->reserved1;
    return 1;
  }

  o->curdir &= 3;
  show_facing(o, o->curdir);
  o->sdir = 1;
  o->sptr = 0;
  o->desc = t->desc;
  o->shortdesc = t->shortdesc;
  o->light = t->light;

  if (ML_InList(&ActiveList, o)) ML_Del(&ActiveList, o);

  if (!fullrestore) {
    o->flags = t->flags;
    o->reserved1 = t->reserved1;
    if (o->stats && t->stats && o->stats->npcflags != t->stats->npcflags)
      OB_Own(o, &OBJECT::stats)->npcflags = t->stats->npcflags;
    SubAction_Wipe(o);
    ActivityNum(o, t->activity, nullptr);
  }

  o->flags |= IS_ON;
  o->solid[0] = t->solid[0];
  o->solid[1] = t->solid[1];
  o->active[0] = t->active[0];
  o->active[1] = t->active[1];
  Init_Areas(o);
  CalcSize(o);
  return 1;
}

OBJECT *OB_Copy(OBJECT *src) {
  if (!src) return nullptr;
  if ((src->flags & IS_DECOR)) return OB_Decor(src->name);
  OBJECT *o = OB_Alloc();
  OB_Init(o, src->name);

  if (o->stats && src->stats) *OB_Own(o, &OBJECT::stats) = *src->stats;
  take_records_of(o, src);
  o->curdir = src->curdir;
  o->form = src->form;
  o->hotx = src->hotx;
  o->hoty = src->hoty;
  o->desc = src->desc;
  o->shortdesc = src->shortdesc;
  o->tag = src->tag;
  o->sdir = 1;
  o->sptr = 0;

  if (!fullrestore) {
    o->reserved1 = src->reserved1;
    o->flags = src->flags;
    if (o->stats && src->stats) OB_Own(o, &OBJECT::stats)->npcflags = src->stats->npcflags;
    o->light = src->light;
    SubAction_Wipe(o);
    ActivityNum(o, src->activity, nullptr);
  }
  return o;
}

// The object must be in the anchor chain, or LL_Remove stops the program. Unlinking and emptying
// come first because LL_Kill treats a remaining next or pocket as fatal.
void OB_Free(OBJECT *o) {
  if (!o) quil_panic("OB_Free: Attempted to free NULL pointer:", nullptr);
  if (curmap && o == curmap->anchor) quil_panic("OB_Free: Attempted to free OB_anchor", nullptr);
  LL_Remove(&curmap->anchor->next, o);
  FreePockets(o);
  LL_Kill(o);
}

void FreePockets(OBJECT *o) {
  if (!o) quil_panic("FreePockets: NULL pointer encountered", nullptr);
  OBJECT *next;
  for (OBJECT *c = o->pocket; c; c = next) {
    // Read now, because LL_Remove clears c's next and LL_Kill frees c.
    next = c->next;
    LL_Remove(&o->pocket, c);
    if (c->pocket) FreePockets(c);
    LL_Kill(c);
  }
}

// Returns the template record itself, so all uses of one decorative template share a single
// object, and each call resets its links, facing and frame.
OBJECT *OB_Decor_num(int index) {
  if (!CHlist || index < 0 || index >= CHtot) return nullptr;
  OBJECT *t = &CHlist[index];
  if (!(t->flags & IS_DECOR)) return nullptr;
  t->next = nullptr;
  t->sdir = 1;
  t->sptr = 0;
  t->pocket = nullptr;
  show_facing(t, 0);
  t->flags |= IS_ON;
  Init_Areas(t);
  CalcSize(t);
  return t;
}

OBJECT *OB_Decor(const char *name) {
  int idx = getnum4char(name);
  if (idx < 0) return nullptr;
  return OB_Decor_num(idx);
}

void ShrinkDecor(OBJECT *o) {
  if (in_editor != 1 || !o || !o->user || o->user->decorstate != 1) return;
  int idx = getnum4char(o->name);
  if (idx < 0) return;
  OBJECT *t = &CHlist[idx];
  if (o == t) return;
  if (o->personalname && !is_fixed_text(o->personalname)) M_free(o->personalname);
  lend_records(o, t);
  o->personalname = decor_personalname;
  // The shared user record says so (the template's own record).
  if (t->user && t->user->decorstate != 2) OB_Own(t, &OBJECT::user)->decorstate = 2;
}

void ExpandDecor(OBJECT *o) {
  if (in_editor != 1 || !o || !o->user || o->user->decorstate != 2) return;
  // The records now held belong to the template: let them go, never free.
  // (in_editor is set here, so the new labels have no location.)
  lend_records(o, empty_set());
  o->personalname = (char *)M_get(PERSONALNAME_LEN, 1);
}

void ShrinkSystem(OBJECT *o) {
  if (!o || (o->flags & IS_SYSTEM)) return;
  OB_Drop(o, &OBJECT::funcs);
  OB_Drop(o, &OBJECT::maxstats);
  OB_Drop(o, &OBJECT::wield);
  OB_Drop(o, &OBJECT::schedule);
  OB_Drop(o, &OBJECT::labels);
  OB_Drop(o, &OBJECT::user);
}

// A square blocks a turn when a solid object other than o stands there or its
// tile cannot be entered; squares off the map block as well.
static bool blocks_turn(OBJECT *o, int x, int y) {
  if (x < 0 || y < 0 || x >= curmap->width || y >= curmap->height) return true;
  if (GetRawSolidObject(x, y, o)) return true;
  return IsTileSolid(x, y) != 0;
}

int OB_SetDir(OBJECT *o, int facing, int force) {
  if (!o) return 0;
  // Negative facings are refused like those above 3: they index dir[].
  if (facing > 3 || facing < 0) {
    Bug("Attempt to set %s to face invalid direction %d!\n", o->name, facing);
    return 0;
  }
  int old = o->curdir;
  o->curdir = facing;
  SEQDEF *seq = SeqForFacing(o, facing);
  // The facing has changed even though the picture has not, and no squares are tested.
  if (seq == o->form) return 1;

  if (!force && (o->flags & IS_LARGE) && curmap && curmap->tiles && o->x >= 0 && o->y >= 0) {
    // Example: facing 2 uses solid[0]; at 10,5 with x 1, y 0, w 2, h 1 the squares 11,5 and 12,5
    // must be free.
    const AREARECT &r = o->solid[AreaFor(facing)];
    for (int i = 0; i < r.w; i++)
      for (int j = 0; j < r.h; j++)
        if (blocks_turn(o, o->x + r.x + i, o->y + r.y + j)) {
          // Only curdir had been changed so far, so restoring it leaves the object as it was.
          o->curdir = old;
          return 0;
        }
  }

  o->form = seq;
  o->hotx = SeqHotX(seq);
  o->hoty = SeqHotY(seq);
  CalcSize(o);
  o->sdir = 1;
  // The frame survives a turn when the new sequence has it: with 4 frames, 3 stays and 5 becomes
  // 0.
  if (o->sptr < 0 || o->sptr >= SeqFrameCount(seq)) o->sptr = 0;
  return 1;
}

// Leaves curdir and dir[] alone, so a later OB_SetDir, even to the same facing, brings the
// facing's sequence back.
void OB_SetSeq(OBJECT *o, const char *name) {
  if (!o) {
    Bug("SetSequence passed NULL object\n");
    return;
  }
  int n = getnum4sequence(name);
  SEQDEF *seq = SeqOf(n);
  if (!seq) {
    Bug("Could not find sequence %s in SECTION:SEQUENCES\n", name ? name : "(null)");
    return;
  }
  o->form = seq;
  o->hotx = SeqHotX(seq);
  o->hoty = SeqHotY(seq);
  // CalcSize would measure the current facing's picture, not this sequence, so the size is read
  // from its first frame directly.
  SeqFirstFrameSize(seq, &o->w, &o->h);
  o->sdir = 1;
  o->sptr = 0;
}
