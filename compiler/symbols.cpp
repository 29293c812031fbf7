// The symbol table. The language defines lookups as walks of 256 chains
// (chosen by the lower-cased first character) in insertion order; since
// every lookup compares the whole name, the first match of a walk is also
// the first match among the symbols of exactly that name. Symbols are
// therefore indexed by their whole lower-cased name, each index entry
// holding that name's symbols in insertion order, which answers every
// lookup as the walk would without visiting unrelated names.
#include <cstring>

#include "compiler/pe_internal.h"

namespace {

struct NameSlot {
  uint32_t hash;
  PESYM *first;
  PESYM *last;
};

std::vector<NameSlot> slots;  // open addressing, size a power of two
size_t slots_used = 0;
std::vector<PESYM *> symbols;  // insertion order
PESYM *chain_head[256];
PESYM *chain_tail[256];

inline unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

uint32_t name_hash(const char *name) {
  uint32_t h = 2166136261u;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++) {
    h ^= lower(*p);
    h *= 16777619u;
  }
  return h;
}

bool same_name(const char *a, const char *b) {
  for (;; a++, b++) {
    unsigned char x = lower(static_cast<unsigned char>(*a)), y = lower(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (!x) return true;
  }
}

NameSlot *lookup_slot(const char *name, uint32_t h) {
  if (slots.empty()) return nullptr;
  size_t mask = slots.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    NameSlot &s = slots[i];
    if (!s.first) return &s;
    if (s.hash == h && same_name(s.first->name, name)) return &s;
  }
}

void grow() {
  std::vector<NameSlot> old;
  old.swap(slots);
  slots.assign(old.empty() ? 1024 : old.size() * 2, NameSlot{0, nullptr, nullptr});
  size_t mask = slots.size() - 1;
  for (const NameSlot &s : old) {
    if (!s.first) continue;
    size_t i = s.hash & mask;
    while (slots[i].first) i = (i + 1) & mask;
    slots[i] = s;
  }
}

inline bool visible(const PESYM *s) {
  return !s->privfile || (compilename && strcmp(s->privfile, compilename) == 0);
}

}  // namespace

PESYM *pe_symfirst(const char *name) {
  if (!name) return nullptr;
  NameSlot *s = lookup_slot(name, name_hash(name));
  return s ? s->first : nullptr;
}

PESYM *add_keyword(const char *name, char kind, PESYM *owner) {
  uint32_t h = name_hash(name);
  NameSlot *slot = lookup_slot(name, h);
  if (slot)
    for (PESYM *s = slot->first; s; s = s->samename)
      if (pe_kindfits(kind, s->kind) && s->owner == owner) return nullptr;
  if ((slots_used + 1) * 2 > slots.size()) {
    grow();
    slot = lookup_slot(name, h);
  }
  PESYM *s = new PESYM{};
  size_t len = strlen(name);
  s->name = new char[len + 1];
  memcpy(s->name, name, len + 1);
  s->kind = kind;
  s->owner = owner;
  s->privfile = pe_localfile;
  s->order = static_cast<long>(symbols.size());
  symbols.push_back(s);
  if (!slot->first) {
    slot->hash = h;
    slot->first = s;
    slots_used++;
  } else {
    slot->last->samename = s;
  }
  slot->last = s;
  unsigned char c = lower(static_cast<unsigned char>(name[0]));
  if (chain_tail[c]) chain_tail[c]->next = s; else chain_head[c] = s;
  chain_tail[c] = s;
  if (owner) {
    if (owner->ownlast) owner->ownlast->ownnext = s; else owner->ownfirst = s;
    owner->ownlast = s;
  }
  return s;
}

PESYM *get_keyword(const char *name, char kind, PESYM *owner) {
  for (PESYM *s = pe_symfirst(name); s; s = s->samename)
    if ((!s->owner || s->owner == owner) && pe_kindfits(kind, s->kind)) return s;
  return nullptr;
}

PESYM *find_keyword(const char *name, char kind, PESYM *owner) {
  for (PESYM *s = pe_symfirst(name); s; s = s->samename)
    if ((!s->owner || s->owner == owner) && pe_kindfits(kind, s->kind) && visible(s)) return s;
  return nullptr;
}

PESYM *find_keyword_local(const char *name, char kind, PESYM *owner) {
  if (!owner) return nullptr;
  for (PESYM *s = pe_symfirst(name); s; s = s->samename)
    if (s->owner == owner && pe_kindfits(kind, s->kind) && visible(s)) return s;
  return nullptr;
}

PESYM *find_keyword_global(const char *name, char kind, PESYM *owner) {
  PESYM *first = pe_symfirst(name);
  for (PESYM *s = first; s; s = s->samename)
    if (s->privfile && visible(s) && (!s->owner || s->owner == owner) && pe_kindfits(kind, s->kind)) return s;
  for (PESYM *s = first; s; s = s->samename)
    if (!s->privfile && (!s->owner || s->owner == owner) && pe_kindfits(kind, s->kind)) return s;
  return nullptr;
}

static const char variable_kinds[] = {'i', 'o', 't', 's', 'P'};

PESYM *find_variable_local(const char *name) {
  for (char k : variable_kinds)
    if (PESYM *s = find_keyword_local(name, k, pe_curfunc)) return s;
  return nullptr;
}

PESYM *find_variable_global(const char *name) {
  for (char k : variable_kinds)
    if (PESYM *s = find_keyword_global(name, k, pe_curfunc)) return s;
  return nullptr;
}

PESYM *pe_findany(const char *name) {
  if (PESYM *s = find_keyword_local(name, '?', pe_curfunc)) return s;
  return find_keyword_global(name, '?', pe_curfunc);
}

const std::vector<PESYM *> &pe_allsymbols() { return symbols; }

void pe_symbols_init() {
  slots.clear();
  slots_used = 0;
  symbols.clear();
  memset(chain_head, 0, sizeof chain_head);
  memset(chain_tail, 0, sizeof chain_tail);
}

void pe_symbols_term() {
  for (PESYM *s : symbols) {
    delete[] s->name;
    delete s;
  }
  pe_symbols_init();
  std::vector<NameSlot>().swap(slots);
  std::vector<PESYM *>().swap(symbols);
}
