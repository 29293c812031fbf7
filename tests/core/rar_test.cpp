// Archives built by the test writer: checking, scanning, mounting, the
// index and reading members in place.
#include "core/quillib.h"
#include "core/rar_writer.h"
#include "core/workdir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/testutil.h"

using rartest::Member;
using testutil::stdout_to_stderr;

namespace {

// Asks for 64 bytes more than the reported length, so a read that runs on past the end of a file
// or archive member shows up as extra text instead of being cut off unnoticed. The string is then
// shrunk to the count iread returns, and reading starts at the handle's current position, so after
// a seek only the rest comes back.
std::string read_all(IHANDLE *h) {
  std::string out(static_cast<size_t>(ifilelength(h)) + 64, '\0');
  out.resize(static_cast<size_t>(iread(out.data(), static_cast<int>(out.size()), h)));
  return out;
}

std::string read_named(const char *name) {
  IHANDLE *h = iopen(name);
  std::string s = read_all(h);
  iclose(h);
  return s;
}

// Runs a test with the boot log in the work directory, so that the
// archive messages can be read back.
class LoggedDir {
 public:
  // The dir member is built before this body runs, so its path is ready for the log. Any log that
  // is already open is stopped first.
  LoggedDir() {
    ilog_stop();
    ilog_start((dir.path() + "/bootlog.txt").c_str(), (dir.path() + "/bootlog.prv").c_str());
  }
  // The destructor body runs before dir is destroyed, so the log is closed while its directory
  // still exists.
  ~LoggedDir() { ilog_stop(); }
  std::string log() const { return slurp(dir.path() + "/bootlog.txt"); }
  WorkDir dir;
};

// The first name mixes case and uses a backslash, so finding it as data/hero.cel shows that both
// are normalised. Its data is 12 bytes long, the length the position checks below count on.
const std::vector<Member> kTwo = {{"Data\\Hero.CEL", "HEROHEROHERO"}, {"readme.txt", "second member"}};

// One archive image and the result check_rar_file must give for it: 0 accepted, -1 not readable as
// a file, -2 damaged or not an archive, -3 holding a compressed member.
struct CheckCase {
  const char *what;
  std::string bytes;  // empty: the file is not there at all
  int expect;
  bool directory = false;  // a directory stands where the archive should be
};

void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.what; }

std::vector<CheckCase> check_cases() {
  using namespace rartest;
  // The damaged cases start from this image or from hand-made blocks. Cutting 5 bytes off it
  // leaves 8 of the last member's 13 data bytes, while cutting the 21-byte 0x7a block to 20 leaves
  // its added data one byte short.
  std::string good = archive(kTwo);
  // The name starts at offset 32 of the block and the header is 35 bytes long, so only 3 name
  // bytes exist where the size field claims 200.
  std::string bad_name_size =  // name size points past the header
      marker() + block(0x74, 0, le32(3) + std::string(10, '\0') + "0" + le16(200) + le32(0) + "abc", "abc");
  return {
      {"stored", good, 0},
      {"missing", "", -1},
      {"a directory", "", -1, true},
      {"not rar", "PK\x03\x04 something else", -2},
      {"compressed member", archive({{"a.txt", "plain"}, {"b.txt", "squeezed data", true}}), -3},
      {"truncated inside a member", good.substr(0, good.size() - 5), -2},
      {"partial header at the end", good + std::string("\x01\x02\x03", 3), -2},
      {"header size zero", marker() + std::string("\0\0\x7a\0\0\0\0", 7), -2},
      {"header shorter than its fixed part", marker() + std::string("\0\0\x7a\0\0\x05\0", 7), -2},
      {"add size past the end", marker() + block(0x7a, 0, "", std::string(10, 'x')).substr(0, 20), -2},
      {"file header too short", marker() + block(0x74, 0, std::string(8, '\0'), "zz"), -2},
      {"name size past the header", bad_name_size, -2},
      {"stored member longer than its block",
       marker() + block(0x74, 0, le32(999) + std::string(10, '\0') + "0" + le16(1) + le32(0) + "n", "abc"), -2},
      {"other blocks are skipped", marker() + archive_header() + block(0x7a, 0, "sub", "extra data") +
                                       file_block({"x", "y"}), 0},
      {"empty archive", marker() + archive_header(), 0},
  };
}

class RarCheck : public testing::TestWithParam<CheckCase> {};

// Runs the checker and then the scanner on the same bytes. The scanner's return value is left open
// for -2, because a file that is no archive at all scans with 0, and for -3 nothing is required of
// the scan.
TEST_P(RarCheck, ResultCode) {
  WorkDir dir;
  // Empty bytes mean that no file is written, which serves both the missing case and the directory
  // case.
  if (!GetParam().bytes.empty()) dir.write("a.rar", GetParam().bytes);
  // Writing a file below a.rar turns a.rar itself into a directory.
  if (GetParam().directory) dir.write("a.rar/inside", "x");
  EXPECT_EQ(check_rar_file("a.rar"), GetParam().expect) << GetParam().what;
  // A damaged archive is never followed: scanning it adds nothing.
  int before = ifile_count();
  int rc = scan_rar_file("a.rar");
  if (GetParam().expect == -2 || GetParam().expect == -1) {
    EXPECT_EQ(ifile_count(), before) << GetParam().what;
  }
  if (GetParam().expect == -1) {
    EXPECT_NE(rc, 0);
  }
  if (GetParam().expect == 0) {
    EXPECT_EQ(rc, 0);
  }
}

// Test names may hold only letters, digits and underscores, so the index is used and the readable
// text goes into the failure messages. Inserting a case in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, RarCheck, testing::ValuesIn(check_cases()),
                         [](const testing::TestParamInfo<CheckCase> &i) { return "case" + std::to_string(i.index); });

// Follows one member from index lookup to byte access. Lengths, positions and end of file have to
// be counted from the member's own start, although the handle is open on the whole archive.
TEST(RarScan, MembersAreReadInPlaceWithPositionsOfTheirOwn) {
  WorkDir dir;
  dir.write("game.rar", rartest::archive(kTwo));
  dir.touch("game.rar", 1234567);
  ASSERT_EQ(scan_rar_file("game.rar"), 0);
  ifile_hash();
  EXPECT_EQ(ifile_count(), 2);
  // A result of 3 means the name was found in the index, not on disk.
  EXPECT_EQ(iexist("data/hero.cel"), 3);
  EXPECT_EQ(iexist("DATA/HERO.CEL"), 3);  // lookups ignore case
  // A member has the modification time of its archive.
  EXPECT_EQ(igettime("data/hero.cel"), 1234567);
  char buf[IFILE_PATHMAX];
  EXPECT_EQ(loadfile("Data\\Hero.cel", buf), buf);

  IHANDLE *h = iopen("data/hero.cel");
  EXPECT_STREQ(h->name, "game.rar");
  // In this archive the data starts at byte 65: 7 for the marker, 13 for the archive header and 45
  // for the file header with its 13-byte name.
  EXPECT_GT(h->base, 0);
  EXPECT_EQ(ifilelength(h), 12);
  EXPECT_EQ(itell(h), 0);
  char b[13] = {};
  EXPECT_EQ(iread(b, 11, h), 11);
  // After 11 of 12 bytes one is left. End of file is reported as soon as the last byte has been
  // taken, without a failed read first, unlike feof.
  EXPECT_EQ(ieof(h), 0);
  EXPECT_EQ(igetc(h), 'O');
  EXPECT_EQ(ieof(h), 1);
  EXPECT_EQ(igetc(h), -1);  // the next member's bytes are not this file's
  // Four back from the end of 12 gives position 8, still relative to the member.
  iseek(h, -4, 2);
  EXPECT_EQ(itell(h), 8);
  EXPECT_EQ(read_all(h), "HERO");
  iseek(h, 0, 0);
  EXPECT_EQ(read_all(h), "HEROHEROHERO");
  iclose(h);
  EXPECT_EQ(read_named("readme.txt"), "second member");

  // Seeking before a member's start does not reach the member in front of it.
  h = iopen("readme.txt");
  // The seek is accepted and the position goes negative, but reads from there give nothing.
  // Without that rule they would return bytes of this member's header.
  iseek(h, -4, 0);
  EXPECT_EQ(itell(h), -4);
  EXPECT_EQ(read_all(h), "");
  EXPECT_EQ(igetc(h), -1);
  iclose(h);
}

// The same name exists in the archive and on disk, both under the prefix, so the text that comes
// back tells which copy was chosen.
TEST(RarScan, ProjectPrefixedMembersResolveLikeProjectFiles) {
  WorkDir dir;
  dir.write("game.rar", rartest::archive({{"demo/resource.txt", "from archive"}}));
  dir.write("demo/resource.txt", "from disk");
  // The cast is there because the variable is a plain char pointer. It points at a literal, so the
  // text must not be written to or freed.
  ifile_prefix = const_cast<char *>("demo/");
  scan_rar_file("game.rar");
  EXPECT_EQ(iexist("resource.txt"), 3);
  EXPECT_EQ(read_named("resource.txt"), "from archive");
  // Bypassing the index reaches the disk copy.
  IHANDLE *h = iopen_readfile("resource.txt");
  EXPECT_EQ(read_all(h), "from disk");
  iclose(h);
}

// A packed member claims its unpacked size, which reaches past its block
// (here past the end of the file: the harness of fuzz/harness/rar.cpp read
// fewer bytes than the member's length). Only stored members are indexed.
TEST(RarScan, PackedMembersAreNotIndexed) {
  using namespace rartest;
  WorkDir dir;
  std::string found_by_fuzzing(
      "Rar!\x1a\x07\x00\x00\x00\x73\x00\x00\x0d\x00\x00\x00\x00\x00\x00\x00\x00\x00\x74\x00\x80\x2a"
      "\x00\x04\x00\x00\x00\x00\x00\x00\x00\x74\x00\x80\x2a\x00\x04\x00\x00\x00\x04\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x31\x5a\x2b\x2e\x14\x64\x2e\x62\x69\x6e\x01\x02\x03\x04",
      66);
  dir.write("found.rar", found_by_fuzzing);
  dir.write("mixed.rar", archive({{"a.txt", "plain"}, {"b.txt", "squeezed data", true}}));
  EXPECT_EQ(scan_rar_file("found.rar"), 0);
  EXPECT_EQ(scan_rar_file("mixed.rar"), 0);
  ifile_hash();
  EXPECT_EQ(ifile_count(), 1);
  EXPECT_EQ(read_named("a.txt"), "plain");
  EXPECT_EQ(iexist("b.txt"), 0);
}

// Scanning tells a readable file that is no archive (0, nothing added) from one that cannot be
// opened (non-zero). check_rar_file is stricter and gives -2 for the first kind.
TEST(RarScan, NotAnArchiveAddsNothing) {
  WorkDir dir;
  dir.write("plain.rar", "just some text");
  EXPECT_EQ(scan_rar_file("plain.rar"), 0);
  EXPECT_NE(scan_rar_file("absent.rar"), 0);
  EXPECT_EQ(ifile_count(), 0);
}

// Mounting goes from the last registered archive to the first, and a later entry replaces an
// earlier one of the same name. So one.rar, mounted last, supplies shared.txt, and the four
// members make three entries because names match without regard to case.
TEST(RarMount, FirstRegisteredArchiveWinsAndLogsTheOrder) {
  LoggedDir t;
  t.dir.write("one.rar", rartest::archive({{"shared.txt", "from one"}, {"only1.txt", "1"}}));
  t.dir.write("two.rar", rartest::archive({{"SHARED.TXT", "from two"}, {"only2.txt", "2"}}));
  adddatafile("one.rar");
  adddatafile("two.rar");
  mountdatafiles();
  EXPECT_EQ(ifile_count(), 3);
  EXPECT_EQ(read_named("shared.txt"), "from one");
  EXPECT_EQ(read_named("only2.txt"), "2");
  EXPECT_EQ(t.log(), "Mounting datafiles:\n  two.rar\n  one.rar\n");
}

TEST(RarMount, NothingRegisteredDoesNothing) {
  LoggedDir t;
  mountdatafiles();
  // The log file comes into being with the first message, so silence leaves no file and slurp
  // returns its placeholder.
  EXPECT_EQ(t.log(), "<missing>");
}

// Checks once with a good archive alone and again with three bad ones added, so the flag is seen
// at 0 before it is seen at 1. The second report lists the archives in reverse order of
// registration, and a bad one does not stop the check of the rest.
TEST(RarCheckAll, OneLinePerArchiveLastFirstAndWarningsFlagged) {
  LoggedDir t;
  t.dir.write("ok.rar", rartest::archive(kTwo));
  t.dir.write("packed.rar", rartest::archive({{"p", "packed bytes", true}}));
  t.dir.write("junk.rar", "junk");
  adddatafile("ok.rar");
  checkdatafiles();
  EXPECT_EQ(datafile_warning, 0);
  adddatafile("gone.rar");
  adddatafile("junk.rar");
  adddatafile("packed.rar");
  checkdatafiles();
  EXPECT_EQ(datafile_warning, 1);
  EXPECT_EQ(t.log(),
            "Checking datafiles:\n"
            "  ok.rar - Ok\n"
            "Checking datafiles:\n"
            "  packed.rar - Warning: RAR file must be uncompressed (use STORE method)\n"
            "  junk.rar - Warning: Not a proper RAR file\n"
            "  gone.rar - Warning: could not find datafile\n"
            "  ok.rar - Ok\n");
}

// Having no archives is a normal way to run: it is reported in the log but does not raise the
// warning flag.
TEST(RarCheckAll, NoneRegistered) {
  LoggedDir t;
  checkdatafiles();
  EXPECT_EQ(t.log(), "Checking datafiles:\n  No datafiles, loading straight from disk\n");
  EXPECT_EQ(datafile_warning, 0);
}

// The archive in this test is dated 5000000, so a loose time of 6000000 is newer and 4000000
// older. Only a newer file together with devmode 1 takes the member's place.
struct LooseCase {
  int devmode;
  long loose_time;  // 0: no loose file
  const char *expect;
};

void PrintTo(const LooseCase &c, std::ostream *os) { *os << "devmode " << c.devmode << " loose time " << c.loose_time; }

class RarDevmode : public testing::TestWithParam<LooseCase> {};

TEST_P(RarDevmode, NewerLooseFileReplacesTheMember) {
  WorkDir dir;
  dir.write("game.rar", rartest::archive({{"gfx/a.cel", "archived"}}));
  dir.touch("game.rar", 5000000);
  if (GetParam().loose_time) {
    dir.write("gfx/a.cel", "loose copy");
    dir.touch("gfx/a.cel", GetParam().loose_time);
  }
  quil_devmode = GetParam().devmode;
  adddatafile("game.rar");
  scan_rar_file("game.rar");
  EXPECT_EQ(read_named("gfx/a.cel"), GetParam().expect);
  // Whichever copy is read must also supply the time, so the expected time is derived from the
  // expected text.
  bool replaced = std::string(GetParam().expect) == "loose copy";
  EXPECT_EQ(igettime("gfx/a.cel"), replaced ? GetParam().loose_time : 5000000);
}

INSTANTIATE_TEST_SUITE_P(Cases, RarDevmode,
                         testing::Values(LooseCase{1, 6000000, "loose copy"}, LooseCase{1, 4000000, "archived"},
                                         LooseCase{1, 0, "archived"}, LooseCase{0, 6000000, "archived"}));

// The last two arguments are the length and the offset inside the container: 4 bytes from offset 5
// of 0123456789 are 5678. The second attachment differs only in case and replaces the first, which
// keeps the count at 1.
TEST(RarIndex, AttachReplacesByNameAndNeedsAContainer) {
  WorkDir dir;
  dir.write("box", "0123456789");
  EXPECT_EQ(ifile_attach("a.txt", "nobox", 3, 0), 0);
  EXPECT_EQ(ifile_attach("a.txt", "box", 3, 0), 1);
  EXPECT_EQ(ifile_attach("A.TXT", "box", 4, 5), 1);
  EXPECT_EQ(ifile_count(), 1);
  EXPECT_EQ(read_named("a.txt"), "5678");
}

TEST(RarIndex, BinarySearchFindsEveryEntryWhateverTheOrderOfAttachment) {
  WorkDir dir;
  dir.write("box", std::string(4000, 'z'));
  std::vector<std::string> names;
  // 7919 shares no factor with 1000, so the 500 numbers are all different and arrive out of order:
  // 0, 919, 838 and so on. A repeated name would only replace an entry and shrink the index.
  for (int i = 0; i < 500; i++) names.push_back("n" + std::to_string((i * 7919) % 1000) + ".dat");
  for (size_t i = 0; i < names.size(); i++) ifile_attach(names[i].c_str(), "box", 1, static_cast<int>(i));
  ifile_hash();
  for (const std::string &n : names) EXPECT_EQ(iexist(n.c_str()), 3) << n;
  EXPECT_NE(iexist("n1001.dat"), 3);
  EXPECT_NE(iexist("n.dat"), 3);
}

// The block runs in a child process, so the full index does not carry over into other tests.
// Output is sent to stderr first because that is the stream a death test matches.
TEST(RarIndexDeathTest, TheIndexHoldsAtMost8192Names) {
  WorkDir dir;
  dir.write("box", "b");
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        char name[32];
        for (int i = 0; i < 8192; i++) {
          snprintf(name, sizeof name, "f%05d", i);
          ifile_attach(name, "box", 1, 0);
        }
        ifile_attach("f00017", "box", 1, 0);  // a name already there only replaces
        fprintf(stderr, "count %d\n", ifile_count());
        ifile_attach("one-too-many", "box", 1, 0);
      },
      testing::ExitedWithCode(1), "count 8192\n(.|\n)*ifile_attach: Too many files(.|\n)*one-too-many");
}

// Pins the limit from both sides: 2047 characters pass, 2048 end the process in the checker as
// well as in the scanner. This is no -2 result, so callers cannot carry on after it.
TEST(RarDeathTest, OverlongMemberNameIsRefused) {
  WorkDir dir;
  dir.write("long.rar", rartest::archive({{std::string(2048, 'n'), "x"}}));
  dir.write("fits.rar", rartest::archive({{std::string(2047, 'n'), "x"}}));
  EXPECT_EQ(check_rar_file("fits.rar"), 0);
  EXPECT_EXIT((stdout_to_stderr(), scan_rar_file("long.rar")), testing::ExitedWithCode(1),
              "Archive member name too long \\(over 2047 bytes\\) in file:[^\n]*\n[^\n]*long.rar");
  EXPECT_EXIT((stdout_to_stderr(), check_rar_file("long.rar")), testing::ExitedWithCode(1), "long.rar");
}

// Scanning keeps no archive open for later use: iopen opens the container by name again. An
// indexed member whose archive has vanished ends the process instead of counting as a missing
// file.
TEST(RarDeathTest, ContainerGoneAfterMountingIsFatal) {
  WorkDir dir;
  dir.write("gone.rar", rartest::archive({{"m.txt", "m"}}));
  scan_rar_file("gone.rar");
  remove("gone.rar");
  EXPECT_EXIT((stdout_to_stderr(), iopen("m.txt")), testing::ExitedWithCode(1),
              "iopen_readvfs: fopen failed on file[^\n]*\n[^\n]*gone.rar");
}

// The same name is registered 33 times and x.rar does not exist, so neither duplicates nor missing
// files are filtered at registration. The pattern is anchored at both ends, which rules out any
// other output.
TEST(RarDeathTest, ThirtyThirdDatafileEndsTheProcess) {
  WorkDir dir;
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        for (int i = 0; i < 33; i++) adddatafile("x.rar");
      },
      testing::ExitedWithCode(1), "^\n\nToo many datafiles! \\(maximum 32\\)\n$");
}

}  // namespace

namespace {

// Damaged archives of every kind: flipped bytes and truncations of a good
// one. Whatever the damage, checking and scanning finish, agree with each
// other, and a refused archive adds nothing. The member name sizes are kept
// below the fatal limit so the refusal paths, not the panic, are exercised.
TEST(RarDamage, RandomDamageIsRefusedOrReadNeverFollowedBlindly) {
  WorkDir dir;
  const std::vector<Member> members = {{"a.txt", "alpha"}, {"sub\\b.bin", std::string(300, 'b')}, {"c", ""}};
  const std::string good = rartest::archive(members);
  std::vector<size_t> namesize_high;  // high byte of each member's name size field
  size_t block = rartest::marker().size() + rartest::archive_header().size();
  for (const Member &m : members) {
    // The name size follows 26 bytes of header: 7 common, 4 packed size, 4 unpacked size, 1 host,
    // 4 CRC, 4 time, 1 version and 1 method. Its high byte is therefore at offset 27, which is
    // byte 47 of the archive for the first member.
    namesize_high.push_back(block + 27);
    block += rartest::file_block(m).size();
  }
  // The fixed seed gives the same damage on each run, so a round number in a failure message can
  // be reproduced.
  std::mt19937 rng(20030112);
  for (int round = 0; round < 1500; round++) {
    std::string bad = good;
    int flips = 1 + static_cast<int>(rng() % 4);
    // A write may hit the same place twice or store the value already there, so a round can leave
    // the archive intact. That is why code 0 is allowed below.
    for (int f = 0; f < flips; f++) bad[rng() % bad.size()] = static_cast<char>(rng() & 0xFF);
    // About one round in three is also cut, to anything from no bytes up to one less than the full
    // length.
    if (rng() % 3 == 0) bad.resize(rng() % bad.size());
    // Done after the damage so that it cannot be undone. Keeping three bits of the high byte caps
    // the field at 0x07FF, which is 2047, the longest name accepted.
    for (size_t p : namesize_high)
      if (p < bad.size()) bad[p] = static_cast<char>(bad[p] & 0x07);
    dir.write("d.rar", bad);
    int code = check_rar_file("d.rar");
    ASSERT_TRUE(code == 0 || code == -2 || code == -3) << "round " << round << " code " << code;
    // Entries from the previous round would otherwise still be counted below.
    ifile_clear_index();
    int rc = scan_rar_file("d.rar");
    // Bytes that no longer begin with Rar! scan as an ordinary file with result 0, so a non-zero
    // result is demanded only while that start is intact.
    if (code == -2 && bad.compare(0, 4, "Rar!") == 0) {
      EXPECT_NE(rc, 0) << "round " << round;
      EXPECT_EQ(ifile_count(), 0) << "round " << round;
    }
    if (code == 0) {
      EXPECT_EQ(rc, 0) << "round " << round;
    }
  }
}

}  // namespace
