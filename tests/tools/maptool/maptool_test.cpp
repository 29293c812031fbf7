// maptool as a designer runs it: on a copy of the demo game (its resources,
// and the map 1 it ships), on damaged copies of that map, and with wrong
// command lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "maptoolfix.h"
#include "support/testutil.h"

namespace {

// The demo map 1's bag (object 9, in the chest, object 11) as its block begins.
const std::string kBagInside = "type bag\n\t\tinside 11";

namespace fs = std::filesystem;

using maptooltest::Outcome;

class MaptoolTest : public maptooltest::MaptoolFixture {};

TEST_F(MaptoolTest, CommandLineMistakesAreUsageErrors) {
  struct Case {
    const char *args, *message;
  } cases[] = {
      {"", "a command is needed"},
      {"draw game 1", "unknown command 'draw'"},
      {"info", "GAMEDIR is needed"},
      {"info game", "info takes GAMEDIR and one MAP"},
      {"resave game 1 2", "resave takes GAMEDIR and one MAP"},
      {"info game 0", "'0' is not a map number (1 to 9999)"},
      {"check game 10000", "'10000' is not a map number"},
      {"check game 1x", "'1x' is not a map number"},
      {"info game 1 --verbose", "unknown option --verbose"},
      {"check game --force", "--force belongs to resave"},
      {"export-tmx game 1", "export-tmx takes GAMEDIR, one MAP and a FILE"},
      {"import-tmx game 1 a.tmx b.tmx", "import-tmx takes GAMEDIR, one MAP and a FILE"},
      {"render game 0 m.png", "'0' is not a map number"},
      {"render game 1 m.png --scale 3", "--scale takes 1, 2, 4 or 8, not '3'"},
      {"render game 1 m.png --scale", "--scale needs 1, 2, 4 or 8"},
      {"info game 1 --roofs", "--scale, --no-objects, --roofs and --lights belong to render"},
  };
  for (const Case &c : cases) {
    Outcome r = maptool(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find("usage: maptool"), std::string::npos) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  Outcome help = maptool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("maptool COMMAND GAMEDIR [MAP...]"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
}

TEST_F(MaptoolTest, InfoDescribesTheDemoMap) {
  Outcome r = maptool("info game 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char *line : {
           "map 1: game/demo/demo0001.map\n",
           "size: 64 x 64 squares\n",
           "neighbours: north 0, south 0, east 2, west 0\n",
           "tiles: 4096 squares, 0 without a tile, 0 invalid\n",
           "roofs: 240 squares (game/demo/demo0001.mz2)\n",
           "lights: 4 squares (game/demo/demo0001.mz3)\n",
           "objects: 48 (10 decorative) in game/demo/demo0001.mz1\n",
           "      10  bush\n",
           "      14  tree\n",
           "containers: 4\n",
           "  chest (object 11) at 15,8: 4 inside, 2 deep\n",
           "orphans: 0\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in\n" << r.out;
}

TEST_F(MaptoolTest, ResaveLeavesAllFourFilesByteIdentical) {
  std::vector<std::string> before;
  for (const char *ext : {".map", ".mz1", ".mz2", ".mz3"}) before.push_back(read(ext));
  Outcome r = maptool("resave game 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "map 1 saved: game/demo/demo0001.map\n");
  int k = 0;
  for (const char *ext : {".map", ".mz1", ".mz2", ".mz3"}) EXPECT_EQ(read(ext), before[k++]) << ext;
  EXPECT_EQ(read(".bak"), before[1]) << "the old object file is kept";
  EXPECT_FALSE(fs::exists(game_ + "/demo0001.map")) << "saved where it was read, not beside editor.ini";
}

TEST_F(MaptoolTest, CheckPassesTheDemoGame) {
  Outcome r = maptool("check game");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2 maps checked, 0 with problems\n");
}

// A damaged map gives one compiler-style line naming the file, and status 1,
// from every command; resave then leaves every file as it was.
TEST_F(MaptoolTest, DamagedMapsAreReportedNamingTheFile) {
  const std::string map = read(".map"), mz1 = read(".mz1"), mz2 = read(".mz2");
  std::string huge = map;
  huge[46] = 0x7f;  // width 0x7f0000 + 64
  std::string object_inside_itself = mz1;
  object_inside_itself.replace(object_inside_itself.find(kBagInside), kBagInside.size(), "type bag\n\t\tinside 9");
  struct Case {
    const char *name, *ext;
    std::string bytes;
    const char *line;  // expected on stderr, after "game/demo/demo0001"
  } cases[] = {
      {"truncated grid", ".map", map.substr(0, map.size() - 7),
       ".map: error: load_map: file is too short: a 64 x 64 map has 8384 bytes, this file 8377"},
      {"huge header", ".map", huge, ".map: error: load_map: map size 8323136 x 64 is out of range"},
      {"wrong cookie", ".map", "On 25 November '97 an F16" + map.substr(25),
       ".map: error: load_map: file does not contain the right cookie"},
      {"object inside itself", ".mz1", object_inside_itself, ".mz1:43: error: object 9 (bag) is inside itself"},
      {"short roof file", ".mz2", mz2.substr(0, 100), ".mz2: error: File 'demo0001.mz2' is too short"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write(c.ext, c.bytes);
    Outcome check = maptool("check game 1");
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.err.find(std::string("game/demo/demo0001") + c.line), std::string::npos) << check.err;
    EXPECT_EQ(check.out, "1 map checked, 1 with problems\n");
    Outcome info = maptool("info game 1");
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find(c.line), std::string::npos) << info.err;
    Outcome resave = maptool("resave game 1");
    EXPECT_EQ(resave.status, 1);
    EXPECT_EQ(read(c.ext), c.bytes) << "resave changed the damaged file";
    EXPECT_FALSE(fs::exists(map_file(".bak")));
    write(".map", map);
    write(".mz1", mz1);
    write(".mz2", mz2);
  }
}

TEST_F(MaptoolTest, ResaveForcedSavesWhatTheEditorWould) {
  std::string mz1 = read(".mz1");
  std::string broken = mz1;
  broken.replace(broken.find(kBagInside), kBagInside.size(), "type bag\n\t\tinside 99");
  write(".mz1", broken);
  Outcome refused = maptool("resave game 1");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("game/demo/demo0001.mz1:43: error: object 9 (bag) is inside 99, which is no object"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("map 1 was not saved"), std::string::npos) << refused.err;
  EXPECT_EQ(read(".mz1"), broken);

  Outcome forced = maptool("resave game 1 --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read(".bak"), broken);
  // The orphaned bag (and the coin in it) is gone; the rest is as before.
  EXPECT_EQ(read(".mz1").find("type bag"), std::string::npos);
  EXPECT_EQ(maptool("check game 1").status, 0);
}

TEST_F(MaptoolTest, CheckNamesMissingFilesAndGoesOnToTheNextMap) {
  fs::copy_file(map_file(".map"), game_ + "/demo/demo0003.map");
  Outcome r = maptool("check game");
  EXPECT_EQ(r.status, 1);
  for (const char *ext : {".mz1", ".mz2", ".mz3"})
    EXPECT_NE(r.err.find(std::string("game/demo0003") + ext + ": error: missing"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "3 maps checked, 1 with problems\n");

  Outcome named = maptool("check game 1 7");
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("game/demo0007.map: error: map 7 does not exist"), std::string::npos) << named.err;
  EXPECT_EQ(named.out, "2 maps checked, 1 with problems\n");

  // resave gives a map without them empty ones, where new files go.
  Outcome resave = maptool("resave game 3");
  EXPECT_EQ(resave.status, 0) << resave.err;
  EXPECT_TRUE(fs::exists(game_ + "/demo0003.mz2"));
  EXPECT_EQ(maptool("check game 3").status, 0);
}

TEST_F(MaptoolTest, AGameWithoutAProjectIsAClearFailure) {
  fs::remove(game_ + "/editor.ini");
  Outcome r = maptool("info game 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("maptool: no editor.ini in 'game'"), std::string::npos) << r.err;
  Outcome none = maptool("check nowhere");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("maptool: cannot enter the game directory 'nowhere'"), std::string::npos) << none.err;
}

TEST_F(MaptoolTest, ABrokenResourceScriptIsShownOnStandardError) {
  testutil::write_file(game_ + "/demo/resource.txt", "SECTION: CHARACTERS\nname x\n  down nosuchsequence\n");
  Outcome r = maptool("info game 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("maptool: the project's resources could not be loaded:"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
