#include "pe_harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "compiler/compiler.h"
#include "core/byteorder.h"
#include "support/logcapture.h"

namespace {

long find_orc(const char *name) { return strcmp(name, "orc") == 0 ? 5 : -1; }
long find_walk(const char *name) { return strcmp(name, "walk") == 0 ? 7 : -1; }
long find_items(const char *name) { return strcmp(name, "items") == 0 ? 3 : -1; }

// The child: compile, then print "@fn name local kind codesize" and the words.
[[noreturn]] void child(const std::vector<SourceFile> &files, const std::string &dir, bool resolvers) {
  if (chdir(dir.c_str()) != 0) _exit(90);
  // Every exit() in the child is a fatal report (status 1): end at once,
  // without the sanitizer's leak scan of a process that is going away.
  atexit([] {
    fflush(nullptr);
    _exit(1);
  });
  pe_reportprintf = testutil::print_to_stdout;
  pe_setcolour = nullptr;  // no console, no key wait: the report alone
  pe_stopsound = nullptr;
  pe_waitkey = nullptr;
  ilog_printf = testutil::print_to_stderr;
  compiler_loadtext = pe_load_plainfile;
  if (resolvers) {
    pe_findcharacter = find_orc;
    pe_findsequence = find_walk;
    pe_findtable = find_items;
  }
  std::vector<const char *> names;
  for (const SourceFile &f : files) names.push_back(f.name.c_str());
  PESINK sink;
  sink.take = [](long, OBJCODE &r) {
    printf("@fn %s %d %d %ld\n", r.name ? r.name : "?", r.local, r.kind, r.codesize);
    for (long at = 0; at + 4 <= r.size; at += 4) {
      printf("%d ", static_cast<int32_t>(get_le32(r.code + at)));
    }
    printf("\n");
  };
  compiler_compile(names.data(), static_cast<long>(names.size()), sink);
  fflush(stdout);
  fflush(stderr);
  _exit(0);
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

}  // namespace

int32_t text_word(const char *four) {
  uint32_t w = 0;
  // The first character lands in the low byte, so "if" gives 0x69 | 0x66 << 8 = 0x6669. Shorter
  // texts leave the upper bytes zero.
  for (int i = 0; i < 4 && four[i]; i++) w |= static_cast<uint32_t>(static_cast<unsigned char>(four[i])) << (8 * i);
  return static_cast<int32_t>(w);
}

CompileResult compile_files(const std::vector<SourceFile> &files, bool resolvers) {
  char tmpl[] = "/tmp/pe_testXXXXXX";
  std::string dir = mkdtemp(tmpl);
  for (const SourceFile &f : files) {
    FILE *fp = fopen((dir + "/" + f.name).c_str(), "wb");
    fwrite(f.text.data(), 1, f.text.size(), fp);
    fclose(fp);
  }
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) abort();
  // Text still buffered at the fork would be copied into the child and printed a second time, into
  // the pipe.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    child(files, dir, resolvers);
  }
  // The parent has to drop its write ends, or read_all would never see end of file and would wait
  // forever.
  close(out[1]);
  close(err[1]);
  CompileResult result;
  // Both pipes are small enough for the tests; read stderr after stdout.
  result.report = read_all(out[0]);
  result.log = read_all(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status, so 128 stands for it.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  for (const SourceFile &f : files) remove((dir + "/" + f.name).c_str());
  rmdir(dir.c_str());
  if (result.status == 0) {
    std::istringstream in(result.report);
    std::string line;
    while (std::getline(in, line)) {
      // Other compiler output shares this stream and is skipped; the line right after a header is
      // taken as its words.
      if (line.rfind("@fn ", 0) != 0) continue;
      CompiledFunction fn;
      std::istringstream head(line.substr(4));
      head >> fn.name >> fn.local >> fn.kind >> fn.codesize;
      std::getline(in, line);
      std::istringstream words(line);
      int32_t w;
      while (words >> w) fn.words.push_back(w);
      result.functions.push_back(fn);
    }
  }
  return result;
}

CompileResult compile_text(const std::string &text, bool resolvers) {
  return compile_files({{"t.pe", text}}, resolvers);
}
