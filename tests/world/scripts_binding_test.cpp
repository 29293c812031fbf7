// Binding behaviour names to the functions of a script compiled by the real
// scripts section: system functions are recognised while the functions are
// filled in, template behaviours afterwards.
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>

#include "worldfix.h"

namespace {

void load_lowercase(TEXTFILE *tf, const char *name) {
  std::string lower(name);
  for (char &c : lower) c = (char)tolower((unsigned char)c);
  pe_load_plainfile(tf, lower.c_str());
}

const char kScript[] = R"(# behaviours of the test world
function trackstop
end
function update_life
end
function erase
end
function wakeup
end
function follower
end
function player_action
 activity
end
function open_door
end
local
function hidden_helper
end
endlocal
function make_door
 create me = "door"
 set_sequence me "anim"
end
)";

class CompiledBindingTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    char tmpl[] = "/tmp/mw_world_pe_XXXXXX";
    dir_ = mkdtemp(tmpl);
    ASSERT_TRUE(getcwd(old_, sizeof old_));
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::ofstream("doors.pe") << kScript;
    compiler_loadtext = load_lowercase;
    for (int *g : {&Sysfunc_status, &Sysfunc_erase, &Sysfunc_splash, &Sysfunc_scheduler,
                   &Sysfunc_updatelife, &Sysfunc_trackstop, &Sysfunc_wakeup, &Sysfunc_follower})
      *g = -1;
    // The loader's order: template names, scripts, indexes, templates.
    ResetWorld();
    BuildSequences();
    long n = SetResourceText(std::string(kTemplates) + "SECTION: scripts\ndoors.pe\n");
    long s = n - 3;  // the "SECTION: scripts" line
    PreScan_Characters(0, s - 1);
    Parse_Scripts(s, n - 1);
    Init_CharLookups();
    Init_PELookups();
    Parse_Characters(0, s - 1);
    Map(32, 32);
    AllocParty();
  }
  void TearDown() override {
    for (long k = 0; k < PEtot; k++) {
      if (PElist[k].name) M_free(PElist[k].name);
      if (PElist[k].code) M_free(PElist[k].code);
    }
    if (PElist) M_free(PElist);
    if (pe_files) M_free(pe_files);
    PElist = nullptr;
    pe_files = nullptr;
    PEtot = 0;
    compiler_loadtext = nullptr;
    remove("doors.pe");
    if (chdir(old_)) {
    }
    rmdir(dir_.c_str());
    WorldTest::TearDown();
  }
  std::string dir_;
  char old_[4096];
};

TEST_F(CompiledBindingTest, SystemFunctionsAreBoundAsTheyAreCompiled) {
  ASSERT_EQ(PEtot, 9);
  EXPECT_EQ(Sysfunc_trackstop, 0);
  EXPECT_EQ(Sysfunc_updatelife, 1);
  EXPECT_EQ(Sysfunc_erase, 2);
  EXPECT_EQ(Sysfunc_wakeup, 3);
  EXPECT_EQ(Sysfunc_follower, 4);
  EXPECT_EQ(Sysfunc_status, -1);
  EXPECT_EQ(getnum4PE("Open_Door"), 6);
  EXPECT_EQ(getnum4PE("hidden_helper"), -1);  // local to its file
  // Template and sequence names in statements resolved while compiling.
  EXPECT_EQ(getnum4PE("make_door"), 8);
  EXPECT_GT(PElist[8].size, 0);
}

TEST_F(CompiledBindingTest, BehavioursBindToCompiledFunctions) {
  OBJECT *door = &CHlist[getnum4char("door")];
  strcpy(OB_Own(door, &OBJECT::funcs)->use, "open_door");
  strcpy(OB_Own(door, &OBJECT::funcs)->look, "no_such_function");
  Init_Funcs();  // all four required system functions are there
  EXPECT_EQ(door->funcs->ucache, 6);
  EXPECT_EQ(door->funcs->lcache, -1);
  EXPECT_TRUE(BugSeen("look: Did not find function 'no_such_function'.  Ignoring"));
  // A party leader's activity is bound by name.
  OBJECT *h = Make("hero", 1, 1);
  OB_Own(h, &OBJECT::stats)->hp = 5;
  ASSERT_EQ(AddToParty(h), 0);
  EXPECT_EQ(h->activity, Sysfunc_follower);
  ASSERT_EQ(ChooseLeader(0), 1);
  EXPECT_EQ(player, h);
  EXPECT_EQ(h->activity, 5);  // player_action
  EXPECT_EQ(ML_InList(&ActiveList, h), 1);
}

TEST_F(CompiledBindingTest, ABehaviourLineResolvesAtOnce) {
  ResetWorld();
  BuildSequences();
  LoadCharacters("SECTION: CHARACTERS\nname guard\nbehave open_door\nperson\n");
  Map(8, 8);
  EXPECT_EQ(CHlist[0].activity, 6);
  OBJECT *g = Make("guard", 2, 2);
  EXPECT_EQ(g->activity, 6);
  EXPECT_EQ(ML_InList(&ActiveList, g), 1);
}

}  // namespace
