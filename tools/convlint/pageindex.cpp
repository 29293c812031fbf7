#include "tools/convlint/pageindex.h"

#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <new>
#include <random>

namespace {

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

std::uint32_t PageIndex::tag_of(std::uint64_t h) {
  std::uint32_t t = static_cast<std::uint32_t>(h >> 32);
  return t == 0 ? 1 : t;
}

void NameList::add(std::string_view name) {
  if (name.size() > kMaxPageName) name = name.substr(0, kMaxPageName);
  std::size_t start = arena_.size();
  len_.push_back(static_cast<std::uint32_t>(name.size()));
  arena_.resize(start + name.size());
  fold_case(name, arena_.data() + start);
}

void PageIndex::add(std::string_view name) {
  if (lists_.empty()) lists_.emplace_back();
  lists_.back().add(name);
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
  if (slots_) munmap(slots_, (mask_ + 1) * sizeof(Slot));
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
  mask_ = count - 1;
}

void PageIndex::build() {
  std::size_t count = 0;
  for (const NameList& l : lists_) count += l.size();
  std::size_t size = 64;
  while (size - size / 4 < count + 1) {
    if (size > SIZE_MAX / 4 / sizeof(Slot)) throw std::bad_alloc();
    size *= 2;
  }
  allocate(size);

  // Hash a few names ahead of inserting them, so that each slot is already
  // on its way into the cache when it is needed.
  struct Hashed {
    std::uint64_t hash;
    const char* at;
    std::size_t len;
  };
  constexpr std::size_t kAhead = 8;
  Hashed ahead[kAhead];
  std::size_t list = 0;   // the next name to hash: list, index, offset
  std::size_t in_list = 0;
  std::size_t off = 0;
  std::size_t hashed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    while (hashed < count && hashed < i + kAhead) {
      while (in_list == lists_[list].size()) {
        ++list;
        in_list = 0;
        off = 0;
      }
      const NameList& l = lists_[list];
      Hashed& h = ahead[hashed % kAhead];
      h.at = l.arena_.data() + off;
      h.len = l.len_[in_list];
      h.hash = hash(std::string_view(h.at, h.len));
      prefetch(h.hash);
      off += h.len;
      ++in_list;
      ++hashed;
    }
    const Hashed& h = ahead[i % kAhead];
    std::string_view name(h.at, h.len);
    std::uint32_t tag = tag_of(h.hash);
    std::size_t home = h.hash & mask_;
    for (std::size_t j = home;; j = (j + 1) & mask_) {
      Slot& s = slots_[j];
      std::size_t probe = ((j - home) & mask_) + 1;
      if (probe > longest_probe_) longest_probe_ = probe;
      if (s.tag == 0) {
        s.tag = tag;
        s.len = static_cast<std::uint8_t>(name.size());
        if (name.size() <= kInline) {
          std::memcpy(s.text, name.data(), name.size());
        } else {
          std::memcpy(s.text, name.data(), 3);
          std::memcpy(s.text + 3, &h.at, sizeof h.at);
        }
        break;
      }
      if (s.tag == tag && matches(s, name)) break;  // a repeated name
    }
  }
  for (NameList& l : lists_) std::vector<std::uint32_t>().swap(l.len_);
}

bool PageIndex::contains_folded(std::string_view folded, std::uint64_t h) const {
  if (!slots_ || folded.size() > kMaxName) return false;
  std::uint32_t tag = tag_of(h);
  for (std::size_t j = h & mask_;; j = (j + 1) & mask_) {
    const Slot& s = slots_[j];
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
  for (std::size_t j = h & mask_;; j = (j + 1) & mask_) {
    const Slot& s = slots_[j];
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
