#include "core/quillib.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/testutil.h"

using testutil::read_file;
using testutil::stdout_to_stderr;
using testutil::TempDir;
using testutil::write_file;

namespace {

class LogTest : public testing::Test {
 protected:
  void SetUp() override { ilog_stop(); }
  void TearDown() override { ilog_stop(); }
  std::string txt() const { return dir.file("bootlog.txt"); }
  std::string prv() const { return dir.file("bootlog.prv"); }
  TempDir dir;
};

TEST_F(LogTest, QuietBeforeStartWritesNothing) {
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
  EXPECT_FALSE(access(txt().c_str(), F_OK) == 0);
  ilog_quiet("first %s\n", "run");
  ilog_stop();
  EXPECT_EQ(read_file(txt()), "first run\n");

  ilog_start(txt().c_str(), prv().c_str());
  ilog_quiet("second\n");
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
  ilog_start(bad.c_str(), prv().c_str());
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        ilog_text("x\n");
      },
      testing::ExitedWithCode(1), "Panic Panic\nCould not append to log file\n.*no/such/dir/bootlog.txt\n");
}

const char kOpen[] = "* PANIC: **********************************************************************\n";
const char kBlank[] = "*                                                                             *\r";
const char kClose[] = "*******************************************************************************\n\n\n";

TEST_F(LogTest, PanicFrameAndLogBlock) {
  ilog_start(txt().c_str(), prv().c_str());
  std::string expected = std::string("(!)\n") + kOpen + kBlank + "* Could not load 100% of it\n" + kBlank +
                         "* the detail\n" + kClose;
  // The frame is compared byte for byte, so capture stdout in a child of our own.
  fflush(stdout);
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

TEST_F(LogTest, BugLogsAndSetsFlag) {
  ilog_start(txt().c_str(), prv().c_str());
  std::string shown;
  static std::string *sink;
  sink = &shown;
  quil_bugconsole = [](const char *m) { *sink = m; };
  buggy = 0;
  Bug("table %d is short\n", 7);
  quil_bugconsole = nullptr;
  EXPECT_EQ(buggy, 1);
  EXPECT_EQ(shown, "table 7 is short\n");
  EXPECT_EQ(read_file(txt()), "BUG: table 7 is short\n");
}

TEST(Version, NamesTheBuild) {
  std::string v = quil_get_version();
  EXPECT_EQ(v.rfind("V1.21 (built ", 0), 0u);
  EXPECT_NE(v.find(" at "), std::string::npos);
}

}  // namespace
