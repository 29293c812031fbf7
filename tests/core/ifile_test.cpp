// Opening, positioning and the byte-order functions, on real files.
#include "core/quillib.h"
#include "core/workdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "support/testutil.h"

namespace {

// The 16 spare bytes let a read that runs past the reported length show up in the result instead
// of being hidden by the buffer size.
std::string read_all(IHANDLE *h) {
  std::string out(static_cast<size_t>(ifilelength(h)) + 16, '\0');
  int n = iread(out.data(), static_cast<int>(out.size()), h);
  out.resize(static_cast<size_t>(n));
  return out;
}

// One placement of resource.txt and the answers expected for it.
struct Where {
  bool in_project;
  bool in_cwd;
  int exist;             // what iexist reports
  const char *contents;  // what iopen reads
};

// googletest finds this overload by argument type and uses it to describe a failing case.
void PrintTo(const Where &c, std::ostream *os) { *os << "project " << c.in_project << " cwd " << c.in_cwd; }

class IfileResolve : public testing::TestWithParam<Where> {};

TEST_P(IfileResolve, ProjectCopyFirstForOpeningCurrentDirectoryFirstForExistence) {
  WorkDir dir;
  const Where &w = GetParam();
  if (w.in_project) dir.write("demo/resource.txt", "project");
  if (w.in_cwd) dir.write("resource.txt", "cwd");
  // The prefix is put straight in front of the name, so it has to bring its own slash: "demo/" and
  // "resource.txt" give "demo/resource.txt".
  ifile_prefix = const_cast<char *>("demo/");
  EXPECT_EQ(iexist("resource.txt"), w.exist);
  IHANDLE *h = iopen("resource.txt");
  EXPECT_EQ(read_all(h), w.contents);
  EXPECT_EQ(h->base, 0);
  EXPECT_STREQ(h->name, "resource.txt");
  iclose(h);
}

// The middle case separates the two search orders: with both copies present iexist answers 2 for
// the current directory, while iopen still reads the project's copy.
INSTANTIATE_TEST_SUITE_P(Cases, IfileResolve,
                         testing::Values(Where{true, false, 1, "project"}, Where{true, true, 2, "project"},
                                         Where{false, true, 2, "cwd"}));

// With no prefix set, a file under demo is found only by its full relative name. A null name
// counts as absent for iexist, unlike fileexists, which treats it as fatal.
TEST(IfileOpen, WithoutPrefixOnlyTheNameAsWrittenCounts) {
  WorkDir dir;
  dir.write("demo/a.txt", "x");
  EXPECT_EQ(iexist("a.txt"), 0);
  EXPECT_EQ(iexist("demo/a.txt"), 2);
  EXPECT_EQ(iexist(nullptr), 0);
  EXPECT_EQ(fileexists("demo/a.txt"), 2);
}

TEST(IfileLoadfile, FoldsCaseAndBackslashes) {
  WorkDir dir;
  dir.write("demo/gfx/hero.cel", "cel");
  ifile_prefix = const_cast<char *>("demo/");
  char buf[IFILE_PATHMAX];
  EXPECT_EQ(loadfile("Gfx\\Hero.CEL", buf), buf);
  EXPECT_STREQ(buf, "gfx/hero.cel");
  // The buffer is filled with the folded name even when the file doesn't exist; only the null
  // result tells the caller so.
  EXPECT_EQ(loadfile("Gfx\\Villain.CEL", buf), nullptr);
  EXPECT_STREQ(buf, "gfx/villain.cel");
}

TEST(IfileTimes, ModificationTimeFromWhereTheNameResolves) {
  WorkDir dir;
  dir.write("demo/p.txt", "p");
  dir.touch("demo/p.txt", 1000000);
  dir.write("c.txt", "c");
  dir.touch("c.txt", 2000000);
  ifile_prefix = const_cast<char *>("demo/");
  // The two files carry different times, so an answer from the wrong directory would be noticed. A
  // missing file gives 0, not an error.
  EXPECT_EQ(igettime("p.txt"), 1000000);
  EXPECT_EQ(igettime("c.txt"), 2000000);
  EXPECT_EQ(igettime("none.txt"), 0);
}

TEST(IfilePositions, SeekTellAndEndOnAPlainFile) {
  WorkDir dir;
  dir.write("f.bin", "0123456789");
  IHANDLE *h = iopen("f.bin");
  EXPECT_EQ(ifilelength(h), 10);
  EXPECT_EQ(itell(h), 0);
  EXPECT_EQ(ieof(h), 0);
  // Four back from the end at 10 is 6. Reading '6' moves to 7, and two further on is 9, where the
  // last byte is read.
  iseek(h, -4, 2);
  EXPECT_EQ(itell(h), 6);
  EXPECT_EQ(igetc(h), '6');
  iseek(h, 2, 1);
  EXPECT_EQ(igetc(h), '9');
  // The end is reported as soon as the last byte has been consumed, without first needing a failed
  // read as feof does.
  EXPECT_EQ(ieof(h), 1);
  EXPECT_EQ(igetc(h), -1);
  iseek(h, 3, 0);
  char b[4] = {};
  EXPECT_EQ(iread(b, 3, h), 3);
  EXPECT_STREQ(b, "345");
  // Seeking on and closing a null handle must do nothing.
  iseek(nullptr, 0, 0);
  iclose(h);
  iclose(nullptr);
}

TEST(IfileNumbers, EveryWidthInBothOrdersRoundTripsWithExactBytes) {
  WorkDir dir;
  IHANDLE *w = iopen_write("n.bin");
  EXPECT_EQ(w->length, 0);
  iputc(0x1AB, w);  // only the low byte is written
  iputsh_native(0x1234, w);
  iputsh_reverse(0x1234, w);
  iputl_native(0x12345678, w);
  iputl_reverse(0x12345678, w);
  iputll_native(0x0102030405060708LL, w);
  iputll_reverse(0x0102030405060708LL, w);
  // Negative and high values check that no sign is lost or added: -2 is written as FE FF FF FF,
  // and 0xFFFE as FE FF.
  iputl_native(-2, w);
  iputsh_native(0xFFFE, w);
  iclose(w);

  // Native means low byte first and reverse means high byte first, whatever the machine. None of
  // these bytes is zero, so building the string from a plain literal doesn't cut it short.
  std::string expect =
      "\xAB"
      "\x34\x12"
      "\x12\x34"
      "\x78\x56\x34\x12"
      "\x12\x34\x56\x78"
      "\x08\x07\x06\x05\x04\x03\x02\x01"
      "\x01\x02\x03\x04\x05\x06\x07\x08"
      "\xFE\xFF\xFF\xFF"
      "\xFE\xFF";
  EXPECT_EQ(slurp(dir.path() + "/n.bin"), expect);

  IHANDLE *r = iopen("n.bin");
  // The reads must follow the order and widths of the writes, as the file carries no marks between
  // its fields.
  EXPECT_EQ(igetc(r), 0xAB);
  EXPECT_EQ(igetsh_native(r), 0x1234);
  EXPECT_EQ(igetsh_reverse(r), 0x1234);
  EXPECT_EQ(igetl_native(r), 0x12345678);
  EXPECT_EQ(igetl_reverse(r), 0x12345678);
  EXPECT_EQ(igetll_native(r), 0x0102030405060708LL);
  EXPECT_EQ(igetll_reverse(r), 0x0102030405060708LL);
  EXPECT_EQ(igetl_native(r), -2);
  EXPECT_EQ(igetsh_native(r), 0xFFFE);  // 16-bit reads are unsigned
  EXPECT_EQ(ieof(r), 1);
  iclose(r);
}

TEST(IfileNumbers, ATruncatedFieldReadsMissingBytesAsZero) {
  WorkDir dir;
  dir.write("t.bin", "\x11\x22");
  IHANDLE *r = iopen("t.bin");
  // The bytes 11 22 fill the low half and the two missing ones count as zero, giving 0x2211. The
  // next read starts at the end and gives plain 0.
  EXPECT_EQ(igetl_native(r), 0x2211);
  EXPECT_EQ(igetsh_reverse(r), 0);
  iclose(r);
}

TEST(IfileWrite, ReadAndWriteOnOneHandle) {
  WorkDir dir;
  dir.write("old.bin", "old contents");
  // Opening for writing empties an existing file: the old text had twelve bytes and six remain
  // afterwards. The same handle can also read back what it wrote once it has been repositioned.
  IHANDLE *h = iopen_write("old.bin");
  iwrite("abcdef", 6, h);
  iseek(h, 2, 0);
  char b[3] = {};
  EXPECT_EQ(iread(b, 2, h), 2);
  EXPECT_STREQ(b, "cd");
  iclose(h);
  EXPECT_EQ(slurp(dir.path() + "/old.bin"), "abcdef");
}

TEST(IfileFilelength, SizeOfAnOpenDescriptor) {
  WorkDir dir;
  dir.write("seven", "1234567");
  int fd = open("seven", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(filelength(fd), 7);
  close(fd);
}

using testutil::stdout_to_stderr;

TEST(IfileDeathTest, FailuresToOpenAreFatalAndNameTheFile) {
  WorkDir dir;
  dir.write("sub/x", "");
  // The comma expression redirects standard output inside the child before the call, because the
  // pattern is matched against standard error.
  EXPECT_EXIT((stdout_to_stderr(), iopen("missing.dat")), testing::ExitedWithCode(1),
              "iopen_readfile: fopen failed on file[^\n]*\n[^\n]*missing.dat");
  // A directory is not a file to read.
  EXPECT_EXIT((stdout_to_stderr(), iopen("sub")), testing::ExitedWithCode(1),
              "iopen_readfile: fopen failed on file[^\n]*\n[^\n]*sub");
  EXPECT_EXIT((stdout_to_stderr(), iopen_write("no/such/dir/out.bin")), testing::ExitedWithCode(1),
              "iopen_write: cannot create file:[^\n]*\n[^\n]*no/such/dir/out.bin");
  EXPECT_EXIT((stdout_to_stderr(), fileexists(nullptr)), testing::ExitedWithCode(1),
              "fileexists: NULL filename given");
}

TEST(IfileDeathTest, OverlongNamesAreRefusedNotCut) {
  WorkDir dir;
  // At 1100 characters the name is over the limit of 1023 by itself. It must end the program,
  // since a shortened name could silently mean another file.
  std::string longname(1100, 'a');
  char buf[IFILE_PATHMAX];
  EXPECT_EXIT((stdout_to_stderr(), loadfile(longname.c_str(), buf)), testing::ExitedWithCode(1),
              "loadfile: file name too long \\(over 1023 characters\\):[^\n]*\n[^\n]*aaaa");
  // Fits alone but not behind the project prefix.
  std::string nearly(1020, 'b');
  // The limit applies to the joined path: 1020 characters pass alone, but the five of "demo/" make
  // 1025.
  ifile_prefix = const_cast<char *>("demo/");
  EXPECT_EXIT((stdout_to_stderr(), iopen(nearly.c_str())), testing::ExitedWithCode(1),
              "path too long \\(over 1023 characters\\):[^\n]*\n[^\n]*demo/bbbb");
  EXPECT_EXIT((stdout_to_stderr(), iopen_write(longname.c_str())), testing::ExitedWithCode(1),
              "iopen_write: path too long");
}

}  // namespace
