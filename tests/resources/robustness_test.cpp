// Scripts made of random pieces of real ones: whatever they say, loading
// either succeeds or stops through the report (status 1); it never crashes,
// hangs or trips the sanitizers.

#include <fcntl.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "fixture.h"

namespace {

using RobustnessTest = ResourcesTest;

// Builds scripts from a fixed pool of words and loads each one in a child process of its own. The
// pool mixes section names, keywords, names that exist, names that do not, numbers out of range,
// lone quotes and stray control characters. The parent collects the child's output and exit status
// and judges the run from both. A seed stands for one script, so a failure that prints its seed
// can be repeated with the same build.
const char *const words[] = {
    "section:", "SECTION:", "sprites", "Sequences", "tiles", "TILELINK", "tables", "rooftiles",
    "lightmaps", "sounds", "music", "name", "quickname", "framelist:", "end", "END", "pingpong",
    "loop", "x", "y", "speed", "overlay", "jump_to", "translucency", "wall", "sequence",
    "description", "\"quoted", "text\"", "\"", "solid", "cost", "scroll", "blank", "lu", "tile",
    "N", "s", "NE", "sw", "key=integer", "key=string", "data=integer", "data=string", "list:",
    "s1", "s2", "s3", "base", "a", "b", "gfx/s1.cel", "gfx/s2.cel", "roof/r.cel", "light/l.cel",
    "0", "7", "-1", "256", "99999999999999999999", "#", "stand_under", "dark", "nodrift",
    "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq", "", "\t", "\r",
};

std::string random_script(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<size_t> pick(0, std::size(words) - 1);
  // Starting with valid sprites and a sequence gets the load past the check for empty lookups, so
  // that the random lines are reached.
  std::string s = basic_sprites();
  // Gives 5 to 44 lines. Each has 0 to 4 words, so blank lines occur as well.
  int lines = 5 + static_cast<int>(rng() % 40);
  for (int i = 0; i < lines; i++) {
    int n = static_cast<int>(rng() % 5);
    for (int w = 0; w < n; w++) s += std::string(words[pick(rng)]) + (rng() % 4 ? " " : "  ");
    s += "\n";
  }
  return s;
}

TEST_F(RobustnessTest, RandomScriptsLoadOrStopCleanly) {
  Write("roof/r.cel", make_cel(4, 4));
  Write("light/l.cel", make_cel(4, 4));
  const std::string out = dir + "/child.out";
  for (unsigned seed = 1; seed <= 150; seed++) {
    Script(random_script(seed));
    // A forked child inherits unwritten stdio buffers. Without these flushes the parent's pending
    // text could be written again into the child's output file.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // Both streams share one open file and so one write position, which keeps them from
      // overwriting each other.
      dup2(fd, 1);
      dup2(fd, 2);
      LoadResources("resource.txt");
      fflush(stdout);
      // Leaves without running the exit handlers inherited from the test program. _exit does not
      // flush stdio, hence the fflush before it.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << "seed " << seed << ": killed by a signal\n" << text.str();
    EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) << "seed " << seed;
    // The text is searched as well because a sanitizer may itself end the process with status 1,
    // or print a runtime error and let it run on to status 0.
    EXPECT_EQ(text.str().find("Sanitizer"), std::string::npos) << "seed " << seed << "\n" << text.str();
    EXPECT_EQ(text.str().find("runtime error"), std::string::npos) << "seed " << seed << "\n" << text.str();
    // Status 1 counts as a proper stop only with a message: the report that names a line, or a
    // PANIC for faults that belong to no line.
    if (WEXITSTATUS(status) == 1)
      EXPECT_TRUE(text.str().find("Error in resource.txt at line") != std::string::npos ||
                  text.str().find("PANIC") != std::string::npos)
          << "seed " << seed << ": stopped without a report\n" << text.str();
  }
}

}  // namespace
