// Binding of names to compiled script functions: the engine's system
// functions by fixed name, and every template's and world object's behaviour
// slots by the names the resource script and the object files give.
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "world/world.h"

int Sysfunc_status = -1, Sysfunc_erase = -1, Sysfunc_splash = -1, Sysfunc_scheduler = -1;
int Sysfunc_updatelife = -1, Sysfunc_trackstop = -1, Sysfunc_wakeup = -1, Sysfunc_follower = -1;

namespace {

struct Sysfunc {
  const char *name;
  int *global;
};

constexpr Sysfunc sysfuncs[] = {
    {"status", &Sysfunc_status},       {"erase", &Sysfunc_erase},
    {"splash", &Sysfunc_splash},       {"scheduler", &Sysfunc_scheduler},
    {"update_life", &Sysfunc_updatelife}, {"trackstop", &Sysfunc_trackstop},
    {"wakeup", &Sysfunc_wakeup},       {"follower", &Sysfunc_follower},
};

// Required system functions, in the order they are checked.
struct Required {
  int *global;
  const char *message;
};
constexpr Required required[] = {
    {&Sysfunc_trackstop, "Could not find system function 'trackstop' in the VRM list!"},
    {&Sysfunc_updatelife, "Could not find system function 'update_life'!"},
    {&Sysfunc_erase, "Could not find system function 'erase'!"},
    {&Sysfunc_wakeup, "Could not find system function 'wakeup'!"},
};

struct Optional {
  int *global;
  const char *message;
};
constexpr Optional optional[] = {
    {&Sysfunc_scheduler, "Did not find system function 'scheduler', continuing anyway\n"},
    {&Sysfunc_status, "Did not find system function 'status', continuing anyway\n"},
    {&Sysfunc_follower, "Did not find system function 'follower', continuing anyway\n"},
    {&Sysfunc_splash, "Did not find system function 'splash', continuing anyway\n"},
};

// Behaviour slots bound here, in binding order.
struct Slot {
  char (FUNCS::*name)[FUNCS_NAMELEN];
  int32_t FUNCS::*cache;
  const char *missing;
  bool trigger;  // the stand slot: an empty or unknown name clears IS_TRIGGER
};
const Slot slots[] = {
    {&FUNCS::use, &FUNCS::ucache, "use: Did not find function '%s'.  Ignoring\n", false},
    {&FUNCS::stand, &FUNCS::scache, "stand: Did not find function '%s'.  Ignoring\n", true},
    {&FUNCS::look, &FUNCS::lcache, "look: Did not find function '%s'.  Ignoring\n", false},
    {&FUNCS::kill, &FUNCS::kcache, "kill: Did not find function '%s'.  Ignoring\n", false},
    {&FUNCS::hurt, &FUNCS::hcache, "hurt: Did not find function '%s'.  Ignoring\n", false},
    {&FUNCS::wield, &FUNCS::wcache, "wield: Did not find function '%s'.  Ignoring\n", false},
    {&FUNCS::init, &FUNCS::icache, "init: Did not find function '%s'.  Ignoring\n", false},
    {&FUNCS::attack, &FUNCS::acache, "attack: Did not find function '%s'.  Ignoring\n", false},
    {&FUNCS::horror, &FUNCS::hrcache, "horror: Did not find function '%s'.  Ignoring\n", false},
};

long find_character(const char *name) { return getnum4char(name); }
long find_sequence(const char *name) { return getnum4sequence(name); }
long find_table(const char *name) { return getnum4table(name); }

// The layers below reach the world only through hooks: the scripts loader
// reports each compiled function, the compiler resolves template names and
// the script registers live in the world's globals.
struct Hooks {
  Hooks() {
    Init_PE_hook = Init_PE;
    if (!pe_findcharacter) pe_findcharacter = find_character;
    if (!pe_findsequence) pe_findsequence = find_sequence;
    if (!pe_findtable) pe_findtable = find_table;
    vm_registers[0] = &player;
    vm_registers[1] = &current_object;
    vm_registers[2] = &person;
    vm_registers[3] = &victim;
  }
};
const Hooks hooks;

}  // namespace

void Init_PE(int number) {
  if (!PElist || number < 0 || number >= PEtot || !PElist[number].name) return;
  for (const Sysfunc &s : sysfuncs)
    if (!istricmp(PElist[number].name, s.name)) *s.global = number;
}

void Init_Funcs() {
  for (const Required &r : required)
    if (*r.global < 0) quil_panic(r.message, nullptr);
  for (const Optional &o : optional)
    if (*o.global < 0) ilog_quiet("%s", o.message);
  for (int k = 0; k < CHtot; k++) InitFuncsFor(&CHlist[k], 0);
}

namespace {

// InitFuncsFor; true when the record was bound already and every name was
// found (nothing written, nothing reported).
bool bind_funcs(OBJECT *o, int worldobject) {
  if (!o || !o->funcs) return false;
  bool clean = true;
  OBJECT *t = nullptr;
  if (worldobject == 1) {
    int idx = getnum4char(o->name);
    if (idx >= 0) t = &CHlist[idx];
  }
  // Bound in a copy, written only when something changes: objects holding
  // their template's prototype find it bound already and keep sharing it.
  FUNCS f;
  memcpy(&f, o->funcs.get(), sizeof f);
  for (const Slot &s : slots) {
    char *name = f.*s.name;
    if (!name[0]) {
      if (s.trigger)
        o->flags &= ~IS_TRIGGER;
      else
        f.*s.cache = -1;
      continue;
    }
    int n = getnum4PE(name);
    if (n >= 0) {
      f.*s.cache = n;
      continue;
    }
    Bug(s.missing, name);
    clean = false;
    f.*s.cache = -1;
    if (worldobject == 1) {
      if (t && t->funcs) {
        memcpy(name, t->funcs->*s.name, FUNCS_NAMELEN);
        f.*s.cache = t->funcs->*s.cache;
      }
    } else if (s.trigger) {
      o->flags &= ~IS_TRIGGER;
    }
  }
  if (memcmp(&f, o->funcs.get(), sizeof f) != 0) {
    memcpy(OB_Own(o, &OBJECT::funcs), &f, sizeof f);
    OB_Funcs(o);
    clean = false;
  }
  return clean;
}

}  // namespace

void InitFuncsFor(OBJECT *o, int worldobject) { bind_funcs(o, worldobject); }

void InitFuncsForAll() {
  // Records shared by many objects bind alike: once one bound cleanly, the
  // others only take the stand slot's effect on their flags. (Within this
  // pass nothing writes a shared record, so the pointer names its content.)
  std::unordered_set<const FUNCS *> clean;
  // The objects in list order, read ahead of use: on a large map each one is
  // a cache miss, and overlapping them is most of the pass's time.
  std::vector<OBJECT *> all;
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr) all.push_back(p->ptr);
  constexpr size_t AHEAD = 8;
  for (size_t i = 0; i < all.size(); i++) {
    if (i + AHEAD < all.size()) __builtin_prefetch(all[i + AHEAD]);
    OBJECT *o = all[i];
    const bool shared = o->funcs && (o->borrowed & REC_FUNCS);
    if (shared && clean.count(o->funcs.get())) {
      if (!o->funcs->stand[0]) o->flags &= ~IS_TRIGGER;
      continue;
    }
    const FUNCS *before = o->funcs.get();
    if (bind_funcs(o, 0) && shared && o->funcs.get() == before) clean.insert(before);
    OB_Funcs(o);
  }
}
