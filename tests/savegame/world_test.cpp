// Saved games of a world: what the state file collects, a whole slot
// written and read back into a fresh world, damaged files reported without
// a crash, the fatal stops, a failed save keeping the old slot, and the
// party carried through limbo over a map change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "conversations/conversations.h"
#include "mapfiles/mapfix.h"
#include "savegame/savegame.h"
#include "support/recordbytes.h"
#include "support/testutil.h"

namespace {

std::string le32(int64_t v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

class SaveGameTest : public MapFilesTest {
 protected:
  void SetUp() override {
    MapFilesTest::SetUp();
    Forget();
    home_ = GameDir() + "/home";
    setenv("HOME", home_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(home_ + "/.zarsaves", ec);
    std::filesystem::remove_all(GameDir() + "/slots", ec);
    savegame_swap_fault = nullptr;
    limbo.flags |= IS_ON;  // as start-up makes it
  }
  void TearDown() override {
    Forget();
    savegame_swap_fault = nullptr;
    MapFilesTest::TearDown();
  }
  // The state that outlives the objects: party, limbo, t-flags, clock.
  void Forget() {
    for (int k = 0; k < MAX_PARTY; k++) party[k] = nullptr;
    limbo.pocket = nullptr;
    Wipe_tFlags();
    game_minute = game_hour = game_day = game_month = game_year = days_passed = day_of_week = 0;
    change_map_tag = change_map_x = change_map_y = 0;
    change_map = 0;
  }
  OBJECT *Named(const char *tmpl, const char *name, int x, int y) {
    OBJECT *o = Make(tmpl, x, y);
    std::snprintf(o->personalname, PERSONALNAME_LEN, "%s", name);
    return o;
  }
  // The object with that personal name.
  static OBJECT *Find(const char *name) {
    for (OBJECT *o : AllObjects())
      if (o->personalname && !std::strcmp(o->personalname, name)) return o;
    return nullptr;
  }
  static OBJECT *FindTemplate(const char *tmpl) {
    for (OBJECT *o : AllObjects())
      if (o->name && !std::strcmp(o->name, tmpl)) return o;
    return nullptr;
  }
  // A fresh world reads the slot's object file, then its state file.
  MwStatus Reload(const std::string &dir, int mapno) {
    Forget();
    ResetWorld();
    NewMap(8, 8);
    fullrestore = 1;
    MapFault fault;
    bool ok = read_objectfile(savefile_name(dir, mapno, ".mz1").c_str(), &fault);
    fullrestore = 0;
    EXPECT_TRUE(ok) << fault.message << " " << fault.detail;
    return load_ms(savefile_name(dir, 0, ".msd").c_str());
  }
  // The little village every test saves.
  void Village() {
    NewMap(8, 8);
    hero_ = Named("person", "Rob", 1, 1);
    mira_ = Named("person", "Mira", 3, 3);
    guard_ = Named("guard", "Brannoc", 5, 5);
    chest_ = Make("chest", 6, 6);
    coin_ = MakeIn("coin", chest_);
    bag_ = MakeIn("bag", hero_);
    player = hero_;
    AddToParty(hero_);
    AddToParty(mira_);
    Set_tFlag("gate_open", 1);
    Set_tFlag("bell_rung", 0);
    Set_tFlag("met_mira", 1);
    game_minute = 5;
    game_hour = 14;
    game_day = 3;
    game_month = 6;
    game_year = 1203;
    days_passed = 40;
    day_of_week = 2;
    ActivityName(guard_, "wander", chest_);
    SubAction_Push(guard_, getnum4PE("look_fn"), hero_);
    SubAction_Push(guard_, getnum4PE("use_fn"), nullptr);
    OB_Own(mira_, &OBJECT::user)->user[3] = 77;
    OB_Own(mira_, &OBJECT::user)->potion[1] = -2;
    OB_Own(mira_, &OBJECT::user)->pathgoal = hero_;
    NPC_BeenRead(mira_, "start", hero_);
    NPC_BeenRead(mira_, "about the well", hero_);
    NPC_set_lFlag(mira_, "likes_you", hero_, 1);
    WieldSlot(OB_Own(hero_, &OBJECT::wield), 7) = bag_;
  }
  std::string home_;
  OBJECT *hero_ = nullptr, *mira_ = nullptr, *guard_ = nullptr, *chest_ = nullptr, *coin_ = nullptr,
         *bag_ = nullptr;
};

// Restoring the state file writes the working variables and wield tables of
// the objects that had them: another object of the same template, one made
// after the load and the template keep theirs.
TEST_F(SaveGameTest, RestoredStateReachesOnlyTheObjectsItBelongsTo) {
  Village();
  const std::string dir = GameDir() + "/slots/slot01";
  ASSERT_TRUE(save_game_dir(dir, 1, "Shared records"));
  ASSERT_TRUE(Reload(dir, 1));
  OBJECT *rob = Find("Rob"), *mira = Find("Mira");
  ASSERT_TRUE(rob && mira);
  OBJECT *t = &CHlist[getnum4char("person")];
  const std::string template_after_load = RecordBytes(t);
  EXPECT_EQ(mira->user->user[3], 77);
  EXPECT_EQ(mira->user->potion[1], -2);
  EXPECT_EQ(NPC_RecordsInUse(mira->user->beenread), 2);
  EXPECT_EQ(rob->user->user[3], 0);
  EXPECT_EQ(rob->user->beenread, nullptr);
  ASSERT_NE(WieldSlot(rob->wield, 7), nullptr);
  EXPECT_EQ(WieldSlot(rob->wield, 7)->parent, rob);
  EXPECT_EQ(WieldSlot(mira->wield, 7), nullptr);
  EXPECT_EQ(t->user->user[3], 0);
  OBJECT *later = Named("person", "Lena", 2, 2);
  EXPECT_EQ(later->user->user[3], 0);
  EXPECT_EQ(later->user->beenread, nullptr);
  EXPECT_EQ(WieldSlot(later->wield, 7), nullptr);
  EXPECT_NE(later->user.get(), mira->user.get());
  EXPECT_TRUE(RecordBytes(t) == template_after_load);
  // The coin in the chest had no state of its own to restore: it still
  // holds the records it shares.
  OBJECT *coin = FindTemplate("coin");
  ASSERT_TRUE(coin);
  EXPECT_TRUE(coin->borrowed & REC_USER);
}

TEST_F(SaveGameTest, AWholeSlotReadsBackIntoAFreshWorld) {
  Village();
  const std::string dir = GameDir() + "/slots/slot01";
  MwStatus st = save_game_dir(dir, 1, "First save");
  ASSERT_TRUE(st) << st.message;
  for (const char *f : {"proj0001.mz1", "proj0001.lsd", "proj0000.sav", "proj0000.msd"})
    EXPECT_TRUE(FileExists(dir + "/" + f)) << f;
  EXPECT_FALSE(FileExists(dir + ".new"));
  std::string title;
  int number = 0;
  ASSERT_TRUE(parse_sgheader(ReadFile(dir + "/proj0000.sav"), &title, &number, nullptr));
  EXPECT_EQ(title, "First save");
  EXPECT_EQ(number, 1);

  st = Reload(dir, 1);
  ASSERT_TRUE(st) << st.message;
  EXPECT_TRUE(g_bugs.empty()) << g_bugs.front();
  OBJECT *rob = Find("Rob"), *mira = Find("Mira"), *guard = Find("Brannoc");
  ASSERT_TRUE(rob && mira && guard);
  EXPECT_EQ(player, rob);
  EXPECT_EQ(party[0], rob);
  EXPECT_EQ(party[1], mira);
  EXPECT_EQ(party[2], nullptr);
  EXPECT_TRUE(mira->flags & IS_PARTY);
  EXPECT_STREQ(partyname[1], BestName(mira));
  EXPECT_EQ(Get_tFlag("gate_open"), 1);
  EXPECT_EQ(Get_tFlag("met_mira"), 1);
  EXPECT_EQ(NPC_tFlagsSet(), 2);
  EXPECT_EQ(game_hour, 14);
  EXPECT_EQ(game_minute, 5);
  EXPECT_EQ(game_year, 1203);
  EXPECT_EQ(day_of_week, 2);
  EXPECT_EQ(guard->activity, getnum4PE("wander"));
  ASSERT_NE(guard->target, nullptr);
  EXPECT_STREQ(guard->target->name, "chest");
  EXPECT_EQ(guard->user->subaction[0], getnum4PE("look_fn"));
  EXPECT_EQ(guard->user->subtarget[0], rob);
  EXPECT_EQ(guard->user->subaction[1], getnum4PE("use_fn"));
  EXPECT_EQ(guard->user->subtarget[1], nullptr);
  EXPECT_EQ(mira->user->user[3], 77);
  EXPECT_EQ(mira->user->potion[1], -2);
  EXPECT_EQ(mira->user->pathgoal, nullptr) << "a reference is never read from the record";
  EXPECT_EQ(NPC_RecordsInUse(mira->user->beenread), 2);
  player = rob;
  EXPECT_TRUE(NPC_WasRead(mira, "about the well"));
  EXPECT_TRUE(NPC_get_lFlag(mira, "likes_you", rob));
  ASSERT_NE(WieldSlot(rob->wield, 7), nullptr);
  EXPECT_STREQ(WieldSlot(rob->wield, 7)->name, "bag");
  EXPECT_EQ(WieldSlot(rob->wield, 7)->parent, rob);
}

TEST_F(SaveGameTest, OnlyObjectsTheObjectFileWritesAreNamed) {
  Village();
  OBJECT *loose = Make("person");  // in no square: the object file leaves it out
  std::snprintf(loose->personalname, PERSONALNAME_LEN, "Ghost");
  AddToParty(loose);
  NPC_BeenRead(mira_, "ghost story", loose);
  NPC_BeenRead(loose, "boo", hero_);
  WieldSlot(OB_Own(hero_, &OBJECT::wield), 2) = loose;
  ActivityName(guard_, "wander", loose);
  SubAction_Push(guard_, getnum4PE("look_fn"), loose);
  objectfile_text();
  g_bugs.clear();
  MsState s = ms_collect();
  EXPECT_TRUE(BugSeen("party member 2 is not among the objects saved"));
  EXPECT_EQ(s.party[2], 0);
  ASSERT_EQ(s.talks.size(), 1u) << "the loose speaker is left out";
  EXPECT_EQ(s.talks[0].records.size(), 2u) << "the loose player's record is left out";
  ASSERT_EQ(s.wields.size(), 1u);
  EXPECT_EQ(s.wields[0].slots[2], -1);
  bool guard_goal = false;
  for (const MsGoal &g : s.goals)
    if (g.id == guard_->saveid) {
      guard_goal = true;
      EXPECT_EQ(g.target, -1);
    }
  EXPECT_TRUE(guard_goal);
  for (const MsSubtask &t : s.subtasks)
    if (t.id == guard_->saveid) EXPECT_EQ(t.target[2], -1);
  for (const MsUser &u : s.users) EXPECT_NE(u.id, loose->saveid);
  // What is left out is nothing a reader could trip over.
  const std::string dir = GameDir() + "/slots/slot02";
  ASSERT_TRUE(save_game_dir(dir, 1, "With a ghost"));
  g_bugs.clear();
  ASSERT_TRUE(Reload(dir, 1));
  EXPECT_TRUE(g_bugs.empty()) << g_bugs.front();
}

TEST_F(SaveGameTest, NamesThatDoNotFitAreReportedAndLeftOut) {
  Village();
  std::string longname(255, 'p');
  NPC_BeenRead(mira_, longname.c_str(), hero_);
  Set_tFlag(std::string(300, 'f').c_str(), 1);
  tFlag[tFlagCount] = 1;  // a set flag in a slot without a name
  tFlagCount++;
  objectfile_text();
  g_bugs.clear();
  MsState s = ms_collect();
  EXPECT_TRUE(BugSeen("Flag is TRUE but has no identifier!"));
  EXPECT_TRUE(BugSeen("is too long to save"));
  EXPECT_EQ(s.flags, (std::vector<std::string>{"gate_open", "met_mira"}));
  ASSERT_EQ(s.talks.size(), 1u);
  EXPECT_EQ(s.talks[0].records.size(), 2u);
  tFlagCount--;
  tFlag[tFlagCount] = 0;
}

// Files a reader meets that name things that are not there, or store more
// than the tables hold: each is reported, none is fatal.
TEST_F(SaveGameTest, UnknownSaveIdsAreReportedAndSkipped) {
  Village();
  const std::string dir = GameDir() + "/slots/slot03";
  ASSERT_TRUE(save_game_dir(dir, 1, "x"));
  const std::string path = savefile_name(dir, 0, ".msd");
  MsState s;
  MsFault fault;
  ASSERT_TRUE(ms_parse(ReadFile(path), &s, &fault));
  s.party[5] = 999;
  s.goals.push_back({998, "wander", 997});
  s.subtasks.push_back({996, {3, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1}});
  s.subtasks[0].target[1] = 995;
  s.subtasks[0].action[2] = 99999;
  s.users.push_back({994, {}});
  s.talks.push_back({993, {{s.player, "x"}}});
  s.talks[0].records.push_back({992, "y"});
  s.lflags.push_back({991, {{s.player, "z"}}});
  s.lflags[0].records.push_back({990, "w"});
  s.wields.push_back({989, {}});
  s.wields[0].slots[0] = 988;
  WriteFile(path, ms_bytes(s));
  MwStatus st = Reload(dir, 1);
  ASSERT_TRUE(st) << st.message;
  for (const char *text :
       {"PartyBlk: Cannot find party member number 999", "Goal: Cannot find object number 998",
        "Goal: Cannot find target object number 997", "SubTasks: Cannot find object number 996",
        "Subtask: Cannot find target object number 995", "has sub-task 99999, which is no script function", "Load_miscellaneous_state (NPCtalk): Can't find object 993",
        "Load_miscellaneous_state (NPCtalk): Can't find 'player' 992",
        "Load_miscellaneous_state (lFlags): Can't find object 991",
        "Load_miscellaneous_state (lFlags): Can't find 'player' 990",
        "Load_miscellaneous_state (wieldtab): Can't find object 989",
        "Load_miscellaneous_state (wieldtab2): Can't find object 988"})
    EXPECT_TRUE(BugSeen(text)) << text;
  EXPECT_NE(ReadFile(GameDir() + "/home/bootlog.txt").find("Load_miscellaneous_state (usedata): can't load object 994"),
            std::string::npos);
  EXPECT_EQ(party[5], nullptr);
  EXPECT_EQ(party[1], Find("Mira")) << "the rest is read";
  EXPECT_EQ(WieldSlot(Find("Rob")->wield, 0), nullptr);
}

TEST_F(SaveGameTest, AStoredRecordCannotMakeAnObjectDecorative) {
  Village();
  const std::string dir = GameDir() + "/slots/slot07";
  ASSERT_TRUE(save_game_dir(dir, 1, "x"));
  const std::string path = savefile_name(dir, 0, ".msd");
  MsState s;
  MsFault fault;
  ASSERT_TRUE(ms_parse(ReadFile(path), &s, &fault));
  ASSERT_FALSE(s.users.empty());
  s.users[0].words[35] = 2;  // decorstate: "sharing the template's records"
  WriteFile(path, ms_bytes(s));
  ASSERT_TRUE(Reload(dir, 1));
  for (OBJECT *o : AllObjects()) EXPECT_EQ(o->user->decorstate, 0) << o->name;
}

TEST_F(SaveGameTest, ADamagedFileChangesNothing) {
  Village();
  const std::string dir = GameDir() + "/slots/slot04";
  ASSERT_TRUE(save_game_dir(dir, 1, "x"));
  const std::string path = savefile_name(dir, 0, ".msd");
  const std::string good = ReadFile(path);
  const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"cut in half", good.substr(0, good.size() / 2), "block directory cannot be read"},
      {"another file", "On 4/4/98 a Cessna citation was killed\x1a" + std::string(100, '\0'), "right cookie"},
      {"empty", "", "right cookie"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    Set_tFlag("kept", 1);
    game_hour = 21;
    MwStatus st = load_ms(path.c_str());
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find(c.message), std::string::npos) << st.message;
    EXPECT_NE(st.message.find(path), std::string::npos) << st.message;
    EXPECT_EQ(Get_tFlag("kept"), 1);
    EXPECT_EQ(game_hour, 21);
  }
  MwStatus st = load_ms((dir + "/nothing.msd").c_str());
  EXPECT_FALSE(st);
  EXPECT_NE(st.message.find("cannot open"), std::string::npos) << st.message;
  // Neither a directory nor a fifo is read (a fifo would wait for a writer).
  ASSERT_EQ(mkfifo((dir + "/fifo.msd").c_str(), 0600), 0);
  for (const char *name : {"/fifo.msd", ""}) {
    st = load_ms((dir + name).c_str());
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find("it is not a file"), std::string::npos) << st.message;
  }

}

TEST_F(SaveGameTest, FatalStopsForAMissingBlockOrPlayer) {
  Village();
  const std::string dir = GameDir() + "/slots/slot05";
  ASSERT_TRUE(save_game_dir(dir, 1, "x"));
  const std::string path = savefile_name(dir, 0, ".msd");
  const std::string good = ReadFile(path);
  const char *shown[] = {"PARTYBLK", "FLAGSBLK", "TIMEDATE", "GOALDATA", "USEDATA",
                         "SUBTASKS", "NPCTALKS", "NPCLFLAG", "NPCWIELD"};
  for (int k = 0; k < MS_BLOCKS; k++) {
    std::string bad = good;
    bad[bad.size() - 16 * (MS_BLOCKS - k) + 8] = 'x';
    WriteFile(path, bad);
    EXPECT_EXIT(
        {
          testutil::stdout_to_stderr();
          (void)load_ms(path.c_str());
        },
        testing::ExitedWithCode(1), std::string("Savegame corrupted[^\n]*\n[^\n]*") + shown[k] + " not found")
        << shown[k];
  }
  MsState s;
  MsFault fault;
  ASSERT_TRUE(ms_parse(good, &s, &fault));
  s.player = 4242;
  WriteFile(path, ms_bytes(s));
  EXPECT_EXIT(
      {
        testutil::stdout_to_stderr();
        (void)load_ms(path.c_str());
      },
      testing::ExitedWithCode(1), "load_ms: Player AWOL in savegame");
}

TEST_F(SaveGameTest, AFailedSaveLeavesTheOldSlotAsItWas) {
  Village();
  const std::string dir = GameDir() + "/slots/slot06";
  ASSERT_TRUE(save_game_dir(dir, 1, "Old save"));
  const std::string old_state = ReadFile(savefile_name(dir, 0, ".msd"));
  const std::string old_objects = ReadFile(savefile_name(dir, 1, ".mz1"));
  Set_tFlag("new_flag", 1);
  Named("person", "Newcomer", 2, 6);
  // Each file's write fails in turn, then the final swap.
  static int writes, fail_at;
  for (fail_at = 1; fail_at <= 5; fail_at++) {
    SCOPED_TRACE(fail_at);
    writes = 0;
    save_atomic_fault = [](SaveStep step, size_t) { return step == SaveStep::write && ++writes == fail_at ? ENOSPC : 0; };
    savegame_swap_fault = [] { return fail_at == 5 ? EIO : 0; };
    MwStatus st = save_game_dir(dir, 1, "New save");
    save_atomic_fault = nullptr;
    savegame_swap_fault = nullptr;
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find("The save that was there is unchanged"), std::string::npos) << st.message;
    EXPECT_EQ(ReadFile(savefile_name(dir, 0, ".msd")), old_state);
    EXPECT_EQ(ReadFile(savefile_name(dir, 1, ".mz1")), old_objects);
    std::string title;
    EXPECT_TRUE(parse_sgheader(ReadFile(savefile_name(dir, 0, ".sav")), &title, nullptr, nullptr));
    EXPECT_EQ(title, "Old save");
    EXPECT_FALSE(FileExists(dir + ".new"));
  }
  // A save killed part way leaves its fresh directory; the next save clears it.
  ASSERT_EQ(mkdir((dir + ".new").c_str(), 0700), 0);
  WriteFile(dir + ".new/proj0000.msd", "half");
  ASSERT_TRUE(save_game_dir(dir, 1, "New save"));
  EXPECT_NE(ReadFile(savefile_name(dir, 0, ".msd")), old_state);
  EXPECT_FALSE(FileExists(dir + ".new"));
  EXPECT_FALSE(FileExists(dir + ".old"));
}

TEST_F(SaveGameTest, NumberedSlotsAndTheirHeaders) {
  NewMap(4, 4);
  player = Named("person", "Rob", 1, 1);
  AddToParty(player);
  ASSERT_TRUE(save_game(2, 1, "Two"));
  ASSERT_TRUE(save_game(999, 1, "Last"));
  EXPECT_TRUE(FileExists(home_ + "/.zarsaves/proj/slot02/proj0000.sav"));
  int number = 0;
  ASSERT_NE(read_sgheader(2, &number), nullptr);
  EXPECT_STREQ(read_sgheader(2, &number), "Two");
  EXPECT_EQ(number, 1);
  EXPECT_STREQ(read_sgheader(999, &number), "Last");
  EXPECT_EQ(read_sgheader(1, &number), nullptr);
  ASSERT_TRUE(write_sgheader(3, 9, "Only a header"));
  EXPECT_STREQ(read_sgheader(3, &number), "Only a header");
  EXPECT_EQ(number, 9);
  WriteFile(home_ + "/.zarsaves/proj/slot04/proj0000.sav", "On 4/4/98 a Cessna citation was killed");
  EXPECT_EQ(read_sgheader(4, &number), nullptr) << "a short header is no save";
  std::filesystem::create_directories(home_ + "/.zarsaves/proj/slot05");
  ASSERT_EQ(mkfifo((home_ + "/.zarsaves/proj/slot05/proj0000.sav").c_str(), 0600), 0);
  EXPECT_EQ(read_sgheader(5, &number), nullptr) << "a fifo is no save (and is not waited on)";
  EXPECT_FALSE(save_game(0, 1, "x"));
  EXPECT_FALSE(save_game(1000, 1, "x"));
}

TEST_F(SaveGameTest, TheChoosersEntries) {
  auto texts = [](int saving) {
    std::vector<std::pair<std::string, int>> out;
    for (const SlotEntry &e : slot_entries(saving)) out.push_back({e.text, e.number});
    return out;
  };
  using Entries = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(texts(1), (Entries{{"Empty Slot", 1}}));
  EXPECT_EQ(texts(0), (Entries{{"Restart Game", -666}}));
  for (int slot : {1, 2, 5}) ASSERT_TRUE(write_sgheader(slot, 1, ("Slot " + std::to_string(slot)).c_str()));
  EXPECT_EQ(texts(1), (Entries{{"  1  Slot 1", 1}, {"  2  Slot 2", 2}, {"  5  Slot 5", 5}, {"Empty Slot", 6}}));
  EXPECT_EQ(texts(0), (Entries{{"  1  Slot 1", 1}, {"  2  Slot 2", 2}, {"  5  Slot 5", 5}, {"Restart Game", -666}}));
  ASSERT_TRUE(write_sgheader(999, 1, "The last"));
  Entries saving = texts(1);
  EXPECT_EQ(saving.size(), 4u) << "no Empty Slot after 999";
  EXPECT_EQ(saving.back(), (std::pair<std::string, int>{"999  The last", 999}));
}

// ---------------------------------------------------------------- map changes

TEST_F(SaveGameTest, APartyMemberInAChestArrivesInsideIt) {
  NewMap(8, 8);
  OBJECT *rob = Named("person", "Rob", 1, 1);
  OBJECT *chest = Make("chest", 4, 4);
  OBJECT *pip = Named("person", "Pip", -1, 0);
  TransferToPocket(pip, chest);
  OBJECT *coin = MakeIn("coin", chest);
  OBJECT *stay = Named("person", "Stays", 6, 6);
  OBJECT *loose = Make("bag");  // in the anchor chain
  OBJECT *held = Make("coin");
  TransferToPocket(held, curmap->anchor);
  player = rob;
  AddToParty(rob);
  AddToParty(pip);

  save_objects();
  EXPECT_EQ(rob->parent, &limbo);
  EXPECT_EQ(pip->parent, &limbo);
  EXPECT_EQ(chest->parent, &limbo);
  EXPECT_EQ(coin->parent, chest) << "the rest of the chest stays in it";
  EXPECT_EQ(loose->parent, &limbo);
  EXPECT_EQ(held->parent, &limbo);
  EXPECT_EQ(stay->parent, nullptr);
  EXPECT_EQ(rob->user->limbostate, 0);
  EXPECT_EQ(pip->user->limbostate, 3);
  EXPECT_EQ(pip->user->limbocontainer, chest);
  EXPECT_EQ(chest->user->limbostate, 1);
  EXPECT_EQ(loose->user->limbostate, 4);
  EXPECT_EQ(held->user->limbostate, 2);
  EXPECT_EQ(GetRawObjectBase(1, 1), nullptr);
  EXPECT_EQ(GetRawObjectBase(4, 4), nullptr);
  EXPECT_NE(ReadFile(GameDir() + "/home/bootlog.txt").find("person is in pocket\npocket is called chest\n"), std::string::npos);

  // The old map goes; the new one has an arrival marker.
  change_map = 1;
  wipe_z1();
  change_map = 0;
  OBJECT *gone = nullptr;
  for (OBJECT *o : AllObjects())
    if (o == stay) gone = o;
  EXPECT_EQ(gone, nullptr) << "what stayed behind went with the old map";
  MAP_Free(curmap);
  NewMap(10, 10);
  OBJECT *mark = Make("coin", 7, 2);
  mark->tag = 42;
  OBJECT *other = Make("coin", 1, 8);
  other->tag = 43;
  change_map_tag = 42;
  change_map_x = change_map_y = 0;

  restore_objects();
  EXPECT_EQ(change_map_tag, 0);
  EXPECT_EQ(limbo.pocket, nullptr);
  EXPECT_EQ(rob->parent, nullptr);
  EXPECT_EQ(rob->x, 7);
  EXPECT_EQ(rob->y, 2);
  EXPECT_EQ(chest->parent, nullptr);
  EXPECT_EQ(chest->x, 7);
  EXPECT_EQ(pip->parent, chest) << "Pip is back in the chest";
  EXPECT_EQ(pip->x, 7);
  EXPECT_EQ(coin->parent, chest);
  EXPECT_TRUE(OB_CheckPos(pip));
  EXPECT_EQ(loose->parent, nullptr);
  EXPECT_EQ(OB_CheckPos(loose), 0) << "a loose object stays loose";
  EXPECT_EQ(held->parent, curmap->anchor);
  for (OBJECT *o : {rob, pip, chest, loose, held}) {
    EXPECT_EQ(o->user->limbostate, 0);
    EXPECT_EQ(o->user->limbocontainer, nullptr);
  }
  EXPECT_EQ(ChainNames(GetRawObjectBase(7, 2)), "coin chest person") << "the marker, then the arrivals";
}

TEST_F(SaveGameTest, AnArrivalOffTheMapIsReportedAndNothingIsLost) {
  NewMap(4, 4);
  OBJECT *rob = Named("person", "Rob", 1, 1);
  player = rob;
  AddToParty(rob);
  save_objects();
  change_map_x = 50;
  change_map_y = 50;
  restore_objects();
  EXPECT_TRUE(BugSeen("Problem restoring 'person' from Limbo!"));
  EXPECT_EQ(rob->parent, nullptr);
  bool in_anchor = false;
  for (OBJECT *o = curmap->anchor->next; o; o = o->next) in_anchor = in_anchor || o == rob;
  EXPECT_TRUE(in_anchor) << "left loose in the map, not lost";
}

}  // namespace
