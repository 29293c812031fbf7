// What conversations remember: t-flags, read records, personal flags.
#include <unistd.h>

#include <cstring>
#include <string>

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
          M_free(speaker->user);
          speaker->user = nullptr;
          c.call(speaker, hero);
        },
        testing::ExitedWithCode(1), std::string(c.message) + "(.|\n)*villager");
  }
}

}  // namespace
