// The roof, light and light-state files: cookie, length against the map,
// missing files.
#include <cstring>

#include "mapfix.h"
#include "support/testutil.h"

namespace {

class LayerFileTest : public MapFilesTest {
 protected:
  void SetUp() override {
    MapFilesTest::SetUp();
    NewMap(4, 3);
  }
};

struct LayerCase {
  const char *what;
  const char *cookie;
  std::string bytes;
  const char *message;  // empty: loads
};

std::string cookie_with(const char *cookie, size_t at, char v) {
  std::string c(cookie, 40);
  c[at] = v;
  return c;
}

TEST_F(LayerFileTest, EveryCookieByteAndTheLengthAreChecked) {
  const std::string grid = "abcdefghijkl";
  const LayerCase cases[] = {
      {"roof", MZ2_COOKIE, LayerFile(MZ2_COOKIE, grid), ""},
      {"light", MZ3_COOKIE, LayerFile(MZ3_COOKIE, grid), ""},
      {"light state", LSD_COOKIE, LayerFile(LSD_COOKIE, grid), ""},
      {"0x1A 0x20 ending", MZ2_COOKIE, cookie_with(MZ2_COOKIE, 39, ' ') + grid,
       "File 'l.dat' is not a z2 map.. it does not contain the right cookie\n"},
      {"a light file says z2 too", MZ3_COOKIE, LayerFile(MZ2_COOKIE, grid),
       "File 'l.dat' is not a z2 map.. it does not contain the right cookie\n"},
      {"light state", LSD_COOKIE, cookie_with(LSD_COOKIE, 37, 'x') + grid,
       "File 'l.dat' is not light state data.. it does not contain the right cookie\n"},
      {"shorter than a cookie", MZ2_COOKIE, std::string(MZ2_COOKIE, 12),
       "File 'l.dat' is not a z2 map.. it does not contain the right cookie\n"},
      {"grid cut", MZ2_COOKIE, LayerFile(MZ2_COOKIE, grid.substr(0, 11)),
       "File 'l.dat' is too short for a 4 x 3 map: it should have 52 bytes, it has 51\n"},
      {"bytes after the grid", MZ3_COOKIE, LayerFile(MZ3_COOKIE, grid + "!"),
       "File 'l.dat' is too long for a 4 x 3 map: it should have 52 bytes, it has 53\n"},
  };
  for (const LayerCase &c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("l.dat", c.bytes);
    uint8_t out[12];
    memset(out, '?', sizeof out);
    MapFault f;
    bool ok = read_layerfile("l.dat", c.cookie, out, &f);
    if (!*c.message) {
      EXPECT_TRUE(ok) << f.message;
      EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 12), grid);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(f.form, MapFault::LOGEXIT);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 12), std::string(12, '?')) << "grid touched";
  }
}

TEST_F(LayerFileTest, ABadFileIsLoggedAndEndsTheEditor) {
  WriteFile("proj/proj0001.mz3", LayerFile(MZ3_COOKIE, "short"));
  EXPECT_EXIT(load_z3(1), testing::ExitedWithCode(1), "");
  std::string log = ReadFile(ilog_path());
  EXPECT_NE(log.find("File 'proj0001.mz3' is too short for a 4 x 3 map"), std::string::npos);
}

TEST_F(LayerFileTest, AMissingRoofIsOfferedAsAnEmptyLayer) {
  memset(curmap->roof, 6, 12);
  FeedKeys("Y");
  load_z2(1);
  EXPECT_EQ(curmap->roof[0], 6);  // left as it was
  EXPECT_NE(Printed().find("  Rooftops\nCould not find file 'proj0001.mz2'\n"
                           "Hit Y to create a new file, or any other key to exit.\n"),
            std::string::npos)
      << Printed();
  FeedKeys("x");
  EXPECT_EXIT(load_z2(1), testing::ExitedWithCode(1), "");
}

TEST_F(LayerFileTest, SavedLayersReadBack) {
  for (int k = 0; k < 12; k++) {
    curmap->roof[k] = static_cast<uint8_t>(k);
    curmap->light[k] = static_cast<uint8_t>(255 - k);
  }
  ASSERT_TRUE(save_z2(2));
  ASSERT_TRUE(save_z3(2));
  EXPECT_EQ(ReadFile("proj0002.mz2").size(), 52u);
  memset(curmap->roof, 0, 12);
  memset(curmap->light, 0, 12);
  load_z2(2);
  load_z3(2);
  EXPECT_EQ(curmap->roof[11], 11);
  EXPECT_EQ(curmap->light[11], 244);
}

}  // namespace
