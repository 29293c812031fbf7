// The "scripts" section: files named by the section, compiled together,
// copied into PElist and offered to the function binding.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "media/media.h"
#include "resources/resources.h"
#include "support/logcapture.h"


namespace {

std::string &logged = testutil::log_captured();


std::vector<int> bound;
void bind(int number) { bound.push_back(number); }

class ScriptsSection : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pe_scriptsXXXXXX";
    dir_ = mkdtemp(tmpl);
    getcwd(old_, sizeof old_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ilog_printf = testutil::log_capture_echo_printer;
    compiler_loadtext = nullptr;  // the project's own reader, as in the editor
    Init_PE_hook = bind;
    logged.clear();
    bound.clear();
    editarea[0] = 0;
    zar_showfuncs = 0;
  }
  void TearDown() override {
    for (const std::string &f : files_) remove(f.c_str());
    remove("funcs.txt");
    chdir(old_);
    rmdir(dir_.c_str());
  }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(name) << text;
    files_.push_back(name);
  }
  // The section body, as the resource reader leaves it: cleaned lines.
  void section(const std::vector<std::string> &body) {
    lines_.clear();
    storage_.assign(body.size() + 1, {});
    storage_[0] = "SECTION: scripts";
    for (size_t i = 0; i < body.size(); i++) storage_[i + 1] = body[i];
    for (std::string &s : storage_) {
      s.push_back('\0');
      lines_.push_back(s.data());
    }
    resource_txt.lines = static_cast<long>(lines_.size());
    resource_txt.line = lines_.data();
  }
  long last() const { return static_cast<long>(lines_.size()) - 1; }

  std::string dir_;
  char old_[4096];
  std::vector<std::string> files_, storage_;
  std::vector<char *> lines_;
};

TEST_F(ScriptsSection, CompilesEveryFileIntoPElistInFunctionOrder) {
  write("main.pe", "function start\n call helper\nend\nfunction wakeup\nend\n");
  write("more.pe", "function helper\n private\nend\n");
  write("empty.pe", "integer shared\n");
  section({"main.pe", "", "Empty.pe", "more.pe ignored words"});
  Parse_Scripts(0, last());
  EXPECT_EQ(PEtot, 3);
  ASSERT_EQ(pe_filecount, 3);
  EXPECT_STREQ(pe_files[0], "MAIN.PE");
  EXPECT_STREQ(pe_files[2], "MORE.PE");
  EXPECT_STREQ(PElist[0].name, "start");
  EXPECT_STREQ(PElist[1].name, "wakeup");
  EXPECT_STREQ(PElist[2].name, "helper");
  EXPECT_EQ(PElist[2].file, pe_files[2]);
  EXPECT_EQ(PElist[2].kind, 'P');
  EXPECT_EQ(PElist[3].name, nullptr);  // the spare entry
  // start: call 2 (helper, declared in a later file), end.
  ASSERT_EQ(PElist[0].size, 16);
  int32_t words[4];
  memcpy(words, PElist[0].code, 16);
  EXPECT_EQ(words[0], 7);
  EXPECT_EQ(words[2], 2);
  EXPECT_EQ(bound, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(pe_setcolour, zarcon_colour);
  EXPECT_EQ(pe_stopsound, media_stopsound);
  EXPECT_NE(pe_waitkey, nullptr);
  EXPECT_EQ(logged.rfind("Last Opcode = 197 (c5)\n"), logged.find("Last Opcode"));
  EXPECT_EQ(logged.find("    Game scripts..."), 0u);
  EXPECT_EQ(logged.back(), '\n');
}

TEST_F(ScriptsSection, CompileErrorIsReportedOnTheConsoleAndAwaitsAKey) {
  write("main.pe", "function start\n frobnicate\nend\n");
  section({"main.pe"});
  // The death test compares standard error alone, so the child first sends its standard output
  // there too. The bad command is on the second line of the file, which the report must name.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        pe_reportprintf = nullptr;  // through ilog_printf, as in the editor
        Parse_Scripts(0, last());
      },
      testing::ExitedWithCode(1),
      "Error in MAIN.PE at line 2:\nUnknown command\n(.|\n)*\nfrobnicate\nPress a key to exit\n");
}

TEST_F(ScriptsSection, AreaEditorCompilesNothing) {
  write("main.pe", "function start\nend\n");
  section({"main.pe"});
  // Earlier tests in the same process may have filled PElist, so the check is that pointer and
  // count stay as they were, not that they are empty.
  PEFUNC *before = PElist;
  long count = PEtot;
  editarea[0] = 'x';
  Parse_Scripts(0, last());
  EXPECT_EQ(PElist, before);
  EXPECT_EQ(PEtot, count);
  EXPECT_TRUE(logged.empty());  // not even the compiler's start line
}

TEST_F(ScriptsSection, MissingEndStopsAtTheSectionsFirstBodyLine) {
  write("main.pe", "function start\nend\nfunction broken\n print 1\n");
  section({"main.pe"});
  // The first function is complete and the second runs into the end of the file; the report has to
  // name the second one and its file.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Parse_Scripts(0, last());
      },
      testing::ExitedWithCode(1), "Function probably missing END statement(.|\n)*broken in file MAIN.PE");
}

TEST_F(ScriptsSection, ShowfuncsWritesFuncsTxtAndStops) {
  write("main.pe", "function start\nend\nfunction stop\nend\n");
  section({"main.pe"});
  zar_showfuncs = 1;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Parse_Scripts(0, last());
      },
      testing::ExitedWithCode(1), "Function names written to funcs.txt as requested.");
  // The child of the death test wrote this file, but it shares the directory with the parent, so
  // the parent can read it after the child has exited.
  std::ifstream in("funcs.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "start\nstop\n");
}

TEST_F(ScriptsSection, ShowfuncsIsIgnoredWhenFuncsTxtCannotBeCreated) {
  write("main.pe", "function start\nend\n");
  section({"main.pe"});
  // A directory already holding the name makes creating the file fail whatever the user's rights.
  // The run must then go on and compile as usual instead of stopping.
  ASSERT_EQ(mkdir("funcs.txt", 0700), 0);
  zar_showfuncs = 1;
  Parse_Scripts(0, last());
  EXPECT_EQ(PEtot, 1);
  rmdir("funcs.txt");
}

}  // namespace
