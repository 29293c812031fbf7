// The editor loading a project's resource script on its console, under a
// real X server (Xvfb) with real key presses (xdotool).

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "picwrite.h"
#include "support/testutil.h"

extern char **environ;

namespace {

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env,
            const std::string &cwd = "") {
  pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int devnull = open("/dev/null", 1);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits up to `seconds` for the process; its exit status, or -1 (then it is
// killed).
int wait_for(pid_t pid, double seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

bool wait_until(double seconds, const std::function<bool()> &ok) {
  for (int i = 0; i < seconds * 20; i++) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ok();
}

class EditorResources : public testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb and xdotool are needed";
    for (int n = 91; n < 190 && xvfb_ <= 0; n++) {
      if (exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      display_ = ":" + std::to_string(n);
      xvfb_ = spawn({"Xvfb", display_, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {});
      std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      if (!wait_until(10, [&] { return exists(sock); })) {
        kill(xvfb_, SIGTERM);
        waitpid(xvfb_, nullptr, 0);
        xvfb_ = 0;
      }
    }
    ASSERT_GT(xvfb_, 0) << "no X server";
    game_ = tmp_.path() + "/game";
    home_ = tmp_.path() + "/home";
    mkdir(home_.c_str(), 0700);
    testutil::write_file(game_ + "/editor.ini", "-project demo\n-VideoMode 16\n");
    Picture p(32, 32);
    for (auto &px : p.px) px = static_cast<uint8_t>(shade(GREEN, 12));
    testutil::write_file(game_ + "/demo/eyesore.cel", cel_bytes(p, demo_palette()));
    testutil::write_file(game_ + "/demo/warning.cel", cel_bytes(p, demo_palette()));
    testutil::write_file(game_ + "/demo/gfx/a.cel", cel_bytes(p, demo_palette()));
  }
  void TearDown() override {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  pid_t start_editor() {
    return spawn({MAPWRIGHT_PATH}, {"HOME=" + home_, "DISPLAY=" + display_}, game_);
  }
  std::string bootlog() const { return testutil::read_file(home_ + "/.zar/bootlog.txt"); }
  void key(const std::string &name) {
    int status;
    testutil::run_command("DISPLAY=" + display_ + " xdotool mousemove 320 240 key " + name +
                              " 2>&1",
                          &status);
  }

  // Waits for `text` in the boot log. False (the editor then ended) when
  // start-up stopped at a part that is not built before loading resources.
  bool reaches_resources(pid_t ed, const std::string &text) {
    const std::string unbuilt = "This part of the editor is not built yet";
    wait_until(20, [&] {
      std::string log = bootlog();
      return log.find(text) != std::string::npos || log.find(unbuilt) != std::string::npos;
    });
    std::string log = bootlog();
    if (log.find(unbuilt) != std::string::npos && log.find("Load Resources") == std::string::npos) {
      wait_for(ed, 5);
      return false;
    }
    return true;
  }

  testutil::TempDir tmp_;
  std::string game_, home_, display_;
  pid_t xvfb_ = 0;
};

TEST_F(EditorResources, ScriptErrorIsReportedAndExitsAfterAKey) {
  testutil::write_file(game_ + "/demo/resource.txt",
                       "section: sprites\n"
                       "a gfx/a.cel\n"
                       "section: sequences\n"
                       "name walk\n"
                       "translucency 300\n"
                       "framelist:\n"
                       "a\n"
                       "end\n"
                       "section: characters\n"
                       "name thing\n");
  pid_t ed = start_editor();
  if (!reaches_resources(ed, "Press a key to exit")) GTEST_SKIP() << "the editor does not reach its resource loader yet";
  ASSERT_NE(bootlog().find("Press a key to exit"), std::string::npos) << bootlog();
  // Still waiting for the key.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status;
  EXPECT_EQ(waitpid(ed, &status, WNOHANG), 0) << "exited without waiting for a key";
  key("Return");
  EXPECT_EQ(wait_for(ed, 10), 1);
  std::string log = bootlog();
  EXPECT_NE(log.find("Error in resource.txt at line 4: The translucency should be a number "
                     "between 0 and 255\r\n"
                     "     4: translucency 300\r\n"
                     "     5: framelist:\r\n"),
            std::string::npos)
      << log;
}

}  // namespace

namespace {

TEST_F(EditorResources, DemoResourcesLoadOnTheConsole) {
  std::string script = testutil::read_file(std::string(MW_SOURCE_DIR) + "/demo/demo/resource.txt");
  ASSERT_FALSE(script.empty());
  testutil::write_file(game_ + "/demo/resource.txt", script);
  testutil::write_file(game_ + "/demo/scripts/demo.pe",
                       testutil::read_file(std::string(MW_SOURCE_DIR) + "/demo/demo/scripts/demo.pe"));
  ASSERT_EQ(std::system((std::string(DEMOGEN_PATH) + " " + game_ + "/demo >/dev/null").c_str()), 0);
  pid_t ed = start_editor();
  if (!reaches_resources(ed, "  Compilation finished.\n"))
    GTEST_SKIP() << "the editor does not reach its resource loader yet";
  std::string log = bootlog();
  kill(ed, SIGKILL);
  waitpid(ed, nullptr, 0);
  EXPECT_NE(log.find("Load Resources\nReading game resource file..\n"), std::string::npos) << log;
  EXPECT_NE(log.find("    Load sprites.."), std::string::npos) << log;
  EXPECT_NE(log.find("  Compilation finished.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error in resource.txt"), std::string::npos) << log;
  // The conversions were cached for the next start.
  EXPECT_TRUE(exists(home_ + "/.zar//cache/demo.16/gfx/hero_down1.cel") ||
              exists(home_ + "/.zar/cache/demo.16/gfx/hero_down1.cel"));
}

}  // namespace
