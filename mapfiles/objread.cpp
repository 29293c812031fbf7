// Reading the object file. Every line is a key (its first word, case
// ignored) and a value; unknown keys and empty lines are skipped. The reader
// trusts nothing: a line it cannot use is reported with Bug() and skipped,
// and only a wrong cookie or an unknown template stops the load.
//
// References between objects are save ids in the file. They are held in the
// reader's own records (never in the objects' pointer fields) until every
// object exists, then resolved through a sorted index of the file's objects.
// Objects never placed on a square wait in the map's anchor chain; each is
// then moved into the container its "inside" line names, unless that would
// make a container hold itself, and is otherwise reported as orphaned.
//
// Cost stays linear in the number of objects: an object waiting for its
// container is kept aside (not in the anchor chain, where every new object
// would walk past it) until all lines are read, the window caches are rebuilt
// once at the end, and containers remember where their contents end.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "mapfiles/local.h"
#include "media/media.h"

namespace {

bool blank(char c) { return c > 0 && static_cast<unsigned char>(c) <= 32; }

const char *skip_blanks(const char *p) {
  while (blank(*p)) p++;
  return p;
}

// One word of a line: [begin, end).
struct Word {
  const char *begin = nullptr, *end = nullptr;
  bool empty() const { return begin == end; }
  std::string str() const { return std::string(begin, end); }
};

Word next_word(const char *&p) {
  p = skip_blanks(p);
  Word w;
  w.begin = p;
  while (*p && !blank(*p)) p++;
  w.end = p;
  return w;
}

// A decimal (or, with hex, hexadecimal, "0x" allowed) number filling the
// whole word, cut to 32 bits.
bool word_number(const Word &w, bool hex, long long *out) {
  if (w.empty()) return false;
  // Most numbers are a few decimal digits: exact without the C library.
  const size_t len = static_cast<size_t>(w.end - w.begin);
  if (!hex && len <= 10) {
    const char *p = w.begin;
    const bool minus = *p == '-';
    if (minus) p++;
    if (p < w.end && w.end - p <= 9) {
      long long v = 0;
      for (; p < w.end && *p >= '0' && *p <= '9'; p++) v = v * 10 + (*p - '0');
      if (p == w.end) {
        *out = minus ? -v : v;
        return true;
      }
    }
  }
  std::string s = w.str();
  errno = 0;
  char *end = nullptr;
  long long v;
  if (hex) {
    unsigned long long u = strtoull(s.c_str(), &end, 16);
    v = u > 0xffffffffull ? 0xffffffffll : static_cast<long long>(u);
  } else {
    v = strtoll(s.c_str(), &end, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
  }
  if (end == s.c_str() || *end) return false;
  *out = v;
  return true;
}

// Copies text into a fixed field of size bytes, cut to size - 1 characters.
void copy_cut(char *field, size_t size, const std::string &text) {
  size_t n = std::min(text.size(), size - 1);
  memcpy(field, text.data(), n);
  field[n] = 0;
}

void to_active_list(OBJECT *o) {
  if (!ML_InList(&ActiveList, o)) AL_Add(&ActiveList, o);
}

// ORDER: the keys the reader knows; looked up by binary search, so sorted.
enum Key {
  K_ACTIVITY, K_AT, K_CURDIR, K_DECORATIVE, K_ENEMY, K_FLAGS, K_FORM,
  K_FUNCS_ATTACK, K_FUNCS_HORROR, K_FUNCS_HURT, K_FUNCS_INIT, K_FUNCS_KILL, K_FUNCS_LOOK,
  K_FUNCS_RESURRECT, K_FUNCS_STAND, K_FUNCS_TALK, K_FUNCS_USE, K_FUNCS_WIELD,
  K_HEIGHT, K_INSIDE, K_LABELS_LOCATION, K_LIGHT, K_MHEIGHT, K_MWIDTH, K_NAME, K_OBJECT,
  K_SCHEDULE, K_SEQUENCE,
  K_STATS_ARMOUR, K_STATS_BULK, K_STATS_DAMAGE, K_STATS_DEX, K_STATS_HP, K_STATS_INTEL,
  K_STATS_KARMA, K_STATS_LEVEL, K_STATS_NPCFLAGS, K_STATS_OWNER, K_STATS_QUANTITY,
  K_STATS_RADIUS, K_STATS_RANGE, K_STATS_SPEED, K_STATS_STR, K_STATS_TICK, K_STATS_WEIGHT,
  K_TAG, K_TARGET, K_TYPE, K_WIDTH, K_Z, K_COUNT
};
constexpr const char *key_names[] = {
    "activity", "at", "curdir", "decorative", "enemy", "flags", "form",
    "funcs->attack", "funcs->horror", "funcs->hurt", "funcs->init", "funcs->kill", "funcs->look",
    "funcs->resurrect", "funcs->stand", "funcs->talk", "funcs->use", "funcs->wield",
    "height", "inside", "labels->location", "light", "mheight", "mwidth", "name", "object",
    "schedule", "sequence",
    "stats->armour", "stats->bulk", "stats->damage", "stats->dex", "stats->hp", "stats->intel",
    "stats->karma", "stats->level", "stats->npcflags", "stats->owner", "stats->quantity",
    "stats->radius", "stats->range", "stats->speed", "stats->str", "stats->tick", "stats->weight",
    "tag", "target", "type", "width", "z",
};
static_assert(std::size(key_names) == K_COUNT, "one name per key");

// Keys are plain ASCII; the C library's tolower is a call per byte.
int ascii_lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

int find_key(const Word &w) {
  size_t n = static_cast<size_t>(w.end - w.begin);
  int lo = 0, hi = K_COUNT;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    const char *k = key_names[mid];
    int c = 0;
    size_t i = 0;
    for (; i < n && k[i]; i++) {
      int a = static_cast<unsigned char>(k[i]);
      int b = ascii_lower(static_cast<unsigned char>(w.begin[i]));
      if (a != b) {
        c = a < b ? -1 : 1;
        break;
      }
    }
    if (c == 0 && i == n && !k[i]) return mid;
    if (c == 0) c = k[i] ? 1 : -1;  // one is a prefix of the other
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

// A stats field set from a number.
struct StatKey {
  Key key;
  int32_t STATS::*field;
};
constexpr StatKey stat_keys[] = {
    {K_STATS_DEX, &STATS::dex},       {K_STATS_STR, &STATS::str},
    {K_STATS_INTEL, &STATS::intel},   {K_STATS_WEIGHT, &STATS::weight},
    {K_STATS_QUANTITY, &STATS::quantity}, {K_STATS_ARMOUR, &STATS::armour},
    {K_STATS_DAMAGE, &STATS::damage}, {K_STATS_TICK, &STATS::tick},
    {K_STATS_KARMA, &STATS::karma},   {K_STATS_BULK, &STATS::bulk},
    {K_STATS_RANGE, &STATS::range},   {K_STATS_LEVEL, &STATS::level},
};

// A behaviour name slot.
struct FuncKey {
  Key key;
  size_t offset, size;
};
#define FUNC_KEY(k, slot) {k, offsetof(FUNCS, slot), sizeof(FUNCS::slot)}
constexpr FuncKey func_keys[] = {
    FUNC_KEY(K_FUNCS_USE, use),       FUNC_KEY(K_FUNCS_TALK, talk),
    FUNC_KEY(K_FUNCS_KILL, kill),     FUNC_KEY(K_FUNCS_LOOK, look),
    FUNC_KEY(K_FUNCS_STAND, stand),   FUNC_KEY(K_FUNCS_HURT, hurt),
    FUNC_KEY(K_FUNCS_INIT, init),     FUNC_KEY(K_FUNCS_RESURRECT, resurrect),
    FUNC_KEY(K_FUNCS_WIELD, wield),   FUNC_KEY(K_FUNCS_HORROR, horror),
    FUNC_KEY(K_FUNCS_ATTACK, attack),
};
#undef FUNC_KEY

// What the reader keeps of one object until the references are resolved.
struct Record {
  OBJECT *o = nullptr;
  int32_t id = 0;
  int line = 0;  // 0-based index of its "object" (or "decorative") line
  int32_t parent = 0, target = 0, enemy = 0, owner = 0;
  bool has_target = false, has_enemy = false, has_owner = false;
};

struct ScheduleRef {
  size_t record;
  int entry;
  int32_t id;
};

class Reader {
 public:
  Reader(const char *name, std::string opened) : name_(name), file_(std::move(opened)) {}
  bool read(std::string &text, MapFault *fault);

 private:
  // Reports a survived problem of line k (0-based): brief is the few words
  // for the problem hook, fmt the system's own text whose last two
  // arguments are the file and the line.
  template <typename... A>
  void problem(int k, const std::string &brief, const char *fmt, A... args) {
    mapfiles_report(file_, k + 1, brief.c_str(), fmt, args..., name_.c_str(), k);
  }
  void missing(int k, const char *key) {
    problem(k, std::string(key) + " has no value", "load_mz1: %s has no value in file %s at line %d\n", key);
  }

  bool line(int k, const char *text, MapFault *fault);
  bool number(int k, const char *key, const char *&p, long long *v, bool hex = false);
  void decorative(int k, const char *rest, MapFault *fault, bool *ok);
  void end_block();
  void link_waiting();
  void nest();
  void resolve();

  std::string name_, file_;
  std::vector<Record> records_;
  std::vector<ScheduleRef> schedules_;
  long cur_ = -1;             // record of the current block, -1 none
  bool cur_typed_ = false;
  OBJECT *anchor_tail_ = nullptr;  // last of the anchor chain before this read
  std::vector<size_t> waiting_;    // records of objects not placed, in file order
  struct Indexed {
    int32_t id;
    OBJECT *o;
    size_t record;
  };
  std::vector<Indexed> index_;  // the file's objects by save id
  // Where an id first appears in index_, by id, when the ids are dense
  // enough (a file's are 1, 2, 3 ...): a lookup without a binary search.
  std::vector<int32_t> by_id_;
  const Indexed *find_indexed(int32_t id) const;
  OBJECT *find(int32_t id) const;
};

bool template_usable(const std::string &name, int k, const std::string &file, MapFault *fault) {
  int t = getnum4char(name.c_str());
  if (t < 0) {
    *fault = mapfault(MapFault::PANIC, "Load_Z1: Could not find this name in 'section: character'!",
                      name, file, k + 1);
    return false;
  }
  if (CHlist[t].flags & IS_DECOR) {
    *fault = mapfault(MapFault::PANIC, "OB_Init: Didn't catch DECOR object!", name, file, k + 1);
    return false;
  }
  return true;
}

bool Reader::number(int k, const char *key, const char *&p, long long *v, bool hex) {
  Word w = next_word(p);
  if (w.empty()) {
    missing(k, key);
    *v = 0;
    return true;
  }
  if (!word_number(w, hex, v)) {
    std::string text = w.str();
    problem(k, std::string(key) + ": '" + text + "' is not a number",
            "load_mz1: %s has a bad number '%s' in file %s at line %d\n", key, text.c_str());
    return false;
  }
  return true;
}

// The objects made since the last block that lie in the anchor chain were
// never placed: they wait, out of the chain, for the nesting pass.
void Reader::end_block() {
  if (cur_ >= 0 && !cur_typed_) {
    const Record &r = records_[cur_];
    problem(r.line, "object " + std::to_string(r.id) + " has no type",
            "load_mz1: object %d has no type in file %s at line %d\n", r.id);
  }
  cur_ = -1;
  cur_typed_ = false;
  OBJECT *o = anchor_tail_->next;
  anchor_tail_->next = nullptr;
  while (o) {
    OBJECT *next = o->next;
    o->next = nullptr;
    for (size_t r = records_.size(); r-- > 0;)
      if (records_[r].o == o) {
        waiting_.push_back(r);
        break;
      }
    o = next;
  }
}

// Puts the waiting objects back into the anchor chain, in file order.
void Reader::link_waiting() {
  OBJECT *tail = anchor_tail_;
  while (tail->next) tail = tail->next;
  for (size_t r : waiting_) {
    tail->next = records_[r].o;
    tail = records_[r].o;
  }
  tail->next = nullptr;
}

void Reader::decorative(int k, const char *rest, MapFault *fault, bool *ok) {
  // NAME may hold blanks: it runs up to the last word "at" that two numbers
  // and nothing else follow.
  std::vector<Word> words;
  for (const char *p = rest;;) {
    Word w = next_word(p);
    if (w.empty()) break;
    words.push_back(w);
  }
  long long x = 0, y = 0;
  size_t at = words.size();
  if (words.size() >= 4) {
    size_t i = words.size() - 3;
    const Word &a = words[i];
    if (a.end - a.begin == 2 && tolower(a.begin[0]) == 'a' && tolower(a.begin[1]) == 't' &&
        word_number(words[i + 1], false, &x) && word_number(words[i + 2], false, &y))
      at = i;
  }
  if (at == words.size()) {
    problem(k, "decorative line without a name and 'at X Y'",
            "load_mz1: decorative line without a name and 'at X Y' in file %s at line %d\n");
    return;
  }
  std::string tname(words[0].begin, words[at - 1].end);
  const int xi = static_cast<int>(x), yi = static_cast<int>(y);
  const bool onmap = xi >= 0 && yi >= 0 && xi < curmap->width && yi < curmap->height;

  if (OBJECT *shared = OB_Decor(tname.c_str())) {
    shared->saveid = -1;
    if (!onmap) {
      problem(k, "decorative " + tname + " is outside the map",
              "load_mz1: decorative %s at %d,%d is outside the map in file %s at line %d\n",
              tname.c_str(), xi, yi);
      return;
    }
    ForceDropObject(xi, yi, shared);
    return;
  }
  int t = getnum4char(tname.c_str());
  if (t < 0) {
    *fault = mapfault(MapFault::PANIC, "Load_Z1: Could not find this name in 'section: character'!",
                      tname, file_, k + 1);
    *ok = false;
    return;
  }
  OBJECT *o = OB_Alloc();
  o->saveid = 0;
  o->flags |= IS_ON;
  OB_Init(o, tname.c_str());
  ShrinkDecor(o);
  Record r;
  r.o = o;
  r.line = k;
  records_.push_back(r);
  if (!onmap) {
    problem(k, "decorative " + tname + " is outside the map",
            "load_mz1: decorative %s at %d,%d is outside the map in file %s at line %d\n",
            tname.c_str(), xi, yi);
    return;
  }
  MoveToMap(xi, yi, o);
}

bool Reader::line(int k, const char *text, MapFault *fault) {
  const char *p = text;
  Word kw = next_word(p);
  if (kw.empty()) return true;
  int key = find_key(kw);
  if (key < 0) return true;
  const char *keyname = key_names[key];
  const char *rest = skip_blanks(p);

  if (key == K_OBJECT) {
    end_block();
    long long id = 0;
    if (!number(k, keyname, p, &id)) return true;
    if (id == 0)
      problem(k, "object has save id 0", "load_mz1: object saveid = 0 in file %s at line %d\n");
    Record r;
    r.id = static_cast<int32_t>(id);
    r.line = k;
    records_.push_back(r);
    cur_ = static_cast<long>(records_.size() - 1);
    return true;
  }
  if (key == K_DECORATIVE) {
    end_block();
    bool ok = true;
    decorative(k, rest, fault, &ok);
    end_block();
    return ok;
  }
  if (cur_ < 0) {
    problem(k, std::string(keyname) + " line belongs to no object",
            "load_mz1: %s line belongs to no object in file %s at line %d\n", keyname);
    return true;
  }
  Record &r = records_[cur_];

  if (key == K_TYPE) {
    std::string tname = rest;
    while (!tname.empty() && blank(tname.back())) tname.pop_back();
    if (tname.empty()) missing(k, keyname);
    if (!template_usable(tname, k, file_, fault)) return false;
    if (!r.o) {
      r.o = OB_Alloc();
      r.o->saveid = r.id;
      r.o->flags |= IS_ON;
    }
    OB_Init(r.o, tname.c_str());
    to_active_list(r.o);
    cur_typed_ = true;
    return true;
  }
  if (!cur_typed_) {
    problem(k, std::string(keyname) + " line before the object's type",
            "load_mz1: %s line before the object's type in file %s at line %d\n", keyname);
    return true;
  }
  OBJECT *o = r.o;
  long long v = 0, v2 = 0, v3 = 0;

  for (const StatKey &s : stat_keys)
    if (s.key == key) {
      if (number(k, keyname, p, &v) && o->stats) OB_Own(o, &OBJECT::stats)->*s.field = static_cast<int32_t>(v);
      return true;
    }
  for (const FuncKey &f : func_keys)
    if (f.key == key) {
      if (!o->funcs) return true;
      std::string value;
      if (key == K_FUNCS_TALK) {
        value = rest;  // a conversation file: the rest of the line
      } else {
        value = next_word(p).str();
      }
      FUNCS *funcs = OB_Own(o, &OBJECT::funcs);
      copy_cut(reinterpret_cast<char *>(funcs) + f.offset, f.size, value);
      if (key == K_FUNCS_TALK) funcs->tcache = 1;
      if (key == K_FUNCS_STAND) to_active_list(o);
      return true;
    }

  switch (key) {
    case K_INSIDE:
      if (!number(k, keyname, p, &v)) return true;
      if (v == 0)
        problem(k, "object is inside 0 (no object)",
                "load_mz1: object inside Null in file %s at line %d\n");
      r.parent = static_cast<int32_t>(v);
      return true;
    case K_AT: {
      if (!number(k, keyname, p, &v) || !number(k, keyname, p, &v2)) return true;
      const int x = static_cast<int>(v), y = static_cast<int>(v2);
      if (x < 0 || y < 0 || x >= curmap->width || y >= curmap->height) {
        problem(k, "object " + std::to_string(r.id) + " is outside the map",
                "load_mz1: object %d at %d,%d is outside the map in file %s at line %d\n", r.id, x, y);
        return true;
      }
      if (!MoveToMap(x, y, o))
        problem(k, "object " + std::to_string(r.id) + " is placed twice",
                "load_mz1: object %d is placed twice in file %s at line %d\n", r.id);
      return true;
    }
    case K_FORM: {
      std::string seq = next_word(p).str();
      if (seq.empty()) {
        missing(k, keyname);
        return true;
      }
      OB_SetSeq(o, seq.c_str());
      return true;
    }
    case K_SEQUENCE:
      if (!number(k, keyname, p, &v) || !number(k, keyname, p, &v2) || !number(k, keyname, p, &v3))
        return true;
      o->sptr = (v >= 0 && v < SeqFrameCount(o->form)) ? static_cast<int32_t>(v) : 0;
      o->sdir = static_cast<int32_t>(v3);
      return true;
    case K_CURDIR:
      if (!number(k, keyname, p, &v)) return true;
      if (v < 0 || v > 3)
        problem(k, "bad direction " + std::to_string(v),
                "load_mz1: bad direction in file %s at line %d\n");
      OB_SetDir(o, static_cast<int>(v), 1);
      CalcSize(o);
      return true;
    case K_FLAGS:
      if (!number(k, keyname, p, &v, true)) return true;
      if (v == 0) problem(k, "flags are 0", "load_mz1: flags = 0 in file %s at line %d\n");
      if (fullrestore) {
        o->flags = static_cast<uint32_t>(v);
        to_active_list(o);
      }
      return true;
    case K_WIDTH:
    case K_HEIGHT:
    case K_MWIDTH:
    case K_MHEIGHT:
      if (!number(k, keyname, p, &v) || !fullrestore) return true;
      (key == K_WIDTH ? o->w : key == K_HEIGHT ? o->h : key == K_MWIDTH ? o->mw : o->mh) =
          static_cast<int32_t>(v);
      return true;
    case K_Z:
      if (number(k, keyname, p, &v)) o->z = static_cast<int32_t>(v);
      return true;
    case K_TAG:
      if (number(k, keyname, p, &v)) o->tag = static_cast<int32_t>(v);
      return true;
    case K_LIGHT:
      if (number(k, keyname, p, &v)) o->light = static_cast<int32_t>(v);
      return true;
    case K_NAME:
      if (!*rest) missing(k, keyname);
      if (o->personalname) copy_cut(o->personalname, PERSONALNAME_LEN, rest);
      return true;
    case K_TARGET:
    case K_ENEMY:
    case K_STATS_OWNER:
      if (!number(k, keyname, p, &v)) return true;
      if (v == 0 && key == K_TARGET)
        problem(k, "target is 0 (no object)", "load_mz1: object target = Null in file %s at line %d\n");
      if (v == 0 && key == K_ENEMY)
        problem(k, "enemy is 0 (no object)", "load_mz1: object enemy = Null in file %s at line %d\n");
      if (key == K_TARGET) {
        r.target = static_cast<int32_t>(v);
        r.has_target = true;
      } else if (key == K_ENEMY) {
        r.enemy = static_cast<int32_t>(v);
        r.has_enemy = true;
      } else {
        r.owner = static_cast<int32_t>(v);
        r.has_owner = true;
      }
      return true;
    case K_ACTIVITY: {
      std::string fn = next_word(p).str();
      if (fn.empty()) {
        missing(k, keyname);
        return true;
      }
      int n = getnum4PE(fn.c_str());
      if (n < 0)
        problem(k, "activity '" + fn + "' is no script function",
                "load_mz1: activity '%s' is no script function in file %s at line %d\n", fn.c_str());
      o->activity = n;
      if (n >= 0) to_active_list(o);
      return true;
    }
    case K_LABELS_LOCATION:
    {
      if (!*rest) missing(k, keyname);
      // Cut first: the world keeps one entry per location name, and a text
      // longer than its names would match none and make a new one each time.
      char cut[sizeof(LOCATION::name)];
      copy_cut(cut, sizeof cut, rest);
      SetLocation(o, cut);
      return true;
    }
    case K_STATS_HP:
      if (!number(k, keyname, p, &v)) return true;
      if (o->stats) OB_Own(o, &OBJECT::stats)->hp = static_cast<int32_t>(v);
      if (o->user) OB_Own(o, &OBJECT::user)->oldhp = static_cast<int32_t>(v);
      return true;
    case K_STATS_SPEED:
      if (number(k, keyname, p, &v) && o->maxstats) OB_Own(o, &OBJECT::maxstats)->speed = static_cast<int32_t>(v);
      return true;
    case K_STATS_RADIUS:
      if (!number(k, keyname, p, &v)) return true;
      if (o->stats) OB_Own(o, &OBJECT::stats)->radius = static_cast<int32_t>(v);
      to_active_list(o);
      return true;
    case K_STATS_NPCFLAGS:
      if (!number(k, keyname, p, &v, true) || !fullrestore) return true;
      if (o->stats) OB_Own(o, &OBJECT::stats)->npcflags = static_cast<uint32_t>(v);
      to_active_list(o);
      return true;
    case K_SCHEDULE: {
      long long hour = 0, minute = 0, target = 0;
      if (!number(k, keyname, p, &hour) || !number(k, keyname, p, &minute)) return true;
      Word fw = next_word(p);
      if (fw.empty()) missing(k, keyname);
      std::string fn = fw.str();
      if (!number(k, keyname, p, &target)) return true;
      if (hour < 0 || hour > 254 || minute < 0 || minute > 255) {
        problem(k, "schedule time " + std::to_string(hour) + ":" + std::to_string(minute) +
                       " is out of range",
                "load_mz1: schedule time %lld:%lld out of range in file %s at line %d\n", hour, minute);
        return true;
      }
      if (!o->schedule) {
        SCHEDULE *fresh = static_cast<SCHEDULE *>(M_get(SCHEDULE_ENTRIES, sizeof(SCHEDULE)));
        for (int e = 0; e < SCHEDULE_ENTRIES; e++) fresh[e].hour = 255;
        OB_Give(o, &OBJECT::schedule, fresh);
      }
      SCHEDULE *sched = OB_Own(o, &OBJECT::schedule);
      for (int e = 0; e < SCHEDULE_ENTRIES; e++) {
        SCHEDULE &s = sched[e];
        if (s.hour != 255) continue;
        if (fn == "-") fn.clear();  // written for an entry without a function
        s.hour = static_cast<uint8_t>(hour);
        s.minute = static_cast<uint8_t>(minute);
        copy_cut(s.vrm, sizeof s.vrm, fn);
        s.call = fn.empty() ? -1 : getnum4PE(s.vrm);
        s.target = nullptr;
        schedules_.push_back({static_cast<size_t>(cur_), e, static_cast<int32_t>(target)});
        break;
      }
      return true;
    }
    default:
      return true;
  }
}

// Moves every waiting object into the container its "inside" line names.
void Reader::nest() {
  // A container's last content so far, by the container's record.
  std::vector<OBJECT *> pocket_end(records_.size(), nullptr);
  OBJECT *prev = anchor_tail_;
  for (size_t ri : waiting_) {
    Record &r = records_[ri];
    OBJECT *o = r.o;
    const Indexed *ci = find_indexed(r.parent);
    OBJECT *c = ci ? ci->o : nullptr;
    bool loops = false;
    for (OBJECT *a = c; a && !loops; a = a->parent) loops = a == o;
    if (!c || loops) {
      ilog_quiet("Oh shit!  %s is orphaned.  ID = %d Parent = %d\n", o->name, o->saveid, r.parent);
      std::string brief = "object " + std::to_string(o->saveid) + " (" + (o->name ? o->name : "") + ")";
      if (!c)
        brief += r.parent ? " is inside " + std::to_string(r.parent) + ", which is no object of the file"
                          : " is neither on the map nor inside anything";
      else
        brief += o == c ? " is inside itself" : " would be inside its own contents";
      mapfiles_report(file_, r.line + 1, brief.c_str(), "%s [%d] has an identity crisis\n", o->name,
                      o->saveid);
      prev = o;
      continue;
    }
    // Out of the anchor chain, onto the end of the container's contents.
    prev->next = o->next;
    o->next = nullptr;
    OBJECT *last = pocket_end[ci->record];
    if (!last) {
      for (last = c->pocket; last && last->next; last = last->next) {
      }
    }
    if (last)
      last->next = o;
    else
      c->pocket = o;
    pocket_end[ci->record] = o;
    o->parent = c;
    o->flags |= IS_FIXED;
  }
}

// The first object of the file with save id id; none for 0.
const Reader::Indexed *Reader::find_indexed(int32_t id) const {
  if (id == 0) return nullptr;
  if (!by_id_.empty()) {
    if (id < 0 || static_cast<size_t>(id) >= by_id_.size() || by_id_[id] < 0) return nullptr;
    return &index_[static_cast<size_t>(by_id_[id])];
  }
  auto it = std::lower_bound(index_.begin(), index_.end(), id,
                             [](const Indexed &a, int32_t b) { return a.id < b; });
  return it != index_.end() && it->id == id ? &*it : nullptr;
}

OBJECT *Reader::find(int32_t id) const {
  const Indexed *i = find_indexed(id);
  return i ? i->o : nullptr;
}

void Reader::resolve() {
  for (Record &r : records_) {
    if (!r.o) continue;
    if (r.has_target) r.o->target = find(r.target);
    if (r.has_enemy) r.o->enemy = find(r.enemy);
    if (r.has_owner && r.o->stats) OB_Own(r.o, &OBJECT::stats)->owner = find(r.owner);
  }
  for (const ScheduleRef &s : schedules_) {
    OBJECT *o = records_[s.record].o;
    if (o && o->schedule) OB_Own(o, &OBJECT::schedule)[s.entry].target = find(s.id);
  }
}

// The lines of a text, cut in place as the text-file loader cuts them (at
// each newline, a carriage return before it dropped), one after the other.
class Lines {
 public:
  explicit Lines(std::string &text) : p_(text.data()), end_(text.data() + text.size()) {
    count_ = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  size_t count() const { return count_; }
  // The next line; past the last one, an empty text.
  const char *next() {
    char *line = p_;
    char *nl = static_cast<char *>(memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
    if (!nl) {
      p_ = end_;
      return line;
    }
    *nl = 0;
    if (nl > base_ && nl[-1] == '\r') nl[-1] = 0;
    p_ = nl + 1;
    return line;
  }

 private:
  char *p_, *end_;
  char *base_ = p_;
  size_t count_;
};

bool Reader::read(std::string &text, MapFault *fault) {
  Lines lines(text);
  const size_t count = lines.count();
  const char *first = lines.next();
  if (strncmp(first, MZ1_COOKIE, 40) != 0) {
    ilog_quiet("[%s]\n", first);
    ilog_quiet("[%s]\n", count > 1 ? lines.next() : "");
    *fault = mapfault(MapFault::PANIC, "load_mz1: file does not contain the right cookie", first,
                      file_, 1);
    return false;
  }

  anchor_tail_ = curmap->anchor;
  while (anchor_tail_->next) anchor_tail_ = anchor_tail_->next;
  gen_largemap_hold();

  bool ok = true;
  Plot(static_cast<int>(std::min<size_t>(count, INT_MAX)));
  for (size_t k = 1; k < count && ok; k++) {
    Plot(0);
    ok = line(static_cast<int>(k), lines.next(), fault);
  }
  if (!ok) cur_ = -1;  // the block the fault stopped in is not also "without type"
  end_block();
  link_waiting();
  if (ok) {
    ilog_printf("\n");
    ilog_printf("    Nested Objects\n");
    for (size_t i = 0; i < records_.size(); i++)
      if (records_[i].o && records_[i].id != 0) index_.push_back({records_[i].id, records_[i].o, i});
    std::stable_sort(index_.begin(), index_.end(),
                     [](const Indexed &a, const Indexed &b) { return a.id < b.id; });
    if (!index_.empty() && index_.front().id > 0 && index_.size() <= INT32_MAX &&
        static_cast<size_t>(index_.back().id) <= 4 * index_.size() + 16) {
      by_id_.assign(static_cast<size_t>(index_.back().id) + 1, -1);
      for (size_t i = index_.size(); i-- > 0;) by_id_[static_cast<size_t>(index_[i].id)] = static_cast<int32_t>(i);
    }
    for (size_t i = 1; i < index_.size(); i++)
      if (index_[i].id == index_[i - 1].id)
        problem(records_[index_[i].record].line, "save id " + std::to_string(index_[i].id) + " is used twice",
                "load_mz1: save id %d is used twice in file %s at line %d\n", index_[i].id);
    nest();
    resolve();
    InitFuncsForAll();
    for (Record &r : records_)
      if (r.o && !r.o->parent && r.o->pocket) UpdatePocketCoords(r.o, r.o->x, r.o->y);
    if (!in_editor) {
      for (OBJLIST *p = MasterList; p; p = p->next) {
        OBJECT *o = p->ptr;
        if (!o || !o->schedule || (o->user && o->user->decorstate == 2)) continue;
        bool used = false;
        for (int e = 0; e < SCHEDULE_ENTRIES && !used; e++) used = o->schedule[e].hour != 255;
        if (!used) OB_Drop(o, &OBJECT::schedule);
      }
    }
  }
  gen_largemap_release();
  return ok;
}

}  // namespace

bool read_objectfile(const char *name, MapFault *fault) {
  std::string bytes, opened;
  if (!mapfile_slurp(name, &bytes, &opened)) {
    *fault = mapfault(MapFault::PANIC, "load_mz1: cannot open file", name, opened);
    return false;
  }
  Reader reader(name, opened);
  return reader.read(bytes, fault);
}

void load_z1(const char *name) {
  if (mapfile_where(name, nullptr) == MAP_NOWHERE) {
    zarcon_cls();
    ilog_printf("Could not find file '%s'\n", name);
    ilog_printf("Hit Y to create a new file, or any other key to exit.\n");
    if (!ask_yes()) mapfiles_exit();
    return;
  }
  MapFault fault;
  if (!read_objectfile(name, &fault)) mapfiles_stop(fault);
}
