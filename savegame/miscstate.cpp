// The miscellaneous-state file: what the object file of a save cannot keep
// (the party, t-flags, clock, activities, user records, sub-tasks, the
// speakers' memory and wield tables), as nine blocks of a block file behind
// a 40-byte cookie. The world is first turned into plain records numbered
// by save id (ms_collect), which become bytes (ms_bytes); a file is read
// whole into the same records and checked (ms_parse) before anything of it
// reaches the world (ms_apply).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "conversations/conversations.h"
#include "core/byteorder.h"
#include "core/saveatomic.h"
#include "mapfiles/mapfiles.h"
#include "savegame/savegame.h"

static_assert(sizeof("Fri 20/03/1998 a young F-16 was killed\x1a") == 40, "the cookie is 40 bytes");
const char MS_COOKIE[40] = "Fri 20/03/1998 a young F-16 was killed\x1a";

const char *const MS_BLOCKNAMES[MS_BLOCKS] = {"PARTYBLK", "FLAGSBLK", "TIMEDATE", "GOALDATA", "USEDATA ",
                                              "SUBTASKS", "NPCTALKS", "NPCLFLAG", "NPCWIELD"};
// ORDER MS_BLOCKNAMES
enum { B_PARTY, B_FLAGS, B_TIME, B_GOAL, B_USER, B_SUB, B_TALK, B_LFLAG, B_WIELD };

// ---------------------------------------------------------------- USEDATA words

namespace {

// Word positions of the USEDATA record in the file (the order the script
// language numbers them).
enum {
  W_USER = 0,         // user0..user19
  W_POISON = 20,
  W_UNCONSCIOUS,
  W_POTION,           // potion0..potion9
  W_DX = 32,
  W_DY,
  W_VIGILANTE,
  W_DECORSTATE,
  W_COUNTER,
  W_EXPERIENCE,
  W_MAGIC,
  W_LIMBOSTATE,       // unnamed: limbo state
  W_OLDHP,
  W_LIMBOCONTAINER,   // unnamed: reference
  W_PATHGOAL,         // reference
  W_SUBACTION,        // 8
  W_SUBTARGET = 51,   // 8 references
  W_RESERVED = 59,    // 3
  W_BEENREAD = 62,    // reference
  W_LFLAGS = 63,      // reference
};
static_assert(W_LFLAGS == MS_USERWORDS - 1, "the record is 64 words");

}  // namespace

void usedata_words(const USEDATA *u, uint32_t w[MS_USERWORDS]) {
  std::memset(w, 0, sizeof(uint32_t) * MS_USERWORDS);
  if (!u) return;
  for (int k = 0; k < 20; k++) w[W_USER + k] = static_cast<uint32_t>(u->user[k]);
  w[W_POISON] = static_cast<uint32_t>(u->poison);
  w[W_UNCONSCIOUS] = static_cast<uint32_t>(u->unconscious);
  for (int k = 0; k < 10; k++) w[W_POTION + k] = static_cast<uint32_t>(u->potion[k]);
  w[W_DX] = static_cast<uint32_t>(u->dx);
  w[W_DY] = static_cast<uint32_t>(u->dy);
  w[W_VIGILANTE] = static_cast<uint32_t>(u->vigilante);
  w[W_DECORSTATE] = static_cast<uint32_t>(u->decorstate);
  w[W_COUNTER] = static_cast<uint32_t>(u->counter);
  w[W_EXPERIENCE] = static_cast<uint32_t>(u->experience);
  w[W_MAGIC] = static_cast<uint32_t>(u->magic);
  w[W_LIMBOSTATE] = static_cast<uint32_t>(u->limbostate);
  w[W_OLDHP] = static_cast<uint32_t>(u->oldhp);
  for (int k = 0; k < 8; k++) w[W_SUBACTION + k] = static_cast<uint32_t>(u->subaction[k]);
  for (int k = 0; k < 3; k++) w[W_RESERVED + k] = static_cast<uint32_t>(u->reserved[k]);
}

void usedata_from_words(USEDATA *u, const uint32_t w[MS_USERWORDS]) {
  if (!u) return;
  for (int k = 0; k < 20; k++) u->user[k] = static_cast<int32_t>(w[W_USER + k]);
  u->poison = static_cast<int32_t>(w[W_POISON]);
  u->unconscious = static_cast<int32_t>(w[W_UNCONSCIOUS]);
  for (int k = 0; k < 10; k++) u->potion[k] = static_cast<int32_t>(w[W_POTION + k]);
  u->dx = static_cast<int32_t>(w[W_DX]);
  u->dy = static_cast<int32_t>(w[W_DY]);
  u->vigilante = static_cast<int32_t>(w[W_VIGILANTE]);
  u->decorstate = static_cast<int32_t>(w[W_DECORSTATE]);
  u->counter = static_cast<int32_t>(w[W_COUNTER]);
  u->experience = static_cast<int32_t>(w[W_EXPERIENCE]);
  u->magic = static_cast<int32_t>(w[W_MAGIC]);
  u->limbostate = static_cast<int32_t>(w[W_LIMBOSTATE]);
  u->oldhp = static_cast<int32_t>(w[W_OLDHP]);
  // References are rebuilt from their own blocks, or not at all.
  u->limbocontainer = nullptr;
  u->pathgoal = nullptr;
  for (int k = 0; k < 8; k++) {
    u->subaction[k] = 0;
    u->subtarget[k] = nullptr;
  }
  for (int k = 0; k < 3; k++) u->reserved[k] = static_cast<int32_t>(w[W_RESERVED + k]);
  u->beenread = nullptr;
  u->lflags = nullptr;
}

// ---------------------------------------------------------------- collecting

namespace {

// The save ids the file may name: those of the objects the object file writes.
struct Written {
  std::unordered_set<const OBJECT *> set;
  Written() {
    for (OBJECT *o : objectfile_objects()) set.insert(o);
  }
  int32_t id(const OBJECT *o) const { return o && o->saveid > 0 && set.count(o) ? o->saveid : 0; }
  int32_t id_or_none(const OBJECT *o) const {
    int32_t n = id(o);
    return n > 0 ? n : -1;
  }
};

std::vector<MsRecord> records_of(const NPC_RECORD *chain, const Written &w, const OBJECT *speaker,
                                 const char *what) {
  std::vector<MsRecord> out;
  for (const NPC_RECORD *r = chain; r; r = r->next) {
    if (!NPC_RecordInUse(r)) continue;
    int32_t player = w.id(r->player);
    if (player <= 0) continue;  // a player the object file does not hold
    if (std::strlen(r->page) > static_cast<size_t>(MS_NAMEMAX)) {
      Bug("Savegame: %s '%.40s...' of %s is too long to save (more than %d characters)\n", what, r->page,
          BestName(const_cast<OBJECT *>(speaker)), MS_NAMEMAX);
      continue;
    }
    out.push_back({player, r->page});
  }
  return out;
}

}  // namespace

MsState ms_collect() {
  MsState s;
  Written w;
  s.player = w.id(player);
  if (player && !s.player) Bug("Savegame: the player is not among the objects saved\n");
  for (int k = 0; k < MAX_PARTY && party; k++) {
    s.party[k] = w.id(party[k]);
    if (party[k] && !s.party[k]) Bug("Savegame: party member %d is not among the objects saved\n", k);
  }

  for (int k = 0; k < tFlagCount && k < NPC_MAXFLAGS; k++) {
    if (!tFlag[k]) continue;
    const char *name = tFlagIdentifier[k];
    if (!name || !*name) {
      Bug("Flag is TRUE but has no identifier!\n");
      continue;
    }
    if (std::strlen(name) > static_cast<size_t>(MS_NAMEMAX)) {
      Bug("Savegame: t-flag '%.40s...' is too long to save (more than %d characters)\n", name, MS_NAMEMAX);
      continue;
    }
    s.flags.push_back(name);
  }

  const int clock[7] = {game_minute, game_hour, game_day, game_month, game_year, days_passed, day_of_week};
  for (int k = 0; k < 7; k++) s.clock[k] = clock[k];

  std::unordered_set<const OBJECT *> seen_goal, seen_sub;
  for (OBJLIST *p = ActiveList; p; p = p->next) {
    OBJECT *o = p->ptr;
    int32_t id = w.id(o);
    if (id <= 0 || o->activity < 0) continue;
    if (seen_goal.insert(o).second) {
      const char *name = o->activity < PEtot && PElist ? PElist[o->activity].name : nullptr;
      if (!name) {
        Bug("Savegame: %s has activity %d, which is no script function\n", BestName(o), o->activity);
      } else if (std::strlen(name) >= static_cast<size_t>(MS_FUNCNAMELEN)) {
        Bug("Savegame: activity '%s' of %s is too long to save (more than %d characters)\n", name, BestName(o),
            MS_FUNCNAMELEN - 1);
      } else {
        s.goals.push_back({id, name, w.id_or_none(o->target)});
      }
    }
    if (!o->user || !seen_sub.insert(o).second) continue;
    MsSubtask t{id, {}, {}};
    bool any = false;
    for (int k = 0; k < 8; k++) {
      t.action[k] = o->user->subaction[k] > 0 ? o->user->subaction[k] : -1;
      t.target[k] = w.id_or_none(o->user->subtarget[k]);
      any = any || o->user->subaction[k] > 0;
    }
    if (any) s.subtasks.push_back(t);
  }

  for (OBJLIST *p = MasterList; p; p = p->next) {
    OBJECT *o = p->ptr;
    int32_t id = w.id(o);
    if (id <= 0) continue;
    if (o->user) {
      MsUser u{id, {}};
      usedata_words(o->user, u.words);
      bool any = false;
      for (int k = 0; k < MS_USERWORDS; k++) any = any || (k != W_OLDHP && u.words[k] != 0);
      if (any) s.users.push_back(u);
      std::vector<MsRecord> talks = records_of(o->user->beenread, w, o, "page");
      if (!talks.empty()) s.talks.push_back({id, std::move(talks)});
      std::vector<MsRecord> flags = records_of(o->user->lflags, w, o, "personal flag");
      if (!flags.empty()) s.lflags.push_back({id, std::move(flags)});
    }
    if (o->wield) {
      MsWield wt{id, std::vector<int32_t>(MS_WIELDSLOTS, -1)};
      bool any = false;
      for (int k = 0; k < MS_WIELDSLOTS; k++) {
        wt.slots[k] = w.id_or_none(WieldSlot(o->wield, k));
        any = any || wt.slots[k] > 0;
      }
      if (any) s.wields.push_back(std::move(wt));
    }
  }
  return s;
}

// ---------------------------------------------------------------- bytes

namespace {

void put32(std::string &b, int64_t v) {
  unsigned char d[4];
  put_le32(d, static_cast<uint32_t>(v));
  b.append(reinterpret_cast<char *>(d), 4);
}

void putname(std::string &b, const std::string &name) {
  size_t n = std::min(name.size(), static_cast<size_t>(MS_NAMEMAX));
  n = std::min(n, std::strlen(name.c_str()));
  b.push_back(static_cast<char>(n + 1));
  b.append(name, 0, n);
  b.push_back('\0');
}

std::string speakers_bytes(const std::vector<MsSpeaker> &list) {
  std::string b;
  put32(b, static_cast<int64_t>(list.size()));
  for (const MsSpeaker &s : list) {
    put32(b, s.id);
    put32(b, static_cast<int64_t>(s.records.size()));
    for (const MsRecord &r : s.records) {
      put32(b, r.player);
      putname(b, r.name);
    }
  }
  return b;
}

}  // namespace

std::string ms_bytes(const MsState &s) {
  std::string blocks[MS_BLOCKS];
  std::string &party = blocks[B_PARTY];
  put32(party, s.player);
  for (int k = 0; k < MAX_PARTY; k++) put32(party, s.party[k]);

  std::string &flags = blocks[B_FLAGS];
  put32(flags, static_cast<int64_t>(s.flags.size()));
  for (const std::string &f : s.flags) putname(flags, f);

  for (int k = 0; k < 7; k++) put32(blocks[B_TIME], s.clock[k]);

  std::string &goals = blocks[B_GOAL];
  put32(goals, static_cast<int64_t>(s.goals.size()));
  for (const MsGoal &g : s.goals) {
    put32(goals, g.id);
    std::string field(MS_FUNCNAMELEN, '\0');
    field.replace(0, std::min(g.activity.size(), static_cast<size_t>(MS_FUNCNAMELEN - 1)), g.activity, 0,
                  MS_FUNCNAMELEN - 1);
    field.resize(MS_FUNCNAMELEN, '\0');
    goals += field;
    put32(goals, g.target);
  }

  std::string &users = blocks[B_USER];
  put32(users, static_cast<int64_t>(s.users.size()));
  put32(users, MS_USERSIZE);
  for (const MsUser &u : s.users) {
    put32(users, u.id);
    for (int k = 0; k < MS_USERWORDS; k++) put32(users, u.words[k]);
  }

  std::string &subs = blocks[B_SUB];
  put32(subs, static_cast<int64_t>(s.subtasks.size()));
  for (const MsSubtask &t : s.subtasks) {
    put32(subs, t.id);
    for (int k = 0; k < 8; k++) {
      put32(subs, t.action[k]);
      put32(subs, t.target[k]);
    }
  }

  blocks[B_TALK] = speakers_bytes(s.talks);
  blocks[B_LFLAG] = speakers_bytes(s.lflags);

  std::string &wield = blocks[B_WIELD];
  put32(wield, static_cast<int64_t>(s.wields.size()));
  put32(wield, MS_WIELDSLOTS);
  for (const MsWield &w : s.wields) {
    put32(wield, w.id);
    for (int k = 0; k < MS_WIELDSLOTS; k++) put32(wield, k < static_cast<int>(w.slots.size()) ? w.slots[k] : -1);
  }

  std::string out(MS_COOKIE, 40);
  wad_append(&out, MS_BLOCKNAMES, blocks, MS_BLOCKS);
  return out;
}

// ---------------------------------------------------------------- parsing

namespace {

// A cursor over one block: every read stays inside it.
class Block {
 public:
  Block(const unsigned char *at, size_t size, const char *name) : at_(at), end_(at + size), name_(name) {}
  bool int32(int32_t *v) {
    if (end_ - at_ < 4) return false;
    *v = static_cast<int32_t>(get_le32(at_));
    at_ += 4;
    return true;
  }
  bool bytes(void *to, size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) return false;
    if (to) std::memcpy(to, at_, n);
    at_ += n;
    return true;
  }
  // A length-prefixed name: its byte holds the length plus 1, and the zero
  // after the name must be there.
  bool name(std::string *out) {
    if (at_ >= end_) return false;
    size_t n = *at_++;
    if (n == 0 || static_cast<size_t>(end_ - at_) < n || at_[n - 1] != 0) return false;
    out->assign(reinterpret_cast<const char *>(at_), strnlen(reinterpret_cast<const char *>(at_), n - 1));
    at_ += n;
    return true;
  }
  const char *blockname() const { return name_; }

 private:
  const unsigned char *at_;
  const unsigned char *end_;
  const char *name_;
};

// A block's name as messages show it: the fifth one's trailing space left out.
std::string shown_name(const char *block) {
  std::string name = block;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

bool damaged(MsFault *f, const char *block, const std::string &what) {
  if (f) {
    f->kind = MsFault::DAMAGED;
    f->block = shown_name(block);
    f->message = "the " + f->block + " block is damaged: " + what;
  }
  return false;
}

// A count field: not negative.
bool count_of(Block &b, int32_t *n, MsFault *f) {
  if (!b.int32(n)) return damaged(f, b.blockname(), "it is too short for its count");
  if (*n < 0) return damaged(f, b.blockname(), "its count is negative (" + std::to_string(*n) + ")");
  return true;
}

bool runs_out(MsFault *f, const Block &b, const char *what, int32_t k, int32_t n) {
  return damaged(f, b.blockname(),
                 std::string("it ends inside ") + what + " " + std::to_string(k + 1) + " of " + std::to_string(n));
}

bool parse_speakers(Block &b, std::vector<MsSpeaker> *out, MsFault *f) {
  int32_t n;
  if (!count_of(b, &n, f)) return false;
  for (int32_t k = 0; k < n; k++) {
    MsSpeaker s{0, {}};
    int32_t records;
    if (!b.int32(&s.id) || !b.int32(&records)) return runs_out(f, b, "speaker", k, n);
    if (records < 0)
      return damaged(f, b.blockname(), "speaker " + std::to_string(k + 1) + " has a negative record count");
    for (int32_t r = 0; r < records; r++) {
      MsRecord rec{0, {}};
      if (!b.int32(&rec.player) || !b.name(&rec.name)) return runs_out(f, b, "record", r, records);
      s.records.push_back(std::move(rec));
    }
    out->push_back(std::move(s));
  }
  return true;
}

}  // namespace

bool ms_parse(const std::string &bytes, MsState *s, MsFault *f) {
  *s = MsState();
  if (f) *f = MsFault();
  if (bytes.size() < 40 || std::memcmp(bytes.data(), MS_COOKIE, 40) != 0) {
    if (f) {
      f->kind = MsFault::COOKIE;
      f->message = "it is not a saved game's state file: it does not start with the right cookie";
    }
    return false;
  }
  const auto *file = reinterpret_cast<const unsigned char *>(bytes.data());
  size_t at[MS_BLOCKS], size[MS_BLOCKS];
  // Every block is looked for before any is read, so that a missing one is
  // told whatever else is wrong.
  for (int k = 0; k < MS_BLOCKS; k++) {
    WadLookup r = wad_find(file, bytes.size(), MS_BLOCKNAMES[k], &at[k], &size[k]);
    if (r == WAD_DAMAGED) {
      if (f) {
        f->kind = MsFault::DAMAGED;
        f->message = "its block directory cannot be read (the file is cut short or overwritten)";
      }
      return false;
    }
    if (r == WAD_ABSENT) {
      if (f) {
        f->kind = MsFault::MISSING_BLOCK;
        f->block = shown_name(MS_BLOCKNAMES[k]);
        f->message = f->block + " not found";
      }
      return false;
    }
    if (r == WAD_OUTSIDE) return damaged(f, MS_BLOCKNAMES[k], "it reaches past the end of the file");
  }
  auto block = [&](int k) { return Block(file + at[k], size[k], MS_BLOCKNAMES[k]); };

  Block party = block(B_PARTY);
  if (!party.int32(&s->player)) return damaged(f, "PARTYBLK", "it is too short for the player");
  for (int k = 0; k < MAX_PARTY; k++)
    if (!party.int32(&s->party[k])) return damaged(f, "PARTYBLK", "it is too short for 128 party slots");

  Block flags = block(B_FLAGS);
  int32_t n;
  if (!count_of(flags, &n, f)) return false;
  if (n > NPC_MAXFLAGS)
    return damaged(f, "FLAGSBLK", "it counts " + std::to_string(n) + " t-flags, more than the " +
                                      std::to_string(NPC_MAXFLAGS) + " there are");
  for (int32_t k = 0; k < n; k++) {
    std::string name;
    if (!flags.name(&name)) return runs_out(f, flags, "flag", k, n);
    s->flags.push_back(std::move(name));
  }

  Block time = block(B_TIME);
  for (int k = 0; k < 7; k++)
    if (!time.int32(&s->clock[k])) return damaged(f, "TIMEDATE", "it is too short for the seven clock values");

  Block goals = block(B_GOAL);
  if (!count_of(goals, &n, f)) return false;
  for (int32_t k = 0; k < n; k++) {
    MsGoal g{0, {}, -1};
    char name[MS_FUNCNAMELEN + 1] = {};
    if (!goals.int32(&g.id) || !goals.bytes(name, MS_FUNCNAMELEN) || !goals.int32(&g.target))
      return runs_out(f, goals, "goal", k, n);
    g.activity = name;
    s->goals.push_back(std::move(g));
  }

  Block users = block(B_USER);
  if (!count_of(users, &n, f)) return false;
  if (!users.int32(&s->usersize)) return damaged(f, "USEDATA ", "it is too short for the record size");
  if (s->usersize < 0) return damaged(f, "USEDATA ", "its record size is negative");
  const size_t keep = std::min(static_cast<size_t>(s->usersize), static_cast<size_t>(MS_USERSIZE));
  for (int32_t k = 0; k < n; k++) {
    MsUser u{0, {}};
    unsigned char rec[MS_USERSIZE] = {};
    if (!users.int32(&u.id) || !users.bytes(rec, keep) ||
        !users.bytes(nullptr, static_cast<size_t>(s->usersize) - keep))
      return runs_out(f, users, "record", k, n);
    for (int w = 0; w < MS_USERWORDS; w++) u.words[w] = get_le32(rec + 4 * w);
    s->users.push_back(u);
  }

  Block subs = block(B_SUB);
  if (!count_of(subs, &n, f)) return false;
  for (int32_t k = 0; k < n; k++) {
    MsSubtask t{0, {}, {}};
    bool ok = subs.int32(&t.id);
    for (int p = 0; p < 8 && ok; p++) ok = subs.int32(&t.action[p]) && subs.int32(&t.target[p]);
    if (!ok) return runs_out(f, subs, "entry", k, n);
    s->subtasks.push_back(t);
  }

  Block talks = block(B_TALK);
  if (!parse_speakers(talks, &s->talks, f)) return false;
  Block lflags = block(B_LFLAG);
  if (!parse_speakers(lflags, &s->lflags, f)) return false;

  Block wield = block(B_WIELD);
  if (!count_of(wield, &n, f)) return false;
  if (!wield.int32(&s->wieldslots)) return damaged(f, "NPCWIELD", "it is too short for the slot count");
  if (s->wieldslots < 0) return damaged(f, "NPCWIELD", "its slot count is negative");
  for (int32_t k = 0; k < n; k++) {
    MsWield w{0, {}};
    if (!wield.int32(&w.id)) return runs_out(f, wield, "table", k, n);
    for (int32_t slot = 0; slot < s->wieldslots; slot++) {
      int32_t id;
      if (!wield.int32(&id)) return runs_out(f, wield, "table", k, n);
      // A table has 14 slots; more stored ones are read past.
      if (slot < WIELD_SLOTS) w.slots.push_back(id);
    }
    s->wields.push_back(std::move(w));
  }
  return true;
}

// ---------------------------------------------------------------- applying

namespace {

// The save-id index: every object of MasterList by save id (the first of
// two with the same id answers, as in the object reader's index).
class SaveIds {
 public:
  SaveIds() {
    for (OBJLIST *p = MasterList; p; p = p->next)
      if (p->ptr && p->ptr->saveid > 0) index_.emplace(p->ptr->saveid, p->ptr);
  }
  OBJECT *find(int32_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<int32_t, OBJECT *> index_;
};

// A user record of its own (a shrunk decoration borrows its template's).
bool own_user(const OBJECT *o) { return o->user && o->user->decorstate != 2 && !(o->flags & IS_DECOR); }

}  // namespace

void ms_apply(const MsState &s) {
  SaveIds ids;

  OBJECT *pl = ids.find(s.player);
  if (!pl) quil_panic("load_ms: Player AWOL in savegame", nullptr);
  player = pl;
  for (int k = 0; k < MAX_PARTY && party; k++) {
    party[k] = nullptr;
    if (partyname && partyname[k]) partyname[k][0] = 0;
    if (!s.party[k]) continue;
    OBJECT *o = ids.find(s.party[k]);
    if (!o) {
      Bug("PartyBlk: Cannot find party member number %d\n", s.party[k]);
      continue;
    }
    party[k] = o;
    o->flags |= IS_PARTY;
    if (partyname && partyname[k]) std::snprintf(partyname[k], 128, "%s", BestName(o));
  }

  Wipe_tFlags();
  for (const std::string &name : s.flags) Set_tFlag(name.c_str(), 1);

  int *clock[7] = {&game_minute, &game_hour, &game_day, &game_month, &game_year, &days_passed, &day_of_week};
  for (int k = 0; k < 7; k++) *clock[k] = s.clock[k];
  ilog_quiet("game time = %02d:%02d\n", game_hour, game_minute);

  for (const MsGoal &g : s.goals) {
    OBJECT *o = ids.find(g.id);
    if (!o) Bug("Goal: Cannot find object number %d\n", g.id);
    OBJECT *target = nullptr;
    if (g.target >= 1) {
      target = ids.find(g.target);
      if (!target) Bug("Goal: Cannot find target object number %d\n", g.target);
    }
    if (!o) continue;
    SubAction_Wipe(o);
    ActivityName(o, g.activity.c_str(), target);
  }

  for (const MsUser &u : s.users) {
    OBJECT *o = ids.find(u.id);
    if (!o) {
      ilog_quiet("Load_miscellaneous_state (usedata): can't load object %d\n", u.id);
      continue;
    }
    if (!own_user(o)) continue;
    NPC_ReadWipe(o, 1);
    // Whether an object shares its template's records is the world's
    // bookkeeping: a stored word must not make a full object decorative.
    // Owned only when the words change it: most objects' working variables
    // are still those they were made with.
    USEDATA restored;
    memcpy(&restored, o->user.get(), sizeof restored);
    usedata_from_words(&restored, u.words);
    restored.decorstate = o->user->decorstate;
    if (memcmp(&restored, o->user.get(), sizeof restored) != 0)
      memcpy(OB_Own(o, &OBJECT::user), &restored, sizeof restored);
  }

  for (const MsSubtask &t : s.subtasks) {
    OBJECT *o = ids.find(t.id);
    if (!o) {
      Bug("SubTasks: Cannot find object number %d\n", t.id);
      continue;
    }
    for (int k = 0; k < 8; k++) {
      if (t.action[k] <= 0) continue;
      if (t.action[k] >= PEtot) {
        Bug("SubTasks: object number %d has sub-task %d, which is no script function\n", t.id, t.action[k]);
        continue;
      }
      OBJECT *target = nullptr;
      if (t.target[k] >= 0) {
        target = ids.find(t.target[k]);
        if (!target) Bug("Subtask: Cannot find target object number %d\n", t.target[k]);
      }
      SubAction_Push(o, t.action[k], target);
    }
  }

  for (const MsSpeaker &sp : s.talks) {
    OBJECT *o = ids.find(sp.id);
    if (!o || !own_user(o)) {
      Bug("Load_miscellaneous_state (NPCtalk): Can't find object %d\n", sp.id);
      continue;
    }
    for (const MsRecord &r : sp.records) {
      OBJECT *p = ids.find(r.player);
      if (!p) {
        Bug("Load_miscellaneous_state (NPCtalk): Can't find 'player' %d\n", r.player);
        continue;
      }
      NPC_BeenRead(o, r.name.c_str(), p);
    }
  }

  for (const MsSpeaker &sp : s.lflags) {
    OBJECT *o = ids.find(sp.id);
    if (!o || !own_user(o)) {
      ilog_quiet("can't find object %d (0x%x)\n", sp.id, static_cast<unsigned>(sp.id));
      Bug("Load_miscellaneous_state (lFlags): Can't find object %d\n", sp.id);
      continue;
    }
    for (const MsRecord &r : sp.records) {
      OBJECT *p = ids.find(r.player);
      if (!p) {
        Bug("Load_miscellaneous_state (lFlags): Can't find 'player' %d\n", r.player);
        continue;
      }
      NPC_set_lFlag(o, r.name.c_str(), p, 1);
    }
  }

  for (const MsWield &w : s.wields) {
    OBJECT *o = ids.find(w.id);
    if (!o) {
      Bug("Load_miscellaneous_state (wieldtab): Can't find object %d\n", w.id);
      continue;
    }
    if (!o->wield) OB_Give(o, &OBJECT::wield, static_cast<WIELD *>(M_get(1, sizeof(WIELD))));
    WIELD *wield = OB_Own(o, &OBJECT::wield);
    for (size_t k = 0; k < w.slots.size() && k < static_cast<size_t>(WIELD_SLOTS); k++) {
      OBJECT *held = nullptr;
      if (w.slots[k] != -1) {
        held = ids.find(w.slots[k]);
        if (!held) Bug("Load_miscellaneous_state (wieldtab2): Can't find object %d\n", w.slots[k]);
      }
      WieldSlot(wield, static_cast<int>(k)) = held;
    }
  }
}

// ---------------------------------------------------------------- the file

MwStatus save_ms(const char *path) {
  if (!path) return MwStatus::failure("save_ms: no file name");
  std::string bytes = ms_bytes(ms_collect());
  return save_atomic(path, bytes.data(), bytes.size());
}

namespace {

// Larger than any saved state could be; a bigger file is not read.
constexpr long MS_MAXFILE = 256L * 1024 * 1024;

}  // namespace

MwStatus load_ms(const char *path) {
  if (!path) return MwStatus::failure("load_ms: no file name");
  FILE *f = savefile_open(path);
  if (!f)
    return MwStatus::failure(std::string("The saved game could not be loaded: cannot open '") + path + "': " +
                             (errno == EINVAL ? "it is not a file" : std::strerror(errno)));
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= static_cast<size_t>(MS_MAXFILE))
    bytes.append(buf, n);
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed)
    return MwStatus::failure(std::string("The saved game could not be loaded: cannot read '") + path + "'");
  if (bytes.size() > static_cast<size_t>(MS_MAXFILE))
    return MwStatus::failure(std::string("The saved game could not be loaded: '") + path +
                             "' is far too large to be a saved game's state");
  MsState state;
  MsFault fault;
  if (!ms_parse(bytes, &state, &fault)) {
    if (fault.kind == MsFault::MISSING_BLOCK) quil_panic("Savegame corrupted", fault.message.c_str());
    return MwStatus::failure(std::string("The saved game could not be loaded: '") + path + "': " + fault.message +
                             ". Nothing was changed.");
  }
  ms_apply(state);
  return MwStatus::success();
}
