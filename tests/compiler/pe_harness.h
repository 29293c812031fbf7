// Test harness: compiles script sources in a child process, exactly as the
// "scripts" loader drives the compiler, and hands back what it printed and
// the functions it produced. A compile error ends only the child.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SourceFile {
  std::string name;  // as passed to compiler_openfile (relative to a temp dir)
  std::string text;
};

struct CompiledFunction {
  std::string name;
  int local = 0;
  int kind = 0;
  long codesize = 0;
  std::vector<int32_t> words;  // whole buffer as little-endian words
};

struct CompileResult {
  int status = -1;           // child exit status
  std::string report;        // what the compiler printed on its report printer
  std::string log;           // progress and quiet log lines
  std::vector<CompiledFunction> functions;
};

// Runs a whole compilation of the files, in order, in a child process.
// With resolvers, the template "orc" is 5, the sequence "walk" 7 and the
// data table "items" 3; otherwise no such name resolves.
CompileResult compile_files(const std::vector<SourceFile> &files, bool resolvers = false);

// One file named "t.pe".
CompileResult compile_text(const std::string &text, bool resolvers = false);

// Engine variable reference, operator word, string word helpers.
constexpr int32_t ENG(int n) { return 0x40000000 + n; }
constexpr int32_t OP(int n) { return n + 0x80; }
// Little-endian word of up to four characters.
int32_t text_word(const char *four);
