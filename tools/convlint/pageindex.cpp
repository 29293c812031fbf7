#include "tools/convlint/pageindex.h"

#include <cstring>
#include <functional>
#include <new>

void fold_case(std::string_view in, char* out) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
}

std::size_t PageIndex::hash_of(std::string_view folded) {
  return std::hash<std::string_view>{}(folded);
}

std::string_view PageIndex::entry_name(std::uint32_t entry) const {
  std::uint64_t start = offsets_[entry - 1];
  std::uint64_t end = offsets_[entry];
  return std::string_view(arena_.data() + start, end - start);
}

void PageIndex::grow() {
  std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  std::vector<Slot> bigger(size, Slot{0, 0});
  std::size_t mask = size - 1;
  for (std::uint32_t e = 1; e < offsets_.size(); ++e) {
    std::size_t h = hash_of(entry_name(e));
    std::size_t i = h & mask;
    while (bigger[i].entry != 0) i = (i + 1) & mask;
    bigger[i] = Slot{static_cast<std::uint32_t>(h), e};
  }
  slots_.swap(bigger);
}

void PageIndex::insert(std::string_view name) {
  if (offsets_.empty()) offsets_.push_back(0);
  // Every entry number must fit a slot, and the table stays at most half full.
  if (offsets_.size() >= UINT32_MAX) throw std::bad_alloc();
  if (slots_.empty() || offsets_.size() * 2 > slots_.size()) grow();

  std::size_t start = arena_.size();
  arena_.resize(start + name.size());
  fold_case(name, arena_.data() + start);
  std::string_view folded(arena_.data() + start, name.size());

  std::size_t h = hash_of(folded);
  std::size_t mask = slots_.size() - 1;
  std::uint32_t h32 = static_cast<std::uint32_t>(h);
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.entry == 0) {
      offsets_.push_back(arena_.size());
      slots_[i] = Slot{h32, static_cast<std::uint32_t>(offsets_.size() - 1)};
      return;
    }
    if (s.hash == h32 && entry_name(s.entry) == folded) {
      arena_.resize(start);  // already known
      return;
    }
  }
}

bool PageIndex::contains(std::string_view name) const {
  if (slots_.empty()) return false;
  // Probes are at most one line piece long; longer ones cannot be names.
  char buf[1024];
  if (name.size() > sizeof buf) return false;
  fold_case(name, buf);
  std::string_view folded(buf, name.size());
  std::size_t h = hash_of(folded);
  std::size_t mask = slots_.size() - 1;
  std::uint32_t h32 = static_cast<std::uint32_t>(h);
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.entry == 0) return false;
    if (s.hash == h32 && entry_name(s.entry) == folded) return true;
  }
}

void PageIndex::clear() {
  std::string().swap(arena_);
  std::vector<std::uint64_t>().swap(offsets_);
  std::vector<Slot>().swap(slots_);
}
