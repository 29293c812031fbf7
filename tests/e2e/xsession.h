// A private X server for one test, and the editor run as a user would run it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// Xvfb on a display number it picks itself (so parallel tests never meet),
// stopped by its process id when the object goes.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb &) = delete;
  Xvfb &operator=(const Xvfb &) = delete;
  bool ok() const { return pid_ > 0 && !display_.empty(); }
  const std::string &display() const { return display_; }
  // xdotool with these arguments on this display; true when it succeeded.
  bool xdotool(const std::string &args) const;
  // The whole root window as 8-bit RGB triples (empty on failure).
  std::vector<unsigned char> screenshot(int *w, int *h) const;

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// A program started in a directory with extra environment; stdout and stderr
// go to files.
class Process {
 public:
  Process(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &cwd,
          const std::string &out_path);
  ~Process();
  // Exit status, or -1 if it did not end within the time (it is then killed).
  int wait(double seconds);
  bool running();
  // Sends a signal, as Ctrl-C or kill would.
  void signal(int sig);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  int status_ = -2;
};

// Polls ok() every 50 ms for up to the given time.
template <class F>
bool wait_until(double seconds, F ok);

}  // namespace e2e

#include <chrono>
#include <thread>

template <class F>
bool e2e::wait_until(double seconds, F ok) {
  for (int i = 0; i < seconds * 20; i++) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ok();
}
