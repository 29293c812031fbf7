#include "tools/convlint/pageindex.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <functional>
#include <new>

void fold_case(std::string_view in, char* out) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    out[i] = static_cast<char>(static_cast<unsigned>(c - 'A') < 26u ? c + ('a' - 'A') : c);
  }
}

std::uint64_t PageIndex::hash(std::string_view folded) {
  return static_cast<std::uint64_t>(std::hash<std::string_view>{}(folded));
}

std::uint32_t PageIndex::tag_of(std::uint64_t h) {
  std::uint32_t t = static_cast<std::uint32_t>(h >> 32);
  return t == 0 ? 1 : t;
}

void PageIndex::add(std::string_view name) {
  if (name.size() > kMaxName) name = name.substr(0, kMaxName);
  std::size_t start = arena_.size();
  len_.push_back(static_cast<std::uint32_t>(name.size()));
  arena_.resize(start + name.size());
  fold_case(name, arena_.data() + start);
}

bool PageIndex::matches(const Slot& s, std::string_view folded) const {
  if (s.len != folded.size()) return false;
  const char* text = s.text;
  if (s.len > kInline) {
    std::uint64_t off;
    std::memcpy(&off, s.text, sizeof off);
    text = arena_.data() + off;
  }
  return std::memcmp(text, folded.data(), folded.size()) == 0;
}

namespace {
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
}

// A large table is read at random, once per link: on huge pages its lookups
// do not also miss the address-translation cache. Zero-filled.
PageIndex::Slot* PageIndex::allocate_slots(std::size_t count) {
  std::size_t bytes = count * sizeof(Slot);
  void* p = nullptr;
  if (bytes >= kHugePage) {
    p = std::aligned_alloc(kHugePage, bytes);  // bytes is a power of two
#if defined(MADV_HUGEPAGE)
    if (p) madvise(p, bytes, MADV_HUGEPAGE);
#endif
  } else {
    p = std::malloc(bytes);
  }
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, bytes);
  return static_cast<Slot*>(p);
}

void PageIndex::FreeSlots::operator()(Slot* p) const { std::free(p); }

void PageIndex::build() {
  std::size_t count = len_.size();
  std::size_t size = 16;
  while (size - size / 4 < count + 1) {
    if (size > SIZE_MAX / 2 / sizeof(Slot)) throw std::bad_alloc();
    size *= 2;
  }
  slots_.reset(allocate_slots(size));
  mask_ = size - 1;
  std::size_t mask = mask_;

  // Hash a little ahead of inserting, so that the slot is already being
  // fetched when it is needed.
  constexpr std::size_t kAhead = 8;
  std::vector<std::uint64_t> ahead(kAhead);
  std::vector<std::uint64_t> offset(kAhead);
  std::uint64_t off = 0;
  std::size_t hashed = 0;
  auto hash_next = [&]() {
    std::string_view name(arena_.data() + off, len_[hashed]);
    std::uint64_t h = hash(name);
    ahead[hashed % kAhead] = h;
    offset[hashed % kAhead] = off;
    prefetch(h);
    off += len_[hashed];
    ++hashed;
  };
  for (std::size_t i = 0; i < count; ++i) {
    while (hashed < count && hashed < i + kAhead) hash_next();
    std::uint64_t h = ahead[i % kAhead];
    std::uint64_t at = offset[i % kAhead];
    std::string_view name(arena_.data() + at, len_[i]);
    std::uint32_t tag = tag_of(h);
    for (std::size_t j = h & mask;; j = (j + 1) & mask) {
      Slot& s = slots_[j];
      if (s.tag == 0) {
        s.tag = tag;
        s.len = static_cast<std::uint8_t>(name.size());
        if (name.size() <= kInline) {
          std::memcpy(s.text, name.data(), name.size());
        } else {
          std::memcpy(s.text, &at, sizeof at);
        }
        break;
      }
      if (s.tag == tag && matches(s, name)) break;  // a repeated name
    }
  }
  std::vector<std::uint32_t>().swap(len_);
}

void PageIndex::prefetch(std::uint64_t h) const {
#if defined(__GNUC__)
  if (slots_) __builtin_prefetch(&slots_[h & mask_]);
#else
  (void)h;
#endif
}

bool PageIndex::contains_folded(std::string_view folded, std::uint64_t h) const {
  if (!slots_ || folded.size() > kMaxName) return false;
  std::size_t mask = mask_;
  std::uint32_t tag = tag_of(h);
  for (std::size_t j = h & mask;; j = (j + 1) & mask) {
    const Slot& s = slots_[j];
    if (s.tag == 0) return false;
    if (s.tag == tag && matches(s, folded)) return true;
  }
}

bool PageIndex::contains(std::string_view name) const {
  if (name.size() > kMaxName) return false;
  char buf[kMaxName];
  fold_case(name, buf);
  std::string_view folded(buf, name.size());
  return contains_folded(folded, hash(folded));
}
