// mwcheck as a designer runs it: on a copy of the demo game, on copies with
// one fault in one part of the project, on a copy with faults everywhere at
// once, and with wrong command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

class MwcheckTest : public testing::Test {
 public:
  void SetUp() override { fresh_copy(); }

  void fresh_copy() {
    fs::remove_all(tmp_.file("game"));
    fs::copy(fs::path(MW_SOURCE_DIR) / "demo", tmp_.file("game"), fs::copy_options::recursive);
    for (const char *ext : {".bak", ".new"}) fs::remove(tmp_.file("game/demo/demo0001") + ext);
    fs::create_directories(tmp_.file("home"));
  }

  // Runs mwcheck from the temporary directory, so that GAMEDIR is "game".
  Outcome mwcheck(const std::string &args) {
    Outcome r;
    std::string err = tmp_.file("stderr.txt");
    r.out = testutil::run_command("cd '" + tmp_.path() + "' && HOME='" + tmp_.file("home") + "' '" MWCHECK_PATH "' " +
                                      args + " 2>'" + err + "'",
                                  &r.status);
    r.err = testutil::read_file(err);
    return r;
  }

  // The same with standard output and error on a terminal (script(1)),
  // whose text (both, as the terminal showed them) is the outcome's out.
  Outcome mwcheck_on_terminal(const std::string &args) {
    Outcome r;
    std::string inner = "HOME='" + tmp_.file("home") + "' '" MWCHECK_PATH "' " + args;
    r.out = testutil::run_command("cd '" + tmp_.path() + "' && script -qec \"" + inner + "\" /dev/null </dev/null",
                                  &r.status);
    return r;
  }

  std::string path(const std::string &file) { return tmp_.file("game/demo/" + file); }

  // Replaces the first `from` in a project file by `to`.
  void edit(const std::string &file, const std::string &from, const std::string &to) {
    std::string text = testutil::read_file(path(file));
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    testutil::write_file(path(file), text.replace(at, from.size(), to));
  }

  // The 1-based number of the first line of a project file holding `text`.
  int line_of(const std::string &file, const std::string &text) {
    std::string all = testutil::read_file(path(file));
    size_t at = all.find(text);
    EXPECT_NE(at, std::string::npos) << text << " in " << file;
    return 1 + static_cast<int>(std::count(all.begin(), all.begin() + static_cast<long>(at), '\n'));
  }

  testutil::TempDir tmp_;
};

// One fault of each part of a project: what it does to the copy, and the
// line mwcheck must print for it.
struct Fault {
  const char *name;
  std::function<void(MwcheckTest *)> apply;
  std::function<std::string(MwcheckTest *)> line;
};

const std::string kScripts = "SECTION: SCRIPTS\nscripts/demo.pe\n";

std::vector<Fault> faults() {
  return {
      {"a sequence naming no sprite",
       [](MwcheckTest *t) {
         t->edit("resource.txt", "quickname egg egg\n", "quickname egg egg\nquickname ghost nosuchsprite\n");
       },
       [](MwcheckTest *t) {
         return "game/demo/resource.txt:" + std::to_string(t->line_of("resource.txt", "quickname ghost")) +
                ": error: QN: Could not find this sprite: nosuchsprite";
       }},
      {"a script error in the second of three files",
       [](MwcheckTest *t) {
         t->edit("resource.txt", kScripts, kScripts + "scripts/second.pe\nscripts/third.pe\n");
         testutil::write_file(t->path("scripts/second.pe"), "function second_a\nend\n\nfunction second_b\n  frobnicate 3\nend\n");
         testutil::write_file(t->path("scripts/third.pe"), "function third_a\nend\n");
       },
       [](MwcheckTest *) { return std::string("game/demo/scripts/second.pe:5: error: Unknown command: frobnicate"); }},
      {"an object inside itself",
       [](MwcheckTest *t) { t->edit("demo0001.mz1", "type bag\n\t\tinside 11", "type bag\n\t\tinside 9"); },
       [](MwcheckTest *t) {
         return "game/demo/demo0001.mz1:" + std::to_string(t->line_of("demo0001.mz1", "object 9\n")) +
                ": error: object 9 (bag) is inside itself";
       }},
      {"a truncated map",
       [](MwcheckTest *t) {
         std::string map = testutil::read_file(t->path("demo0002.map"));
         testutil::write_file(t->path("demo0002.map"), map.substr(0, map.size() - 7));
       },
       [](MwcheckTest *) {
         return std::string(
             "game/demo/demo0002.map: error: load_map: file is too short: a 48 x 40 map has 4032 bytes, this file 4025");
       }},
      {"a conversation link to no page",
       [](MwcheckTest *t) { t->edit("talk/villager.txt", "[nextpage=\"start\"]", "[linkto=\"nowhere\"]"); },
       [](MwcheckTest *t) {
         return "game/demo/talk/villager.txt:" + std::to_string(t->line_of("talk/villager.txt", "nowhere")) +
                ": error: Conversation: broken link.  Could not find page 'nowhere' in file 'talk/villager.txt'";
       }},
      {"a sign naming a conversation that is not there",
       [](MwcheckTest *t) { t->edit("demo0001.mz1", "type sign\n", "type sign\n\t\tfuncs->talk books/gone.txt\n"); },
       [](MwcheckTest *) {
         return std::string("game/demo/demo0001.mz1: error: Conversation file 'books/gone.txt' not found");
       }},
      {"a missing song",
       [](MwcheckTest *t) { fs::remove(t->path("music/theme.ogg")); },
       [](MwcheckTest *t) {
         return "game/demo/resource.txt:" + std::to_string(t->line_of("resource.txt", "theme     music/theme.ogg")) +
                ": error: Could not load music file 'music/theme.ogg'";
       }},
      {"a damaged sound",
       [](MwcheckTest *t) {
         std::string wav = testutil::read_file(t->path("sound/chime.wav"));
         testutil::write_file(t->path("sound/chime.wav"), wav.substr(0, 30));
       },
       [](MwcheckTest *) {
         return std::string("game/demo/sound/chime.wav: error: LoadWavs: Invalid WAV file: sound/chime.wav");
       }},
  };
}

TEST_F(MwcheckTest, TheDemoGameHasNothingWrong) {
  Outcome r = mwcheck("game");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  Outcome json = mwcheck("--json game");
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, "[]\n");
}

TEST_F(MwcheckTest, EachFaultIsOneLineNamingItsFile) {
  for (const Fault &f : faults()) {
    SCOPED_TRACE(f.name);
    fresh_copy();
    f.apply(this);
    Outcome r = mwcheck("game");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, f.line(this) + "\n");
    EXPECT_EQ(r.err, "");
  }
}

// Faults in every part at once, and two in the script files: one run finds
// them all, the loader's stops included, in the order of the checks.
TEST_F(MwcheckTest, OneRunFindsEveryFaultOfTheProject) {
  std::string expected;
  for (const Fault &f : faults()) f.apply(this);
  testutil::write_file(path("scripts/third.pe"), "function third_a\n  blorp\nend\n");
  std::vector<std::string> lines;
  for (const Fault &f : faults()) lines.push_back(f.line(this));
  lines.insert(lines.begin() + 2, "game/demo/scripts/third.pe:2: error: Unknown command: blorp");
  // The sounds come in the resource script's order: effects, then songs.
  std::swap(lines[7], lines[8]);
  for (const std::string &l : lines) expected += l + "\n";
  Outcome r = mwcheck("game");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");

  Outcome json = mwcheck("--json game");
  EXPECT_EQ(json.status, 1);
  const int seq = line_of("resource.txt", "quickname ghost"), song = line_of("resource.txt", "theme     music/theme.ogg");
  const int bag = line_of("demo0001.mz1", "object 9\n"), link = line_of("talk/villager.txt", "nowhere");
  auto row = [](const char *check, const std::string &file, const std::string &line, const std::string &message) {
    return "  {\"check\": \"" + std::string(check) + "\", \"severity\": \"error\", \"file\": \"game/demo/" + file +
           "\", \"line\": " + line + ", \"message\": \"" + message + "\"}";
  };
  EXPECT_EQ(json.out,
            "[\n" + row("resources", "resource.txt", std::to_string(seq), "QN: Could not find this sprite: nosuchsprite") +
                ",\n" + row("scripts", "scripts/second.pe", "5", "Unknown command: frobnicate") + ",\n" +
                row("scripts", "scripts/third.pe", "2", "Unknown command: blorp") + ",\n" +
                row("maps", "demo0001.mz1", std::to_string(bag), "object 9 (bag) is inside itself") + ",\n" +
                row("maps", "demo0002.map", "null",
                    "load_map: file is too short: a 48 x 40 map has 4032 bytes, this file 4025") +
                ",\n" +
                row("conversations", "talk/villager.txt", std::to_string(link),
                    "Conversation: broken link.  Could not find page 'nowhere' in file 'talk/villager.txt'") +
                ",\n" + row("conversations", "demo0001.mz1", "null", "Conversation file 'books/gone.txt' not found") +
                ",\n" + row("sounds", "sound/chime.wav", "null", "LoadWavs: Invalid WAV file: sound/chime.wav") + ",\n" +
                row("sounds", "resource.txt", std::to_string(song), "Could not load music file 'music/theme.ogg'") +
                "\n]\n");
}

// A picture that cannot be loaded stops the loader naming only the file; the
// line naming it is found and the load goes on without it, so what used the
// picture is listed too, and the maps are still checked.
TEST_F(MwcheckTest, AMissingPictureIsReportedAtItsLineAndTheLoadGoesOn) {
  fs::remove(path("gfx/egg.cel"));
  edit("demo0001.mz1", "type bag\n\t\tinside 11", "type bag\n\t\tinside 9");
  std::string expected = "game/demo/resource.txt:" + std::to_string(line_of("resource.txt", "egg             gfx/egg.cel")) +
                         ": error: Could not load image: (file not found) gfx/egg.cel\n" +
                         "game/demo/resource.txt:" + std::to_string(line_of("resource.txt", "quickname egg egg")) +
                         ": error: QN: Could not find this sprite: egg\n";
  const int down = line_of("resource.txt", "  down egg");
  for (int k = 0; k < 4; k++)
    expected += "game/demo/resource.txt:" + std::to_string(down + k) + ": error: Could not find sequence: egg\n";
  expected += "game/demo/demo0001.mz1:" + std::to_string(line_of("demo0001.mz1", "object 9\n")) +
              ": error: object 9 (bag) is inside itself\n";
  Outcome r = mwcheck("game");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
}

// A stop that names no line (a system function the game needs is missing)
// ends the load; the checks it kept from running are named.
TEST_F(MwcheckTest, AStopWithoutALineNamesTheChecksThatCouldNotRun) {
  edit("scripts/demo.pe", "function erase\n", "function erase_all\n");
  edit("talk/villager.txt", "[nextpage=\"start\"]", "[linkto=\"nowhere\"]");
  Outcome r = mwcheck("game");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "game/demo/resource.txt: error: Could not find system function 'erase'!\n"
            "game/demo/resource.txt: note: not checked because the load stopped at the error above: maps, "
            "conversations, sounds\n");
}

// On a terminal the check being run is shown on standard error, each over
// the last; the findings still follow, after the line is cleared.
TEST_F(MwcheckTest, ATerminalSeesTheProgressLine) {
  edit("talk/villager.txt", "[nextpage=\"start\"]", "[linkto=\"nowhere\"]");
  Outcome r = mwcheck_on_terminal("game");
  for (const char *step : {"\rmwcheck: resources", "\rmwcheck: map 1 (1 of 2)", "\rmwcheck: map 2 (2 of 2)",
                           "\rmwcheck: conversation talk/villager.txt", "\rmwcheck: sound bell", "\rmwcheck: song theme"})
    EXPECT_NE(r.out.find(step), std::string::npos) << step << "\n" << r.out;
  const std::string finding = "game/demo/talk/villager.txt:" + std::to_string(line_of("talk/villager.txt", "nowhere")) +
                              ": error: Conversation: broken link.";
  size_t at = r.out.find(finding);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_GT(at, r.out.rfind("\rmwcheck: ")) << "the findings come after the progress";
  EXPECT_EQ(r.status, 1);
}

TEST_F(MwcheckTest, CommandLineMistakesAreUsageErrors) {
  struct Case {
    const char *args, *message;
  } cases[] = {
      {"", "GAMEDIR is needed"},
      {"game game", "one GAMEDIR only ('game' is one too many)"},
      {"--fast game", "unknown option --fast"},
  };
  for (const Case &c : cases) {
    Outcome r = mwcheck(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find("usage: mwcheck [--json] GAMEDIR"), std::string::npos) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  Outcome help = mwcheck("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("FILE:LINE: error: MESSAGE"), std::string::npos) << help.out;

  fs::create_directories(tmp_.file("empty"));
  Outcome none = mwcheck("empty");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "mwcheck: no editor.ini in 'empty'\n");
  Outcome missing = mwcheck("nowhere");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("mwcheck: cannot enter the game directory 'nowhere'"), std::string::npos) << missing.err;
}

}  // namespace
