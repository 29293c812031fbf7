// The saved-game container behind a caller's 40-byte header.
#include "core/quillib.h"
#include "core/workdir.h"

#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"

using testutil::stdout_to_stderr;

namespace {

// Spells a 32-bit value as four bytes, lowest first, whatever the byte order of the host: le32(20)
// gives 0x14 and three zero bytes. A negative field is passed as its unsigned pattern, so
// 0xFFFFFFFF stands for -1.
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
  // The nameless last item ends the list and also marks where OBJECTS8 stops. FinishWad is given
  // no sizes, so they come from the gaps between neighbouring positions.
  list[2] = {itell(h), nullptr};
  FinishWad(h, list);
}

// GetWadEntry leaves the handle at the start of the entry's data, which is why iread can follow
// directly. The count n is the caller's and is not checked against the size in the directory.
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
  // Stored offsets count from the PWAD magic, not from the start of the file. The 12-byte header
  // puts "abc" at 12, "12345" at 15 and the directory at 20, which is file offset 60. MAP needs an
  // explicit length of 8, or the string would end at its first zero byte.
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
  // Nine letters whose first eight equal a stored name: comparing just the 8 name bytes would
  // wrongly match.
  EXPECT_EQ(entry_data("s.wad", "OBJECTS89", 3), "<none>");
}

TEST(Wad, EmptyDirectory) {
  WorkDir dir;
  IHANDLE *h = iopen_write("e.wad");
  iwrite(std::string(40, 0).data(), 40, h);
  StartWad(h);
  WADENTRY end[1] = {{itell(h), nullptr}};
  FinishWad(h, end);
  // With no data the directory offset is 12, right behind the header.
  EXPECT_EQ(slurp(dir.path() + "/e.wad").substr(40), "PWAD" + le32(0) + le32(12));
  EXPECT_EQ(entry_data("e.wad", "MAP", 1), "<none>");
}

// Damage to a sample WAD and what each entry then gives. The sample's
// directory starts at file offset 60: MAP's entry there, OBJECTS8's at 76,
// each an offset, a size and the 8 name bytes.
struct Damage {
  const char *what;
  size_t at;
  std::string bytes;
  // Both results default to not found, as damage to the header or directory offset loses both
  // entries.
  const char *map = "<none>";
  const char *objects = "<none>";
};

// Found by GoogleTest through argument lookup; without it a failing case is printed as raw bytes.
void PrintTo(const Damage &c, std::ostream *os) { *os << c.what; }

class WadDamaged : public testing::TestWithParam<Damage> {};

TEST_P(WadDamaged, FindsOnlyWhatLiesInsideTheFile) {
  WorkDir dir;
  write_sample("s.wad");
  std::string s = slurp(dir.path() + "/s.wad");
  // Replaces as many bytes as it inserts, so the file keeps its length and later offsets hold.
  s.replace(GetParam().at, GetParam().bytes.size(), GetParam().bytes);
  dir.write("d.wad", s);
  EXPECT_EQ(entry_data("d.wad", "MAP", 3), GetParam().map) << GetParam().what;
  EXPECT_EQ(entry_data("d.wad", "OBJECTS8", 5), GetParam().objects) << GetParam().what;
}

// Offsets 40, 44 and 48 are the magic, count and directory offset. Adding the 40 header bytes
// matters: 0x7FFFFFF0 + 40 no longer fits a signed 32-bit int, while an entry offset of -1 gives
// 39, a place inside the file that is still no entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, WadDamaged,
    testing::Values(Damage{"magic", 40, "QWAD"}, Damage{"huge count", 44, le32(0x7FFFFFFF)},
                    Damage{"negative count", 44, le32(0xFFFFFFFF)},
                    Damage{"directory past the end", 48, le32(4000)},
                    Damage{"negative directory", 48, le32(0xFFFFFFF0)},
                    Damage{"huge directory", 48, le32(0x7FFFFFF0)},
                    Damage{"huge entry offset", 60, le32(0x7FFFFFF0), "<none>", "12345"},
                    Damage{"entry offset past the end", 60, le32(1000), "<none>", "12345"},
                    Damage{"negative entry offset", 60, le32(0xFFFFFFFF), "<none>", "12345"},
                    Damage{"bytes after a name's end", 72, "junk", "abc", "12345"}),
    [](const testing::TestParamInfo<Damage> &i) { return "case" + std::to_string(i.index); });

TEST(Wad, AHandleStillBeingWrittenIsSearchedWithinWhatItHolds) {
  WorkDir dir;
  write_sample("s.wad");
  const std::string good = slurp(dir.path() + "/s.wad");
  std::string huge_dir = good;
  huge_dir.replace(48, 4, le32(0x7FFFFFF0));
  // The rows hold references, so good and huge_dir must outlive the loop.
  const struct {
    const std::string &bytes;
    const char *expect;
  } cases[] = {{good, "12345"}, {huge_dir, "<none>"}};
  for (const auto &c : cases) {
    IHANDLE *h = iopen_write("w.wad");
    iwrite(c.bytes.data(), static_cast<int>(c.bytes.size()), h);
    const int found = GetWadEntry(h, "OBJECTS8");
    char data[6] = {};
    if (found) iread(data, 5, h);
    iclose(h);
    EXPECT_EQ(found ? std::string(data) : "<none>", c.expect);
  }
}

// 42 bytes leave 2 after the caller's header, too few even for the magic.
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
  // Death tests match stderr alone, hence the redirection first. The exit happens in a child
  // process.
  EXPECT_EXIT((stdout_to_stderr(), write_long_name()), testing::ExitedWithCode(1),
              "FinishWad: entry name longer than 8 characters:[^\n]*\n[^\n]*NINECHARS");
}

// The in-memory forms: the same bytes as the file writer, and a lookup that
// tells an absent entry from one reaching outside the file or a directory
// that cannot be read.
TEST(WadInMemory, BuildsTheFileWritersBytes) {
  WorkDir dir;
  write_sample("s.wad");
  std::string built(40, 'H');
  const char *const names[] = {"MAP", "OBJECTS8"};
  const std::string blocks[] = {"abc", "12345"};
  wad_append(&built, names, blocks, 2);
  EXPECT_EQ(built, slurp(dir.path() + "/s.wad"));
}

TEST(WadInMemory, LookupIsBoundedByTheFile) {
  std::string good(40, 'H');
  const char *const names[] = {"MAP", "OBJECTS8"};
  const std::string blocks[] = {"abc", "12345"};
  wad_append(&good, names, blocks, 2);
  auto with = [&](size_t at, const std::string &bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const struct {
    const char *what;
    std::string file;
    const char *name;
    WadLookup expect;
    size_t offset, length;
  } cases[] = {
      {"found", good, "OBJECTS8", WAD_FOUND, 55, 5},
      {"first", good, "MAP", WAD_FOUND, 52, 3},
      {"absent", good, "PARTYBLK", WAD_ABSENT, 0, 0},
      {"case matters", good, "map", WAD_ABSENT, 0, 0},
      {"size past the end", with(80, le32(38)), "OBJECTS8", WAD_OUTSIDE, 0, 0},
      {"negative size", with(80, le32(0xFFFFFFFF)), "OBJECTS8", WAD_OUTSIDE, 0, 0},
      {"offset past the end", with(76, le32(0x7FFFFFF0)), "OBJECTS8", WAD_OUTSIDE, 0, 0},
      {"cut in the directory", good.substr(0, good.size() - 1), "MAP", WAD_DAMAGED, 0, 0},
      {"no header", good.substr(0, 45), "MAP", WAD_DAMAGED, 0, 0},
      {"magic", with(40, "QWAD"), "MAP", WAD_DAMAGED, 0, 0},
      {"huge count", with(44, le32(0x7FFFFFFF)), "MAP", WAD_DAMAGED, 0, 0},
      {"negative directory", with(48, le32(0xFFFFFFF0)), "MAP", WAD_DAMAGED, 0, 0},
  };
  for (const auto &c : cases) {
    size_t offset = 0, length = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(c.file.data());
    EXPECT_EQ(wad_find(bytes, c.file.size(), c.name, &offset, &length), c.expect) << c.what;
    if (c.expect == WAD_FOUND) {
      EXPECT_EQ(offset, c.offset) << c.what;
      EXPECT_EQ(length, c.length) << c.what;
    }
  }
}

}  // namespace
