// The object file reader: every key, nesting, orphans and loops of
// containers, and the lines it cannot trust.
#include <algorithm>
#include <cstring>
#include <functional>

#include "mapfix.h"
#include "support/recordbytes.h"
#include "support/testutil.h"

namespace {

class ObjReadTest : public MapFilesTest {
 protected:
  void SetUp() override {
    MapFilesTest::SetUp();
    NewMap(8, 8);
  }
  // Reads one person at (1, 1) with the extra property lines.
  OBJECT *Person(const std::string &lines) {
    EXPECT_TRUE(ReadObjects(ObjectFile("\tobject 1\n\t\ttype person\n\t\tat 1 1\n" + lines + "\n")))
        << fault_.message;
    std::vector<OBJECT *> all = AllObjects();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? nullptr : all[0];
  }
};

struct KeyCase {
  const char *lines;
  std::function<bool(OBJECT *)> holds;
  const char *bug = nullptr;  // a Bug text expected, else none
  bool restore = false;       // read with fullrestore set
};

SEQDEF *seq(const char *name) { return SeqOf(getnum4sequence(name)); }

TEST_F(ObjReadTest, EveryKeySetsItsField) {
  const KeyCase cases[] = {
      {"\t\tcurdir 2\n", [](OBJECT *o) { return o->curdir == 2 && o->form == seq("anim"); }},
      {"\t\tcurdir 7\n", [](OBJECT *o) { return o->curdir == 0; }, "load_mz1: bad direction in file objects.mz1 at line 5\n"},
      {"\t\tcurdir -1\n", [](OBJECT *o) { return o->curdir == 0 && o->form == seq("base"); }, "load_mz1: bad direction"},
      {"\t\tform anim\n", [](OBJECT *o) { return o->form == seq("anim") && o->sdir == 1; }},
      {"\t\tcurdir 2\n\t\tsequence 2 3 -1\n", [](OBJECT *o) { return o->sptr == 2 && o->sdir == -1; }},
      {"\t\tcurdir 2\n\t\tsequence 3 3 1\n", [](OBJECT *o) { return o->sptr == 0; }},  // no fourth frame
      {"\t\tcurdir 2\n\t\tsequence -2 3 1\n", [](OBJECT *o) { return o->sptr == 0; }},
      {"\t\tflags 0x209\n", [](OBJECT *o) { return o->flags != 0x209; }},
      {"\t\tflags 0x209\n", [](OBJECT *o) { return o->flags == 0x209; }, nullptr, true},
      {"\t\tflags 0x0\n", [](OBJECT *o) { return o->flags & IS_PERSON; }, "load_mz1: flags = 0 in file objects.mz1 at line 5\n"},
      {"\t\twidth 99\n\t\theight 98\n\t\tmwidth 4\n\t\tmheight 5\n", [](OBJECT *o) { return o->w == 32 && o->mw == 1; }},
      {"\t\twidth 99\n\t\theight 98\n\t\tmwidth 4\n\t\tmheight 5\n",
       [](OBJECT *o) { return o->w == 99 && o->h == 98 && o->mw == 4 && o->mh == 5; }, nullptr, true},
      {"\t\tz 5\n\t\ttag -9\n\t\tlight 3\n", [](OBJECT *o) { return o->z == 5 && o->tag == -9 && o->light == 3; }},
      {"\t\tname  Bob of the Hills, first of his name\n",
       [](OBJECT *o) { return !strcmp(o->personalname, "Bob of the Hills, first of his "); }},
      {"\t\ttarget 1\n\t\tenemy 1\n\t\tstats->owner 1\n",
       [](OBJECT *o) { return o->target == o && o->enemy == o && o->stats->owner == o; }},
      {"\t\ttarget 7\n", [](OBJECT *o) { return o->target == nullptr; }},
      {"\t\ttarget 0\n", [](OBJECT *o) { return o->target == nullptr; }, "load_mz1: object target = Null in file objects.mz1 at line 5\n"},
      {"\t\tenemy 0\n", [](OBJECT *o) { return o->enemy == nullptr; }, "load_mz1: object enemy = Null in file objects.mz1 at line 5\n"},
      {"\t\tactivity wander\n",
       [](OBJECT *o) { return o->activity == getnum4PE("wander") && ML_InList(&ActiveList, o); }},
      {"\t\tactivity nothing_like_it\n", [](OBJECT *o) { return o->activity == -1; },
       "load_mz1: activity 'nothing_like_it' is no script function in file objects.mz1 at line 5\n"},
      {"\t\tlabels->location  the old mill\n", [](OBJECT *o) { return !strcmp(o->labels->location, "the old mill"); }},
      {"\t\tstats->hp 3\n", [](OBJECT *o) { return o->stats->hp == 3 && o->user->oldhp == 3 && o->maxstats->hp == 12; }},
      {"\t\tstats->dex 1\n\t\tstats->str 2\n\t\tstats->intel 3\n\t\tstats->weight 4\n\t\tstats->quantity 5\n"
       "\t\tstats->armour 6\n\t\tstats->damage 7\n\t\tstats->tick 8\n\t\tstats->karma 9\n\t\tstats->bulk 10\n"
       "\t\tstats->range 11\n\t\tstats->level 12\n",
       [](OBJECT *o) {
         const STATS &s = *o->stats;
         return s.dex == 1 && s.str == 2 && s.intel == 3 && s.weight == 4 && s.quantity == 5 && s.armour == 6 &&
                s.damage == 7 && s.tick == 8 && s.karma == 9 && s.bulk == 10 && s.range == 11 && s.level == 12;
       }},
      {"\t\tstats->speed 44\n", [](OBJECT *o) { return o->maxstats->speed == 44 && o->stats->speed == 0; }},
      {"\t\tstats->radius 3\n", [](OBJECT *o) { return o->stats->radius == 3 && ML_InList(&ActiveList, o); }},
      {"\t\tstats->npcflags 0x5\n", [](OBJECT *o) { return o->stats->npcflags == 0; }},
      {"\t\tstats->npcflags 0x80000005\n",
       [](OBJECT *o) { return o->stats->npcflags == 0x80000005 && ML_InList(&ActiveList, o); }, nullptr, true},
      {"\t\tfuncs->use use_fn\n\t\tfuncs->kill a\n\t\tfuncs->look b\n\t\tfuncs->stand c\n\t\tfuncs->hurt hurt_fn\n"
       "\t\tfuncs->init init_fn\n\t\tfuncs->resurrect d\n\t\tfuncs->wield e\n\t\tfuncs->horror f\n\t\tfuncs->attack g\n",
       [](OBJECT *o) {
         const FUNCS &f = *o->funcs;
         return !strcmp(f.use, "use_fn") && !strcmp(f.kill, "a") && !strcmp(f.look, "b") && !strcmp(f.stand, "c") &&
                !strcmp(f.hurt, "hurt_fn") && !strcmp(f.init, "init_fn") && !strcmp(f.resurrect, "d") &&
                !strcmp(f.wield, "e") && !strcmp(f.horror, "f") && !strcmp(f.attack, "g") &&
                f.ucache == getnum4PE("use_fn") && f.icache == getnum4PE("init_fn") && f.kcache == -1;
       },
       "kill: Did not find function 'a'"},
      {"\t\tfuncs->use a_function_name_well_over_thirty_one_letters\n",
       [](OBJECT *o) { return !strcmp(o->funcs->use, "a_function_name_well_over_thirt"); },
       "use: Did not find function 'a_function_name_well_over_thirt'"},
      {"\t\tfuncs->talk talk/the miller.txt\n",
       [](OBJECT *o) { return !strcmp(o->funcs->talk, "talk/the miller.txt") && o->funcs->tcache == 1; }},
      {"\t\tfuncs->look \n", [](OBJECT *o) { return o->funcs->look[0] == 0 && o->funcs->lcache == -1; }},
      {"\t\tschedule 7 15 dawn 1\n\t\tschedule 19 45 - 0\n",
       [](OBJECT *o) {
         const SCHEDULE *s = o->schedule;
         return s[0].hour == 7 && s[0].minute == 15 && !strcmp(s[0].vrm, "dawn") && s[0].call == getnum4PE("dawn") &&
                s[0].target == o && s[1].hour == 19 && s[1].vrm[0] == 0 && s[1].call == -1 && !s[1].target &&
                s[2].hour == 255;
       }},
      {"\t\tschedule 7 15 a_schedule_name_well_over_thirty_two 0\n",
       [](OBJECT *o) { return !strcmp(o->schedule[0].vrm, "a_schedule_name_well_over_thirty"); }},
      {"\t\tschedule 300 0 dawn 0\n", [](OBJECT *o) { return o->schedule[0].hour == 255; },
       "load_mz1: schedule time 300:0 out of range in file objects.mz1 at line 5\n"},
      {"\t\tcolour red\n\t\t\n\t\t# a remark\n", [](OBJECT *o) { return true; }},
      {"\t\tTAG 4\n\t\tStats->HP 2\n", [](OBJECT *o) { return o->tag == 4 && o->stats->hp == 2; }},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.lines);
    ResetWorld();
    NewMap(8, 8);
    g_bugs.clear();
    fullrestore = c.restore;
    OBJECT *o = Person(c.lines);
    fullrestore = 0;
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(c.holds(o));
    if (c.bug) {
      EXPECT_TRUE(BugSeen(c.bug)) << (g_bugs.empty() ? "no Bug" : g_bugs[0]);
    } else {
      EXPECT_TRUE(g_bugs.empty()) << g_bugs[0];
    }
  }
}

TEST_F(ObjReadTest, ALongLocationIsCutAndSharedByEveryObjectNamingIt) {
  const std::string block = "\t\ttype person\n\t\tat 1 1\n\t\tlabels->location the mill by the river, beyond the hills\n\n";
  ASSERT_TRUE(ReadObjects(ObjectFile("\tobject 1\n" + block + "\tobject 2\n" + block))) << fault_.message;
  std::vector<OBJECT *> all = AllObjects();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_STREQ(all[0]->labels->location, "the mill by the river, beyond t");
  EXPECT_EQ(all[0]->labels->location, all[1]->labels->location) << "one location, not one per object";
}

// Objects read alike share their template's prototype records; the lines of
// one object give it records of its own and leave its neighbours in the
// file, later objects of the same template and the template as they were.
TEST_F(ObjReadTest, OneObjectsLinesChangeOnlyThatObject) {
  OBJECT *t = &CHlist[getnum4char("person")];
  const std::string template_before = RecordBytes(t);
  const std::string plain = "\t\ttype person\n\t\tat 1 1\n";
  const std::string busy = plain +
      "\t\tstats->hp 3\n\t\tstats->dex 9\n\t\tstats->speed 7\n\t\tstats->owner 1\n"
      "\t\tfuncs->talk conv/mill.txt\n\t\tfuncs->use open_door\n"
      "\t\tschedule 7 15 dawn 1\n\t\tlabels->location the mill\n";
  ASSERT_TRUE(ReadObjects(ObjectFile("\tobject 1\n" + plain + "\tobject 2\n" + busy + "\tobject 3\n" + plain)))
      << fault_.message;
  std::vector<OBJECT *> all = AllObjects();
  ASSERT_EQ(all.size(), 3u);
  OBJECT *first = all[0], *written = all[1], *last = all[2];
  ASSERT_EQ(written->saveid, 2);
  EXPECT_EQ(first->borrowed, REC_ALL);
  EXPECT_EQ(last->borrowed, REC_ALL);
  EXPECT_EQ(first->funcs.get(), last->funcs.get());
  EXPECT_TRUE(RecordBytes(first) == RecordBytes(last));
  EXPECT_TRUE(RecordBytes(t) == template_before);
  EXPECT_EQ(first->stats->hp, 10);
  EXPECT_EQ(first->maxstats->speed, 20);
  EXPECT_EQ(first->schedule[0].hour, 255);
  EXPECT_EQ(first->labels->location, nullptr);
  EXPECT_STREQ(first->funcs->talk, "");
  EXPECT_EQ(first->stats->owner, nullptr);

  EXPECT_EQ(written->stats->hp, 3);
  EXPECT_EQ(written->stats->dex, 9);
  EXPECT_EQ(written->user->oldhp, 3);
  EXPECT_EQ(written->maxstats->speed, 7);
  EXPECT_EQ(written->stats->owner, first);
  EXPECT_STREQ(written->funcs->talk, "conv/mill.txt");
  EXPECT_EQ(written->funcs->stalk, written->funcs->talk);  // the own copy's buffer
  EXPECT_STREQ(written->funcs->use, "open_door");
  EXPECT_EQ(written->schedule[0].hour, 7);
  EXPECT_EQ(written->schedule[0].target, first);
  EXPECT_STREQ(written->labels->location, "the mill");
  EXPECT_EQ(written->wield.get(), first->wield.get()) << "an untouched record is still shared";

  // An object made afterwards starts from the template, not from the last write.
  OBJECT *later = OB_Alloc();
  ASSERT_EQ(OB_Init(later, "person"), 1);
  EXPECT_TRUE(RecordBytes(later) == RecordBytes(first));
}

TEST_F(ObjReadTest, TwentyFiveSchedulesKeepTheFirstTwentyFour) {
  std::string lines;
  for (int k = 0; k < 25; k++) lines += "\t\tschedule " + std::to_string(k) + " 0 dawn 0\n";
  OBJECT *o = Person(lines);
  EXPECT_EQ(o->schedule[23].hour, 23);
  for (int k = 0; k < 24; k++) EXPECT_NE(o->schedule[k].hour, 24);
}

TEST_F(ObjReadTest, OutsideTheEditorEmptySchedulesAreFreed) {
  in_editor = 0;
  OBJECT *o = Person("");
  EXPECT_EQ(o->schedule, nullptr);
  ResetWorld();
  NewMap(8, 8);
  o = Person("\t\tschedule 1 2 dawn 0\n");
  ASSERT_NE(o->schedule, nullptr);
  EXPECT_EQ(o->schedule[0].hour, 1);
}

TEST_F(ObjReadTest, TemplateNamesMayHoldBlanks) {
  ASSERT_TRUE(ReadObjects(ObjectFile("\tobject 1\n\t\ttype big rock \n\t\tat 2 3\n\n"
                                     "\tdecorative tall grass at 4 5\n\n"
                                     "\tdecorative tall grass at six 6\n\n")))
      << fault_.message;
  EXPECT_STREQ(curmap->matrix[3 * 8 + 2]->name, "big rock");
  EXPECT_STREQ(curmap->matrix[5 * 8 + 4]->name, "tall grass");
  EXPECT_EQ(curmap->matrix[5 * 8 + 4]->user->decorstate, 2);  // shares its template's records
  EXPECT_TRUE(BugSeen("load_mz1: decorative line without a name and 'at X Y' in file objects.mz1 at line 8\n"))
      << (g_bugs.empty() ? "" : g_bugs[0]);
}

TEST_F(ObjReadTest, AnUnknownTemplateStopsTheLoad) {
  EXPECT_FALSE(ReadObjects(ObjectFile("\tobject 1\n\t\ttype person\n\t\tat 0 0\n\n\tobject 2\n\t\ttype unicorn\n")));
  EXPECT_EQ(fault_.message, "Load_Z1: Could not find this name in 'section: character'!");
  EXPECT_EQ(fault_.detail, "unicorn");
  EXPECT_EQ(fault_.line, 8);
  EXPECT_EQ(AllObjects().size(), 1u);  // what was read stays, in its place
  EXPECT_EQ(curmap->matrix[0], AllObjects()[0]);
  EXPECT_TRUE(g_problems.empty()) << "the block the fault stopped in is not reported again: " << g_problems[0].text;
  EXPECT_FALSE(ReadObjects(ObjectFile("\tdecorative griffin at 1 1\n\n")));
  EXPECT_EQ(fault_.detail, "griffin");
}

TEST_F(ObjReadTest, ABadCookieStopsTheEditorWithItsFirstLine) {
  const char *bad[] = {"", "On Wed 18 Feb 1998 a B-1B was murdered", "On Wed 18 Feb 1998 a B-1B was murdered. ",
                       "\n", "On Wed 18 Feb 1998 a B-1B was murdered!\n\n\tobject 1\n"};
  for (const char *text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadObjects(text));
    EXPECT_EQ(fault_.message, "load_mz1: file does not contain the right cookie");
    EXPECT_EQ(fault_.detail, std::string(text).substr(0, std::string(text).find('\n')));
  }
  WriteFile("proj/proj0001.mz1", "not an object file\n");
  EXPECT_EXIT(
      {
        testutil::stdout_to_stderr();
        load_z1("proj0001.mz1");
      },
      testing::ExitedWithCode(1), "load_mz1: file does not contain the right cookie.*\n.*not an object file");
}

TEST_F(ObjReadTest, ACookieWithCarriageReturnsAndNoObjectsIsAnEmptyWorld) {
  EXPECT_TRUE(ReadObjects(std::string(MZ1_COOKIE) + "\r\n\r\n"));
  EXPECT_TRUE(ReadObjects(MZ1_COOKIE));
  EXPECT_TRUE(AllObjects().empty());
  EXPECT_TRUE(g_bugs.empty());
}

TEST_F(ObjReadTest, AMissingObjectFileIsOfferedAsEmpty) {
  FeedKeys("y");
  load_z1("proj0009.mz1");
  EXPECT_TRUE(AllObjects().empty());
  EXPECT_NE(Printed().find("Could not find file 'proj0009.mz1'\nHit Y to create a new file, or any other key to exit.\n"),
            std::string::npos);
  FeedKeys("n");
  EXPECT_EXIT(load_z1("proj0009.mz1"), testing::ExitedWithCode(1), "");
}

// ---------------------------------------------------------------- nesting, orphans, loops

TEST_F(ObjReadTest, ContainersThatWouldHoldThemselvesAndMissingOnesLeaveOrphans) {
  ASSERT_TRUE(ReadObjects(ObjectFile("\tobject 1\n\t\ttype bag\n\t\tinside 1\n\n"      // itself
                                     "\tobject 2\n\t\ttype bag\n\t\tinside 3\n\n"      // 2 in 3 in 2
                                     "\tobject 3\n\t\ttype bag\n\t\tinside 2\n\n"
                                     "\tobject 4\n\t\ttype coin\n\t\tinside 99\n\n"    // nowhere
                                     "\tobject 5\n\t\ttype coin\n\t\tat 8 2\n\n"       // off the map
                                     "\tobject 6\n\t\ttype coin\n\n"                   // neither
                                     "\tobject 7\n\t\ttype purse\n\t\tinside 5\n\n"))) // inside an orphan
      << fault_.message;
  std::vector<OBJECT *> o = AllObjects();
  ASSERT_EQ(o.size(), 7u);
  EXPECT_EQ(o[1]->parent, o[2]);
  EXPECT_EQ(o[2]->parent, nullptr);
  EXPECT_EQ(o[6]->parent, o[4]);
  EXPECT_EQ(ChainNames(curmap->anchor->next), "bag bag coin coin coin");
  for (int id : {1, 3, 4, 5, 6}) {
    std::string name = id == 1 || id == 3 ? "bag" : "coin";
    EXPECT_TRUE(BugSeen(name + " [" + std::to_string(id) + "] has an identity crisis\n")) << id;
  }
  EXPECT_TRUE(ProblemSeen("object 1 (bag) is inside itself", 3));
  EXPECT_TRUE(ProblemSeen("object 3 (bag) would be inside its own contents", 11));
  EXPECT_TRUE(ProblemSeen("object 4 (coin) is inside 99, which is no object of the file", 15));
  EXPECT_TRUE(ProblemSeen("object 5 is outside the map", 21));
  EXPECT_TRUE(ProblemSeen("object 6 (coin) is neither on the map nor inside anything", 23));
  std::string log = ReadFile(ilog_path());
  EXPECT_NE(log.find("Oh shit!  coin is orphaned.  ID = 4 Parent = 99\n"), std::string::npos);
  // No parent chain loops, orphans are not saved, and every one can be destroyed.
  for (OBJECT *x : o) {
    int depth = 0;
    for (OBJECT *p = x; p && depth < 10; p = p->parent) depth++;
    EXPECT_LT(depth, 10);
  }
  EXPECT_EQ(objectfile_text().find("type"), std::string::npos);
  std::vector<OBJECT *> loose;
  for (OBJECT *a = curmap->anchor->next; a; a = a->next) loose.push_back(a);
  for (OBJECT *x : loose) DestroyObject(x);
  EXPECT_TRUE(AllObjects().empty());
}

TEST_F(ObjReadTest, LinesThatBelongToNoObjectAreReportedAndSkipped) {
  ASSERT_TRUE(ReadObjects(ObjectFile("\t\ttag 5\n"                           // before any object
                                     "\tdecorative bush at 2 2\n"
                                     "\t\tname Not a bush\n"                  // after a decorative line
                                     "\tobject 3\n"
                                     "\t\tat 4 4\n"                           // before its type
                                     "\t\ttype person\n"
                                     "\t\tat 5\n"                             // a value missing
                                     "\t\tz high\n"                           // not a number
                                     "\tobject 0\n"                           // a block without type
                                     "\t\tcurdir 1\n\n")))
      << fault_.message;
  std::vector<OBJECT *> o = AllObjects();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_STREQ(o[0]->name, "bush");
  EXPECT_STREQ(o[1]->name, "person");
  EXPECT_EQ(o[1]->x, 5);
  EXPECT_EQ(o[1]->y, 0);
  EXPECT_EQ(o[1]->z, 0);
  const char *bugs[] = {
      "load_mz1: tag line belongs to no object in file objects.mz1 at line 2\n",
      "load_mz1: name line belongs to no object in file objects.mz1 at line 4\n",
      "load_mz1: at line before the object's type in file objects.mz1 at line 6\n",
      "load_mz1: at has no value in file objects.mz1 at line 8\n",
      "load_mz1: z has a bad number 'high' in file objects.mz1 at line 9\n",
      "load_mz1: object saveid = 0 in file objects.mz1 at line 10\n",
      "load_mz1: curdir line before the object's type in file objects.mz1 at line 11\n",
      "load_mz1: object 0 has no type in file objects.mz1 at line 10\n",
  };
  for (const char *b : bugs) EXPECT_TRUE(BugSeen(b)) << b;
  EXPECT_EQ(g_bugs.size(), std::size(bugs));
  EXPECT_TRUE(ProblemSeen("at has no value", 9));
}

TEST_F(ObjReadTest, ASaveIdUsedTwiceIsReportedAndTheFirstObjectAnswersForIt) {
  ASSERT_TRUE(ReadObjects(ObjectFile("\tobject 4\n\t\ttype bag\n\t\tat 1 1\n\n"
                                     "\tobject 4\n\t\ttype chest\n\t\tat 2 2\n\n"
                                     "\tobject 5\n\t\ttype coin\n\t\tinside 4\n\n")));
  std::vector<OBJECT *> o = AllObjects();
  EXPECT_EQ(o[2]->parent, o[0]);
  EXPECT_TRUE(BugSeen("load_mz1: save id 4 is used twice in file objects.mz1 at line 6\n"));
}

// Save ids are looked up directly when they are dense and by search when
// not: both find the first object of an id, and nothing for an id that no
// object of the file has (beyond the largest, between, or negative).
TEST_F(ObjReadTest, ReferencesFindTheirObjectWhetherIdsAreDenseOrSparse) {
  struct IdCase {
    int bag, chest, coin, target;  // the bag and the chest may share an id
    bool found;                    // the coin ends up in the bag, the person targets it
  };
  const IdCase cases[] = {
      {1, 2, 3, 1, true},          {2, 2, 3, 2, true},         {5, 6, 7, 9, false},
      {3, 5, 6, 4, false},         {1000000, 2, 3, 1000000, true}, {1000000, 1000000, 3, 7, false},
      {1000000, 1000000, 3, 1000000, true}, {-4, 2, 3, -4, true}, {4, 5, 6, -4, false},
  };
  for (const IdCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.bag) + " " + std::to_string(c.chest) + " " + std::to_string(c.target));
    ResetWorld();
    NewMap(8, 8);
    const std::string in = c.found ? std::to_string(c.bag) : std::to_string(c.target);
    ASSERT_TRUE(ReadObjects(ObjectFile(
        "\tobject " + std::to_string(c.bag) + "\n\t\ttype bag\n\t\tat 1 1\n\n"
        "\tobject " + std::to_string(c.chest) + "\n\t\ttype chest\n\t\tat 2 2\n\n"
        "\tobject " + std::to_string(c.coin) + "\n\t\ttype coin\n\t\tinside " + in + "\n\n"
        "\tobject " + std::to_string(std::max({c.bag, c.chest, c.coin}) + 1) +
        "\n\t\ttype person\n\t\tat 3 3\n\t\ttarget " + std::to_string(c.target) + "\n\n")))
        << fault_.message;
    std::vector<OBJECT *> o = AllObjects();
    ASSERT_EQ(o.size(), 4u);
    OBJECT *bag = o[0], *coin = o[2], *person = o[3];
    EXPECT_EQ(coin->parent, c.found ? bag : nullptr);
    EXPECT_EQ(person->target, c.found || c.target == c.bag ? bag : nullptr);
  }
}

TEST_F(ObjReadTest, IdsAreResolvedAmongTheFilesObjectsOnly) {
  // An object already in the world with a stale save id is never taken for
  // one of the file's.
  OBJECT *old = Make("chest", 0, 0);
  old->saveid = 2;
  ASSERT_TRUE(ReadObjects(ObjectFile("\tobject 1\n\t\ttype coin\n\t\tinside 2\n\n"
                                     "\tobject 3\n\t\ttype person\n\t\tat 1 1\n\t\ttarget 2\n\n")));
  OBJECT *coin = AllObjects()[1], *p = AllObjects()[2];
  EXPECT_EQ(coin->parent, nullptr);
  EXPECT_EQ(p->target, nullptr);
  EXPECT_EQ(old->pocket, nullptr);
}

// ---------------------------------------------------------------- wiping

TEST_F(ObjReadTest, WipingEmptiesTheWorldOfTheMap) {
  ASSERT_TRUE(ReadObjects(ObjectFile("\tobject 1\n\t\ttype chest\n\t\tat 1 1\n\n"
                                     "\tobject 2\n\t\ttype coin\n\t\tinside 1\n\n"
                                     "\tdecorative bush at 3 3\n\n"
                                     "\tobject 4\n\t\ttype person\n\t\tat 3 3\n\n")));
  player = AllObjects()[3];
  party[0] = player;
  wipe_z1();
  EXPECT_TRUE(AllObjects().empty());
  EXPECT_EQ(player, nullptr);
  EXPECT_EQ(party[0], nullptr);
  for (int k = 0; k < 64; k++) EXPECT_EQ(curmap->matrix[k], nullptr);
  EXPECT_NE(Printed().find("  wiping object matrix\n  Emptying Syspocket\n  Delete Everything1\n"
                           "  Delete Everything2\n  Finished\n"),
            std::string::npos)
      << Printed();
}

}  // namespace
