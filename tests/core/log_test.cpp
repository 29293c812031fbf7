#include "core/quillib.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "support/testutil.h"

using testutil::read_file;
using testutil::stdout_to_stderr;
using testutil::TempDir;
using testutil::write_file;

namespace {

// The log is process-wide state, so it is stopped both before and after each test; otherwise a log
// left open would make the next ilog_start fatal.
class LogTest : public testing::Test {
 protected:
  void SetUp() override { ilog_stop(); }
  void TearDown() override { ilog_stop(); }
  std::string txt() const { return dir.file("bootlog.txt"); }
  std::string prv() const { return dir.file("bootlog.prv"); }
  TempDir dir;
};

TEST_F(LogTest, QuietBeforeStartWritesNothing) {
  // ilog_quiet tolerates a log that isn't started and returns 0, while ilog_text treats the same
  // state as fatal.
  EXPECT_EQ(ilog_quiet("hello %d\n", 1), 0);
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        ilog_text("x");
      },
      testing::ExitedWithCode(1), "ilog_text\\(\\) - Missing call to ilog_start");
}

TEST_F(LogTest, FirstMessageCreatesTheLogAndRunsRotate) {
  ilog_start(txt().c_str(), prv().c_str());
  // Starting alone creates no file; that waits for the first message.
  EXPECT_FALSE(access(txt().c_str(), F_OK) == 0);
  ilog_quiet("first %s\n", "run");
  ilog_stop();
  EXPECT_EQ(read_file(txt()), "first run\n");

  ilog_start(txt().c_str(), prv().c_str());
  ilog_quiet("second\n");
  // Once the second run has written its message, the first run's text has moved to the previous
  // log and the current one holds the new text alone.
  EXPECT_EQ(read_file(prv()), "first run\n");
  EXPECT_EQ(read_file(txt()), "second\n");
}

TEST_F(LogTest, StartingTwiceIsFatal) {
  ilog_start(txt().c_str(), prv().c_str());
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        ilog_start(txt().c_str(), prv().c_str());
      },
      testing::ExitedWithCode(1), "Bootlog already started");
}

TEST_F(LogTest, UnwritableLogIsFatal) {
  std::string bad = dir.file("no/such/dir/bootlog.txt");
  // A bad path passes unnoticed here, because the file is opened at the first message. That is why
  // this call stands outside the death test.
  ilog_start(bad.c_str(), prv().c_str());
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        ilog_text("x\n");
      },
      testing::ExitedWithCode(1), "Panic Panic\nCould not append to log file\n.*no/such/dir/bootlog.txt\n");
}

const char kOpen[] = "* PANIC: **********************************************************************\n";
// This line ends in a carriage return, not a newline: on a terminal the next line is written over
// it and the star at the right edge stays visible. The comparisons therefore depend on the exact
// bytes.
const char kBlank[] = "*                                                                             *\r";
const char kClose[] = "*******************************************************************************\n\n\n";

TEST_F(LogTest, PanicFrameAndLogBlock) {
  ilog_start(txt().c_str(), prv().c_str());
  // The percent sign in the message shows that the text is printed as it stands and not used as a
  // format.
  std::string expected = std::string("(!)\n") + kOpen + kBlank + "* Could not load 100% of it\n" + kBlank +
                         "* the detail\n" + kClose;
  // The frame is compared byte for byte, so capture stdout in a child of our own.
  fflush(stdout);
  // The child never gets past quil_panic, which exits with status 1, so the code below runs in the
  // parent alone.
  pid_t pid = fork();
  if (pid == 0) {
    freopen(dir.file("out.txt").c_str(), "w", stdout);
    quil_panic("Could not load 100% of it", "the detail");
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(read_file(dir.file("out.txt")), expected);
  EXPECT_EQ(read_file(txt()), "PANIC:\n\nCould not load 100% of it\nthe detail\n");
}

TEST_F(LogTest, PanicWithoutDetailAndSafePanic) {
  struct {
    bool safe;
    std::string expected;
  } cases[] = {
      {false, std::string("(!)\n") + kOpen + kBlank + "* Only one line\n" + kClose},
      {true, std::string("* SAFEPANIC: ******************************************************************\n") + kBlank +
                 "* Only one line\n" + kClose},
  };
  ilog_start(txt().c_str(), prv().c_str());
  for (auto &c : cases) {
    // Output waiting in the buffer would be inherited by the child and could end up in the
    // compared file.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      freopen(dir.file("out.txt").c_str(), "w", stdout);
      if (c.safe)
        quil_safepanic("Only one line", nullptr);
      else
        quil_panic("Only one line", nullptr);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(dir.file("out.txt")), c.expected);
  }
  // Only the full report is logged.
  EXPECT_EQ(read_file(txt()), "PANIC:\n\nOnly one line\n\n");
}

TEST_F(LogTest, PanicInsideUserExitGivesShortForm) {
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        quil_userexitfunction = [] { quil_panic("inner", "why"); };
        quil_panic("outer", nullptr);
      },
      testing::ExitedWithCode(1), "^Panic Panic\ninner\nwhy\n$");
}

// Every fatal stop ends in quil_fatal: what it prints, what it logs, and
// whether the user exit hook runs first.
TEST_F(LogTest, FatalReportsAndTheExitHook) {
  struct Case {
    const char *name;
    QuilReport report;
    bool userexit;
    const char *message, *detail;
    std::string out, log;
  } cases[] = {
      {"plain", QuilReport::plain, false, "Can't create screen\n", nullptr, "Can't create screen\n",
       "Can't create screen\n"},
      {"plain with detail, % kept", QuilReport::plain, false, "100% gone: ", "reason\n", "100% gone: reason\n",
       "100% gone: reason\n"},
      {"plain after the hook", QuilReport::plain, true, "late\n", nullptr, "[hook]late\n", "late\n"},
      {"already shown", QuilReport::shown, false, "not printed", nullptr, "", ""},
      {"already shown, hook", QuilReport::shown, true, nullptr, nullptr, "[hook]", ""},
      {"safepanic, no hook", QuilReport::safepanic, false, "Early", nullptr,
       std::string("* SAFEPANIC: ******************************************************************\n") + kBlank +
           "* Early\n" + kClose,
       ""},
      {"panic, hook first", QuilReport::panic, true, "Broke", nullptr,
       std::string("[hook](!)\n") + kOpen + kBlank + "* Broke\n" + kClose, "PANIC:\n\nBroke\n\n"},
  };
  for (const Case &c : cases) {
    remove(txt().c_str());
    ilog_start(txt().c_str(), prv().c_str());
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      freopen(dir.file("out.txt").c_str(), "w", stdout);
      quil_userexitfunction = [] { fputs("[hook]", stdout); };
      quil_fatal(c.report, c.userexit, c.message, c.detail);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ilog_stop();
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.name;
    EXPECT_EQ(read_file(dir.file("out.txt")), c.out) << c.name;
    EXPECT_EQ(read_file(txt()), c.log) << c.name;
  }
}

TEST_F(LogTest, BugGoesToTheLogAndTheConsoleNeverToStandardOutput) {
  // Static because the lambda has to convert to a plain function pointer and so can't capture a
  // local.
  static std::string shown;
  struct {
    void (*console)(const char *);
    const char *shown;
  } cases[] = {
      {[](const char *m) { shown = m; }, "table 7 is short\n"},
      {nullptr, ""},  // no console yet: the log alone
  };
  ilog_start(txt().c_str(), prv().c_str());
  for (const auto &c : cases) {
    // Each case starts without a log file, so the comparison below sees its own line and not the
    // one before.
    remove(txt().c_str());
    shown.clear();
    quil_bugconsole = c.console;
    buggy = 0;
    fflush(stdout);
    // Keeps a duplicate of the real standard output while descriptor 1 leads to the file. The
    // flush before dup2 sends any stray text to that file, where the last check would find it.
    int saved = dup(1);
    freopen(dir.file("out.txt").c_str(), "w", stdout);
    Bug("table %d is short\n", 7);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    quil_bugconsole = nullptr;
    EXPECT_EQ(buggy, 1);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(read_file(txt()), "BUG: table 7 is short\n");
    EXPECT_EQ(read_file(dir.file("out.txt")), "");
  }
}

TEST_F(LogTest, LoggingAllocatorWritesOneLinePerCall) {
  ilog_start(txt().c_str(), prv().c_str());
  // The logged size is the product of the first two arguments, 3 * 4 = 12. Line and file name are
  // passed in by the caller and logged unchanged.
  void *p = M_get_log(3, 4, 42, "table.cpp");
  char expect[160];
  snprintf(expect, sizeof expect, "Alloc 12 [%lx] at line 42 in table.cpp\nFree [%lx] at line 43 in table.cpp\n",
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  M_free_log(p, 43, "table.cpp");
  EXPECT_EQ(read_file(txt()), expect);
}

TEST_F(LogTest, SuperpanicTrapsAfterTheReportIsLogged) {
  ilog_start(txt().c_str(), prv().c_str());
  // The environment variable is set inside the child, so later tests don't see it. The log is read
  // afterwards to show that the report reached the disk before the trap ended the process.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        setenv("SUPERPANIC", "", 1);
        quil_panic("trap me", nullptr);
      },
      testing::KilledBySignal(SIGTRAP), "\\* trap me\n(.|\n)*Causing an exception...\n");
  EXPECT_EQ(read_file(txt()), "PANIC:\n\ntrap me\n\n");
}

TEST(Version, NamesTheBuild) {
  // "V1.21 (built Jan 12 2003 at 11:29:15)" with this build's date and time.
  EXPECT_TRUE(std::regex_match(quil_get_version(),
                               std::regex("V1\\.21 \\(built [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}\\)")))
      << quil_get_version();
}

}  // namespace
