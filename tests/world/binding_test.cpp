// Binding of system functions and behaviour names to compiled functions.
#include <string>
#include <vector>

#include "worldfix.h"

namespace {

// The function table as the scripts section leaves it: one entry per
// function, bound through Init_PE as each is filled.
class BindingTest : public WorldTest {
 protected:
  void Functions(const std::vector<std::pair<std::string, bool>> &defs) {
    names_ = defs;
    table_.assign(defs.size() + 1, PEDEF{});
    for (size_t k = 0; k < defs.size(); k++) {
      table_[k].name = const_cast<char *>(names_[k].first.c_str());
      table_[k].local = defs[k].second;
    }
    PElist = table_.data();
    PEtot = (int)defs.size();
    for (int *g : {&Sysfunc_status, &Sysfunc_erase, &Sysfunc_splash, &Sysfunc_scheduler,
                   &Sysfunc_updatelife, &Sysfunc_trackstop, &Sysfunc_wakeup, &Sysfunc_follower})
      *g = -1;
    for (int k = 0; k < PEtot; k++) Init_PE(k);
    Init_PELookups();
  }
  void TearDown() override {
    PElist = nullptr;
    PEtot = 0;
    WorldTest::TearDown();
  }
  std::vector<std::pair<std::string, bool>> names_;
  std::vector<PEDEF> table_;
};

const std::vector<std::pair<std::string, bool>> kSystem = {
    {"TrackStop", false}, {"update_life", false}, {"erase", false}, {"wakeup", false},
    {"open_door", false}, {"secret", true},       {"erase", false}};

TEST_F(BindingTest, SystemFunctionsByName) {
  Functions(kSystem);
  EXPECT_EQ(Sysfunc_trackstop, 0);  // case ignored
  EXPECT_EQ(Sysfunc_erase, 6);      // a later function of the same name wins
  EXPECT_EQ(Sysfunc_splash, -1);
  EXPECT_EQ(getnum4PE("OPEN_DOOR"), 4);
  EXPECT_EQ(getnum4PE("nosuch"), -1);
  EXPECT_EQ(getnum4PE("secret"), -1);  // local to its file
  EXPECT_TRUE(BugSeen("PE script 'secret' is local.. can't call it directly"));
  EXPECT_EQ(getnum4PE_slow("open_door"), 4);
  ClearBugs();
  EXPECT_EQ(getnum4PE_slow("nosuch"), -1);
  EXPECT_TRUE(BugSeen("PE script 'nosuch' not found"));
  strcpy(editarea, "wagon");
  EXPECT_EQ(getnum4PE("anything"), 0);  // the area editor compiles nothing
  editarea[0] = 0;
}

TEST_F(BindingTest, MissingRequiredSystemFunctionsStop) {
  struct Case {
    const char *drop;
    const char *msg;
  } cases[] = {{"TrackStop", "Could not find system function 'trackstop' in the VRM list!"},
               {"update_life", "Could not find system function 'update_life'!"},
               {"wakeup", "Could not find system function 'wakeup'!"}};
  for (const Case &c : cases) {
    auto defs = kSystem;
    for (auto &d : defs)
      if (d.first == c.drop) d.first = "renamed";
    Functions(defs);
    EXPECT_EXIT(
        {
          StdoutToStderr();
          Init_Funcs();
        },
        testing::ExitedWithCode(1), c.msg);
  }
}

TEST_F(BindingTest, TemplatesAndObjectsBindTheirBehaviours) {
  Functions({{"trackstop", false},
             {"update_life", false},
             {"erase", false},
             {"wakeup", false},
             {"open_door", false},
             {"spring_trap", false}});
  OBJECT *door = &CHlist[getnum4char("door")];
  strcpy(OB_Own(door, &OBJECT::funcs)->use, "open_door");
  strcpy(OB_Own(door, &OBJECT::funcs)->stand, "spring_trap");
  door->flags |= IS_TRIGGER;
  OBJECT *key = &CHlist[getnum4char("key")];
  strcpy(OB_Own(key, &OBJECT::funcs)->use, "vanished");
  strcpy(OB_Own(key, &OBJECT::funcs)->stand, "gone_too");
  key->flags |= IS_TRIGGER;
  ClearBugs();
  Init_Funcs();
  EXPECT_EQ(door->funcs->ucache, 4);
  EXPECT_EQ(door->funcs->scache, 5);
  EXPECT_TRUE(door->flags & IS_TRIGGER);
  EXPECT_EQ(door->funcs->kcache, -1);  // empty slot
  EXPECT_EQ(key->funcs->ucache, -1);
  EXPECT_TRUE(BugSeen("use: Did not find function 'vanished'.  Ignoring"));
  EXPECT_TRUE(BugSeen("stand: Did not find function 'gone_too'.  Ignoring"));
  EXPECT_FALSE(key->flags & IS_TRIGGER);  // the template loses its trigger
  // The optional ones are only logged.
  EXPECT_EQ(Sysfunc_splash, -1);
  std::string log = LogText();
  EXPECT_NE(log.find("Did not find system function 'scheduler', continuing anyway\n"), std::string::npos);
  EXPECT_NE(log.find("Did not find system function 'splash', continuing anyway\n"), std::string::npos);

  // A world object whose saved function no longer exists falls back to its
  // template's behaviour.
  OBJECT *o = Make("door", 3, 3);
  strcpy(OB_Own(o, &OBJECT::funcs)->stand, "old_trap");
  strcpy(OB_Own(o, &OBJECT::funcs)->use, "open_door");
  InitFuncsFor(o, 1);
  EXPECT_STREQ(o->funcs->stand, "spring_trap");
  EXPECT_EQ(o->funcs->scache, 5);
  EXPECT_EQ(o->funcs->ucache, 4);
  EXPECT_TRUE(BugSeen("stand: Did not find function 'old_trap'.  Ignoring"));
  // An empty stand slot clears the trigger and leaves the cache.
  OB_Own(o, &OBJECT::funcs)->stand[0] = 0;
  OB_Own(o, &OBJECT::funcs)->scache = 9;
  InitFuncsFor(o, 1);
  EXPECT_FALSE(o->flags & IS_TRIGGER);
  EXPECT_EQ(o->funcs->scache, 9);
}

}  // namespace

namespace {

// With debug_act set every assignment is printed by function name.
TEST_F(BindingTest, ActivityAssignmentsAreTraced) {
  Functions(kSystem);
  OBJECT *key = Make("key", 1, 1), *door = Make("door", 2, 2);
  PrinterCapture cap;
  debug_act = 1;
  ActivityNum(key, 4, door);
  ActivityNum(door, 3, nullptr);
  table_[3].name = nullptr;  // an entry without a name is shown, not dereferenced
  ActivityNum(door, 3, nullptr);
  debug_act = 0;
  ActivityNum(key, 4, door);
  EXPECT_EQ(cap.text(), "key does open_door to door\ndoor does wakeup to Nothing\n"
                        "door does ? to Nothing\n");
}

}  // namespace
