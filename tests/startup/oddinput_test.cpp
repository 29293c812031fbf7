// Overlong and odd input through the real programs: paths of 4,096
// characters, names with "%n", UTF-8 and control characters, an editor.ini
// of 10 MB, a resource script of 1,000,000 lines. Each run ends with the
// program's own report or a clear refusal and an exit status of 0, 1 or 2,
// never a crash or a hang (a run is killed after a minute).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/testutil.h"

using testutil::run_command;
using testutil::TempDir;
using testutil::write_file;

namespace {

const std::string kBin = MW_BINARY_DIR;

std::string shell_quoted(const std::string &s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A path of exactly n characters below dir, none of whose parts exists.
std::string long_path(const std::string &dir, size_t n) {
  std::string p = dir;
  while (p.size() < n) p += "/" + std::string(std::min<size_t>(200, n - p.size() - 1), 'd');
  return p.substr(0, n);
}

struct Case {
  const char *what;
  // Writes what the run needs into the game directory and returns the
  // command line after the program's path.
  std::function<std::string(const std::string &game)> setup;
  const char *program;  // below the build directory
  const char *shown;    // text the output must hold
};

std::string demo_ini(const std::string &game, const std::string &extra = "") {
  write_file(game + "/editor.ini", "-project demo\n" + extra);
  return "";
}

const Case kCases[] = {
    {"an editor.ini of 10 MB",
     [](const std::string &game) -> std::string {
       std::string big = "-project demo\n";
       while (big.size() < 10u << 20) big += "; a comment line that goes on and on and on and on\n";
       write_file(game + "/editor.ini", big);
       return std::string();
     },
     "startup/mapwright", "INI file too large:"},
    {"a -game path of 4,096 characters",
     [](const std::string &game) -> std::string {
       demo_ini(game);
       return "-dev -game " + shell_quoted(long_path(game, 4096));
     },
     "startup/mapwright", "Couldn't find config file"},
    {"a -list path of 4,096 characters in editor.ini",
     [](const std::string &game) -> std::string { return demo_ini(game, "-list " + long_path(game, 4096) + "\n"); },
     "startup/mapwright", "Loading project: demo"},
    {"a project name with %n",
     [](const std::string &game) -> std::string {
       write_file(game + "/editor.ini", "-project %n%n%s%x\n");
       return std::string();
     },
     "startup/mapwright", "Loading project: %n%n%s%x"},
    {"a project name with UTF-8 and control characters",
     [](const std::string &game) -> std::string {
       write_file(game + "/editor.ini", "-project d\xc3\xa9mo\x01\x1b[2J\x7f\n");
       return std::string();
     },
     "startup/mapwright", "Loading project: "},
    {"a game directory of 4,096 characters",
     [](const std::string &game) -> std::string { return "info " + shell_quoted(long_path(game, 4096)) + " 1"; }, "tools/maptool/maptool",
     "cannot enter the game directory"},
    {"a resource script of 1,000,000 lines",
     [](const std::string &game) -> std::string {
       std::filesystem::create_directories(game + "/p");
       write_file(game + "/editor.ini", "-project p\n");
       std::string script = "SECTION: SPRITES\n";
       script.reserve(24u << 20);
       for (int i = 0; i < 1000000; i++) script += "s" + std::to_string(i) + " gfx/s.cel\n";
       write_file(game + "/p/resource.txt", script);
       return shell_quoted(game);
     },
     "tools/mwcheck/mwcheck", "error:"},
    {"a script file named with %n and control characters, holding a line of 100,000 characters",
     [](const std::string &game) -> std::string {
       std::string name = game + "/%n%s\x01\x1b[1m\xc3\xa9.pe";
       write_file(name, "function main\n print \"" + std::string(100000, 'x') + "\"\nend\n");
       return shell_quoted(name);
     },
     "tools/pescript/pescript", "1 functions"},
    {"a conversation file named with %n, one line of 1,000,000 characters",
     [](const std::string &game) -> std::string {
       std::string name = game + "/talk %n%s.txt";
       write_file(name, "[page=\"start\"]\n" + std::string(1000000, '[') + "\n[endpage]\n");
       return shell_quoted(name);
     },
     "tools/convlint/convlint", "%n%s"},
};

TEST(OddInput, EveryProgramReportsOrRefusesAndNeverCrashes) {
  for (const Case &c : kCases) {
    TempDir game, home;
    std::string args = c.setup(game.path());
    std::string cmd = "cd " + shell_quoted(game.path()) + " && env -u DISPLAY HOME=" + shell_quoted(home.path()) +
                      " timeout -s KILL 60 " + shell_quoted(kBin + "/" + c.program) + " " + args + " 2>&1 </dev/null";
    int status = -1;
    std::string out = run_command(cmd, &status);
    EXPECT_TRUE(status == 0 || status == 1 || status == 2) << c.what << ": status " << status << "\n"
                                                           << out.substr(0, 2000);
    EXPECT_NE(out.find(c.shown), std::string::npos) << c.what << ": no \"" << c.shown << "\" in\n"
                                                    << out.substr(0, 2000);
  }
}

}  // namespace
