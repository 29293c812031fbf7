// savetool as a designer runs it: a save of the demo's map 1 made and
// described, damaged and edited copies of it refused, wrong command lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "savegame/savegame.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

class SavetoolTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(MW_SOURCE_DIR) / "demo", tmp_.file("game"), fs::copy_options::recursive);
    fs::create_directories(tmp_.file("home"));
  }
  // Runs savetool in the temporary directory, so that GAMEDIR is "game".
  Outcome savetool(const std::string &args) {
    Outcome r;
    std::string err = tmp_.file("stderr.txt");
    r.out = testutil::run_command("cd '" + tmp_.path() + "' && HOME='" + tmp_.file("home") + "' '" SAVETOOL_PATH "' " +
                                      args + " 2>'" + err + "'",
                                  &r.status);
    r.err = testutil::read_file(err);
    return r;
  }
  std::string slot(const char *file) { return tmp_.file("slot/") + file; }
  // A first save of the demo, made once per test.
  void FirstSave() {
    Outcome r = savetool("save game 1 slot \"First save\"");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  testutil::TempDir tmp_;
};

TEST_F(SavetoolTest, CommandLineMistakesAreUsageErrors) {
  const struct {
    const char *args, *message;
  } cases[] = {
      {"", "a command is needed"},
      {"load slot", "unknown command 'load'"},
      {"info", "info takes one SLOTDIR"},
      {"info a b", "info takes one SLOTDIR"},
      {"save game 1 slot", "save takes GAMEDIR, MAP, SLOTDIR and TITLE"},
      {"save game 0 slot t", "'0' is not a map number (1 to 9999)"},
      {"save game 1 slot 0123456789012345678901234567890123456789", "a save's title holds at most 39"},
      {"save game 1 slot t --player", "--player needs a NAME"},
      {"info slot --player Hero", "--player belongs to save"},
      {"info slot --verbose", "unknown option --verbose"},
  };
  for (const auto &c : cases) {
    Outcome r = savetool(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find("usage: savetool"), std::string::npos) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  Outcome help = savetool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("savetool save GAMEDIR MAP SLOTDIR TITLE"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
}

TEST_F(SavetoolTest, ASaveOfTheDemoDescribesItsStart) {
  Outcome r = savetool("save game 1 slot \"First save\"");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("saved map 1 of demo in "), std::string::npos) << r.out;
  for (const char *f : {"demo0000.sav", "demo0000.msd", "demo0001.mz1", "demo0001.lsd"})
    EXPECT_TRUE(fs::exists(slot(f))) << f;
  r = savetool("info slot");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char *line : {
           "title: First save\n",
           "number: 1 (map 1: slot/demo0001.mz1)\n",
           "player: Hero (hero), object ",
           "party: 1 member\n",
           "    0  Hero (hero), object ",
           "game time: 00:00",
           "t-flags set: 0\n",
           "  PARTYBLK  player and 1 party member\n",
           "  FLAGSBLK  0 t-flags\n",
           "  USEDATA   ",
           "  NPCWIELD  0 wield tables of 9 slots\n",
           "check: every object the state names is in the object file\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in\n" << r.out;
  // The same map saved again over it replaces it whole.
  r = savetool("save game 1 slot \"Second\" --player Mira");
  ASSERT_EQ(r.status, 0) << r.err;
  r = savetool("info slot");
  EXPECT_NE(r.out.find("title: Second\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("player: Mira (villager), object "), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(tmp_.file("slot.new")));
}

TEST_F(SavetoolTest, DamagedOrEditedSavesAreRefusedWithTheReason) {
  FirstSave();
  const std::string state = testutil::read_file(slot("demo0000.msd"));
  const std::string header = testutil::read_file(slot("demo0000.sav"));
  MsState s;
  MsFault fault;
  ASSERT_TRUE(ms_parse(state, &s, &fault));
  MsState wrong_player = s;
  wrong_player.player = 9999;
  MsState wrong_read = s;
  wrong_read.talks.push_back({s.player, {{8888, "start"}}});
  const struct {
    const char *what, *file;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"state cut short", "demo0000.msd", state.substr(0, state.size() - 10), "block directory cannot be read"},
      {"state cut to its cookie", "demo0000.msd", state.substr(0, 40), "block directory cannot be read"},
      {"state overwritten", "demo0000.msd", "On 4/4/98 a Cessna citation was killed", "does not start with the right cookie"},
      {"header cut", "demo0000.sav", header.substr(0, 60), "too short for a header"},
      {"player edited", "demo0000.msd", ms_bytes(wrong_player), "the player is object 9999, which the object file does not hold"},
      {"reader edited", "demo0000.msd", ms_bytes(wrong_read),
       "the player of read record 'start' is object 8888, which the object file does not hold"},
      {"objects replaced", "demo0001.mz1", "nothing here\n", "it is not an object file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    testutil::write_file(slot(c.file), c.bytes);
    Outcome r = savetool("info slot");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("slot/") + c.file), std::string::npos) << r.err;
    testutil::write_file(slot("demo0000.msd"), state);
    testutil::write_file(slot("demo0000.sav"), header);
    FirstSave();
  }
  fs::remove(slot("demo0001.mz1"));
  Outcome r = savetool("info slot");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the object file of map 1 cannot be read"), std::string::npos) << r.err;
  r = savetool("info nowhere");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open the slot directory 'nowhere'"), std::string::npos) << r.err;
}

TEST_F(SavetoolTest, SavesThatCannotBeMadeSaySo) {
  Outcome r = savetool("save game 77 slot t");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("map 77 does not exist"), std::string::npos) << r.err;
  r = savetool("save game 1 slot t --player Nobody");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("has no object called 'Nobody'"), std::string::npos) << r.err;
  r = savetool("save nogame 1 slot t");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot enter the game directory 'nogame'"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(tmp_.file("slot")));
}

}  // namespace
