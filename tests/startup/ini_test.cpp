// INI files: splitting lines into words, comments, long lines, the files
// that list and game pull in, nesting, and the search for editor.ini.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/quillib.h"
#include "core/settings.h"
#include "startup/startup.h"
#include "startup_support.h"

using startup_test::apply;
using startup_test::reset_settings;
using testutil::read_file;
using testutil::stdout_to_stderr;
using testutil::TempDir;
using testutil::write_file;

namespace {

// INI_splitline gets a writable buffer and hands back pointers, so the line is copied first and
// the words are turned into strings before the copy goes out of scope. The array has one slot more
// than INI_MAX_WORDS, which leaves room for the null pointer that must follow the last word.
std::vector<std::string> split(const std::string &line) {
  std::string copy = line;
  char *words[INI_MAX_WORDS + 1];
  int n = INI_splitline(copy.data(), words);
  EXPECT_EQ(words[n], nullptr);
  return std::vector<std::string>(words, words + n);
}

TEST(IniSplit, LinesSplitIntoWords) {
  using V = std::vector<std::string>;
  struct Case {
    std::string line;
    V words;
  };
  // A separator closes a word even when nothing stands before or after it, so an empty line gives
  // one empty word and a trailing blank gives an empty last one. In the row with \xe9, "cd" is
  // lost because a new word starts only after a blank. The literals are cut in two there because a
  // hex escape would swallow the c and d as further digits.
  const Case cases[] = {
      {"-project demo\n", {"-project", "demo"}},
      {"-project  demo\n", {"-project", "", "demo"}},  // two blanks give an empty word
      {"-project\tdemo\r\n", {"-project", "demo"}},
      {"", {""}},
      {" #x", {"", "#x"}},
      {"-view_w 5 ", {"-view_w", "5", ""}},
      {"ab\xe9" "cd ef", {"ab", "ef"}},  // other bytes end the word, start none
      {"a\x7f" "b", {"a\x7f" "b"}},         // 127 is kept
      {"-x\x01y z", {"-x", "z"}},
  };
  for (const Case &c : cases) EXPECT_EQ(split(c.line), c.words) << c.line;
}

TEST(IniSplit, TheFifteenthWordHoldsTheRestOfTheLine) {
  std::string line;
  // Sixteen words are one more than the split separates: w1 to w14 stand alone, and w15 keeps its
  // blank, w16 and the line end.
  for (int i = 1; i <= 16; i++) line += "w" + std::to_string(i) + " ";
  line += "\r\n";
  std::vector<std::string> words = split(line);
  // This has to be an ASSERT, since the lines below index up to 14.
  ASSERT_EQ(words.size(), 15u);
  EXPECT_EQ(words[13], "w14");
  EXPECT_EQ(words[14], "w15 w16 \r\n");
}

// Each test runs with a temporary directory as current directory, so the bare names inside INI
// files are looked up there. TearDown leaves that directory before the member dir_ is destroyed.
class IniFiles : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    // getcwd returns the buffer it was given on success and null on failure, so comparing the two
    // is the error check.
    ASSERT_EQ(getcwd(oldcwd_, sizeof oldcwd_), oldcwd_);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldcwd_), 0); }
  TempDir dir_;
  char oldcwd_[4096];
};

TEST_F(IniFiles, MissingFileOrDirectoryGivesZero) {
  EXPECT_EQ(INI_file("absent.ini"), 0);
  // On Linux a directory can be opened for reading, so a successful open alone does not prove that
  // there is a file to read.
  std::filesystem::create_directory(dir_.file("editor.ini"));
  EXPECT_EQ(INI_file("editor.ini"), 0);
}

TEST_F(IniFiles, EachLineIsACommandLine) {
  write_file(dir_.file("a.ini"),
             "-project demo\n"
             "-view_w 5 -view_h 6\n"
             "\n"
             "-map 3\n");
  EXPECT_EQ(INI_file("a.ini"), 1);
  EXPECT_STREQ(projectname, "demo");
  EXPECT_EQ(VSW, 5);
  EXPECT_EQ(VSH, 6);
  EXPECT_EQ(default_mapnumber, 3);
}

TEST_F(IniFiles, CommentLinesAreSkippedButOnlyAtTheFirstByte) {
  // A marker counts only as the first byte, so three lines are dropped and VSW, VSH and map_W keep
  // their defaults. The last two lines begin with a separator, which makes their first word empty;
  // the option is still found as the second word.
  write_file(dir_.file("a.ini"),
             "#-view_w 1\n"
             ";-view_h 2\n"
             "%-map_width 3\n"
             " -map_height 4\n"
             "\t-driftlevel 5\n");
  EXPECT_EQ(INI_file("a.ini"), 1);
  EXPECT_EQ(VSW, 8);
  EXPECT_EQ(VSH, 8);
  EXPECT_EQ(map_W, 512);
  EXPECT_EQ(map_H, 4);
  EXPECT_EQ(driftlevel, 5);
}

TEST_F(IniFiles, TwoBlanksBeforeTheProjectGiveAnEmptyName) {
  // An earlier name is set first, so that the empty result proves the empty word was stored as the
  // value and not skipped. The words here are "-project", "" and "demo".
  apply({"mapwright", "-project", "old"});
  write_file(dir_.file("a.ini"), "-project  demo\n");
  INI_file("a.ini");
  EXPECT_STREQ(projectname, "");
}

// The x's use up the first piece, so the next one opens with -view_w 4. Read as one line, the
// option would be glued to the x's and match nothing.
TEST_F(IniFiles, LongLinesAreReadInPieces) {
  // The first piece holds 1022 bytes; the rest of the line is a line of its own.
  write_file(dir_.file("a.ini"), std::string(INI_LINE_MAX, 'x') + "-view_w 4\n-view_h 3\n");
  INI_file("a.ini");
  EXPECT_EQ(VSW, 4);
  EXPECT_EQ(VSH, 3);
}

TEST_F(IniFiles, LastLineWithoutNewlineCounts) {
  write_file(dir_.file("a.ini"), "-view_w 4");
  INI_file("a.ini");
  EXPECT_EQ(VSW, 4);
}

TEST_F(IniFiles, ListReadsAnotherFileAndAMissingOneIsIgnored) {
  write_file(dir_.file("b.ini"), "-view_h 3\n");
  write_file(dir_.file("a.ini"), "-list b.ini\n-list nothere.ini\n-view_w 2\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(INI_file("a.ini"), 1);
  // Every -list prints "list", also the one whose file does not exist, so two lines give the word
  // twice.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "listlist");
  EXPECT_EQ(VSH, 3);
  EXPECT_EQ(VSW, 2);
}

TEST_F(IniFiles, ANestedFileIsAppliedBeforeTheRestOfTheTable) {
  // project comes before list in the table, so the listed file wins even
  // though its option stands first among the words.
  write_file(dir_.file("b.ini"), "-project inner\n");
  // Capturing keeps the "list" that the option prints out of the test's own output.
  testing::internal::CaptureStdout();
  apply({"mapwright", "-list", "b.ini", "-project", "outer"});
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(projectname, "inner");
}

TEST_F(IniFiles, HelpInAnIniFileEndsTheProcess) {
  write_file(dir_.file("a.ini"), "-view_w 3\n-?\n");
  // EXPECT_EXIT matches only what the child writes to stderr, so reports that go to stdout have to
  // be redirected first.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        INI_file("a.ini");
      },
      testing::ExitedWithCode(1), "This screen");
}

TEST_F(IniFiles, AFileNamingItselfStopsWithAClearReport) {
  write_file(dir_.file("self.ini"), "-list self.ini\n");
  write_file(dir_.file("a.ini"), "-list b.ini\n");
  write_file(dir_.file("b.ini"), "-view_w 3\n-list a.ini\n");
  // The two starts cover a loop of one file and a loop of two, where a lists b and b lists a. The
  // report names whichever file was next when the depth limit was hit, so the pattern accepts each
  // of the three.
  for (const char *start : {"self.ini", "a.ini"}) {
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          INI_file(start);
        },
        testing::ExitedWithCode(1),
        "\\* PANIC: \\*+\n.*\\* INI files nested too deeply: does a list or game file name itself\\?\n.*\\* "
        "(self|a|b)\\.ini\n")
        << start;
  }
}

TEST_F(IniFiles, NestingUpToTheLimitIsFine) {
  // f0 lists f1 ... the last one sets the view; INI_MAX_DEPTH files in all.
  for (int i = 0; i < INI_MAX_DEPTH; i++) {
    // With a limit of 3, for example, f0 lists f1, f1 lists f2, and f2 sets the view.
    std::string body = i + 1 < INI_MAX_DEPTH ? "-list f" + std::to_string(i + 1) + ".ini\n" : "-view_w 7\n";
    write_file(dir_.file("f" + std::to_string(i) + ".ini"), body);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(INI_file("f0.ini"), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(VSW, 7);
}

// Only regular files are INI files. A device that never ends, a FIFO with
// no writer (whose open alone would wait) or a symlink to either gives the
// "cannot open" answer at once; each case runs in a child that an alarm
// stops should it wait or loop.
TEST_F(IniFiles, DevicesFifosAndLinksToThemAreNotOpened) {
  ASSERT_EQ(mkfifo(dir_.file("fifo.ini").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir_.file("zero.ini").c_str()), 0);
  write_file(dir_.file("lists.ini"), "-list /dev/zero\n-list fifo.ini\n-list zero.ini\n-view_w 6\n");
  for (const char *path : {"/dev/zero", "/dev/urandom", "/dev/null", "fifo.ini", "zero.ini"}) {
    EXPECT_EXIT(
        {
          alarm(5);
          fprintf(stderr, "%d\n", INI_file(path));
          exit(0);
        },
        testing::ExitedWithCode(0), "^0\n$")
        << path;
  }
  // list ignores them and goes on with the file that named them.
  EXPECT_EXIT(
      {
        alarm(5);
        testing::internal::CaptureStdout();
        int r = INI_file("lists.ini");
        testing::internal::GetCapturedStdout();
        fprintf(stderr, "%d %d\n", r, VSW);
        exit(0);
      },
      testing::ExitedWithCode(0), "^1 6\n$");
  // game names nothing it can read: its usual report.
  EXPECT_EXIT(
      {
        alarm(5);
        stdout_to_stderr();
        apply({"mapwright", "-dev", "-game", "/dev/zero"});
      },
      testing::ExitedWithCode(1), "\\* Couldn't find config file\n.*\\* /dev/zero\n");
}

TEST_F(IniFiles, AFileWithinTheBoundsIsRead) {
  // Exactly the bounds: INI_MAX_LINES lines, the last of which sets the view
  // and is padded so that the file holds exactly INI_MAX_BYTES bytes.
  std::string last = "-view_w 5 ";
  std::string body(INI_MAX_LINES - 1, '\n');
  body += last + std::string(INI_MAX_BYTES - body.size() - last.size() - 1, 'x') + "\n";
  ASSERT_EQ(body.size(), static_cast<size_t>(INI_MAX_BYTES));
  write_file(dir_.file("big.ini"), body);
  EXPECT_EQ(INI_file("big.ini"), 1);
  EXPECT_EQ(VSW, 5);
}

TEST_F(IniFiles, AFileBeyondTheBoundsStopsBeforeAnyLineIsApplied) {
  struct Case {
    const char *label;
    std::string body;
    const char *report;
  };
  const std::string first = "-view_w 5\n";
  const Case cases[] = {
      {"bytes", first + std::string(INI_MAX_BYTES, ';'),
       "\\* INI file too large:\n.*\\* big\\.ini holds more than 1048576 bytes\n"},
      {"lines", first + std::string(INI_MAX_LINES, '\n'),
       "\\* INI file has too many lines:\n.*\\* big\\.ini holds more than 65536 lines\n"},
      {"last line without newline", first + std::string(INI_MAX_LINES - 1, '\n') + "x",
       "\\* INI file has too many lines:\n"},
  };
  for (const Case &c : cases) {
    write_file(dir_.file("big.ini"), c.body);
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          INI_file("big.ini");
          fprintf(stderr, "read, view %d\n", VSW);
          exit(0);
        },
        testing::ExitedWithCode(1), c.report)
        << c.label;
  }
}

// The game flag lasts for the whole run, so each game case runs in a child.
TEST_F(IniFiles, GameReadsOneFileAppliedBeforeLaterOptions) {
  write_file(dir_.file("g.ini"), "-project fromgame\n-view_w 3\n-view_h 4\n");
  // The child's settings never reach the parent, so the child prints them for the pattern to
  // check. The game file replaces the project, which the table handles earlier, but -view_w comes
  // after game and puts 9 over the file's 3. The view height is named only in the file and stays
  // 4.
  EXPECT_EXIT(
      {
        apply({"mapwright", "-dev", "-project", "cmd", "-view_w", "9", "-game", "g.ini"});
        fprintf(stderr, "%s %d %d\n", projectname, VSW, VSH);
        exit(0);
      },
      testing::ExitedWithCode(0), "^fromgame 9 4\n$");
}

TEST_F(IniFiles, GameFallsBackToTheNameAsWritten) {
  // Without developer paths the system games directory is tried first.
  write_file(dir_.file("g.ini"), "-view_h 4\n");
  EXPECT_EXIT(
      {
        apply({"mapwright", "-game", "g.ini"});
        fprintf(stderr, "%d\n", VSH);
        exit(0);
      },
      testing::ExitedWithCode(0), "^4\n$");
}

TEST_F(IniFiles, OnlyTheFirstGameOfTheRunIsHonoured) {
  write_file(dir_.file("g1.ini"), "-view_w 3\n");
  write_file(dir_.file("g2.ini"), "-view_w 4\n-view_h 5\n");
  write_file(dir_.file("self.ini"), "-game self.ini\n-map_width 6\n");
  // Honouring the second file would give "4 5"; the height of 8 is the untouched default.
  EXPECT_EXIT(
      {
        apply({"mapwright", "-game", "g1.ini"});
        apply({"mapwright", "-game", "g2.ini"});
        fprintf(stderr, "%d %d\n", VSW, VSH);
        exit(0);
      },
      testing::ExitedWithCode(0), "^3 8\n$");
  // A game file naming itself is read once: the second game is not honoured.
  EXPECT_EXIT(
      {
        apply({"mapwright", "-game", "self.ini"});
        fprintf(stderr, "%d\n", map_W);
        exit(0);
      },
      testing::ExitedWithCode(0), "^6\n$");
}

TEST_F(IniFiles, MissingGameFileIsFatal) {
  // Unlike -list, which passes over a missing file, -game stops the program.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        apply({"mapwright", "-game", "nothere.ini"});
      },
      testing::ExitedWithCode(1), "\\* PANIC: \\*+\n.*\\* Couldn't find config file\n.*\\* nothere\\.ini\n\\*{79}\n");
}

// TryINI looks in the current directory, then the per-user directory.
class TryIni : public IniFiles {
 protected:
  // HOME is pointed at an empty directory, so that the real user's files cannot influence the
  // search.
  void SetUp() override {
    IniFiles::SetUp();
    const char *old = getenv("HOME");
    // The flag tells an unset HOME from an empty one, so that TearDown can restore either state
    // exactly.
    had_home_ = old != nullptr;
    // The text is copied because the pointer from getenv need not stay valid after setenv.
    if (old) old_home_ = old;
    setenv("HOME", home_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_home_) setenv("HOME", old_home_.c_str(), 1);
    else unsetenv("HOME");
    IniFiles::TearDown();
  }
  TempDir home_;
  bool had_home_ = false;
  std::string old_home_;
};

TEST_F(TryIni, CurrentDirectoryComesFirst) {
  write_file(dir_.file("editor.ini"), "-project here\n");
  write_file(home_.file(".zar/editor.ini"), "-project home\n");
  // A later -project overwrites an earlier one, so "here" also shows that the search ended at the
  // first file found.
  EXPECT_EQ(TryINI("editor.ini"), 1);
  EXPECT_STREQ(projectname, "here");
}

TEST_F(TryIni, ThenThePerUserDirectory) {
  write_file(home_.file(".zar/editor.ini"), "-project home\n");
  EXPECT_EQ(TryINI("editor.ini"), 1);
  EXPECT_STREQ(projectname, "home");
}

TEST_F(TryIni, NoneFoundGivesZero) {
  // The system-wide place lies outside both temporary directories, so the test cannot empty it and
  // has to be skipped when a file is there.
  if (startup_test::system_ini_present()) GTEST_SKIP() << "a system-wide editor.ini exists";
  EXPECT_EQ(TryINI("editor.ini"), 0);
  EXPECT_STREQ(projectname, "");
}

}  // namespace
