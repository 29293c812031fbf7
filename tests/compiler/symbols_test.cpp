// The indexed symbol table answers every lookup as a walk of the 256
// first-character chains in insertion order would.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "compiler/pe_internal.h"

namespace {

// Swallows the log lines of the symbol table.
int quiet(const char *, ...) { return 0; }

// The test's own record of one accepted symbol. A null owner means it is not tied to a function,
// and a null privfile means it is not private to a source file. The sym pointer is what the real
// lookups must return, so results are compared by identity.
struct Ref {
  std::string name;
  char kind;
  PESYM *owner;
  const char *privfile;
  PESYM *sym;
};

bool same(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The walk: the chain of the name's first character, in insertion order.
std::vector<const Ref *> chain(const std::vector<Ref> &all, const std::string &name) {
  // Keeping insertion order matters because the walks return the first match, and several symbols
  // can fit one query.
  std::vector<const Ref *> out;
  int c = tolower(static_cast<unsigned char>(name[0]));
  for (const Ref &r : all)
    if (tolower(static_cast<unsigned char>(r.name[0])) == c) out.push_back(&r);
  return out;
}

// A private symbol is seen only while its own file is the one being compiled.
bool visible(const Ref &r) { return !r.privfile || strcmp(r.privfile, compilename) == 0; }

PESYM *walk_find(const std::vector<Ref> &all, const std::string &n, char k, PESYM *owner) {
  for (const Ref *r : chain(all, n))
    if (same(r->name, n) && pe_kindfits(k, r->kind) && (!r->owner || r->owner == owner) && visible(*r)) return r->sym;
  return nullptr;
}

// Like walk_find, but without the file check: a private symbol of another file is returned as
// well.
PESYM *walk_get(const std::vector<Ref> &all, const std::string &n, char k, PESYM *owner) {
  for (const Ref *r : chain(all, n))
    if (same(r->name, n) && pe_kindfits(k, r->kind) && (!r->owner || r->owner == owner)) return r->sym;
  return nullptr;
}

// The owner must match exactly, so unowned symbols don't count and a null owner finds nothing.
PESYM *walk_local(const std::vector<Ref> &all, const std::string &n, char k, PESYM *owner) {
  if (!owner) return nullptr;
  for (const Ref *r : chain(all, n))
    if (same(r->name, n) && pe_kindfits(k, r->kind) && r->owner == owner && visible(*r)) return r->sym;
  return nullptr;
}

// Two passes: symbols private to the current file win over public ones even when the public one
// was added earlier.
PESYM *walk_global(const std::vector<Ref> &all, const std::string &n, char k, PESYM *owner) {
  for (const Ref *r : chain(all, n))
    if (same(r->name, n) && pe_kindfits(k, r->kind) && (!r->owner || r->owner == owner) && r->privfile &&
        visible(*r))
      return r->sym;
  for (const Ref *r : chain(all, n))
    if (same(r->name, n) && pe_kindfits(k, r->kind) && (!r->owner || r->owner == owner) && !r->privfile)
      return r->sym;
  return nullptr;
}

TEST(SymbolTable, IndexedLookupsMatchTheChainWalk) {
  ilog_printf = quiet;
  pe_symbols_init();
  // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937 rnd(7);
  // The names come in pairs differing in case and share first letters, which gives long chains
  // with many near misses.
  const char *names[] = {"a", "A", "ab", "Ab", "b", "ba", "i", "I", "x1", "X1", "count", "Count"};
  const char kinds[] = {'i', 'o', 's', 'n', 'l', 'f', 'a'};
  const char *files[] = {"one.pe", "two.pe"};
  std::vector<Ref> all;
  // The leading null lets a symbol be drawn without an owner; functions accepted later join the
  // list and may own the symbols that follow.
  std::vector<PESYM *> functions = {nullptr};
  for (int i = 0; i < 400; i++) {
    std::string name = names[rnd() % std::size(names)];
    char kind = kinds[rnd() % std::size(kinds)];
    PESYM *owner = functions[rnd() % functions.size()];
    // About a third of the symbols are made private, each to one of the two files.
    pe_localfile = (rnd() % 3 == 0) ? files[rnd() % 2] : nullptr;
    if (kind == 'f') owner = nullptr;
    PESYM *s = add_keyword(name.c_str(), kind, owner);
    // A refused symbol is one whose name, kind and owner exist already.
    bool dup = false;
    // The file plays no part here: a name already used by the same owner with a fitting kind is
    // refused even if the two are private to different files.
    for (const Ref &r : all) dup |= same(r.name, name) && pe_kindfits(kind, r.kind) && r.owner == owner;
    ASSERT_EQ(s == nullptr, dup) << name << " " << kind;
    if (!s) continue;
    all.push_back(Ref{name, kind, owner, pe_localfile, s});
    if (kind == 'f') functions.push_back(s);
  }
  pe_localfile = nullptr;
  const char wanted[] = {'i', 'o', 'n', 'l', 'f', '?'};
  for (const char *file : files) {
    compilename = file;
    // The null owner is among these, so lookups from outside a function are covered too.
    for (PESYM *owner : functions)
      for (const char *n : names)
        for (char k : wanted) {
          SCOPED_TRACE(std::string(n) + " " + k + " " + file);
          EXPECT_EQ(find_keyword(n, k, owner), walk_find(all, n, k, owner));
          EXPECT_EQ(get_keyword(n, k, owner), walk_get(all, n, k, owner));
          EXPECT_EQ(find_keyword_local(n, k, owner), walk_local(all, n, k, owner));
          EXPECT_EQ(find_keyword_global(n, k, owner), walk_global(all, n, k, owner));
        }
  }
  compilename = "sweet f-a";
  pe_symbols_term();
}

}  // namespace
