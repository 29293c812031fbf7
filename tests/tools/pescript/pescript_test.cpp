// The command-line compiler as a user runs it: output, report and status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The status is -1 if the shell did not exit normally; out and err are kept apart because the
// tests expect different text on each.
struct Outcome {
  int status;
  std::string out, err;
};

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test works in a temporary directory of its own, removed afterwards with all that file and
// run left there.
class Pescript : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pescript_testXXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { system(("rm -rf " + dir_).c_str()); }
  std::string file(const std::string &name, const std::string &text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  // The command changes into the directory first, so sources can be given by bare name and appear
  // that way in the reports. The arguments pass through the shell unquoted, and each run
  // overwrites out.txt and err.txt.
  Outcome run(const std::string &args) {
    std::string cmd = "cd " + dir_ + " && " PESCRIPT " " + args + " >out.txt 2>err.txt";
    int st = system(cmd.c_str());
    return Outcome{WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(dir_ + "/out.txt"), slurp(dir_ + "/err.txt")};
  }
  std::string dir_;
};

// The example of the README, with its dump.
const char kGreet[] =
    "# greet.pe: greets whoever uses the object\n"
    "integer visits = 0\n"
    "\n"
    "function greet\n"
    "  integer times\n"
    "  add visits + 1\n"
    "  if visits > 1\n"
    "    print \"Welcome back\"\n"
    "  else\n"
    "    print \"Hello\"\n"
    "  endif\n"
    "  for times = 1 to 3\n"
    "    print me.stats.hp\n"
    "  next\n"
    "end\n";

const char kGreetDump[] =
    "function 0 greet local=0 kind=0 code=236 total=256\n"
    "255 2 236 12 1 0 129 0 1 14 1 0 137 0 1 64 112 2 8 0 16 1668048215 543518063 1801675106 0 13 64 136 2 8 0 8 "
    "1819043144 111 9 1 0 0 1 21 1 0 0 1 0 3 129 64 232 3 2 1073741825 2 17 0 13 64 156 0 132 0 152 0 0\n";

// The dump goes to standard output and the opcode line to standard error. Without --dump only the
// function count is printed.
TEST_F(Pescript, DumpsTheReadmeExample) {
  file("greet.pe", kGreet);
  Outcome r = run("--dump greet.pe");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kGreetDump);
  EXPECT_EQ(r.err, "Last Opcode = 197 (c5)\n");
  Outcome count = run("greet.pe");
  EXPECT_EQ(count.status, 0);
  EXPECT_EQ(count.out, "1 functions\n");
}

// Numbering runs on across files, and one calls two, which is defined only in the second file. The
// function between local and endlocal is listed with local=1.
TEST_F(Pescript, FilesCompileTogetherInCommandLineOrder) {
  file("A.PE", "function one\n call two\nend\n");
  file("b.pe", "function two\n activity\nend\nlocal\nfunction three\nend\nendlocal\n");
  Outcome r = run("--dump A.PE b.pe");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "function 0 one local=0 kind=0 code=16 total=16\n7 0 1 0\n"
            "function 1 two local=0 kind=A code=4 total=4\n0\n"
            "function 2 three local=1 kind=0 code=4 total=4\n0\n");
}

// The same source line is 2 in the report, which counts from one, and 1 in the log on standard
// error.
TEST_F(Pescript, ErrorPrintsTheReportAndExitsOne) {
  file("bad.pe", "function f\n  let nothing = 1\nend\n");
  Outcome r = run("--dump bad.pe");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "\n\nError in bad.pe at line 2:\nNo match\n     2: let nothing = 1 \n     3: end \n"
            "\nCheck bootlog.txt or details\n");
  // The candidates go to standard error with the other log lines.
  EXPECT_NE(r.err.find("No match found for 'let' at line 1\n"), std::string::npos);
}

// A file that ends inside a function is refused by that function's name, here without a line
// number, although the function before it is complete.
TEST_F(Pescript, MissingEndIsReportedAsTheLoaderDoes) {
  file("open.pe", "function f\nend\nfunction unfinished\n print 1\n");
  Outcome r = run("open.pe");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Function probably missing END statement\nunfinished in file open.pe\n");
}

// Status 2 marks a wrong command line, 1 a file that cannot be opened, and 0 a request for help.
TEST_F(Pescript, UsageAndMissingFile) {
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("--bogus x.pe").status, 2);
  Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, "usage: pescript [--dump] FILE...\n");
  Outcome r = run("absent.pe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Could not open text file:"), std::string::npos);
}

}  // namespace
