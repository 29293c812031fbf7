// The selected object's settings: name, owner, location, statistics,
// behaviours, user strings, speech file, schedule, RESET, the pockets page,
// and what a decorative object refuses.
#include <cstring>

#include "support/recordbytes.h"
#include "spritesfix.h"

namespace {

using Properties = SpritesTest;

TEST_F(Properties, TheIndividualNameIsStoredAsTyped) {
  objsel = At("hero", 1, 1);
  ask.texts.push_back("Anna of the Reeds");
  OB_PersonalName();
  EXPECT_STREQ(objsel->personalname, "Anna of the Reeds");
  ask.texts.push_back(std::string(40, 'x'));
  OB_PersonalName();
  EXPECT_EQ(std::string(objsel->personalname), std::string(31, 'x'));
}

TEST_F(Properties, TheOwnerListOffersUpperCaseCopiesAndFindsThePerson) {
  OBJECT *anna = Person("Anna", 5, 5);
  Person("B", 6, 6);  // too short to be listed
  OBJECT *cob = Person("cob", 7, 7);
  OBJECT *inside = Person("Hidden", 8, 8);
  MoveToPocket(inside, At("chest", 9, 9));
  OBJECT *door = At("door", 1, 1);
  objsel = door;
  ask.picks.push_back("COB");
  OB_OwnerList();
  EXPECT_EQ(ask.lists.back(), (std::vector<std::string>{"-", "ANNA", "COB", "HIDDEN"}));
  EXPECT_EQ(door->stats->owner, cob);
  EXPECT_STREQ(anna->personalname, "Anna") << "the persons' own names are not touched";
  EXPECT_STREQ(cob->personalname, "cob");
  ask.picks.push_back("");
  OB_OwnerList();
  EXPECT_EQ(door->stats->owner, cob) << "a cancel keeps the owner";
  ask.picks.push_back("HIDDEN");
  OB_OwnerList();
  EXPECT_TRUE(ask.noticed("Oh bugger!")) << "not on a square of the map";
  EXPECT_EQ(door->stats->owner, nullptr);
  OB_Own(door, &OBJECT::stats)->owner = anna;
  ask.picks.push_back("-");
  OB_OwnerList();
  EXPECT_EQ(door->stats->owner, nullptr);
}

TEST_F(Properties, TheOwnerPagePicksTheOwnerInTheView) {
  OBJECT *anna = Person("Anna", 5, 5);
  OBJECT *nameless = At("hero", 6, 6);
  OBJECT *door = At("door", 1, 1);
  objsel = door;
  Press(KEY_P);
  EXPECT_EQ(focus, FOCUS_SUBPAGE);
  EXPECT_EQ(OB_behaviourpage, 1);
  Dispatch(CellX(5), CellY(5), 1);
  EXPECT_EQ(door->stats->owner, anna);
  EXPECT_EQ(objsel, door) << "the selection is kept";
  EXPECT_EQ(focus, FOCUS_SPRITES);
  EXPECT_EQ(OB_behaviourpage, 0);
  // A person without a name only after a yes.
  OB_OwnerPage();
  ask.confirms.push_back(0);
  Dispatch(CellX(6), CellY(6), 1);
  EXPECT_EQ(door->stats->owner, anna);
  OB_OwnerPage();
  ask.confirms.push_back(1);
  Dispatch(CellX(6), CellY(6), 1);
  EXPECT_EQ(door->stats->owner, nameless);
  OB_OwnerPage();
  Dispatch(300 + 6, 300 + 6, 1);  // "Make Public Property"
  EXPECT_EQ(door->stats->owner, nullptr);
  EXPECT_EQ(focus, FOCUS_SPRITES);
}

TEST_F(Properties, TheOwnerOfAWholeScreen) {
  OBJECT *anna = Person("Anna", 20, 20);
  OBJECT *a = At("key", 1, 1), *b = At("door", 7, 7), *out = At("coin", 9, 9);
  ask.confirms.push_back(1);
  ask.picks.push_back("ANNA");
  OB_OwnerPage();
  EXPECT_EQ(a->stats->owner, anna);
  EXPECT_EQ(b->stats->owner, anna);
  EXPECT_EQ(out->stats->owner, nullptr);
  EXPECT_STREQ(OB_lastowner, "ANNA");
  ask.confirms.push_back(1);
  ask.picks.push_back("");
  OB_OwnerPage();
  EXPECT_EQ(a->stats->owner, anna) << "a cancel does nothing";
  ask.confirms.push_back(1);
  ask.picks.push_back("-");
  OB_OwnerPage();
  EXPECT_EQ(a->stats->owner, nullptr);
  EXPECT_EQ(b->stats->owner, nullptr);
}

TEST_F(Properties, LocationsAreChosenOrAdded) {
  objsel = At("door", 1, 1);
  ask.picks.push_back("+Old Mill");
  OB_Location();
  ASSERT_NE(objsel->labels->location, nullptr);
  EXPECT_STREQ(objsel->labels->location, "Old Mill");
  OBJECT *other = At("key", 2, 2);
  objsel = other;
  ask.picks.push_back("Old Mill");
  OB_Location();
  EXPECT_EQ(other->labels->location, GetRawObjectBase(1, 1)->labels->location) << "one shared label";
  EXPECT_EQ(ask.lists.back(), (std::vector<std::string>{"-", "Old Mill"}));
}

TEST_F(Properties, StatisticsTakeTheirRanges) {
  OBJECT *o = At("hero", 1, 1);
  objsel = o;
  OB_Statistics();
  EXPECT_EQ(focus, FOCUS_SUBPAGE);
  // Health field at (128, 152); Karma at (320, 248); Max Intel. at (320, 344).
  ask.numbers = {77, -5, -2147483647, 9};
  Dispatch(128 + 6, 152 + 6, 1);
  EXPECT_EQ(o->stats->hp, 77);
  Dispatch(128 + 6, 152 + 6, 1);
  EXPECT_EQ(o->stats->hp, 77) << "below the range: kept";
  Dispatch(320 + 6, 248 + 6, 1);
  EXPECT_EQ(o->stats->karma, -2147483647);
  Dispatch(320 + 6, 344 + 6, 1);
  EXPECT_EQ(o->maxstats->intel, 9);
  int karma = -1;
  for (int k = 0; k < ZGtot; k++)
    if ((ZGlist[k].flags & ZG_INUSE) && ZGlist[k].left == 320 && ZGlist[k].top == 248) karma = k;
  ASSERT_GE(karma, 0);
  EXPECT_STREQ(ZGlist[karma].text, "-214748364") << "cut to the field, never past its text";
  Press(KEY_ESC);
  EXPECT_EQ(focus, FOCUS_SPRITES);
}

TEST_F(Properties, TheFunctionChooserKeepsActivitiesAndPrivatesApart) {
  const struct {
    char kind;
    const char *excluded;
    std::vector<std::string> offered;
  } cases[] = {
      {'A', "P", {"-", "GUARD_DUTY", "WANDER"}},
      {0, "AP", {"-", "A_FUNCTION_WITH_A_NAME_LONGER_THAN_THE_SLOT", "LOOK_AT_PERSON", "OPEN_DOOR"}},
      {0, "", {"-", "A_FUNCTION_WITH_A_NAME_LONGER_THAN_THE_SLOT", "GUARD_DUTY", "LOOK_AT_PERSON", "OPEN_DOOR",
               "SECRET", "WANDER"}},
  };
  for (auto &c : cases) {
    ask.picks.push_back("");
    EXPECT_EQ(OB_ChooseFunction("-", c.kind, c.excluded), -1);
    EXPECT_EQ(ask.lists.back(), c.offered) << c.kind << c.excluded;
  }
  ask.picks.push_back("WANDER");
  EXPECT_EQ(OB_ChooseFunction("-", 'A', "P"), 1);
  ask.picks.push_back("");
  EXPECT_EQ(OB_ChooseFunction("guard_duty", 'A', "P"), 0) << "a cancel keeps the current function";
}

TEST_F(Properties, BehaviourSlotsStoreNumberAndNameAndDashKeepsTheName) {
  OBJECT *o = At("door", 1, 1);
  objsel = o;
  OB_Behaviour();
  ASSERT_EQ(focus, FOCUS_SUBPAGE);
  ask.picks.push_back("OPEN_DOOR");
  Dispatch(224 + 6, 184 + 6, 1);  // "When used:"
  EXPECT_EQ(o->funcs->ucache, 3);
  EXPECT_STREQ(o->funcs->use, "open_door");
  ask.picks.push_back("-");
  Dispatch(224 + 6, 184 + 6, 1);
  EXPECT_EQ(o->funcs->ucache, -1);
  EXPECT_STREQ(o->funcs->use, "open_door") << "the name buffer keeps its text";
  ask.picks.push_back("A_FUNCTION_WITH_A_NAME_LONGER_THAN_THE_SLOT");
  ClearBugs();
  Dispatch(224 + 6, 216 + 6, 1);  // "When killed:"
  EXPECT_EQ(std::string(o->funcs->kill), std::string("a_function_with_a_name_longer_than_the_slot").substr(0, 31));
  EXPECT_TRUE(BugSeen("cut"));
  ask.picks.push_back("GUARD_DUTY");
  Dispatch(224 + 6, 152 + 6, 1);  // "Initial behaviour:"
  EXPECT_EQ(o->activity, 0);
  int first = -1;
  for (int k = 0; k < ZGtot; k++)
    if ((ZGlist[k].flags & ZG_INUSE) && ZGlist[k].left == 224 && ZGlist[k].top == 152) first = k;
  ASSERT_GE(first, 0);
  EXPECT_STREQ(ZGlist[first].text, "guard_duty                      ");
  // Page 2: user strings change only when they differ ignoring case.
  Dispatch(512 + 6, 344 + 6, 1);  // "Page 2"
  snprintf(OB_Own(o, &OBJECT::funcs)->user1, FUNCS_NAMELEN, "Bread");
  ask.texts = {"BREAD", "cheese"};
  Dispatch(224 + 6, 216 + 6, 1);
  EXPECT_STREQ(o->funcs->user1, "Bread");
  Dispatch(224 + 6, 216 + 6, 1);
  EXPECT_STREQ(o->funcs->user1, "cheese");
  Dispatch(512 + 6, 152 + 6, 1);  // "Finish"
  EXPECT_EQ(focus, FOCUS_SPRITES);
}

TEST_F(Properties, ASpeechFileThatIsNotThereBecomesADash) {
  OBJECT *o = At("hero", 1, 1);
  objsel = o;
  OB_Behaviour2();
  ask.texts.push_back("conv/nowhere.txt");
  Dispatch(224 + 6, 344 + 6, 1);
  EXPECT_STREQ(o->funcs->talk, "-");
  EXPECT_EQ(o->funcs->tcache, -1);
  snprintf(OB_Own(o, &OBJECT::funcs)->talk, FUNCS_TALKLEN, "conv/old.txt");
  ask.texts.push_back("");
  Dispatch(224 + 6, 344 + 6, 1);
  EXPECT_STREQ(o->funcs->talk, "conv/old.txt") << "an empty answer keeps the name";
}

TEST_F(Properties, ScheduleEntriesTakeTimeFunctionAndTarget) {
  OBJECT *o = Person("Anna", 1, 1);
  OBJECT *well = At("door", 5, 6);
  SetLocation(well, "Well");
  objsel = o;
  OB_Schedule();
  ASSERT_EQ(focus, FOCUS_SUBPAGE);
  Dispatch(200, 88 + 12 * 2 + 5, 1);  // entry 2
  EXPECT_EQ(OB_schedentry, 2);
  EXPECT_STREQ(o->schedule[2].vrm, "-") << "an empty entry shows its function as -";
  ask.texts.push_back("25:70");
  Dispatch(376 + 6, 208 + 6, 1);  // "Time:"
  EXPECT_EQ(o->schedule[2].hour, 25);
  EXPECT_EQ(o->schedule[2].minute, 70);
  ask.texts.push_back("300:00");
  Dispatch(376 + 6, 208 + 6, 1);
  EXPECT_EQ(o->schedule[2].hour, 25) << "an hour that does not fit the entry is refused";
  EXPECT_TRUE(ask.noticed("That is not a time."));
  ask.picks.push_back("WANDER");
  Dispatch(376 + 6, 248 + 6, 1);  // "VRM called:"
  EXPECT_EQ(o->schedule[2].call, 1);
  EXPECT_STREQ(o->schedule[2].vrm, "wander");
  EXPECT_EQ(ask.lists.back(), (std::vector<std::string>{"-", "GUARD_DUTY", "WANDER"}));
  Dispatch(376 + 6, 288 + 6, 1);  // "Target:": the target page
  EXPECT_EQ(OB_behaviourpage, 1);
  Dispatch(CellX(5), CellY(6), 1);
  EXPECT_EQ(o->schedule[2].target, well);
  EXPECT_EQ(OB_schedentry, 2) << "back on the schedule page with the entry";
  int loc = -1;
  for (int k = 0; k < ZGtot; k++)
    if ((ZGlist[k].flags & ZG_INUSE) && ZGlist[k].left == 376 && ZGlist[k].top == 328) loc = k;
  ASSERT_GE(loc, 0);
  EXPECT_STREQ(ZGlist[loc].text, "Well            ");
  Dispatch(376 + 6, 168 + 6, 1);  // "Clear entry"
  EXPECT_EQ(o->schedule[2].hour, 255);
  Dispatch(200, 88 + 12 * 2 + 5, 1);
  EXPECT_STREQ(o->schedule[2].vrm, "-");
  EXPECT_EQ(o->schedule[2].target, nullptr);
  Press(KEY_ESC);
  EXPECT_EQ(focus, FOCUS_SPRITES);
}

// The statistics, behaviour and schedule pages write the selected object's
// own records: the object beside it, one placed later and the template keep
// what they had.
TEST_F(Properties, EditingOneObjectLeavesItsSiblingsAndTheTemplateAlone) {
  OBJECT *o = At("door", 1, 1), *beside = At("door", 2, 1);
  OBJECT *t = &CHlist[getnum4char("door")];
  const std::string fresh = RecordBytes(beside), template_before = RecordBytes(t);
  objsel = o;
  OB_Statistics();
  ask.numbers = {77};
  Dispatch(128 + 6, 152 + 6, 1);  // Health
  Press(KEY_ESC);
  OB_Behaviour();
  ask.picks.push_back("OPEN_DOOR");
  Dispatch(224 + 6, 184 + 6, 1);  // "When used:"
  Dispatch(512 + 6, 152 + 6, 1);  // "Finish"
  OB_Schedule();
  Dispatch(200, 88 + 12 * 2 + 5, 1);  // entry 2
  ask.texts.push_back("10:30");
  Dispatch(376 + 6, 208 + 6, 1);  // "Time:"
  Press(KEY_ESC);
  EXPECT_EQ(o->stats->hp, 77);
  EXPECT_STREQ(o->funcs->use, "open_door");
  EXPECT_EQ(o->schedule[2].hour, 10);
  EXPECT_TRUE(RecordBytes(beside) == fresh);
  EXPECT_TRUE(RecordBytes(t) == template_before);
  EXPECT_TRUE(RecordBytes(At("door", 3, 1)) == fresh);
}

TEST_F(Properties, SystemObjectsHaveNoBehaviourOrSchedulePage) {
  objsel = At("marker", 1, 1);
  OB_Schedule();
  OB_Behaviour();
  EXPECT_EQ(focus, FOCUS_SPRITES);
  EXPECT_EQ(ask.notices.size(), 2u);
  EXPECT_TRUE(ask.noticed("No sprite has been selected."));
}

TEST_F(Properties, ResetGivesTheTemplateValuesBack) {
  OBJECT *o = Person("Anna", 1, 1);
  OB_Own(o, &OBJECT::stats)->hp = 99;
  objsel = o;
  ask.confirms = {0, 1};
  OB_Reset();
  EXPECT_EQ(o->stats->hp, 99);
  OB_Reset();
  EXPECT_EQ(o->stats->hp, 12);
  EXPECT_STREQ(o->personalname, "");
}

TEST_F(Properties, ADecorativeObjectRefusesEverySettingOfItsOwn) {
  snprintf(OB_lasttype, sizeof OB_lasttype, "bush");
  Point(CellX(2), CellY(2), 0);
  OB_QuickInsert();
  OBJECT *bush = objsel;
  ASSERT_TRUE(OB_IsSharedDecor(bush));
  OBJECT *tmpl = &CHlist[getnum4char("bush")];
  STATS before = *tmpl->stats;
  void (*const edits[])() = {OB_PersonalName, OB_OwnerPage, OB_OwnerList, OB_Location, OB_Statistics,
                             OB_Behaviour,    OB_Schedule,  OB_Reset,     OB_SetTag,   OB_Pockets};
  for (size_t k = 0; k < sizeof edits / sizeof edits[0]; k++) {
    ask.notices.clear();
    ask.texts.push_back("Bushy");
    ask.numbers.push_back(5);
    edits[k]();
    EXPECT_TRUE(ask.noticed("cannot")) << "edit " << k << " says why it is refused";
    EXPECT_EQ(focus, FOCUS_SPRITES);
  }
  EXPECT_EQ(memcmp(&before, tmpl->stats, sizeof before), 0) << "the template's shared records are untouched";
  EXPECT_EQ(bush->tag, 0);
  EXPECT_STREQ(bush->personalname, "Decorative Object - Don't Edit");
}

// ---------------------------------------------------------------- pockets

class Pockets : public SpritesTest {
 protected:
  void SetUp() override {
    SpritesTest::SetUp();
    chest = At("chest", 3, 3);
    CreateContents(chest);  // key, bag
    objsel = chest;
    OB_Pockets();
  }
  // Highlights the k-th shown content.
  void Highlight(int k) { Dispatch(150, 88 + 8 * k + 3, 1); }
  OBJECT *chest = nullptr;
};

TEST_F(Pockets, CreateMakesATypedContentOrNothing) {
  ASSERT_EQ(focus, FOCUS_SUBPAGE);
  int live = Live();
  ask.picks.push_back("");
  Dispatch(384 + 6, 80 + 6, 1);  // "Create object", cancelled
  EXPECT_EQ(Live(), live) << "a cancelled type leaves no object behind";
  EXPECT_EQ(ChainNames(chest->pocket), "key bag");
  ask.picks.push_back("COIN");
  Dispatch(384 + 6, 80 + 6, 1);
  EXPECT_EQ(Live(), live + 1);
  OBJECT *coin = chest->pocket;
  ASSERT_STREQ(coin->name, "coin");
  EXPECT_TRUE(coin->flags & IS_FIXED);
  EXPECT_EQ(coin->stats->quantity, 1);
  EXPECT_EQ(coin->parent, chest);
  EXPECT_EQ(objsel, chest) << "the selection is put back";
  ask.picks.push_back("BUSH");
  Dispatch(384 + 6, 80 + 6, 1);
  EXPECT_TRUE(ask.noticed("Decorative objects cannot go into a container."));
  EXPECT_EQ(Live(), live + 1);
}

TEST_F(Pockets, RemoveDestroysAndMoveOutsidePlacesOnTheContainersCell) {
  int live = Live();
  Dispatch(384 + 6, 112 + 6, 1);  // "Remove object" without a highlight
  EXPECT_TRUE(ask.noticed("First highlight the object you want to remove."));
  Highlight(0);
  ASSERT_EQ(OB_highlight, chest->pocket);
  Dispatch(384 + 6, 112 + 6, 1);
  EXPECT_EQ(Live(), live - 1) << "removed and destroyed, not left in no chain";
  EXPECT_EQ(ChainNames(chest->pocket), "bag");
  Highlight(0);
  OBJECT *bag = OB_highlight;
  Dispatch(384 + 6, 144 + 6, 1);  // "Move outside "
  EXPECT_EQ(chest->pocket, nullptr);
  EXPECT_EQ(bag->parent, nullptr);
  EXPECT_EQ(bag->x, 3);
  EXPECT_TRUE(GetRawObjectBase(3, 3) == bag || GetRawObjectBase(3, 3)->next == bag);
  EXPECT_EQ(OB_CheckMap().consistent, 1);
}

TEST_F(Pockets, BringInsideTakesTheObjectBeneath) {
  ask.confirms.push_back(1);
  Dispatch(384 + 6, 176 + 6, 1);
  EXPECT_TRUE(ask.noticed("There are no objects beneath the container to pick up!"));
  // A key under the chest: first in the chain.
  OBJECT *key = Make("key");
  MoveToMap(3, 3, key);
  LL_Remove(&curmap->matrix[ytab[3] + 3], key);
  key->next = curmap->matrix[ytab[3] + 3];
  curmap->matrix[ytab[3] + 3] = key;
  ask.confirms.push_back(1);
  Dispatch(384 + 6, 176 + 6, 1);
  EXPECT_EQ(key->parent, chest);
  EXPECT_EQ(chest->pocket, key);
  EXPECT_EQ(GetRawObjectBase(3, 3), chest);
  Press(KEY_ESC);
  EXPECT_EQ(focus, FOCUS_SPRITES);
  EXPECT_EQ(editpocket, 0);
}

}  // namespace

namespace {

TEST_F(Properties, AnUnsharedObjectOfADecorativeTypeRefusesSettingsTooAndOwnsNothing) {
  // Written as a decorative line like a shared one: a name or tag would be lost.
  OBJECT *bush = At("bush", 2, 2);
  ASSERT_EQ(bush->user->decorstate, 1);
  objsel = bush;
  ask.texts.push_back("Bushy");
  OB_PersonalName();
  OB_SetTag();
  EXPECT_STREQ(bush->personalname, "");
  EXPECT_EQ(bush->tag, 0);
  EXPECT_EQ(ask.notices.size(), 2u);
  // Nor can it be an owner: nothing in the file could refer to it.
  OBJECT *door = At("door", 1, 1);
  objsel = door;
  OB_OwnerPage();
  Dispatch(CellX(2), CellY(2), 1);
  EXPECT_EQ(door->stats->owner, nullptr);
  EXPECT_TRUE(ask.noticed("A decorative object cannot own anything."));
}

}  // namespace
