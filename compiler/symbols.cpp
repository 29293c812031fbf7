// The symbol table. The language defines lookups as walks of 256 chains
// (chosen by the lower-cased first character) in insertion order; since
// every lookup compares the whole name, the first match of a walk is also
// the first match among the symbols of exactly that name. Symbols are
// therefore indexed by their whole lower-cased name and their owner: a
// lookup for a function merges, in insertion order, that name's global
// symbols with the ones the function owns, and so returns what the walk
// would without visiting the locals of every other function (every
// function may have its own "i").
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "compiler/pe_internal.h"

namespace {

struct NameSlot {
  const char *key;  // lower-case name (a symbol's own when it is lower case)
  PESYM *owner;
  PESYM *first;     // symbols of this name and owner, insertion order
  PESYM *last;
};

// Per slot: its hash with the low bit set (0 when empty), and TAG_ANYCONST
// when some constant of this name exists, whoever owns it.
constexpr uint32_t TAG_ANYCONST = 2;
std::vector<NameSlot> slots;    // open addressing, size a power of two
std::vector<uint32_t> tags;
size_t slots_used = 0;
std::vector<PESYM *> symbols;  // insertion order
// Whether any symbol's name starts with the (lower-cased) byte: the walks
// the language defines go by these chains, and an empty one answers a
// lookup at once.
bool chain_used[256];
long labelnamed = 0;  // symbols whose name starts with "@@"

// Symbols and their texts live until compiler_term, all at once, so they
// come from blocks that are freed together.
class Arena {
 public:
  void *take(size_t bytes, size_t align = alignof(std::max_align_t)) {
    size_t skip = static_cast<size_t>(-reinterpret_cast<uintptr_t>(next_)) & (align - 1);
    if (skip + bytes > left_) {
      skip = 0;
      size_t size = bytes > BLOCK ? bytes : BLOCK;
      blocks_.emplace_back(new unsigned char[size]);  // not zeroed: every take is written
      next_ = blocks_.back().get();
      left_ = size;
    }
    void *p = next_ + skip;
    next_ += skip + bytes;
    left_ -= skip + bytes;
    return p;
  }
  char *copy(const char *text, size_t len) {
    char *p = static_cast<char *>(take(len + 1, 1));
    memcpy(p, text, len + 1);
    return p;
  }
  void clear() {
    blocks_.clear();
    next_ = nullptr;
    left_ = 0;
  }

 private:
  static constexpr size_t BLOCK = 256 * 1024;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  unsigned char *next_ = nullptr;
  size_t left_ = 0;
};
Arena arena;

inline unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

uint32_t name_hash(const char *name) {
  uint32_t h = 2166136261u;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++) {
    h ^= lower(*p);
    h *= 16777619u;
  }
  return h;
}

// Mixes the owner into the name's hash, then spreads the bits so that
// linear probing does not cluster.
inline uint32_t slot_hash(uint32_t h, const PESYM *owner) {
  uint64_t x = (static_cast<uint64_t>(h) << 32) ^ reinterpret_cast<uintptr_t>(owner);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return static_cast<uint32_t>(x);
}

inline uint32_t tag_of(uint32_t h, const PESYM *owner) { return (slot_hash(h, owner) & ~TAG_ANYCONST) | 1u; }

bool same_lower(const char *key, const char *name) {
  for (;; key++, name++) {
    unsigned char y = lower(static_cast<unsigned char>(*name));
    if (static_cast<unsigned char>(*key) != y) return false;
    if (!y) return true;
  }
}

// Probes the compact tag array first, so a lookup touches a slot only when
// its hash matches.
void name_the_labels();
bool unnamed_labels = false;  // some generated label is not in the name table yet

NameSlot *find_slot(const char *name, uint32_t h, const PESYM *owner) {
  // Any name of the labels' form asked for: the labels join the table first.
  if (unnamed_labels && name[0] == '@' && name[1] == '@') name_the_labels();
  if (slots.empty()) return nullptr;
  uint32_t sh = tag_of(h, owner);
  size_t mask = slots.size() - 1;
  for (size_t i = sh & mask;; i = (i + 1) & mask) {
    uint32_t t = tags[i];
    if (!t) return nullptr;
    if ((t & ~TAG_ANYCONST) == sh) {
      NameSlot &s = slots[i];
      if (s.owner == owner && same_lower(s.key, name)) return &s;
    }
  }
}

void grow() {
  std::vector<NameSlot> old;
  std::vector<uint32_t> old_tags;
  old.swap(slots);
  old_tags.swap(tags);
  size_t size = old.empty() ? 1024 : old.size() * 2;
  slots.assign(size, NameSlot{});
  tags.assign(size, 0);
  size_t mask = size - 1;
  for (size_t k = 0; k < old.size(); k++) {
    uint32_t t = old_tags[k];
    if (!t) continue;
    size_t i = t & mask;
    while (tags[i]) i = (i + 1) & mask;
    slots[i] = old[k];
    tags[i] = t;
  }
}

bool all_lower(const char *name) {
  for (; *name; name++)
    if (*name >= 'A' && *name <= 'Z') return false;
  return true;
}

// The slot of the name and owner, made when missing. `own` is a lasting
// copy of the name that may serve as the key when it is lower case.
NameSlot *make_slot(const char *name, uint32_t h, PESYM *owner, const char *own) {
  if (NameSlot *s = find_slot(name, h, owner)) return s;
  if ((slots_used + 1) * 4 > slots.size() * 3) grow();
  uint32_t sh = tag_of(h, owner);
  size_t mask = slots.size() - 1;
  size_t i = sh & mask;
  while (tags[i]) i = (i + 1) & mask;
  tags[i] = sh;
  NameSlot &s = slots[i];
  const char *key = own;
  if (!key || !all_lower(key)) {
    size_t len = strlen(name);
    char *copy = static_cast<char *>(arena.take(len + 1, 1));
    for (size_t k = 0; k <= len; k++) copy[k] = static_cast<char>(lower(static_cast<unsigned char>(name[k])));
    key = copy;
  }
  s = NameSlot{key, owner, nullptr, nullptr};
  slots_used++;
  return &s;
}

inline bool slot_anyconst(const NameSlot *s) { return tags[static_cast<size_t>(s - slots.data())] & TAG_ANYCONST; }

inline bool visible(const PESYM *s) {
  return !s->privfile || (compilename && strcmp(s->privfile, compilename) == 0);
}

inline PESYM *list_of(const char *name, uint32_t h, const PESYM *owner) {
  NameSlot *s = find_slot(name, h, owner);
  return s ? s->first : nullptr;
}

// First symbol, in insertion order, among the global symbols of the name
// and the ones the owner declared, that satisfies ok.
template <typename Ok>
PESYM *first_in(const PELOOKUP &l, Ok ok) {
  PESYM *a = l.global;
  PESYM *b = l.owned;
  while (a || b) {
    PESYM *s;
    if (!b || (a && a->order < b->order)) {
      s = a;
      a = a->samename;
    } else {
      s = b;
      b = b->samename;
    }
    if (ok(s)) return s;
  }
  return nullptr;
}

template <typename Ok>
PESYM *first_of(const char *name, const PESYM *owner, Ok ok) {
  if (!name) return nullptr;
  return first_in(pe_lookup(name, owner), ok);
}

// The function's own symbols of the name, in insertion order.
PESYM *owned_list(const char *name, const PESYM *owner) {
  if (!name || !owner) return nullptr;
  return pe_lookup(name, owner).owned;
}

PESYM *first_local(PESYM *list, char kind) {
  for (PESYM *s = list; s; s = s->samename)
    if (pe_kindfits(kind, s->kind) && visible(s)) return s;
  return nullptr;
}

PESYM *first_global(const PELOOKUP &l, char kind) {
  if (PESYM *s = first_in(l, [&](const PESYM *s) { return s->privfile && visible(s) && pe_kindfits(kind, s->kind); }))
    return s;
  return first_in(l, [&](const PESYM *s) { return !s->privfile && pe_kindfits(kind, s->kind); });
}

}  // namespace

namespace {

PELOOKUP lookup_now(const char *name, const PESYM *owner) {
  PELOOKUP l{nullptr, nullptr, false};
  // The chain of the first letter tells at once that no symbol has the
  // name (numbers, mostly).
  if (!chain_used[lower(static_cast<unsigned char>(name[0]))]) return l;
  uint32_t h = name_hash(name);
  if (NameSlot *g = find_slot(name, h, nullptr)) {
    l.global = g->first;
    l.anyconst = slot_anyconst(g);
  }
  if (owner) l.owned = list_of(name, h, owner);
  return l;
}

// Matching a statement and writing its code look its words up many times
// over. The statement's text stays as it is while the statement is handled,
// so the lookups of names that lie in it are kept, by their place in the
// text, for the current function, until the next statement or the next new
// symbol (a new stamp forgets them all at once).
constexpr uintptr_t MEMO_SPAN = 256;
struct WordMemo {
  unsigned long stamp;
  const PESYM *owner;
  PELOOKUP l;
};
WordMemo memo[MEMO_SPAN];
unsigned long memo_stamp = 1;
uintptr_t memo_lo = 0, memo_hi = 0;  // the statement's text, [lo, hi)

}  // namespace

void pe_memo_reset() {
  memo_stamp++;
  memo_lo = memo_hi = 0;
  if (pe_words && pe_nwords > 0) {
    // Words lie in the line in order, so the text runs from the first one
    // to the end of the last.
    const char *last = pe_words[pe_nwords - 1];
    memo_lo = reinterpret_cast<uintptr_t>(pe_words[0]);
    memo_hi = reinterpret_cast<uintptr_t>(last + strlen(last));
    if (memo_hi - memo_lo > MEMO_SPAN) memo_hi = memo_lo + MEMO_SPAN;
  }
}

PELOOKUP pe_lookup(const char *name, const PESYM *owner) {
  if (!name) return PELOOKUP{nullptr, nullptr, false};
  uintptr_t at = reinterpret_cast<uintptr_t>(name);
  if (at >= memo_lo && at < memo_hi) {
    WordMemo &m = memo[at - memo_lo];
    if (m.stamp != memo_stamp || m.owner != pe_curfunc) {
      m.l = lookup_now(name, pe_curfunc);
      m.owner = pe_curfunc;
      m.stamp = memo_stamp;
    }
    if (owner == pe_curfunc) return m.l;
    if (!owner) return PELOOKUP{m.l.global, nullptr, m.l.anyconst};
  }
  return lookup_now(name, owner);
}

PESYM *find_keyword_in(const PELOOKUP &l, char kind) {
  return first_in(l, [&](const PESYM *s) { return pe_kindfits(kind, s->kind) && visible(s); });
}

PESYM *find_keyword_local_in(const PELOOKUP &l, char kind) { return first_local(l.owned, kind); }

PESYM *find_keyword_global_in(const PELOOKUP &l, char kind) { return first_global(l, kind); }

PESYM *pe_symglobal(const char *name) {
  if (!name) return nullptr;
  return list_of(name, name_hash(name), nullptr);
}

PESYM *pe_symowned(const char *name, const PESYM *owner) {
  if (!name) return nullptr;
  return list_of(name, name_hash(name), owner);
}

bool pe_anyconstant(const char *name) {
  if (!name) return false;
  NameSlot *s = find_slot(name, name_hash(name), nullptr);
  return s && slot_anyconst(s);
}

namespace {

// A new symbol in insertion order and its owner's list, not yet in the
// name table.
PESYM *new_symbol(const char *name, char kind, PESYM *owner) {
  PESYM *s = new (arena.take(sizeof(PESYM))) PESYM{};
  s->name = arena.copy(name, strlen(name));
  s->kind = kind;
  s->owner = owner;
  s->privfile = pe_localfile;
  s->order = static_cast<int32_t>(symbols.size());
  symbols.push_back(s);
  chain_used[lower(static_cast<unsigned char>(name[0]))] = true;
  if (name[0] == '@' && name[1] == '@') labelnamed++;
  if (owner) {
    if (owner->ownlast) owner->ownlast->ownnext = s; else owner->ownfirst = s;
    owner->ownlast = s;
  }
  return s;
}

void enter_name(PESYM *s, uint32_t h) {
  NameSlot *slot = make_slot(s->name, h, s->owner, s->name);
  if (slot->last) slot->last->samename = s; else slot->first = s;
  slot->last = s;
}

// The generated labels wait outside the name table until some name of
// their form is asked for. Until then no other symbol has such a name, so
// each label is alone under its name and owner, and entering them in
// insertion order gives the table it would have had.
void name_the_labels() {
  unnamed_labels = false;
  for (PESYM *s : symbols)
    if (s->unnamed) {
      s->unnamed = false;
      enter_name(s, name_hash(s->name));
    }
}

}  // namespace

bool pe_unnamed_labels_ok() { return unnamed_labels || labelnamed == 0; }

PESYM *pe_add_unnamed_label(const char *name, PESYM *owner) {
  pe_memo_reset();
  PESYM *s = new_symbol(name, 'l', owner);
  s->unnamed = true;
  unnamed_labels = true;
  return s;
}

PESYM *add_keyword(const char *name, char kind, PESYM *owner) {
  pe_memo_reset();
  uint32_t h = name_hash(name);
  for (PESYM *s = list_of(name, h, owner); s; s = s->samename)
    if (pe_kindfits(kind, s->kind)) return nullptr;
  PESYM *s = new_symbol(name, kind, owner);
  enter_name(s, h);
  if (kind == 'n') {
    NameSlot *g = make_slot(name, h, nullptr, s->name);
    tags[static_cast<size_t>(g - slots.data())] |= TAG_ANYCONST;
  }
  return s;
}

PESYM *get_keyword(const char *name, char kind, PESYM *owner) {
  return first_of(name, owner, [&](const PESYM *s) { return pe_kindfits(kind, s->kind); });
}

PESYM *find_keyword(const char *name, char kind, PESYM *owner) {
  return first_of(name, owner, [&](const PESYM *s) { return pe_kindfits(kind, s->kind) && visible(s); });
}

PESYM *find_keyword_local(const char *name, char kind, PESYM *owner) {
  return first_local(owned_list(name, owner), kind);
}

PESYM *find_keyword_global(const char *name, char kind, PESYM *owner) {
  if (!name) return nullptr;
  return first_global(pe_lookup(name, owner), kind);
}

static const char variable_kinds[] = {'i', 'o', 't', 's', 'P'};

PESYM *find_variable_local(const char *name) {
  PESYM *list = owned_list(name, pe_curfunc);
  if (!list) return nullptr;
  for (char k : variable_kinds)
    if (PESYM *s = first_local(list, k)) return s;
  return nullptr;
}

PESYM *find_variable_global(const char *name) {
  if (!name) return nullptr;
  PELOOKUP l = pe_lookup(name, pe_curfunc);
  if (!l.global && !l.owned) return nullptr;
  for (char k : variable_kinds)
    if (PESYM *s = first_global(l, k)) return s;
  return nullptr;
}

PESYM *pe_findany(const char *name) {
  if (!name) return nullptr;
  PELOOKUP l = pe_lookup(name, pe_curfunc);
  if (PESYM *s = first_local(l.owned, '?')) return s;
  return first_global(l, '?');
}

const std::vector<PESYM *> &pe_allsymbols() { return symbols; }

long pe_labelnamed_count() { return labelnamed; }

void pe_symbols_init() {
  pe_memo_reset();
  pe_labels_reset();
  slots.clear();
  tags.clear();
  slots_used = 0;
  symbols.clear();
  memset(chain_used, 0, sizeof chain_used);
  labelnamed = 0;
  unnamed_labels = false;
}

void pe_symbols_term() {
  pe_symbols_init();
  arena.clear();
  std::vector<NameSlot>().swap(slots);
  std::vector<uint32_t>().swap(tags);
  std::vector<PESYM *>().swap(symbols);
}
