// Compile errors: the message and the line each is reported at, and the
// exact form of the report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "compiler/compiler.h"
#include "pe_harness.h"
#include "support/logcapture.h"

namespace {

// Compiles broken or borderline scripts and compares the exit status and the report text with what
// is expected. Scripts with a single expected message sit in one table, which a loop compiles and
// searches. The later tests pin what a table row cannot: the exact listing, the file named,
// privacy between files and the nesting limit. The last two run as death tests because the code
// they call exits the process, so their hooks write marks to standard error, the stream such a
// test matches.
int quiet(const char *, ...) { return 0; }

// One script and the report it must give. Line and message are checked together as one piece of
// text, so the right message at the wrong line fails.
struct Diagnostic {
  const char *source;   // file "t.pe"
  int line;             // 1-based line of the report
  // Must fill its line to the end, since a newline is appended before the search. An entry that
  // ends in a newline itself, such as the parameter messages, therefore also demands an empty line
  // after it.
  const char *message;
  // Searched for separately from the message, so its place in the report is not checked here, only
  // that it starts and ends at a line break.
  const char *detail;   // null: not checked
};

// The line is where the compiler notices the error, which may not be where the mistake was made: a
// missing END is reported at the next function, an unused local at the END, but a missing ENDIF or
// NEXT at the statement that opened the block. Parameter numbers count from the right: in
// "textcolour 1 2 x" the bad operand is parameter 1, in "textcolour x 2 3" it is parameter 3. The
// pair f and F shows that function names ignore case.
const Diagnostic kDiagnostics[] = {
    // Declarations (first pass).
    {"function f\n frobnicate 1\nend\n", 2, "Unknown command", "frobnicate"},
    {"function f\nend\nfunction F\nend\n", 3, "Duplicate function", nullptr},
    {"const K = abc\n", 1, "Tried to define a constant to an invalid number", nullptr},
    {"const K = 1\nconstant K = 2\n", 2, "Duplicate constant", nullptr},
    {"integer n = x\n", 1, "Tried to declare integer variable as invalid number", nullptr},
    {"integer a[3]\n", 1, "Invalid character '[' in variable name", nullptr},
    {"integer a]\n", 1, "Invalid character ']' in variable name", nullptr},
    {"integer n\nobject q\nint n\n", 3, "Duplicate variable", nullptr},
    {"string s = \"a\"\n", 1, "String declaration not yet supported", nullptr},
    {"int_array q\n", 1, "Array has no size specified.. should be 'array[100]' etc", nullptr},
    {"int_array q[3\n", 1, "Couldn't find closing bracket in array declaration", nullptr},
    {"int_array q[x]\n", 1, "Array size is not a valid number", nullptr},
    {"int_array q[0]\n", 1, "Array is zero length, or less", nullptr},
    {"int_array q[0x7fffffff]\n", 1, "Array is too large", nullptr},
    {"int_array q[16000000]\nint_array r[16000000]\n", 2, "Too many variables", nullptr},
    {"label x\n", 1, "Labels can only be declared inside functions", nullptr},
    {"function f\n label x\n label x\nend\n", 3, "Duplicate label in current function", nullptr},
    {"local\nfunction f\nend", 3, "Missing endlocal statement in file", nullptr},
    {"if g\n", 1, "IF statement outside a function", nullptr},
    {"function f\n and g\nend\n", 2, "AND statement without IF", nullptr},
    {"function f\n or g\nend\n", 2, "OR statement without IF", nullptr},
    {"function f\n else\nend\n", 2, "ELSE statement without IF", nullptr},
    {"function f\n endif\nend\n", 2, "ENDIF statement without IF", nullptr},
    {"function f\n next\nend\n", 2, "NEXT statement without FOR", nullptr},
    {"function f\n while g\nend\n", 2, "WHILE statement without DO", nullptr},
    {"do\n", 1, "DO/WHILE loop outside a function", nullptr},
    {"integer i\nfor i = 1 to 2\n", 2, "FOR loop outside a function", nullptr},
    {"function f\n if g\n else\n else\n endif\nend\n", 4, "Error handling ELSE statement: missing IF or ENDIF?",
     nullptr},
    // Statements (second pass).
    {"function a\nfunction b\nend\n", 2, "Missing END in previous function", nullptr},
    {"function f\nend\nend\n", 3, "END before function starts", nullptr},
    {"function f\nend\nactivity\n", 3, "Activity statement outside a function", nullptr},
    {"function f\nend\nprivate\n", 3, "Private statement outside a function", nullptr},
    {"function f\n integer x\n print 1\nend\n", 4, "Local variable 'x' defined but never used", nullptr},
    {"function f\n const K = 3\n print K\nend\nfunction g\n print K\nend\n", 6, "Local constant used outside scope",
     nullptr},
    {"function f\n cls 1\nend\n", 2, "Wrong number of parameters", "Expected 0 but found 1\n"},
    {"function f\n textcolour 1 2 x\nend\n", 2, "Parameter 1 should be a number\n", nullptr},
    {"function f\n textcolour x 2 3\nend\n", 2, "Parameter 3 should be a number\n", nullptr},
    {"function f\n search_world nowhere\nend\n", 2, "Undefined function", nullptr},
    {"integer n\nfunction f\n print_bestname n\nend\n", 3, "No match", "Check bootlog.txt or details"},
    {"function f\n let me.enemy.hp = 5\nend\n", 2, "Member not known for this structure", nullptr},
    {"function f\n let me.bogus = 5\nend\n", 2, "Unrecognised member 'bogus' of type 'object'", nullptr},
    {"function f\n let me.stats.bogus = 5\nend\n", 2, "Unrecognised member 'bogus' of type 'stats'", nullptr},
    {"function f\n create me = \"orc\"\nend\n", 2, "Unknown character", nullptr},
    {"function f\n set_sequence me \"walk\"\nend\n", 2, "Unknown sequence", nullptr},
    {"integer g\nfunction f\n if g\n print 1\nend\n", 3, "Missing ENDIF", nullptr},
    {"function f\n label a\n label b\n print 1\nend\n", 3, "You cannot have two labels for the same line", nullptr},
    {"function f\n goto nowhere\nend\n", 2, "Label not known", nullptr},
    {"function f\n continue\nend\n", 2, "CONTINUE without DO/WHILE or FOR loop", nullptr},
    {"integer g\nfunction f\n if g\n break\n endif\nend\n", 4, "BREAK without DO/WHILE or FOR loop", nullptr},
    {"function f\n fixup_locals\nend\n", 2, "Compiler error, command has no function", nullptr},
    {"function f\n print \"value %d\"\nend\n", 2, "Missing ending \" in string", nullptr},
    {"integer n\nfunction f\n let n = \"x\"\nend\n", 3, "No match", "Check bootlog.txt or details"},
    {"integer n\nfunction f\n let n = nobody\nend\n", 3, "No match", "Check bootlog.txt or details"},
    {"integer n\nfunction f\n let n = n +\nend\n", 3, "No match", "Check bootlog.txt or details"},
    {"function f\n print \"a\" \"b\" \"c\"\nend\n", 2, "No match", "Check bootlog.txt or details"},
    {"integer g\nand g\n", 2, "AND statement outside a function", nullptr},
    {"integer g\nfunction f\n for g = 1 to 2\nend\n", 3, "Missing NEXT statement", nullptr},
    {"function f\n range_pointer 1 x 2\nend\n", 2, "Missing = in expression", nullptr},
    {"function f\n textcolour 1 x 3\nend\n", 2, "Parameter 2 should be a number\n", nullptr},
    {"function f\n play_music foo\nend\n", 2, "Not a valid string", nullptr},
    // Each member table reports its own name.
    {"function f\n print curtile.hp\nend\n", 2, "Unrecognised member 'hp' of type 'tile'", nullptr},
    {"function f\n print me.user.foo\nend\n", 2, "Unrecognised member 'foo' of type 'usedata'", nullptr},
    {"function f\n print me.wield.foo\nend\n", 2, "Unrecognised member 'foo' of type 'wield'", nullptr},
    {"function f\n print me.label.foo\nend\n", 2, "Unrecognised member 'foo' of type 'labels'", nullptr},
    {"function f\n print me.funcs.foo\nend\n", 2, "Unrecognised member 'foo' of type 'funcs'", nullptr},
    // Array elements: unknown base, unknown index, index of a kind without a value.
    {"function f\n let zz[1] = 1\nend\n", 2, "Gollocks", "zz"},
    {"int_array q[3]\nfunction f\n let q[nope] = 1\nend\n", 3, "gollocks", "q[nope]"},
    {"int_array q[3]\ntile t\nfunction f\n let q[t] = 1\nend\n", 4, "Unsupported format: check bootlog and email me",
     nullptr},
};

TEST(CompilerDiagnostics, EachMessageAtItsLine) {
  for (const Diagnostic &d : kDiagnostics) {
    // Rows have no name, so the script itself identifies a failing one.
    SCOPED_TRACE(d.source);
    CompileResult r = compile_text(d.source);
    EXPECT_EQ(r.status, 1);
    std::string head = "Error in t.pe at line " + std::to_string(d.line) + ":\n" + d.message + "\n";
    // A substring search, because the source listing around the message is not part of a row; its
    // exact form is pinned by the tests below.
    EXPECT_NE(r.report.find(head), std::string::npos) << r.report;
    if (d.detail) {
      EXPECT_NE(r.report.find(std::string("\n") + d.detail + "\n"), std::string::npos) << r.report;
    }
  }
}

TEST(CompilerDiagnostics, ReportListsUpToFiveLinesSkippingEmptyOnes) {
  CompileResult r = compile_text("function f\n  frobnicate   now\n\n print 1 # note\n\nend\nfunction g\nend\n");
  EXPECT_EQ(r.status, 1);
  // Full equality also fixes the layout: the listing is rebuilt from the words of each line, with
  // one space after each word, so indentation, repeated spaces and the # comment are gone. The
  // detail comes last, after an empty line.
  EXPECT_EQ(r.report,
            "\n\nError in t.pe at line 2:\nUnknown command\n"
            "     2: frobnicate now \n"
            "     4: print 1 \n"
            "     6: end \n"
            "\nfrobnicate\n");
}

TEST(CompilerDiagnostics, ListingStopsAtTheEndOfTheFile) {
  CompileResult r = compile_text("function f\n integer x\nend");
  EXPECT_EQ(r.status, 1);
  // This error carries no detail, so the report ends with the listing, without the empty line that
  // would introduce one.
  EXPECT_EQ(r.report, "\n\nError in t.pe at line 3:\nLocal variable 'x' defined but never used\n     3: end \n");
}

// Line numbers start again in each file. The bad command is the fourth line of b.pe, counting its
// two empty lines; a count carried on from the two lines of a.pe would give 6.
TEST(CompilerDiagnostics, ErrorInSecondFileNamesThatFile) {
  CompileResult r = compile_files({{"a.pe", "function a\nend\n"}, {"b.pe", "\n\nfunction b\n bogus\nend\n"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.report.find("Error in b.pe at line 4:\nUnknown command\n"), std::string::npos) << r.report;
}

// Names declared between local and endlocal must not resolve from another file. The function and
// the variable are tried in separate compiles so that each message is seen by itself.
TEST(CompilerDiagnostics, PrivateSymbolsAreInvisibleToOtherFiles) {
  const char *a = "local\ninteger secret\nfunction hidden\nend\nendlocal\n";
  CompileResult fn = compile_files({{"a.pe", a}, {"b.pe", "function b\n call hidden\nend\n"}});
  EXPECT_EQ(fn.status, 1);
  EXPECT_NE(fn.report.find("Error in b.pe at line 2:\nCould not find function\n"), std::string::npos) << fn.report;
  CompileResult var = compile_files({{"a.pe", a}, {"b.pe", "function b\n let secret = 1\nend\n"}});
  EXPECT_EQ(var.status, 1);
  EXPECT_NE(var.report.find("Error in b.pe at line 2:\nCould not find integer variable\n"), std::string::npos)
      << var.report;
  // The same uses compile inside the file that declares them.
  CompileResult own = compile_files({{"a.pe", "local\ninteger secret\nfunction b\n let secret = 1\nend\nendlocal\n"}});
  // The control case: it shows that the failures above come from crossing the file boundary and
  // not from the local block itself.
  EXPECT_EQ(own.status, 0) << own.report;
}

// Pins the limit from both sides: 255 open IF statements compile, the 256th is refused.
TEST(CompilerDiagnostics, NestingTooDeep) {
  std::string src = "integer g\nfunction f\n";
  for (int i = 0; i < 256; i++) src += " if g\n";
  CompileResult r = compile_text(src);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.report.find("Error in t.pe at line 258:\nToo many nested IF statements\n"), std::string::npos)
      << r.report.substr(0, 200);
  // Every IF is closed here, so that nothing but the depth could make this compile fail.
  std::string ok = "integer g\nfunction f\n";
  for (int i = 0; i < 255; i++) ok += " if g\n";
  for (int i = 0; i < 255; i++) ok += " endif\n";
  ok += "end\n";
  EXPECT_EQ(compile_text(ok).status, 0);
}

// Running out of file inside a function is not an error, unlike starting another function before
// END, which the table expects to fail. The function is still recorded, but without any code
// words.
TEST(CompilerDiagnostics, MissingEndLeavesAnEmptyRecord) {
  CompileResult r = compile_text("function f\n print 1\n");
  ASSERT_EQ(r.status, 0) << r.report;
  // Fatal, because the next line indexes the first record.
  ASSERT_EQ(r.functions.size(), 1u);
  EXPECT_TRUE(r.functions[0].words.empty());
}

// These three hooks leave a mark in the same stream as the report text, so the order of calls and
// text can be matched as one string.
void colour(int r, int g, int b) { fprintf(stderr, "[%d,%d,%d]", r, g, b); }
void stop() { fputs("[stop]", stderr); }
void key() { fputs("[key]", stderr); }

// In the editor the report is coloured, sound stops and a key is awaited.
TEST(CompilerDiagnostics, ReportUsesTheConsoleHooksInOrder) {
  EXPECT_EXIT(
      {
        pe_reportprintf = testutil::print_to_stderr;
        pe_setcolour = colour;
        pe_stopsound = stop;
        pe_waitkey = key;
        PeDump(4, "Broken", "why");
      },
      testing::ExitedWithCode(1),
      "^\n\n\\[0,200,0\\]Error in sweet f-a at line 5:\nBroken\n\\[200,0,0\\]\\[0,200,0\\]\nwhy\n"
      "\\[stop\\]Press a key to exit\n\\[key\\]$");
}

TEST(CompilerDiagnostics, OpenfileWithoutNameIsFatal) {
  // The pattern is not anchored, so the frame around the message is left open. Without the dup2
  // the message would go to standard output, which the death test does not look at.
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the framed report goes to standard output
        ilog_printf = quiet;
        compiler_init();
        compiler_openfile(nullptr);
      },
      testing::ExitedWithCode(1), "compiler_openfile passed NULL filename");
}

// A compile that stops inside a statement can still be cleaned up: the
// clean-up forgets the statement's words with the file they lie in.
// (Found by fuzz/harness/compiler.cpp: the address checker saw the words
// read after the file was freed.)
void term_at_stop() {
  compiler_term();
  fputs("cleaned up\n", stderr);
}

TEST(CompilerDiagnostics, CleanUpAfterAStopInsideAStatement) {
  char tmpl[] = "/tmp/pe_stopXXXXXX";
  std::string path = std::string(mkdtemp(tmpl)) + "/t.pe";
  FILE *f = fopen(path.c_str(), "w");
  fputs("function f\n frobnicate 1 2 3\nend\n", f);
  fclose(f);
  EXPECT_EXIT(
      {
        ilog_printf = quiet;
        pe_reportprintf = quiet;
        pe_quietprintf = quiet;
        pe_stopsound = term_at_stop;
        compiler_loadtext = pe_load_plainfile;
        const char *files[] = {path.c_str()};
        compiler_compile(files, 1, PESINK{});
      },
      testing::ExitedWithCode(1), "cleaned up");
  unlink(path.c_str());
  rmdir(path.substr(0, path.rfind('/')).c_str());
}

}  // namespace
