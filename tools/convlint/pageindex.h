// The page-name index of one conversation file.
//
// Names are compared without regard to ASCII letter case (bytes of 128 and
// above compare exactly), so the index keeps every name folded to lower case
// and folds each probe the same way. An open-addressing table over one arena
// of name bytes keeps memory proportional to the number of distinct names and
// makes every lookup constant time, so checking a file stays linear in its
// size however many pages it declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PageIndex {
 public:
  // Adds a name (duplicates are kept once). May throw std::bad_alloc.
  void insert(std::string_view name);
  // True when a name equal to `name` without regard to case was inserted.
  bool contains(std::string_view name) const;
  // Forgets every name and gives the memory back.
  void clear();

 private:
  struct Slot {
    std::uint32_t hash;   // low bits of the full hash, to skip most compares
    std::uint32_t entry;  // 1-based index into offsets_, 0 for an empty slot
  };
  static std::size_t hash_of(std::string_view folded);
  std::string_view entry_name(std::uint32_t entry) const;
  void grow();

  std::string arena_;                 // folded names, back to back
  std::vector<std::uint64_t> offsets_;  // start of each name; one extra at the end
  std::vector<Slot> slots_;           // power-of-two size, at most half full
};

// Lower-cases the ASCII letters of `in` into `out` (same length).
void fold_case(std::string_view in, char* out);
