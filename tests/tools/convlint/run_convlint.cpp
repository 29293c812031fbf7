#include "tools/convlint/run_convlint.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

RunResult run_convlint(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       long data_limit, const char* stdout_path, const char* range_bytes) {
  RunResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    if (stdout_path != nullptr) {
      int fd = open(stdout_path, O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
      close(fd);
    }
    close(fds[0]);
    close(fds[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (range_bytes != nullptr) {
      setenv("CONVLINT_RANGE_BYTES", range_bytes, 1);
    } else {
      unsetenv("CONVLINT_RANGE_BYTES");
    }
    if (data_limit != 0) {
      struct rlimit lim = {static_cast<rlim_t>(data_limit), static_cast<rlim_t>(data_limit)};
      if (setrlimit(RLIMIT_DATA, &lim) != 0) _exit(127);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("convlint"));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CONVLINT_PATH, argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return r;
}
