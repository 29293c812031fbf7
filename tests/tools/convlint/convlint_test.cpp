// Runs the built convlint on small files written into a fresh directory and
// compares its standard output and exit status byte for byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/convlint/run_convlint.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

enum class Kind { File, Directory, Fifo, Symlink };

// One thing to create in the case's directory before the run. The fields are filled by position in
// the case table, so a new one belongs at the end, with a default. When make is set, content is
// ignored for a regular file.
struct Entry {
  std::string name;
  std::string content;
  Kind kind = Kind::File;
  std::string (*make)() = nullptr;  // builds a large content only when the case runs
};

// One run of convlint and what it must produce. Cases that leave out status expect 0, and that
// includes those reporting broken links: in this table only the usage message, running out of
// memory and an unwritable report end with 1.
struct Case {
  const char* name;
  std::vector<Entry> files;
  std::vector<std::string> args;
  std::string out;
  int status = 0;
  long data_limit = 0;  // bytes the program may allocate, 0 for no limit
  const char* stdout_path = nullptr;  // where standard output goes instead of the pipe
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // its shadow memory does not fit a data limit
#else
constexpr bool kSanitized = false;
#endif

// Keeps test listings readable: a case prints as its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "convlint-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the writable buffer of a local
    // string rather than a literal.
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // Passing an error code keeps remove_all from throwing on a file system error, which inside a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_entry(const fs::path& dir, const Entry& e) {
  fs::path p = dir / e.name;
  switch (e.kind) {
    case Kind::File: {
      // Binary mode keeps carriage returns, NUL and high bytes as the case wrote them. The stream
      // closes at the end of this block, so the content is flushed before convlint starts.
      std::ofstream out(p, std::ios::binary);
      out << (e.make ? e.make() : e.content);
      break;
    }
    case Kind::Directory:
      fs::create_directory(p);
      break;
    case Kind::Fifo:
      // Nobody ever opens the other end of this pipe. A plain blocking open for reading would wait
      // forever, so the case also shows that convlint turns the pipe down without hanging.
      mkfifo(p.c_str(), 0600);
      break;
    case Kind::Symlink:  // content is the link's target
      // The target need not exist and is resolved from the link's own directory. That allows a
      // link named loop that points to itself and one that points to a missing file.
      fs::create_symlink(e.content, p);
      break;
  }
}

// 20000 pages that link one to the next, one of them to a page that does not
// exist: exercises the index well past its first size.
std::string many_pages() {
  std::string s = "[page=\"start\"]\n[goto=\"p0\"]\n[endpage]\n";
  for (int i = 0; i < 20000; ++i) {
    int next = i == 12345 ? 99999 : i + 1;
    // Declared with a capital P but linked with a small one, so each lookup also depends on names
    // being compared without regard to case.
    s += "[page=\"P" + std::to_string(i) + "\"]\n";
    s += i == 19999 ? "[goto=\"exit\"]\n"s : "[goto=\"p" + std::to_string(next) + "\"]\n";
    s += "[endpage]\n";
  }
  return s;
}

// A 3,000,000-byte line spans many read chunks and counts as 2933 lines.
std::string enormous_line() {
  return "[page=\"start\"]\n[goto=\"exit\"]\n[endpage]\n" + std::string(3000000, 'q') +
         "\n[goto=\"gone\"]\n";
}

// 600,000 pages: their names need about 12 MB while being collected, and
// their table 16 MB more.
std::string six_hundred_thousand_pages() {
  std::string s = "[page=\"start\"]\n[goto=\"exit\"]\n[endpage]\n";
  for (int i = 0; i < 600000; ++i) s += "[page=\"p" + std::to_string(i) + "\"]\n";
  return s;
}

// A conversation with nothing to report. Its link goes to exit, which is accepted as a target
// although no page has that name.
const std::string kClean =
    "[page=\"start\"]\nHello there.\n[link=\"Bye\"]\n[linkto=\"exit\"]\n[endpage]\n";

// A name exactly at the length limit. In the case that uses it, a page declared with 130 letters
// is stored under its first 127, so the link with this name is found while the link with all 130
// is reported.
const std::string kName127(127, 'n');
const std::string kName130(130, 'n');

const Case kCases[] = {
    {"NoArguments", {}, {}, "NPC link checker 1.4\nSyntax: convlint <filenames>\n", 1},
    {"CleanFile", {{"talk.txt", kClean}}, {"talk.txt"}, "Checking talk.txt\nDone\n"},
    {"EveryErrorAndWarning",
     {{"talk.txt",
       "[page=\"start\"]\n[link=\"Go\"]\n[linkto=\"Second\"]\n[endpage]\n"
       "[page=\"second\"]\n[left=\"start\"]\n[goto=\"nowhere\"]\n[endpage]\n"
       "[page=\"quiet\"]\nNothing to follow here.\n[endpage]\n"
       "[page=\"open\n[goto=\"start\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "No ending quote in page declaration at line 12\n"
     "Page 'nowhere' not found in link at line 7 in page 'second'\n"
     "Warning: Page 'second' has only a left link at line 8\n"
     "Page 'quiet' has no links at line 11\n"
     "No ending quote in link at line 13 in page 'open'\n"
     "4 errors found\n"
     "Done\n"},
    {"UnquotedPagesAreNotPages",
     {{"talk.txt", "[page start]\n[goto=\"start\"]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\nWarning: No pages defined!\nDone\n"},
    {"EmptyFileHasNoPages", {{"talk.txt", ""}}, {"talk.txt"},
     "Checking talk.txt\nWarning: No pages defined!\nDone\n"},
    {"UnquotedLinkIsNotSeen",
     {{"talk.txt", "[page=\"start\"]\n[goto=start]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\nPage 'start' has no links at line 3\n1 errors found\nDone\n"},
    {"TwoLinksOnALineCheckTheFirstInSearchOrder",
     {{"talk.txt",
       "[page=\"start\"]\n[goto=\"a\"] [linkto=\"start\"]\n"
       "[right=\"nowhere\"] [nextpage=\"start\"]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "Page 'a\"] [linkto=\"start' not found in link at line 2 in page 'start'\n"
     "1 errors found\nDone\n"},
    {"PageLineWithSeveralQuotes",
     {{"talk.txt", "[page=\"start\"] \"aside\"\n[goto=\"start\"]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "Page 'start' not found in link at line 2 in page 'start'\n"
     "Warning: No start page in this file\n"
     "1 errors found\nDone\n"},
    {"TargetsIgnoreCase",
     {{"talk.txt",
       "[page=\"start\"]\n[link=\"a\"]\n[linkto=\"Exit\"]\n[link=\"b\"]\n[linkto=\"START\"]\n"
       "[endpage]\n[page=\"Other\"]\n[goto=\"oTHER\"]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\nDone\n"},
    {"EveryLinkKindIsChecked",
     {{"talk.txt",
       "[page=\"start\"]\n[nextpage=\"n1\"]\n[append=\"n2\"]\n[left=\"n3\"]\n[right=\"n4\"]\n"
       "[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "Page 'n1' not found in link at line 2 in page 'start'\n"
     "Page 'n2' not found in link at line 3 in page 'start'\n"
     "Page 'n3' not found in link at line 4 in page 'start'\n"
     "Page 'n4' not found in link at line 5 in page 'start'\n"
     "4 errors found\nDone\n"},
    {"EndpageAndLinkCounting",
     {{"talk.txt",
       "[page=\"start\"][endpage]\n[endpage]\n[goto=\"gone\"]\n"
       "[page=\"b\"]\n[random_page=\"fight\" 1 3]\n[endpage]\n"
       "[page=\"c\"]\n[goto=\"start\"][endpage]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "Page 'start' has no links at line 1\n"
     "Page '<unknown>' has no links at line 2\n"
     "Page 'gone' not found in link at line 3 in page '<unknown>'\n"
     "Page 'c' has no links at line 8\n"
     "4 errors found\nDone\n"},
    {"EmptyEntryOfABrokenDeclarationMatchesAnEmptyTarget",
     {{"talk.txt", "[page=\"start\"]\n[goto=\"\"]\n[endpage]\n[page=\"broken\n"}},
     {"talk.txt"},
     "Checking talk.txt\nNo ending quote in page declaration at line 4\n1 errors found\nDone\n"},
    {"EmptyTargetWithoutBrokenDeclaration",
     {{"talk.txt", "[page=\"start\"]\n[goto=\"\"]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\nPage '' not found in link at line 2 in page 'start'\n"
     "1 errors found\nDone\n"},
    {"NoStartPage",
     {{"talk.txt", "[page=\"hub\"]\n[goto=\"exit\"]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\nWarning: No start page in this file\nDone\n"},
    {"FirstFileMissing",
     {{"talk.txt", kClean}},
     {"missing.txt", "talk.txt"},
     "Checking missing.txt\nCannot open file missing.txt\nChecking talk.txt\nDone\n"},
    {"EachFileHasItsOwnIndex",
     {{"a.txt", "[page=\"start\"]\n[goto=\"only_a\"]\n[endpage]\n[page=\"only_a\"]\n"
                "[goto=\"exit\"]\n[endpage]\n"},
      {"b.txt", "[page=\"start\"]\n[goto=\"only_a\"]\n[endpage]\n"}},
     {"a.txt", "b.txt"},
     "Checking a.txt\nChecking b.txt\n"
     "Page 'only_a' not found in link at line 2 in page 'start'\n1 errors found\nDone\n"},
    {"DirectoryAndPipeCannotBeOpened",
     {{"sub", "", Kind::Directory}, {"pipe", "", Kind::Fifo}},
     {"sub", "pipe"},
     "Checking sub\nCannot open file sub\nChecking pipe\nCannot open file pipe\nDone\n"},
    {"PathsThatCannotBeOpenedEvenByRoot",
     {{"talk.txt", kClean}, {"loop", "loop", Kind::Symlink}, {"dangling", "gone.txt", Kind::Symlink}},
     {"talk.txt/x", "loop", "dangling", "talk.txt"},
     "Checking talk.txt/x\nCannot open file talk.txt/x\n"
     "Checking loop\nCannot open file loop\n"
     "Checking dangling\nCannot open file dangling\n"
     "Checking talk.txt\nDone\n"},
    {"CarriageReturns",
     {{"talk.txt", "[page=\"start\"]\r\n[goto=\"gone\"]\r\n[endpage]\r\n[page=\"open\r\n[endpage]\r\n"}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "No ending quote in page declaration at line 4\n"
     "Page 'gone' not found in link at line 2 in page 'start'\n"
     "Page 'open' has no links at line 5\n"
     "3 errors found\nDone\n"},
    {"NoFinalNewline",
     {{"talk.txt", "[page=\"start\"]\n[goto=\"start\"]\n[page=\"b\"]\n[endpage]"}},
     {"talk.txt"},
     "Checking talk.txt\nPage 'b' has no links at line 4\n1 errors found\nDone\n"},
    {"NulAndHighBytes",
     {{"talk.txt",
       "[page=\"start\"]\nte\0xt with \xff\xfe bytes\n[goto=\"caf\xc3\xa9\"]\n[endpage]\n"
       "[page=\"CAF\xc3\xa9\"]\n[goto=\"A\0B\"]\n[goto=\"caf\xc3\x89\"]\n[endpage]\n"
       "[page=\"a\0b\"]\n[goto=\"exit\"]\n[endpage]\n"s}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "Page 'caf\xc3\x89' not found in link at line 7 in page 'CAF\xc3\xa9'\n"
     "1 errors found\nDone\n"},
    {"LongLinesArePieces",
     {{"talk.txt", "[page=\"start\"]\n[goto=\"far\"]\n" + std::string(1023, 'x') + "\n" +
                       std::string(1023, 'y') + "[page=\"far\"]\n" + std::string(1020, 'z') +
                       "[goto=\"start\"]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\nPage 'far' has no links at line 9\n1 errors found\nDone\n"},
    {"EnormousLine",
     {{"talk.txt", "", Kind::File, enormous_line}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "Page 'gone' not found in link at line 2937 in page '<unknown>'\n"
     "1 errors found\nDone\n"},
    {"NamesLongerThan127AreCutWithAWarning",
     {{"talk.txt", "[page=\"start\"]\n[goto=\"" + kName130 + "\"]\n[goto=\"" + kName127 +
                       "\"]\n[endpage]\n[page=\"" + kName130 + "\"]\n[goto=\"exit\"]\n[endpage]\n"}},
     {"talk.txt"},
     "Checking talk.txt\n"
     "Warning: Page name at line 5 cut to 127 characters: '" + kName127 + "'\n"
     "Page '" + kName130 + "' not found in link at line 2 in page 'start'\n"
     "1 errors found\nDone\n"},
    {"NoMemoryForTheNames",
     {{"big.txt", "", Kind::File, six_hundred_thousand_pages}},
     {"big.txt", "talk.txt"},
     "Checking big.txt\nOut of memory, quitting\n",
     1,
     4 << 20},
    {"NoMemoryForTheIndex",
     {{"big.txt", "", Kind::File, six_hundred_thousand_pages}},
     {"big.txt", "talk.txt"},
     "Checking big.txt\nCould not allocate page index, quitting\n",
     1,
     20 << 20},
    {"ReportThatCannotBeWrittenFails",
     {{"talk.txt", kClean}}, {"talk.txt"}, "", 1, 0, "/dev/full"},
    {"ManyPages",
     {{"many.txt", "", Kind::File, many_pages}},
     {"many.txt"},
     "Checking many.txt\n"
     "Page 'p99999' not found in link at line 37040 in page 'P12345'\n"
     "1 errors found\nDone\n"},
};

class ConvlintCase : public testing::TestWithParam<Case> {};

TEST_P(ConvlintCase, OutputAndStatus) {
  const Case& c = GetParam();
  if (c.data_limit != 0 && kSanitized) GTEST_SKIP() << "no memory limit under the sanitizers";
  TempDir dir;
  for (const auto& e : c.files) write_entry(dir.path(), e);
  if (c.stdout_path != nullptr && access(c.stdout_path, W_OK) != 0) {
    GTEST_SKIP() << c.stdout_path << " is not available";
  }
  RunResult r = run_convlint(dir.path(), c.args, c.data_limit, c.stdout_path);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, c.status);
  // Each line its own range, checked by whichever thread is free: the
  // report must not change. (Under a memory limit the many small ranges
  // cost more than one large one, so those cases stay as they are.)
  if (c.data_limit == 0) {
    r = run_convlint(dir.path(), c.args, 0, c.stdout_path, "1");
    EXPECT_EQ(r.out, c.out) << "one range per line";
    EXPECT_EQ(r.status, c.status) << "one range per line";
  }
}

INSTANTIATE_TEST_SUITE_P(Convlint, ConvlintCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // The case name becomes the last part of the test's name. GoogleTest
                           // needs it to be unique and made of letters, digits or underscores, so
                           // a new case may not use spaces or hyphens.
                           return std::string(info.param.name);
                         });

// Permissions do not stop root, so this only means something for other users.
TEST(Convlint, UnreadableFileIsSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  write_entry(dir.path(), {"secret.txt", kClean});
  write_entry(dir.path(), {"talk.txt", kClean});
  // Permissions are taken away only after the content is written. The directory can still be
  // cleared afterwards, since deleting a file depends on the rights of its directory and not on
  // its own.
  chmod((dir.path() / "secret.txt").c_str(), 0);
  RunResult r = run_convlint(dir.path(), {"secret.txt", "talk.txt"});
  EXPECT_EQ(r.out, "Checking secret.txt\nCannot open file secret.txt\nChecking talk.txt\nDone\n");
  // A file that cannot be opened is reported and passed over; it neither stops the run nor changes
  // the exit status.
  EXPECT_EQ(r.status, 0);
}

}  // namespace
