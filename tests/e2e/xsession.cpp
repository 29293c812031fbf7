#include "xsession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "support/testutil.h"

namespace e2e {

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Xvfb writes the display number it chose to fd 3 once it accepts clients.
    // -noreset: by default the server resets when its last client leaves, and
    // a client connecting during that reset is dropped. A test's screenshot
    // or xdotool call can be that last client while the program under test is
    // still starting (slowly, on a loaded machine), whose connection then
    // fails: the program starts without a display ("Keyboard: FAILED").
    dup2(fds[1], 3);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
           nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 15000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool Xvfb::xdotool(const std::string &args) const {
  int status;
  testutil::run_command("DISPLAY=" + display_ + " xdotool " + args + " 2>&1", &status);
  return status == 0;
}

std::vector<unsigned char> Xvfb::screenshot(int *w, int *h) const {
  testutil::TempDir tmp;
  std::string file = tmp.file("root.rgb");
  int status;
  testutil::run_command("DISPLAY=" + display_ + " timeout -k 5 30 import -window root -depth 8 rgb:" + file + " 2>&1", &status);
  std::string data = testutil::read_file(file);
  *w = 800;
  *h = 600;
  if (status != 0 || data.size() != 800u * 600u * 3u) return {};
  return std::vector<unsigned char>(data.begin(), data.end());
}

Process::Process(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &cwd,
                 const std::string &out_path) {
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    for (const std::string &e : env) putenv(strdup(e.c_str()));
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

Process::~Process() {
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Process::running() {
  // -2 means not reaped yet; after that the pid may belong to another process.
  if (status_ != -2 || pid_ <= 0) return false;
  int st;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    // Death by signal follows the shell convention: SIGKILL (9) gives 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

void Process::signal(int sig) {
  if (running()) kill(pid_, sig);
}

int Process::wait(double seconds) {
  if (wait_until(seconds, [&] { return !running(); })) return status_;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Marks the child as reaped, so the destructor leaves the pid alone.
  status_ = -1;
  return -1;
}

}  // namespace e2e
