// Buffer byte order: both orders at every width, values with the top bit set
// (where shifting a promoted byte goes wrong), and the fixed-width forms.
#include "core/byteorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr unsigned char kHeader[] = {0x05, 0x00, 0x5E, 0xF1};
static_assert(get_le32(kHeader) == 0xF15E0005u, "usable in constant expressions");

struct Field {
  int n;
  uint64_t value;
  std::vector<unsigned char> le;  // the bytes in little-endian order
};

const Field kFields[] = {
    {1, 0x80, {0x80}},
    {2, 0xBEEF, {0xEF, 0xBE}},
    {2, 0x00FF, {0xFF, 0x00}},
    {3, 0xC0FFEE, {0xEE, 0xFF, 0xC0}},
    {4, 0xF15E0005, {0x05, 0x00, 0x5E, 0xF1}},
    {4, 0x80000000, {0x00, 0x00, 0x00, 0x80}},
    {8, 0x8123456789ABCDEFull, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x81}},
};

TEST(ByteOrder, BothOrdersAtEveryWidth) {
  for (const Field &f : kFields) {
    std::vector<unsigned char> be(f.le.rbegin(), f.le.rend());
    EXPECT_EQ(get_le(f.le.data(), f.n), f.value) << f.n;
    EXPECT_EQ(get_be(be.data(), f.n), f.value) << f.n;
    std::vector<unsigned char> out(f.n + 1, 0x55);  // the byte behind must stay
    put_le(out.data(), f.value, f.n);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + f.n), f.le) << f.n;
    EXPECT_EQ(out[f.n], 0x55);
    put_be(out.data(), f.value, f.n);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + f.n), be) << f.n;
    EXPECT_EQ(out[f.n], 0x55);
  }
}

TEST(ByteOrder, FixedWidthFormsAndNegativeWords) {
  unsigned char b[8];
  put_le32(b, static_cast<uint32_t>(int32_t{-2}));
  EXPECT_EQ(static_cast<int32_t>(get_le32(b)), -2);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[3], 0xFF);
  put_le16(b, 0x8001);
  EXPECT_EQ(get_le16(b), 0x8001);
  EXPECT_EQ(b[0], 0x01);
  put_le64(b, 0xFFFFFFFF00000001ull);
  EXPECT_EQ(get_le64(b), 0xFFFFFFFF00000001ull);
  // Reading does not care where the field starts.
  const unsigned char odd[] = {0x00, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(get_le32(odd + 1), 0x12345678u);
}

}  // namespace
