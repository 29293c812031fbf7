// What conversations remember: t-flags, read records, personal flags.
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "convfix.h"

namespace {

class Flags : public ConvTest {};

TEST_F(Flags, SetClearAndAskByNameWhateverTheCase) {
  EXPECT_EQ(Get_tFlag("met_mira"), 0);
  Set_tFlag("met_mira", 1);
  EXPECT_EQ(Get_tFlag("MET_Mira"), 1);
  Set_tFlag("MET_MIRA", 0);
  EXPECT_EQ(Get_tFlag("met_mira"), 0);
  EXPECT_EQ(tFlagCount, 1) << "one name, one slot";
  EXPECT_STREQ(tFlagIdentifier[0], "met_mira");
  // A value that does not fit the byte stays set.
  Set_tFlag("big", 256);
  EXPECT_NE(Get_tFlag("big"), 0);
  Set_tFlag("three", 3);
  EXPECT_EQ(Get_tFlag("three"), 3);
  EXPECT_EQ(Get_tFlag(nullptr), 0);
  Set_tFlag("", 1);
  EXPECT_TRUE(BugSeen("flag without a name"));
  EXPECT_EQ(tFlagCount, 3);
}

TEST_F(Flags, WipingEmptiesTheTableAndNewNamesStartAgainAtTheBottom) {
  Set_tFlag("a", 1);
  Set_tFlag("b", 1);
  NPC_Init();
  EXPECT_EQ(tFlagCount, 0);
  EXPECT_EQ(tFlagIdentifier[0], nullptr);
  EXPECT_EQ(Get_tFlag("a"), 0);
  Set_tFlag("c", 1);
  EXPECT_STREQ(tFlagIdentifier[0], "c");
  Wipe_tFlags();
  EXPECT_EQ(tFlagCount, 0);
  EXPECT_EQ(tFlagIdentifier[0], nullptr);
}

TEST_F(Flags, TheTableHolds8192NamesAndTheNextNewOneIsFatal) {
  char name[32];
  for (int i = 0; i < NPC_MAXFLAGS; i++) {
    std::snprintf(name, sizeof name, "flag%d", i);
    Set_tFlag(name, 1);
  }
  EXPECT_EQ(tFlagCount, NPC_MAXFLAGS);
  Set_tFlag("FLAG77", 0);  // an old name still fits
  EXPECT_EQ(Get_tFlag("flag77"), 0);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Set_tFlag("one_too_many", 1);
      },
      testing::ExitedWithCode(1), "Set_tFlag: Too many flags defined: attempted to make flag called:(.|\n)*one_too_many");
}

class Records : public ConvTest {};

TEST_F(Records, ReadRecordsArePerPlayerAndNeverDoubled) {
  OBJECT *other = Give(speaker, "hero");
  NPC_BeenRead(speaker, "intro", hero);
  NPC_BeenRead(speaker, "INTRO", hero);
  NPC_BeenRead(speaker, "intro", other);
  int n = 0;
  for (NPC_RECORD *r = speaker->user->beenread; r; r = r->next) n++;
  EXPECT_EQ(n, 2);
  player = hero;
  EXPECT_EQ(NPC_WasRead(speaker, "Intro"), 1);
  EXPECT_EQ(NPC_WasRead(speaker, "farewell"), 0);
  EXPECT_EQ(NPC_WasRead(hero, "intro"), 0) << "another speaker's records";
  player = nullptr;
  EXPECT_EQ(NPC_WasRead(speaker, "intro"), 0);
  player = hero;
  // No speaker or no player: nothing happens.
  NPC_BeenRead(nullptr, "intro", hero);
  NPC_BeenRead(speaker, "farewell", nullptr);
  EXPECT_EQ(NPC_WasRead(nullptr, "intro"), 0);
  EXPECT_EQ(NPC_WasRead(speaker, "farewell"), 0);

  NPC_ReadWipe(speaker, 0);
  EXPECT_EQ(speaker->user->beenread, nullptr);
  EXPECT_EQ(NPC_WasRead(speaker, "intro"), 0);
}

TEST_F(Records, PersonalFlagsSetClearAndReuseFreeNodes) {
  NPC_set_lFlag(speaker, "owes", hero, 1);
  NPC_set_lFlag(speaker, "OWES", hero, 1);
  EXPECT_EQ(NPC_get_lFlag(speaker, "Owes", hero), 1);
  EXPECT_EQ(NPC_get_lFlag(speaker, "owes", speaker), 0);
  NPC_set_lFlag(speaker, "liked", hero, 1);
  NPC_set_lFlag(speaker, "owes", hero, 0);
  EXPECT_EQ(NPC_get_lFlag(speaker, "owes", hero), 0);
  NPC_RECORD *first = speaker->user->lflags;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->player, nullptr) << "cleared flags become free nodes";
  EXPECT_STREQ(first->page, "");
  NPC_set_lFlag(speaker, "trusted", hero, 1);
  EXPECT_EQ(speaker->user->lflags, first);
  EXPECT_STREQ(first->page, "trusted") << "a free node is used again";
  int n = 0;
  for (NPC_RECORD *r = speaker->user->lflags; r; r = r->next) n++;
  EXPECT_EQ(n, 2);

  // NPC_lFlag is the read record that reuses free nodes.
  NPC_BeenRead(speaker, "a", hero);
  speaker->user->beenread->player = nullptr;  // as a dead player's record is emptied
  speaker->user->beenread->page[0] = 0;
  NPC_lFlag(speaker, "b", hero);
  EXPECT_STREQ(speaker->user->beenread->page, "b");
  EXPECT_EQ(speaker->user->beenread->next, nullptr);

  NPC_ReadWipe(speaker, 1);
  EXPECT_EQ(speaker->user->lflags, nullptr);
  EXPECT_EQ(speaker->user->beenread, nullptr);
}

TEST_F(Records, ASpeakerWithoutAUserRecordIsFatal) {
  struct Case {
    void (*call)(OBJECT *, OBJECT *);
    const char *message;
  } cases[] = {
      {[](OBJECT *s, OBJECT *p) { NPC_BeenRead(s, "x", p); }, "NPC_BeenRead: Passed invalid object \\(no usedata\\)"},
      {[](OBJECT *s, OBJECT *p) { NPC_lFlag(s, "x", p); }, "NPC_UnRead: Passed invalid object \\(no usedata\\)"},
      {[](OBJECT *s, OBJECT *p) { NPC_set_lFlag(s, "x", p, 1); }, "NPC_set_lFlag: Passed invalid object \\(no usedata\\)"},
  };
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          OB_Drop(speaker, &OBJECT::user);
          c.call(speaker, hero);
        },
        testing::ExitedWithCode(1), std::string(c.message) + "(.|\n)*villager");
  }
}

// What a saved game does with this memory: walk it, forget it, rebuild it.
TEST_F(Records, ASavedGameWalksTheMemoryAndRebuildsIt) {
  OBJECT *other = Give(speaker, "hero");
  Set_tFlag("met", 1);
  Set_tFlag("angry", 0);
  Set_tFlag("paid", 2);
  NPC_BeenRead(speaker, "start", hero);
  NPC_BeenRead(speaker, "well", other);
  NPC_set_lFlag(speaker, "owes", hero, 1);
  NPC_set_lFlag(speaker, "liked", other, 1);
  NPC_set_lFlag(speaker, "owes", hero, 0);  // a free node now

  struct Saved {
    std::string name;
    OBJECT *player;
  };
  std::vector<std::pair<std::string, int>> flags;
  for (int i = 0; i < tFlagCount; i++)
    if (tFlagIdentifier[i] && tFlag[i]) flags.emplace_back(tFlagIdentifier[i], tFlag[i]);
  EXPECT_EQ(NPC_tFlagsSet(), 2);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].first, "met") << "slot order";
  std::vector<Saved> read, personal;
  for (NPC_RECORD *r = speaker->user->beenread; r; r = r->next)
    if (NPC_RecordInUse(r)) read.push_back({r->page, r->player});
  for (NPC_RECORD *r = speaker->user->lflags; r; r = r->next)
    if (NPC_RecordInUse(r)) personal.push_back({r->page, r->player});
  EXPECT_EQ(NPC_RecordsInUse(speaker->user->beenread), 2);
  EXPECT_EQ(NPC_RecordsInUse(speaker->user->lflags), 1) << "the free node is no record";
  ASSERT_EQ(personal.size(), 1u);
  EXPECT_EQ(personal[0].name, "liked");

  Wipe_tFlags();
  NPC_ReadWipe(speaker, 1);
  EXPECT_EQ(NPC_tFlagsSet(), 0);
  EXPECT_EQ(NPC_RecordsInUse(speaker->user->beenread), 0);
  for (const auto &f : flags) Set_tFlag(f.first.c_str(), f.second);
  for (const Saved &r : read) NPC_BeenRead(speaker, r.name.c_str(), r.player);
  for (const Saved &r : personal) NPC_set_lFlag(speaker, r.name.c_str(), r.player, 1);

  EXPECT_EQ(Get_tFlag("met"), 1);
  EXPECT_EQ(Get_tFlag("paid"), 2);
  EXPECT_EQ(Get_tFlag("angry"), 0);
  player = hero;
  EXPECT_EQ(NPC_WasRead(speaker, "start"), 1);
  EXPECT_EQ(NPC_WasRead(speaker, "well"), 0) << "read by the other player only";
  player = other;
  EXPECT_EQ(NPC_WasRead(speaker, "well"), 1);
  EXPECT_EQ(NPC_get_lFlag(speaker, "liked", other), 1);
  EXPECT_EQ(NPC_get_lFlag(speaker, "owes", hero), 0);
  player = hero;
  EXPECT_EQ(NPC_RecordInUse(nullptr), 0);
}

}  // namespace
