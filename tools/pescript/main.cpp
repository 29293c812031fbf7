// pescript: the game's script compiler on the command line.
//
//   pescript [--dump] FILE...
//
// Compiles the files as one compilation, in the order given, exactly as
// the resource loader's "scripts" section does, with no display, project or
// resource script: names of templates, sequences and tables resolve to
// nothing. Log lines go to standard error; the result (a function count, or
// with --dump every function's header line and bytecode words) and any
// error report go to standard output. Exit status 0 on success, 1 on a
// compile error, 2 on a usage error.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "core/byteorder.h"

namespace {

int print_stderr(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vfprintf(stderr, fmt, ap);
  va_end(ap);
  return n;
}

int print_stdout(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vprintf(fmt, ap);
  va_end(ap);
  return n;
}

struct Function {
  std::string name;
  std::vector<unsigned char> code;
  long codesize;
  unsigned char local;
  unsigned char kind;
};

int32_t word_at(const std::vector<unsigned char> &code, size_t at) {
  return static_cast<int32_t>(get_le32(&code[at]));
}

}  // namespace

int main(int argc, char **argv) {
  bool dump = false;
  std::vector<const char *> files;
  const char *usage = "usage: pescript [--dump] FILE...\n";
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--dump") == 0) {
      dump = true;
    } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      fputs(usage, stdout);
      return 0;
    } else if (strncmp(argv[i], "--", 2) == 0) {
      fprintf(stderr, "pescript: unknown option %s\n%s", argv[i], usage);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    fputs(usage, stderr);
    return 2;
  }
  ilog_printf = print_stderr;
  pe_reportprintf = print_stdout;
  pe_quietprintf = print_stderr;
  compiler_loadtext = pe_load_plainfile;

  std::vector<Function> functions;
  PESINK sink;
  sink.take = [&](long file, OBJCODE &rec) {
    if (rec.size == 0) {
      printf("Function probably missing END statement\n%s in file %s\n", rec.name ? rec.name : "", files[file]);
      fflush(stdout);
      exit(1);
    }
    functions.push_back(Function{rec.name, std::vector<unsigned char>(rec.code, rec.code + rec.size), rec.codesize,
                                 rec.local, rec.kind});
  };
  compiler_compile(files.data(), static_cast<long>(files.size()), sink);

  if (!dump) {
    printf("%zu functions\n", functions.size());
    return 0;
  }
  for (size_t n = 0; n < functions.size(); n++) {
    const Function &f = functions[n];
    char kind[2] = {f.kind ? static_cast<char>(f.kind) : '0', 0};
    printf("function %zu %s local=%d kind=%s code=%ld total=%zu\n", n, f.name.c_str(), f.local, kind, f.codesize,
           f.code.size());
    std::string line;
    for (size_t at = 0; at + 4 <= f.code.size(); at += 4) {
      if (at) line += ' ';
      line += std::to_string(word_at(f.code, at));
    }
    printf("%s\n", line.c_str());
  }
  return 0;
}
