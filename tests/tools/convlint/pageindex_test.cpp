// The page index under names chosen to collide: a file decides its page
// names, so the index must not let them pile into one run of slots.

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/convlint/pageindex.h"

namespace {

// 120-byte names whose eight-byte words differ only in their top bit, with
// an even number of words flipped. Under a hash that xors each word into
// its state and multiplies by an odd constant, a flipped top bit only ever
// flips the state's top bit, and the next flipped word flips it back: every
// such name of one class gets the same hash, whatever seed the state
// starts from. The class byte makes further groups of 16384.
std::vector<std::string> colliding_names(int classes) {
  std::vector<std::string> out;
  for (int c = 0; c < classes; ++c) {
    for (std::uint32_t subset = 0; subset < (1u << 14); ++subset) {
      std::string name(120, 'q');
      name[0] = static_cast<char>('a' + c);
      int flips = 0;
      for (int w = 0; w < 14; ++w) {
        if (subset & (1u << w)) {
          name[8 * w + 7] = static_cast<char>(0xf1);
          ++flips;
        }
      }
      if (flips % 2) name[8 * 14 + 7] = static_cast<char>(0xf1);
      out.push_back(name);
    }
  }
  return out;
}

// The unkeyed scheme such names defeat, seeded or not.
std::uint64_t xor_multiply_hash(const std::string& s, std::uint64_t seed) {
  std::uint64_t h = seed ^ (s.size() * 0x9e3779b97f4a7c15ull);
  for (std::size_t i = 0; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
  }
  return h;
}

TEST(PageIndexFlood, CraftedNamesReallyCollideUnderAnUnkeyedHash) {
  std::vector<std::string> names = colliding_names(1);
  for (std::uint64_t seed : {0ull, 12345ull, ~0ull}) {
    std::set<std::uint64_t> hashes;
    for (const std::string& n : names) hashes.insert(xor_multiply_hash(n, seed));
    EXPECT_EQ(hashes.size(), 1u) << seed;
  }
}

TEST(PageIndexFlood, CraftedNamesSpreadOverTheTable) {
  std::vector<std::string> names = colliding_names(5);  // 81920 names
  // Keys as the program draws them: random words (fixed here so that a
  // failure can be repeated), and this process's own.
  std::mt19937_64 draw(2024);
  std::vector<HashKey> keys;
  for (int i = 0; i < 4; ++i) keys.push_back(HashKey{{draw(), draw(), draw(), draw()}});
  keys.push_back(HashKey::process());
  for (const HashKey& key : keys) {
    PageIndex index(key);
    for (const std::string& n : names) index.add(n);
    index.build(4);  // its parts filled by threads, as the program does
    // Random homes at this load give runs of a few dozen slots; a flood
    // gives one run per class, tens of thousands long.
    EXPECT_LT(index.longest_probe(), 200u) << key.k[0];
    for (std::size_t i = 0; i < names.size(); i += 997) EXPECT_TRUE(index.contains(names[i])) << i;
    // An odd number of flipped words: the same shape, not a page.
    std::string absent = names[1];
    absent[8 * 14 + 7] = 'q';
    EXPECT_FALSE(index.contains(absent));
  }
}

TEST(PageIndexFlood, AnswersDoNotDependOnTheKey) {
  std::vector<std::string> names = {"start", "Room1", "room2", "a much longer page name than eleven bytes",
                                    std::string("nul\0inside", 10), "\xe9t\xe9"};
  std::vector<std::string> probes = {"START", "room1", "ROOM2", "room3", "A MUCH LONGER PAGE NAME THAN ELEVEN BYTES",
                                     std::string("NUL\0INSIDE", 10), "\xe9T\xe9", "\xc9t\xc9", "", "exit"};
  PageIndex a(HashKey{{1, 2, 3, 4}});
  PageIndex b(HashKey{{0xdeadbeef, 99, 1ull << 63, 5}});
  for (const std::string& n : names) {
    a.add(n);
    b.add(n);
  }
  a.build();
  b.build();
  const bool expected[] = {true, true, true, false, true, true, true, false, false, false};
  for (std::size_t i = 0; i < probes.size(); ++i) {
    EXPECT_EQ(a.contains(probes[i]), expected[i]) << i;
    EXPECT_EQ(b.contains(probes[i]), expected[i]) << i;
  }
}

}  // namespace
