#include "tools/convlint/pageindex.h"

#include <sys/mman.h>

#include <array>
#include <chrono>
#include <cstring>
#include <new>
#include <random>

#include "tools/convlint/parallel.h"

namespace {

// `n` must be at most 8; with fewer, the remaining bytes in memory order stay zero.
std::uint64_t load(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

// The folded 128-bit product: a change in any bit of either factor moves
// about half of the result's bits.
inline std::uint64_t mum(std::uint64_t a, std::uint64_t b) {
  unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

std::uint64_t draw_word(std::random_device& rd) {
  return static_cast<std::uint64_t>(rd()) << 32 ^ rd();
}

}  // namespace

void fold_case(std::string_view in, char* out) {
  std::size_t i = 0;
  for (; i + 8 <= in.size(); i += 8) {
    std::uint64_t w = fold_word(load(in.data() + i, 8));
    std::memcpy(out + i, &w, 8);
  }
  // The tail is written back at its own length, so `out` needs no room beyond the name.
  if (i < in.size()) {
    std::uint64_t w = fold_word(load(in.data() + i, in.size() - i));
    std::memcpy(out + i, &w, in.size() - i);
  }
}

const HashKey& HashKey::process() {
  static const HashKey key = [] {
    HashKey k{};
    try {
      std::random_device rd;
      for (std::uint64_t& w : k.k) w = draw_word(rd);
    } catch (...) {
      // No random source: the clock and where the stack lies still differ
      // from run to run, which is all that a file cannot foresee.
      std::uint64_t t = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      std::uint64_t a = reinterpret_cast<std::uintptr_t>(&k);
      for (std::size_t i = 0; i < 4; ++i) k.k[i] = mum(t ^ (0x9e3779b97f4a7c15ull * (i + 1)), a | 1);
    }
    return k;
  }();
  return key;
}

std::uint64_t PageIndex::hash(std::string_view folded) const {
  std::uint64_t h = key_.k[0] ^ folded.size();
  std::size_t i = 0;
  for (; i + 8 <= folded.size(); i += 8) h = mum(load(folded.data() + i, 8) ^ key_.k[1], h ^ key_.k[2]);
  if (i < folded.size()) h = mum(load(folded.data() + i, folded.size() - i) ^ key_.k[1], h ^ key_.k[2]);
  return mum(h ^ key_.k[3], folded.size() ^ key_.k[0]);
}

std::uint64_t PageIndex::hash_padded(const char* folded, std::size_t len) const {
  std::uint64_t h = key_.k[0] ^ len;
  std::size_t i = 0;
  for (; i + 8 <= len; i += 8) h = mum(load(folded + i, 8) ^ key_.k[1], h ^ key_.k[2]);
  if (i < len) h = mum(load(folded + i, 8) ^ key_.k[1], h ^ key_.k[2]);
  return mum(h ^ key_.k[3], len ^ key_.k[0]);
}

// Zero marks an empty slot, so a hash whose upper half is 0 gets tag 1.
std::uint32_t PageIndex::tag_of(std::uint64_t h) {
  std::uint32_t t = static_cast<std::uint32_t>(h >> 32);
  return t == 0 ? 1 : t;
}

void NameList::add(std::string_view name, const PageIndex& index) {
  if (name.size() > kMaxPageName) name = name.substr(0, kMaxPageName);
  char folded[kMaxPageName];
  fold_case(name, folded);
  std::string_view f(folded, name.size());
  Part& part = parts_[PageIndex::part_of(index.hash(f))];
  part.len.push_back(static_cast<std::uint8_t>(f.size()));
  part.arena.append(f);
}

void PageIndex::add(std::string_view name) {
  if (lists_.empty()) lists_.emplace_back();
  lists_.back().add(name, *this);
}

void PageIndex::add(NameList&& names) { lists_.push_back(std::move(names)); }

bool PageIndex::matches(const Slot& s, std::string_view folded) const {
  if (s.len != folded.size()) return false;
  if (s.len <= kInline) return std::memcmp(s.text, folded.data(), s.len) == 0;
  if (std::memcmp(s.text, folded.data(), 3) != 0) return false;
  const char* at;
  std::memcpy(&at, s.text + 3, sizeof at);
  return std::memcmp(at, folded.data(), s.len) == 0;
}

PageIndex::~PageIndex() {
  if (slots_) munmap(slots_, slot_count_ * sizeof(Slot));
}

// Fresh anonymous memory comes zero-filled, which is an empty table. A large
// table is read at random, once per link: on huge pages its lookups do not
// also miss the address-translation cache.
void PageIndex::allocate(std::size_t count) {
  std::size_t bytes = count * sizeof(Slot);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
  if (bytes >= (2u << 20)) madvise(p, bytes, MADV_HUGEPAGE);
#endif
  slots_ = static_cast<Slot*>(p);
  slot_count_ = count;
}

std::size_t PageIndex::insert(std::uint64_t h, const char* at, std::size_t len) {
  std::string_view name(at, len);
  Part& part = parts_[part_of(h)];
  std::uint32_t tag = tag_of(h);
  std::size_t home = h & part.mask;
  for (std::size_t j = home;; j = (j + 1) & part.mask) {
    Slot& s = part.base[j];
    if (s.tag == 0) {
      s.tag = tag;
      s.len = static_cast<std::uint8_t>(len);
      if (len <= kInline) {
        std::memcpy(s.text, at, len);
      } else {
        std::memcpy(s.text, at, 3);
        std::memcpy(s.text + 3, &at, sizeof at);
      }
      return ((j - home) & part.mask) + 1;
    }
    if (s.tag == tag && matches(s, name)) return ((j - home) & part.mask) + 1;  // a repeated name
  }
}

void PageIndex::build(unsigned threads) {
  std::size_t size[kParts];
  std::size_t slots = 0;
  std::size_t all_names = 0;
  for (std::size_t p = 0; p < kParts; ++p) {
    std::size_t names = 0;
    for (const NameList& l : lists_) names += l.parts_[p].len.size();
    all_names += names;
    size[p] = 8;  // a small file's table stays small
    while (size[p] - size[p] / 4 < names + 1) {
      if (size[p] > SIZE_MAX / 4 / sizeof(Slot) / kParts) throw std::bad_alloc();
      size[p] *= 2;
    }
    slots += size[p];
  }
  allocate(slots);
  // Starting a thread costs about as much as placing a few thousand names.
  constexpr std::size_t kNamesPerThread = 16384;
  if (threads > 1 && all_names / kNamesPerThread < threads) {
    threads = static_cast<unsigned>(all_names / kNamesPerThread);
    if (threads == 0) threads = 1;
  }
  for (std::size_t p = 0, at = 0; p < kParts; at += size[p], ++p) {
    parts_[p].base = slots_ + at;
    parts_[p].mask = size[p] - 1;
  }

  // Each part is filled, and its memory first touched, by one thread, in
  // the order the names were collected. A few names are hashed ahead of
  // being placed, so that each slot is already on its way into the cache
  // when it is needed.
  std::size_t longest[kParts] = {};
  run_parallel(kParts, threads, [&](std::size_t p) {
    struct Hashed {
      std::uint64_t hash;
      const char* at;
      std::size_t len;
    };
    constexpr std::size_t kAhead = 8;
    Hashed ahead[kAhead];
    std::size_t list = 0;  // the next name to hash: list, index, place
    std::size_t in_list = 0;
    const char* at = nullptr;
    auto next = [&](Hashed& h) {
      for (;;) {
        if (list == lists_.size()) return false;
        const NameList::Part& part = lists_[list].parts_[p];
        if (in_list == 0) at = part.arena.data();
        if (in_list < part.len.size()) {
          h.at = at;
          h.len = part.len[in_list++];
          at += h.len;
          h.hash = hash(std::string_view(h.at, h.len));
          prefetch(h.hash);
          return true;
        }
        ++list;
        in_list = 0;
      }
    };
    std::size_t hashed = 0;  // names hashed into the ring, and placed
    std::size_t placed = 0;
    bool more = true;
    while (more && hashed < kAhead) {
      if (next(ahead[hashed])) {
        ++hashed;
      } else {
        more = false;
      }
    }
    while (placed < hashed) {
      Hashed h = ahead[placed++ % kAhead];
      if (more) {
        if (next(ahead[hashed % kAhead])) {
          ++hashed;
        } else {
          more = false;
        }
      }
      std::size_t probe = insert(h.hash, h.at, h.len);
      if (probe > longest[p]) longest[p] = probe;
    }
  });
  for (std::size_t p = 0; p < kParts; ++p) {
    if (longest[p] > longest_probe_) longest_probe_ = longest[p];
  }
  for (NameList& l : lists_) {
    for (NameList::Part& part : l.parts_) std::vector<std::uint8_t>().swap(part.len);
  }
}

bool PageIndex::contains_folded(std::string_view folded, std::uint64_t h) const {
  if (!slots_ || folded.size() > kMaxName) return false;
  const Part& part = parts_[part_of(h)];
  std::uint32_t tag = tag_of(h);
  for (std::size_t j = h & part.mask;; j = (j + 1) & part.mask) {
    const Slot& s = part.base[j];
    if (s.tag == 0) return false;
    if (s.tag == tag && matches(s, folded)) return true;
  }
}

bool PageIndex::contains_padded(const char* folded, std::size_t len, std::uint64_t h) const {
  if (!slots_ || len > kMaxName) return false;
  std::uint32_t tag = tag_of(h);
  if (len > kInline) return contains_folded(std::string_view(folded, len), h);
  // Short names: both sides are zero after the name, so two overlapping
  // words cover the eleven bytes.
  std::uint64_t a0 = load(folded, 8);
  std::uint64_t a1 = load(folded + kInline - 8, 8);
  const Part& part = parts_[part_of(h)];
  for (std::size_t j = h & part.mask;; j = (j + 1) & part.mask) {
    const Slot& s = part.base[j];
    if (s.tag == 0) return false;
    if (s.tag == tag && s.len == len && load(s.text, 8) == a0 &&
        load(s.text + kInline - 8, 8) == a1) {
      return true;
    }
  }
}

bool PageIndex::contains(std::string_view name) const {
  if (name.size() > kMaxName) return false;
  char buf[kMaxName];
  fold_case(name, buf);
  std::string_view folded(buf, name.size());
  return contains_folded(folded, hash(folded));
}
