// The page-name index of one conversation file.
//
// Names are compared without regard to ASCII letter case (bytes of 128 and
// above compare exactly), so the index keeps every name folded to lower case
// and folds each probe the same way. Names are first collected back to back
// in arenas (one per list of names, which threads may fill apart); build()
// then makes an open-addressing table over them, so
// memory stays proportional to the number of pages and every lookup takes
// constant time, which keeps checking linear in the size of the file. Short
// names sit in the table's slots themselves, so a lookup usually touches one
// cache line, and prefetch() lets a caller start that access early.
//
// The file decides the names, so the hash is keyed with secrets drawn when
// the program starts: names made to collide under a fixed hash would pile
// into one run of slots and make indexing quadratic. Each word of a name
// goes through a full 64x64->128-bit multiply by secret-dependent values,
// whose folded halves depend on every bit of both factors, so no pattern
// of name bytes collides whatever the secrets are. The order and contents
// of the report never depend on the hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lower-cases the ASCII letters of `in` into `out` (same length).
void fold_case(std::string_view in, char* out);

// Lower-cases the ASCII letters among eight bytes at once.
inline std::uint64_t fold_word(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  std::uint64_t low = w & (0x7f * kOnes);
  std::uint64_t from_a = low + (0x80 - 'A') * kOnes;     // high bit: byte >= 'A'
  std::uint64_t past_z = low + (0x80 - 'Z' - 1) * kOnes;  // high bit: byte > 'Z'
  std::uint64_t upper = (from_a ^ past_z) & ~w & (0x80 * kOnes);
  return w ^ (upper >> 2);  // 0x80 >> 2 is the case bit
}

// The hash secrets: four words, from the system's random source.
struct HashKey {
  std::uint64_t k[4];
  // Drawn once per process, on first use.
  static const HashKey& process();
};

// Longest name the index keeps; longer ones are cut.
constexpr std::size_t kMaxPageName = 127;

// The lookup table is cut into this many parts by four bits of the hash, so
// that threads can fill the parts apart; each part probes within itself.
constexpr std::size_t kIndexParts = 16;

class PageIndex;

// Names collected for an index, folded, back to back, each with the other
// names of its part of the table. Lists filled apart (by threads) are then
// handed to the index together.
class NameList {
 public:
  // Adds `name`, cut to kMaxPageName bytes, for `index`. May throw
  // std::bad_alloc.
  void add(std::string_view name, const PageIndex& index);

 private:
  friend class PageIndex;
  struct Part {
    std::string arena;
    std::vector<std::uint8_t> len;  // of each name, until the index is built
  };
  Part parts_[kIndexParts];
};

class PageIndex {
 public:
  PageIndex() : key_(HashKey::process()) {}
  explicit PageIndex(const HashKey& key) : key_(key) {}
  ~PageIndex();
  PageIndex(const PageIndex&) = delete;
  PageIndex& operator=(const PageIndex&) = delete;

  // Longest name the index keeps; add() cuts longer ones.
  static constexpr std::size_t kMaxName = kMaxPageName;

  // Collects a name for build(). May throw std::bad_alloc.
  void add(std::string_view name);
  // Collects a list of names, filled for this index, for build(). May
  // throw std::bad_alloc.
  void add(NameList&& names);
  // Makes the lookup table over the collected names, on up to `threads`
  // threads (more than kIndexParts gain nothing). Throws std::bad_alloc
  // when the table cannot be had.
  void build(unsigned threads = 1);
  // Hash of a name already folded with fold_case().
  std::uint64_t hash(std::string_view folded) const;
  // The same hash of a folded name stored in whole 8-byte words, zero after
  // its `len` bytes up to the end of the word and the word after.
  std::uint64_t hash_padded(const char* folded, std::size_t len) const;
  // Hints that the slot for `hash` will be read soon. Inline: it is called
  // once per link, and a call costs more than the hint itself. GCC 12
  // silently drops __builtin_prefetch of some addresses (one behind a test
  // of the table, one that takes a multiply), so on x86-64 the instruction
  // is written out.
  void prefetch(std::uint64_t hash) const {
    if (!slots_) return;
    const char* at = reinterpret_cast<const char*>(home(hash));
#if defined(__GNUC__) && defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*at));
#elif defined(__GNUC__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
  }
  // True when a collected name equals `folded` (already folded) exactly.
  bool contains_folded(std::string_view folded, std::uint64_t hash) const;
  // contains_folded() for a name padded as for hash_padded().
  bool contains_padded(const char* folded, std::size_t len, std::uint64_t hash) const;
  // True when a collected name equals `name` without regard to case.
  bool contains(std::string_view name) const;
  // The most slots that build() visited to place one name (1 when every
  // name found its home slot free).
  std::size_t longest_probe() const { return longest_probe_; }

 private:
  static constexpr std::size_t kInline = 11;
  struct Slot {
    std::uint32_t tag;  // upper half of the hash, never 0; 0 marks an empty slot
    std::uint8_t len;
    // The name itself when it fits; else its first three bytes and then
    // where it is in its list's arena.
    char text[kInline];
  };
  static_assert(sizeof(Slot) == 16);

  friend class NameList;
  // The four bits below the tag pick the part.
  static constexpr std::size_t kParts = kIndexParts;
  static std::size_t part_of(std::uint64_t h) { return (h >> 28) & (kParts - 1); }
  struct Part {
    Slot* base = nullptr;
    std::size_t mask = 0;  // its size less one; sizes are powers of two
  };
  const Slot* home(std::uint64_t h) const {
    const Part& p = parts_[part_of(h)];
    return p.base + (h & p.mask);
  }

  static std::uint32_t tag_of(std::uint64_t h);
  bool matches(const Slot& s, std::string_view folded) const;
  void allocate(std::size_t count);
  // Places a name in its part; returns the slots visited.
  std::size_t insert(std::uint64_t hash, const char* at, std::size_t len);

  // The names; they stay where they are once build() has pointed to them.
  std::vector<NameList> lists_;
  Slot* slots_ = nullptr;  // slot_count_ of them, each part at most 3/4 full
  std::size_t slot_count_ = 0;
  Part parts_[kParts];
  std::size_t longest_probe_ = 0;
  HashKey key_;
};
