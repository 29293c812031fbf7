// Object creation from templates: initialisation, copies, release, facings,
// sequences, and decorative and system objects.
#include <cstring>
#include <functional>
#include <string>

#include "support/recordbytes.h"
#include "worldfix.h"

namespace {

class TemplateTest : public WorldTest {};

TEST_F(TemplateTest, InitCopiesTheTemplate) {
  OBJECT *o = OB_Alloc();
  EXPECT_EQ(o->activity, -1);
  EXPECT_EQ(o->schedule[0].hour, 255);
  EXPECT_EQ(o->schedule[23].hour, 255);
  EXPECT_EQ(o->labels->rank, NOTHING);
  EXPECT_EQ(o->labels->location, nullptr);  // in the editor
  ASSERT_EQ(OB_Init(o, "HERO"), 1);
  EXPECT_STREQ(o->name, "hero");
  EXPECT_EQ(o->name, CHlist[getnum4char("hero")].name);  // shared, not copied
  EXPECT_EQ(o->stats->hp, 12);
  EXPECT_EQ(o->maxstats->hp, 12);  // empty maximum filled from stats
  EXPECT_EQ(o->user->oldhp, 12);
  EXPECT_STREQ(o->shortdesc, "the hero");
  EXPECT_TRUE(o->flags & IS_ON);
  EXPECT_TRUE(o->flags & IS_PERSON);
  EXPECT_TRUE(o->stats->npcflags & KNOW_NAME);
  EXPECT_EQ(o->funcs->suse, o->funcs->use);  // back-references point into the copy
  EXPECT_EQ(o->funcs->shorror, o->funcs->horror);
  EXPECT_EQ(o->sdir, 1);
}

TEST_F(TemplateTest, InitMasksTheFacing) {
  OBJECT *o = OB_Alloc();
  o->curdir = 6;
  ASSERT_EQ(OB_Init(o, "wagon"), 1);
  EXPECT_EQ(o->curdir, 2);
  EXPECT_EQ(o->form, &SQlist[SEQ_LONG]);
  EXPECT_TRUE(o->flags & IS_LARGE);
  EXPECT_EQ(o->w, 64);  // CalcSize for the shown facing
  EXPECT_EQ(o->mw, 2);
}

TEST_F(TemplateTest, InitOfUnknownTemplateReportsAndFails) {
  OBJECT *o = OB_Alloc();
  EXPECT_EQ(OB_Init(o, "unicorn"), 0);
  EXPECT_TRUE(BugSeen("OB_Init: Could not find object in Section: CHARACTERS"));
  EXPECT_TRUE(BugSeen("'unicorn'"));
}

TEST_F(TemplateTest, CopyCarriesStateButNotPlaceOrName) {
  OBJECT *a = Make("hero", 3, 4);
  strcpy(a->personalname, "Ann");
  OB_Own(a, &OBJECT::stats)->hp = 5;
  a->tag = 77;
  a->curdir = 2;
  OBJECT *b = OB_Copy(a);
  ASSERT_NE(b, a);
  EXPECT_EQ(b->stats->hp, 5);
  EXPECT_EQ(b->tag, 77);
  EXPECT_EQ(b->curdir, 2);
  EXPECT_STREQ(b->personalname, "");
  EXPECT_TRUE(LL_Query(&curmap->anchor->next, b));  // loose until placed
  EXPECT_EQ(b->funcs->suse, b->funcs->use);
  EXPECT_EQ(OB_Copy(nullptr), nullptr);
}

TEST_F(TemplateTest, SetDirRefusesTurnsThatDoNotFit) {
  OBJECT *w = OB_Alloc();
  w->curdir = 2;  // H: 2 x 1, its own sequence
  ASSERT_EQ(OB_Init(w, "wagon"), 1);
  ASSERT_EQ(MoveToMap(5, 5, w), 1);
  SetTile(7, 6, TILE_WALL);  // inside the V rectangle (3 x 2) only
  EXPECT_EQ(OB_SetDir(w, 1, 0), 0);
  EXPECT_EQ(w->curdir, 2);
  EXPECT_EQ(OB_SetDir(w, 1, 1), 1);  // forced
  EXPECT_EQ(w->curdir, 1);
  EXPECT_EQ(w->form, &SQlist[SEQ_BIG]);
  // A solid object in the way refuses too; the wagon itself does not.
  SetTile(7, 6, TILE_GRASS);
  EXPECT_EQ(OB_SetDir(w, 2, 0), 1);
  Make("door", 6, 6);
  EXPECT_EQ(OB_SetDir(w, 0, 0), 0);
  EXPECT_EQ(w->curdir, 2);
  EXPECT_EQ(OB_SetDir(w, 4, 0), 0);
  EXPECT_TRUE(BugSeen("Attempt to set wagon to face invalid direction 4!"));
  EXPECT_EQ(OB_SetDir(w, -1, 0), 0);
}

TEST_F(TemplateTest, SetDirKeepsAValidFrame) {
  OBJECT *o = Make("key");
  o->dir[2] = SEQ_ANIM;
  o->dir[3] = SEQ_PLAIN;
  ASSERT_EQ(OB_SetDir(o, 2, 0), 1);
  o->sptr = 2;
  ASSERT_EQ(OB_SetDir(o, 3, 0), 1);
  EXPECT_EQ(o->sptr, 0);  // beyond the single frame
  EXPECT_EQ(o->hotx, 0);
  ASSERT_EQ(OB_SetDir(o, 2, 0), 1);
  EXPECT_EQ(o->hotx, 5);
  EXPECT_EQ(o->hoty, 7);
}

TEST_F(TemplateTest, SetSeqByName) {
  OBJECT *o = Make("key");
  OB_SetSeq(o, "BIGSEQ");
  EXPECT_EQ(o->form, &SQlist[SEQ_BIG]);
  EXPECT_EQ(o->w, 96);
  EXPECT_EQ(o->h, 64);
  EXPECT_EQ(o->mw, 1);  // untouched
  OB_SetSeq(o, "nosuch");
  EXPECT_TRUE(BugSeen("Could not find sequence nosuch in SECTION:SEQUENCES"));
  OB_SetSeq(nullptr, "plain");
  EXPECT_TRUE(BugSeen("SetSequence passed NULL object"));
}

TEST_F(TemplateTest, AreasFromPictures) {
  struct Case {
    int seq;
    int mw, mh;
    bool large;
  } cases[] = {{SEQ_PLAIN, 1, 1, false}, {SEQ_WIDE, 2, 1, true}, {SEQ_TALL, 2, 3, true}};
  for (const Case &c : cases) {
    OBJECT o{};
    for (int d = 0; d < 4; d++) o.dir[d] = (int16_t)c.seq;
    o.solid[AREA_V] = {1, 0, 5, 0};  // width set, height empty
    Init_Areas(&o);
    EXPECT_EQ(o.mw, c.mw);
    EXPECT_EQ(o.mh, c.mh);
    EXPECT_EQ((o.flags & IS_LARGE) != 0, c.large);
    EXPECT_EQ(o.active[AREA_H].w, c.mw);
    EXPECT_EQ(o.active[AREA_H].h, c.mh);
    EXPECT_EQ(o.solid[AREA_V].x, 1);
    EXPECT_EQ(o.solid[AREA_V].w, 5);  // kept
    EXPECT_EQ(o.solid[AREA_V].h, c.mh);  // filled
  }
}

TEST_F(TemplateTest, FreePocketsEmptiesNestedContainers) {
  OBJECT *chest = Make("chest", 2, 2);
  OBJECT *bag = Make("bag");
  OBJECT *coin = Make("coin");
  MoveToPocket(coin, bag);
  MoveToPocket(bag, chest);
  ASSERT_EQ(chest->pocket, bag);
  ASSERT_EQ(bag->pocket, coin);
  FreePockets(chest);
  EXPECT_EQ(chest->pocket, nullptr);
  EXPECT_EQ(ML_Query(&MasterList, "bag"), 0);
  EXPECT_EQ(ML_Query(&MasterList, "coin"), 0);
  EXPECT_EQ(ML_Query(&MasterList, "chest"), 1);
}

TEST_F(TemplateTest, FreeMisuseIsFatal) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        OB_Free(curmap->anchor);
      },
      testing::ExitedWithCode(1), "OB_Free: Attempted to free OB_anchor");
  EXPECT_EXIT(
      {
        StdoutToStderr();
        OB_Free(nullptr);
      },
      testing::ExitedWithCode(1), "OB_Free: Attempted to free NULL pointer:");
  EXPECT_EXIT(
      {
        StdoutToStderr();
        FreePockets(nullptr);
      },
      testing::ExitedWithCode(1), "FreePockets: NULL pointer encountered");
}

TEST_F(TemplateTest, EditorDecorativeObjectsShareAndExpand) {
  OBJECT *t = &CHlist[getnum4char("bush")];
  EXPECT_EQ(t->user->decorstate, 1);
  EXPECT_FALSE(t->flags & IS_DECOR);  // the editor keeps them ordinary
  OBJECT *a = Make("bush", 1, 1), *b = Make("bush", 2, 1);
  EXPECT_EQ(a->user->decorstate, 1);
  ShrinkDecor(a);
  ShrinkDecor(b);
  EXPECT_EQ(a->stats, t->stats);
  EXPECT_EQ(b->user, t->user);
  EXPECT_EQ(a->user->decorstate, 2);
  EXPECT_STREQ(a->personalname, "Decorative Object - Don't Edit");
  const STATS *shared = a->stats;
  ShrinkDecor(a);  // already shrunk: nothing changes
  EXPECT_EQ(a->stats, shared);
  // A new object of the template starts expanded again.
  OBJECT *c = Make("bush");
  EXPECT_EQ(c->user->decorstate, 1);
  EXPECT_NE(c->stats, t->stats);
  // Expanding gives own empty records; destroying frees only those.
  ExpandDecor(a);
  EXPECT_NE(a->stats, t->stats);
  EXPECT_EQ(a->user->decorstate, 0);
  EXPECT_EQ(a->schedule[5].hour, 255);
  DestroyObject(a);
  // A copy of a shrunk object has records of its own: it is expanded, and
  // can be shrunk like any other (expanding it must not drop its records).
  OBJECT *copy = OB_Copy(b);
  EXPECT_EQ(copy->user->decorstate, 1);
  EXPECT_NE(copy->user, t->user);
  ShrinkDecor(copy);
  EXPECT_EQ(copy->stats, t->stats);
  DestroyObject(copy);
  DestroyObject(b);  // still shrunk: expanded first
  EXPECT_EQ(t->stats, shared);
  EXPECT_EQ(t->user->decorstate, 2);
  // A shrunk object released by OB_Free leaves the template's records alone.
  OBJECT *d = Make("bush");
  OB_Own(d, &OBJECT::user)->decorstate = 1;
  ShrinkDecor(d);
  OB_Free(d);
  EXPECT_EQ(t->stats, shared);
  // Outside the editor nothing is shared.
  in_editor = 0;
  OBJECT *e = Make("bush");
  ShrinkDecor(e);
  EXPECT_NE(e->stats, t->stats);
  in_editor = 1;
}

TEST_F(TemplateTest, SystemObjectsShrinkAndReinitialiseShort) {
  OBJECT *m = Make("marker", 4, 4);
  m->flags &= ~IS_SYSTEM;
  ShrinkSystem(m);
  EXPECT_EQ(m->funcs, nullptr);
  EXPECT_EQ(m->user, nullptr);
  EXPECT_NE(m->stats, nullptr);
  m->flags |= IS_SYSTEM;
  m->curdir = 2;
  OB_Own(m, &OBJECT::stats)->hp = 99;
  EXPECT_EQ(OB_Init(m, "marker"), 1);  // short path: no records needed
  EXPECT_EQ(m->curdir, 0);
  EXPECT_EQ(m->stats->hp, 0);
  ShrinkSystem(nullptr);
  DestroyObject(m);
}

class GameDecorTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ResetWorld();
    in_editor = 0;
    LoadCharacters(kTemplates);
    Map(32, 32);
  }
};

TEST_F(GameDecorTest, DecorativeTemplatesAreSharedRecords) {
  int idx = getnum4char("bush");
  OBJECT *t = &CHlist[idx];
  EXPECT_TRUE(t->flags & IS_DECOR);
  EXPECT_EQ(OB_Decor("bush"), t);
  EXPECT_EQ(OB_Decor("key"), nullptr);  // not decorative
  EXPECT_EQ(OB_Decor("nosuch"), nullptr);
  EXPECT_EQ(OB_Copy(t), t);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        OB_Init(OB_Alloc(), "bush");
      },
      testing::ExitedWithCode(1), "OB_Init: Didn't catch DECOR object!");
  // One record ends any number of square chains.
  OBJECT *k1 = Make("key", 1, 1);
  ForceDropObject(1, 1, t);
  ForceDropObject(2, 2, t);
  OBJECT *k2 = Make("key", 1, 1);
  EXPECT_EQ(curmap->matrix[ytab[1] + 1], k1);
  EXPECT_EQ(k1->next, k2);
  EXPECT_EQ(k2->next, t);  // inserted before the decoration
  EXPECT_EQ(t->next, nullptr);
  EXPECT_EQ(isDecor(2, 2), 1);
  ForceDropObject(2, 2, t);  // a second one on the same square
  EXPECT_TRUE(BugSeen("Can't have two decor objects on one square at 2,2"));
  DelDecor(1, 1, t);
  DelDecor(2, 2, t);
  EXPECT_EQ(isDecor(2, 2), 0);
}

}  // namespace

// ---------------------------------------------------------------- shared records

namespace {

struct WriterCase {
  const char *what;
  std::function<void(OBJECT *b, OBJECT *other)> write;
  std::function<bool(const OBJECT *b)> took;  // the write is visible on b
};

}  // namespace

// A new object borrows its template's prototype instead of copying; every
// writer of the world gives the one object records of its own, and its
// siblings (made before and after) and the template stay as they were.
TEST_F(TemplateTest, AWriteChangesOnlyTheObjectWritten) {
  const WriterCase cases[] = {
      {"sub-action pushed", [](OBJECT *b, OBJECT *o) { SubAction_Push(b, 7, o); },
       [](const OBJECT *b) { return b->user->subaction[0] == 7; }},
      {"location label", [](OBJECT *b, OBJECT *) { SetLocation(b, "Mill"); },
       [](const OBJECT *b) { return b->labels->location && !strcmp(b->labels->location, "Mill"); }},
      {"quantity of a heap", [](OBJECT *b, OBJECT *chest) {
         MoveToPocket(b, chest);
         AddQuantity(chest, b->name, 4);
       },
       [](const OBJECT *b) { return b->stats->quantity == 4 + CHlist[getnum4char(b->name)].stats->quantity; }},
      {"behaviour bound again", [](OBJECT *b, OBJECT *) {
         strcpy(OB_Own(b, &OBJECT::funcs)->use, "no_such_function");
         InitFuncsFor(b, 1);
       },
       [](const OBJECT *b) { return b->funcs->suse == b->funcs->use; }},
      {"dead owner cleared", [](OBJECT *b, OBJECT *o) {
         OB_Own(b, &OBJECT::stats)->owner = o;
         o->flags &= ~IS_ON;
         CheckRefs(b);
         o->flags |= IS_ON;
       },
       [](const OBJECT *b) { return b->stats->owner == nullptr; }},
      {"activity over a pushed action", [](OBJECT *b, OBJECT *o) {
         SubAction_Push(b, 3, o);
         OB_Own(b, &OBJECT::user)->vigilante = 1;
         ActivityNum(b, 0, nullptr);
         SubAction_Wipe(b);
       },
       [](const OBJECT *b) { return b->user->vigilante == 0 && b->user->subaction[0] == 0; }},
  };
  for (const WriterCase &c : cases) {
    SCOPED_TRACE(c.what);
    const char *tmpl = "coin";
    OBJECT *t = &CHlist[getnum4char(tmpl)];
    const std::string template_before = RecordBytes(t);
    OBJECT *a = Make(tmpl), *b = Make(tmpl);
    // Made alike from the same template: they share, and nothing is owned.
    EXPECT_EQ(a->borrowed, REC_ALL);
    EXPECT_EQ(a->stats.get(), b->stats.get());
    EXPECT_EQ(a->schedule.get(), b->schedule.get());
    const std::string fresh = RecordBytes(a);
    OBJECT *other = Make("chest");
    c.write(b, other);
    EXPECT_TRUE(c.took(b));
    OBJECT *later = Make(tmpl);
    // (Compared as truth values: the bytes are no reading matter.)
    EXPECT_TRUE(RecordBytes(a) == fresh);
    EXPECT_TRUE(RecordBytes(later) == fresh);
    EXPECT_TRUE(RecordBytes(t) == template_before);
    EXPECT_EQ(a->borrowed, REC_ALL);
    EXPECT_NE(b->borrowed, REC_ALL);
    // Destroying the writer frees its own records only (the sanitizer build
    // would see a shared one freed); the siblings read theirs afterwards.
    DestroyObject(b);
    EXPECT_TRUE(RecordBytes(a) == fresh);
  }
}

// A template written after objects were made from it (a script binding, say)
// reaches only the objects made afterwards, as copies at creation did.
TEST_F(TemplateTest, AWrittenTemplateReachesOnlyLaterObjects) {
  OBJECT *t = &CHlist[getnum4char("hero")];
  OBJECT *before = Make("hero");
  const int hp = before->stats->hp;
  OB_Own(t, &OBJECT::stats)->hp = hp + 30;
  OBJECT *after = Make("hero");
  EXPECT_EQ(before->stats->hp, hp);
  EXPECT_EQ(after->stats->hp, hp + 30);
  EXPECT_EQ(after->maxstats->hp, t->maxstats->hp ? t->maxstats->hp : hp + 30);
  OB_Own(t, &OBJECT::stats)->hp = hp;
}
