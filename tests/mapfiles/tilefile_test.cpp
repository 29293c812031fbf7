// The tile file: its checks (cookie, version, sizes, length), what a load
// leaves in the map record, the integrity check and the new-map dialogue.
#include <cstring>

#include "mapfix.h"
#include "support/testutil.h"

namespace {

class TileFileTest : public MapFilesTest {};

struct TileCase {
  const char *what;
  std::string bytes;
  const char *message;  // empty: loads
};

std::string with_byte(std::string b, size_t at, char v) {
  b[at] = v;
  return b;
}

std::string le_version() {
  std::string b = TileFile({});
  const char bytes[] = {0x05, 0x00, 0x5E, static_cast<char>(0xF1)};
  memcpy(&b[40], bytes, 4);
  return b;
}

std::string sized(int w, int h, long grid_bytes) {
  TileFileContent s;
  s.w = 1;
  s.h = 1;
  std::string b = TileFile(s).substr(0, MAP_HEADER_SIZE);
  for (int i = 0; i < 4; i++) {
    b[44 + i] = static_cast<char>(static_cast<uint32_t>(w) >> (8 * i));
    b[48 + i] = static_cast<char>(static_cast<uint32_t>(h) >> (8 * i));
  }
  return b + std::string(static_cast<size_t>(grid_bytes), '\0');
}

TEST_F(TileFileTest, ChecksEveryHeaderFieldAgainstTheFile) {
  const std::string good = TileFile({});
  const TileCase cases[] = {
      {"well formed", good, ""},
      {"only 39 cookie bytes count", with_byte(good, 39, 'x'), ""},
      {"cookie", with_byte(good, 5, 'x'), "load_map: file does not contain the right cookie"},
      {"short of a cookie", good.substr(0, 20), "load_map: file does not contain the right cookie"},
      {"header cut", good.substr(0, 100), "load_map: file ends inside its header"},
      {"version stored little-endian", le_version(),
       "Current map version is 0xf15e0005, but this is 0x5005ef1\n"},
      {"zero width", sized(0, 3, 0), "load_map: map size 0 x 3 is out of range (1..32767 by 1..8192 squares)"},
      {"negative height", sized(4, -2, 0), "load_map: map size 4 x -2 is out of range"},
      {"height over 8192", sized(1, 8193, 2 * 8193), "load_map: map size 1 x 8193 is out of range"},
      {"width over 32767", sized(40000, 1, 80000), "load_map: map size 40000 x 1 is out of range"},
      {"huge header on a small file", sized(30000, 8000, 24),
       "load_map: file is too short: a 30000 x 8000 map has 480000192 bytes, this file 216"},
      {"grid cut", good.substr(0, good.size() - 2),
       "load_map: file is too short: a 4 x 3 map has 216 bytes, this file 214"},
      {"bytes after the grid", good + "xy",
       "load_map: file is too long: a 4 x 3 map has 216 bytes, this file 218"},
  };
  for (const TileCase &c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("proj/t.map", c.bytes);
    MapFault f;
    bool ok = read_tilefile("t.map", curmap, &f);
    if (!*c.message) {
      EXPECT_TRUE(ok) << f.message;
      EXPECT_EQ(curmap->width, 4);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.message.compare(0, strlen(c.message), c.message), 0) << f.message;
    EXPECT_EQ(f.detail, "t.map");
    EXPECT_EQ(f.file, "proj/t.map");
  }
}

TEST_F(TileFileTest, AFaultStopsTheEditorNamingTheFile) {
  WriteFile("proj/proj0001.map", sized(0, 0, 0));
  EXPECT_EXIT(
      {
        testutil::stdout_to_stderr();
        load_map(1);
      },
      testing::ExitedWithCode(1), "load_map: map size 0 x 0 is out of range.*\n.*proj0001.map");
}

TEST_F(TileFileTest, LoadingKeepsTheHeaderAndGivesANewSizeFreshEmptyLayers) {
  // An earlier map of another size, with roofs and lights of its own.
  NewMap(10, 10);
  memset(curmap->roof, 7, 100);
  memset(curmap->light, 9, 100);
  TileFileContent s;
  s.w = 5;
  s.h = 2;
  s.tiles = {0, 1, 2, NO_TILE, 1, 2, 2, 2, 1, 0};
  s.north = 3;
  s.south = -4;
  s.east = 5;
  s.west = 6;
  s.extra = "kept with the map";
  WriteFile("proj/proj0007.map", TileFile(s));
  load_map(7);
  EXPECT_EQ(curmap->width, 5);
  EXPECT_EQ(curmap->height, 2);
  EXPECT_EQ(map_W, 5);
  EXPECT_EQ(map_H, 2);
  EXPECT_EQ(curmap->north, 3);
  EXPECT_EQ(curmap->south, -4);
  EXPECT_EQ(curmap->east, 5);
  EXPECT_EQ(curmap->west, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(curmap->extra)), "kept with the map");
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(curmap->tiles[k], s.tiles[k]) << k;
    EXPECT_EQ(curmap->roof[k], 0) << k;
    EXPECT_EQ(curmap->light[k], 0) << k;
  }
  EXPECT_EQ(ytab[1], 5);
  EXPECT_NE(Printed().find("Opening map: 0007\n"), std::string::npos);
  // Saved again, the file is the same bytes.
  ASSERT_TRUE(save_map(7));
  EXPECT_EQ(ReadFile("proj/proj0007.map"), TileFile(s));
}

// With three tiles loaded, numbers 3 and 4 are unknown; 65535 is "no tile".
TileFileContent with_unknown_tiles() {
  TileFileContent s;
  s.tiles = {0, 3, NO_TILE, 1, 4, 2, 0, 0, 3, 0, 0, 0};
  return s;
}

TEST_F(TileFileTest, TheEditorAsksOnceAndTheFirstAnswerSetsUnknownTilesToZero) {
  WriteFile("proj/proj0001.map", TileFile(with_unknown_tiles()));
  FeedKeys("x1");  // other keys are ignored
  load_map(1);
  EXPECT_EQ(KeysLeft(), 0);
  const uint16_t want[] = {0, 0, NO_TILE, 1, 0, 2, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 12; k++) EXPECT_EQ(curmap->tiles[k], want[k]) << k;
  const std::string &p = Printed();
  size_t at = p.find("Invalid tiles detected in the map.\nDo you want to:\n1. Set all unknown tiles to 0\n"
                     "2. Quit so you can add the tile to resource.txt\n");
  ASSERT_NE(at, std::string::npos) << p;
  EXPECT_EQ(p.find("Invalid tiles detected", at + 1), std::string::npos) << "asked twice";
  EXPECT_TRUE(g_bugs.empty());
}

TEST_F(TileFileTest, TheSecondAnswerQuits) {
  WriteFile("proj/proj0001.map", TileFile(with_unknown_tiles()));
  FeedKeys("2");
  EXPECT_EXIT(load_map(1), testing::ExitedWithCode(1), "");
}

TEST_F(TileFileTest, OutsideTheEditorUnknownTilesBecomeNoTileAndAreReported) {
  in_editor = 0;
  WriteFile("proj/proj0001.map", TileFile(with_unknown_tiles()));
  load_map(1);
  const uint16_t want[] = {0, NO_TILE, NO_TILE, 1, NO_TILE, 2, 0, 0, NO_TILE, 0, 0, 0};
  for (int k = 0; k < 12; k++) EXPECT_EQ(curmap->tiles[k], want[k]) << k;
  EXPECT_EQ(g_bugs, std::vector<std::string>{"Invalid map tiles detected\n"});
  EXPECT_EQ(Printed().find("Do you want to"), std::string::npos);
}

TEST_F(TileFileTest, CountsUnknownTilesWithoutChangingThem) {
  WriteFile("proj/t.map", TileFile(with_unknown_tiles()));
  MapFault f;
  ASSERT_TRUE(read_tilefile("t.map", curmap, &f));
  EXPECT_EQ(count_invalid_tiles(curmap), 3);
  EXPECT_EQ(curmap->tiles[1], 3);
}

// ---------------------------------------------------------------- the new-map dialogue

TEST_F(TileFileTest, NewMapDialogueTakesASizeFromTheConsole) {
  map_W = 100;
  map_H = 100;
  FeedKeys("y" "n" "2x0\r" "20\r" "\r" "10\r" "y");
  load_map(3);
  EXPECT_EQ(KeysLeft(), 0);
  EXPECT_EQ(curmap->width, 20);
  EXPECT_EQ(curmap->height, 10);
  EXPECT_EQ(map_W, 20);
  EXPECT_EQ(map_H, 10);
  EXPECT_EQ(curmap->version, MAP_VERSION);
  for (int k = 0; k < 200; k++) ASSERT_EQ(curmap->tiles[k], 0) << k;
  ASSERT_NE(curmap->anchor, nullptr);
  EXPECT_STREQ(curmap->anchor->name, "Linkedlist entrypoint object");
  EXPECT_EQ(Printed(),
            "Opening map: 0003\n"
            "Could not find file 'proj0003.map'\n"
            "Hit Y to create a new file, or any other key to exit.\n"
            "\n\n\n"
            "The new map will be 100x100, and require 87KB of memory.\n"
            "Is this okay? (Y/N)\n"
            "No.\n"
            "\n"
            "Enter the new width of the map:\n"  // "2x0" is no number
            "Enter the new width of the map:\n"
            "Enter the new height of the map:\n"  // nothing typed
            "Enter the new height of the map:\n"
            "\n\n\n"
            "The new map will be 20x10, and require 1KB of memory.\n"
            "Is this okay? (Y/N)\n");
  // Nothing is written before a save.
  EXPECT_FALSE(FileExists("proj0003.map"));
}

TEST_F(TileFileTest, NewMapDialogueAsksForASizeWhenThePresetOneCannotBeMade) {
  map_W = 0;
  map_H = 9000;
  FeedKeys("Y" "8\r" "8\r" "Y");
  load_map(2);
  EXPECT_EQ(curmap->width, 8);
  EXPECT_EQ(curmap->height, 8);
  EXPECT_NE(Printed().find("The new map cannot be made: map size 0 x 9000 is out of range"), std::string::npos)
      << Printed();
}

TEST_F(TileFileTest, RefusingOrCancellingTheNewMapExits) {
  map_W = map_H = 8;
  FeedKeys("q");
  EXPECT_EXIT(load_map(2), testing::ExitedWithCode(1), "");
  FeedKeys("yn\x1b");
  EXPECT_EXIT(load_map(2), testing::ExitedWithCode(1), "");
}

}  // namespace
