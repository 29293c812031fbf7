// The saved-game container behind a caller's 40-byte header.
#include "core/quillib.h"
#include "core/workdir.h"

#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"

using testutil::stdout_to_stderr;

namespace {

std::string le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Writes a WAD holding "MAP" = "abc" and "OBJECTS8" = "12345" behind a
// caller header of 40 bytes.
void write_sample(const char *path) {
  IHANDLE *h = iopen_write(path);
  iwrite(std::string(40, 'H').data(), 40, h);
  StartWad(h);
  WADENTRY list[3];
  list[0] = {itell(h), "MAP"};
  iwrite("abc", 3, h);
  list[1] = {itell(h), "OBJECTS8"};
  iwrite("12345", 5, h);
  list[2] = {itell(h), nullptr};
  FinishWad(h, list);
}

std::string entry_data(const char *path, const char *name, int n) {
  IHANDLE *h = iopen(path);
  std::string out;
  if (GetWadEntry(h, name)) {
    out.resize(static_cast<size_t>(n));
    iread(out.data(), n, h);
  } else {
    out = "<none>";
  }
  iclose(h);
  return out;
}

TEST(Wad, LayoutIsExact) {
  WorkDir dir;
  write_sample("s.wad");
  std::string expect = std::string(40, 'H') + "PWAD" + le32(2) + le32(20) + "abc" + "12345" +
                       le32(12) + le32(3) + std::string("MAP\0\0\0\0\0", 8) +  //
                       le32(15) + le32(5) + "OBJECTS8";
  EXPECT_EQ(slurp(dir.path() + "/s.wad"), expect);
}

TEST(Wad, EntriesAreFoundByExactName) {
  WorkDir dir;
  write_sample("s.wad");
  EXPECT_EQ(entry_data("s.wad", "MAP", 3), "abc");
  EXPECT_EQ(entry_data("s.wad", "OBJECTS8", 5), "12345");
  EXPECT_EQ(entry_data("s.wad", "map", 3), "<none>");  // case matters
  EXPECT_EQ(entry_data("s.wad", "MA", 3), "<none>");
  EXPECT_EQ(entry_data("s.wad", "OBJECTS89", 3), "<none>");
}

TEST(Wad, EmptyDirectory) {
  WorkDir dir;
  IHANDLE *h = iopen_write("e.wad");
  iwrite(std::string(40, 0).data(), 40, h);
  StartWad(h);
  WADENTRY end[1] = {{itell(h), nullptr}};
  FinishWad(h, end);
  EXPECT_EQ(slurp(dir.path() + "/e.wad").substr(40), "PWAD" + le32(0) + le32(12));
  EXPECT_EQ(entry_data("e.wad", "MAP", 1), "<none>");
}

struct Damage {
  const char *what;
  size_t at;
  std::string bytes;
};

void PrintTo(const Damage &c, std::ostream *os) { *os << c.what; }

class WadDamaged : public testing::TestWithParam<Damage> {};

TEST_P(WadDamaged, FindsNothing) {
  WorkDir dir;
  write_sample("s.wad");
  std::string s = slurp(dir.path() + "/s.wad");
  s.replace(GetParam().at, GetParam().bytes.size(), GetParam().bytes);
  dir.write("d.wad", s);
  EXPECT_EQ(entry_data("d.wad", "MAP", 3), "<none>") << GetParam().what;
  EXPECT_EQ(entry_data("d.wad", "OBJECTS8", 5), "<none>") << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, WadDamaged,
                         testing::Values(Damage{"magic", 40, "QWAD"}, Damage{"huge count", 44, le32(0x7FFFFFFF)},
                                         Damage{"negative count", 44, le32(0xFFFFFFFF)},
                                         Damage{"directory past the end", 48, le32(4000)},
                                         Damage{"negative directory", 48, le32(0xFFFFFFF0)}));

TEST(Wad, TooShortForAHeader) {
  WorkDir dir;
  dir.write("short.wad", std::string(42, 'x'));
  EXPECT_EQ(entry_data("short.wad", "MAP", 3), "<none>");
}

void write_long_name() {
  IHANDLE *h = iopen_write("l.wad");
  iwrite(std::string(40, 0).data(), 40, h);
  StartWad(h);
  WADENTRY list[2] = {{itell(h), "NINECHARS"}, {itell(h), nullptr}};
  FinishWad(h, list);
}

TEST(WadDeathTest, NamesLongerThanEightAreRefused) {
  WorkDir dir;
  EXPECT_EXIT((stdout_to_stderr(), write_long_name()), testing::ExitedWithCode(1),
              "FinishWad: entry name longer than 8 characters:[^\n]*\n[^\n]*NINECHARS");
}

}  // namespace
