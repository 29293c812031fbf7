// The demo game's resource script, with the pictures its generator draws.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fixture.h"
#include "world/world.h"

namespace {

using DemoTest = ResourcesTest;

TEST_F(DemoTest, DemoScriptLoads) {
  std::ifstream in(std::string(MW_SOURCE_DIR) + "/demo/demo/resource.txt", std::ios::binary);
  std::stringstream script;
  script << in.rdbuf();
  ASSERT_FALSE(script.str().empty());
  Script(script.str(), false);
  std::ifstream pe(std::string(MW_SOURCE_DIR) + "/demo/demo/scripts/demo.pe", std::ios::binary);
  std::stringstream scripts;
  scripts << pe.rdbuf();
  ASSERT_FALSE(scripts.str().empty());
  Write("scripts/demo.pe", scripts.str());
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
  // A dozen templates: people, doors, chests with contents, decorations
  // and a large object; behaviours name the demo's script functions.
  EXPECT_GE(CHtot, 12);
  EXPECT_GE(getnum4char("guard"), 0);
  EXPECT_GE(getnum4PE("guard_duty"), 0);
  OBJECT *chest = &CHlist[getnum4char("chest")];
  EXPECT_EQ(chest->funcs->ncontents, 3);
  EXPECT_NE(chest->flags & IS_CONTAINER, 0u);
  EXPECT_EQ(CHlist[getnum4char("bush")].user->decorstate, in_editor ? 1 : 0);
  OBJECT *cart = &CHlist[getnum4char("cart")];
  Init_Areas(cart);
  EXPECT_NE(cart->flags & IS_LARGE, 0u);
  EXPECT_EQ(cart->mw, 3);
  EXPECT_EQ(cart->mh, 2);
}

}  // namespace
