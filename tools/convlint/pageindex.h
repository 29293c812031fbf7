// The page-name index of one conversation file.
//
// Names are compared without regard to ASCII letter case (bytes of 128 and
// above compare exactly), so the index keeps every name folded to lower case
// and folds each probe the same way. Names are first collected back to back
// in one arena; build() then makes an open-addressing table over them, so
// memory stays proportional to the number of pages and every lookup takes
// constant time, which keeps checking linear in the size of the file. Short
// names sit in the table's slots themselves, so a lookup usually touches one
// cache line, and prefetch() lets a caller start that access early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Lower-cases the ASCII letters of `in` into `out` (same length).
void fold_case(std::string_view in, char* out);

class PageIndex {
 public:
  // Longest name the index keeps; add() takes no longer ones.
  static constexpr std::size_t kMaxName = 127;

  // Collects a name for build(). May throw std::bad_alloc.
  void add(std::string_view name);
  // Makes the lookup table over the collected names. Throws std::bad_alloc
  // when the table cannot be had.
  void build();
  // Hash of a name already folded with fold_case().
  static std::uint64_t hash(std::string_view folded);
  // Hints that the slot for `hash` will be read soon.
  void prefetch(std::uint64_t hash) const;
  // True when a collected name equals `folded` (already folded) exactly.
  bool contains_folded(std::string_view folded, std::uint64_t hash) const;
  // True when a collected name equals `name` without regard to case.
  bool contains(std::string_view name) const;

 private:
  static constexpr std::size_t kInline = 26;
  struct Slot {
    std::uint32_t tag;  // upper half of the hash, 0 marks an empty slot
    std::uint8_t len;
    std::uint8_t unused;
    // The name itself when it fits, else its offset in the arena.
    char text[kInline];
  };
  static_assert(sizeof(Slot) == 32);
  static std::uint32_t tag_of(std::uint64_t h);
  static Slot* allocate_slots(std::size_t count);
  bool matches(const Slot& s, std::string_view folded) const;

  std::string arena_;              // folded names, back to back
  std::vector<std::uint32_t> len_;  // length of each collected name
  struct FreeSlots {
    void operator()(Slot* p) const;
  };
  std::unique_ptr<Slot[], FreeSlots> slots_;  // mask_ + 1 of them, at most 3/4 full
  std::size_t mask_ = 0;
};
