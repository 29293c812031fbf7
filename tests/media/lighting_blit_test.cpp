// darken_blit: the masked copy of raw pixel units at each depth.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lighting_fixtures.h"
#include "media/lighting.h"

namespace {

// Source units with zeros among them, long enough for the copy's runs of
// sixteen bytes and their tails; the destination's units are all 0xAA...,
// and one guard unit on each side must survive.
template <typename Unit>
void check_masked_copy(int depth) {
  lighting_use_depth(depth);
  const Unit mark = static_cast<Unit>(0xAAAAAAAAu);
  std::vector<Unit> src = {0, 1, 0, static_cast<Unit>(~Unit(0)), 7, 0, 0, 0x40};
  for (int k = 0; k < 45; k++) src.push_back(k % 3 == 0 ? 0 : static_cast<Unit>(Unit(1) << (k % (8 * sizeof(Unit)))));
  for (int count : {0, 1, 3, 8, 16, 17, 33, 53}) {
    std::vector<Unit> dest(src.size() + 2, mark);
    darken_blit(dest.data() + 1, src.data(), count);
    EXPECT_EQ(dest.front(), mark);
    EXPECT_EQ(dest.back(), mark);
    for (int i = 0; i < static_cast<int>(src.size()); i++) {
      const Unit expected = i < count && src[i] != 0 ? src[i] : mark;
      EXPECT_EQ(dest[i + 1], expected) << depth << " bpp, count " << count << ", unit " << i;
    }
  }
  std::vector<Unit> dest(src.size(), mark);
  darken_blit(dest.data(), src.data(), -5);
  EXPECT_EQ(dest, std::vector<Unit>(src.size(), mark));
}

TEST(LightingMaskedCopy, CopiesNonZeroUnitsOfTheScreenDepth) {
  check_masked_copy<uint8_t>(8);
  check_masked_copy<uint16_t>(15);
  check_masked_copy<uint16_t>(16);
  check_masked_copy<uint32_t>(32);
}

// A 32-bit unit whose only non-zero byte is the top one is still copied,
// and a 16-bit unit is never copied as a byte.
TEST(LightingMaskedCopy, TheWholeUnitDecides) {
  lighting_use_depth(32);
  const uint32_t src32[] = {0x01000000u, 0};
  uint32_t dest32[] = {5, 5};
  darken_blit(dest32, src32, 2);
  EXPECT_EQ(dest32[0], 0x01000000u);
  EXPECT_EQ(dest32[1], 5u);

  lighting_use_depth(16);
  const uint16_t src16[] = {0x0100, 0x0001};
  uint16_t dest16[] = {9, 9};
  darken_blit(dest16, src16, 2);
  EXPECT_EQ(dest16[0], 0x0100);
  EXPECT_EQ(dest16[1], 0x0001);
}

TEST(LightingMaskedCopy, CopiesNothingAt24BitsOrUnknownDepths) {
  for (int depth : {24, 12}) {
    lighting_use_depth(24);
    darken_init(depth);
    const uint8_t src[] = {1, 2, 3, 4, 5, 6};
    uint8_t dest[] = {9, 9, 9, 9, 9, 9};
    darken_blit(dest, src, 2);
    for (uint8_t v : dest) EXPECT_EQ(v, 9) << depth;
  }
}

}  // namespace
