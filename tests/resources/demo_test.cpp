// The demo game's resource script, with the pictures its generator draws.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fixture.h"

namespace {

using DemoTest = ResourcesTest;

TEST_F(DemoTest, DemoScriptLoads) {
  std::ifstream in(std::string(MW_SOURCE_DIR) + "/demo/demo/resource.txt", std::ios::binary);
  std::stringstream script;
  script << in.rdbuf();
  ASSERT_FALSE(script.str().empty());
  Script(script.str(), false);
  ASSERT_EQ(std::system((std::string(DEMOGEN_PATH) + " " + dir + " >/dev/null").c_str()), 0);
  Load();
  EXPECT_GE(SPtot, 30);
  EXPECT_GE(SQtot, 20);
  EXPECT_GE(TItot, 8);
  EXPECT_GE(TLtot, 5);
  EXPECT_GE(RTtot, 4);
  EXPECT_GE(LTtot, 3);
  EXPECT_TRUE(Bugs().empty()) << Bugs()[0];  // every tile link is written both ways
  int water = getnum4sequence("water");
  ASSERT_GE(water, 0);
  EXPECT_EQ(SQlist[water].frames, 4);
  EXPECT_NE(SQlist[water].flags & SEQ_LOOP, 0);
  EXPECT_EQ(SQlist[getnum4sequence("door_opening")].jumpto, &SQlist[getnum4sequence("door_open")]);
  ASSERT_GE(getnum4sprite("sign"), 0);  // the JPEG
  EXPECT_EQ(SPlist[getnum4sprite("sign")].w, 32);
  EXPECT_EQ(getnum4tile("Stone Floor"), 6);
}

}  // namespace
