// World operations: placing, moving, the movement rule, stacking, two-phase
// deletion and the reference clean-up, and the lookups.
#include <string>
#include <vector>

#include "worldfix.h"

namespace {

// Throughout, a square's chain starts at curmap->matrix[ytab[y] + x] and continues through next;
// an object is loose while it hangs on curmap->anchor->next, where Make leaves it if given no
// square.
class OpsTest : public WorldTest {};

TEST_F(OpsTest, MoveToMapOnlyTakesLooseObjects) {
  OBJECT *k = Make("key");
  EXPECT_EQ(MoveToMap(99, 0, k), 0);  // refused before unlinking
  EXPECT_TRUE(LL_Query(&curmap->anchor->next, k));
  EXPECT_EQ(MoveToMap(2, 3, k), 1);
  // The refused move to x = 99 left the key loose, which is why this second attempt could succeed.
  EXPECT_EQ(k->x, 2);
  EXPECT_EQ(curmap->matrix[ytab[3] + 2], k);
  EXPECT_EQ(MoveToMap(4, 4, k), 0);  // no longer loose
  EXPECT_EQ(MoveToMap(1, 1, nullptr), 0);
}

TEST_F(OpsTest, SpeedAccumulates) {
  OBJECT *h = Make("hero", 1, 1);  // speed 30
  EXPECT_EQ(MoveObject(h, 2, 1, 0), 0);
  EXPECT_EQ(MoveObject(h, 2, 1, 0), 0);
  EXPECT_EQ(MoveObject(h, 2, 1, 0), 0);
  // Each try adds the speed of 30: 30, 60 and 90 are too little, the fourth reaches 120, and the
  // step costs 100, leaving 20.
  EXPECT_EQ(MoveObject(h, 2, 1, 0), 1);
  EXPECT_EQ(h->x, 2);
  EXPECT_EQ(h->stats->speed, 20);
  EXPECT_TRUE(h->flags & DID_STEPUPDATE);
}

TEST_F(OpsTest, MovementRules) {
  OBJECT *k = Make("key", 1, 1);
  EXPECT_EQ(MoveObject(k, 1, 1, 0), 1);  // already there
  EXPECT_EQ(MoveObject(k, -1, 1, 0), 0);
  SetTile(2, 1, TILE_WALL);
  EXPECT_EQ(MoveObject(k, 2, 1, 0), 0);
  EXPECT_EQ(moveobject_blockage, nullptr);
  OBJECT *door = Make("door", 1, 2);
  EXPECT_EQ(MoveObject(k, 1, 2, 0), 0);
  EXPECT_EQ(moveobject_blockage, door);
  OBJECT *table = Make("table", 3, 3);
  EXPECT_EQ(MoveObject(k, 3, 3, 0), 1);  // things go onto tables, persons do not
  EXPECT_EQ(k->x, 3);
  (void)table;
  OBJECT *h = Make("hero", 4, 4);
  OB_Own(h, &OBJECT::maxstats)->speed = 0;
  EXPECT_EQ(MoveObject(h, 3, 3, 0), 0);
  EXPECT_EQ(MoveObject(h, 3, 3, 1), 1);  // forced
  OBJECT *fixed = Make("key", 6, 6);
  fixed->flags |= IS_FIXED;
  EXPECT_EQ(MoveObject(fixed, 7, 6, 0), 0);
}

TEST_F(OpsTest, ItemsMovedOntoAChestGoInside) {
  OBJECT *chest = Make("chest", 5, 5);
  OBJECT *k = Make("key", 4, 5);
  EXPECT_EQ(MoveObject(k, 5, 5, 0), 1);
  EXPECT_EQ(chest->pocket, k);
  EXPECT_EQ(k->parent, chest);
  EXPECT_TRUE(k->flags & IS_FIXED);
  EXPECT_FALSE(LL_Query(&curmap->matrix[ytab[5] + 4], k));
  // A person is refused instead.
  OBJECT *h = Make("hero", 4, 5);
  OB_Own(h, &OBJECT::maxstats)->speed = 0;
  EXPECT_EQ(MoveObject(h, 5, 5, 0), 0);
}

TEST_F(OpsTest, PlayerSwapsWithPartyMembersAndFollowers) {
  OBJECT *p = Make("hero", 1, 1), *m = Make("hero", 2, 1);
  OB_Own(p, &OBJECT::maxstats)->speed = OB_Own(m, &OBJECT::maxstats)->speed = 0;
  m->flags |= IS_SOLID | IS_PARTY;
  gen_largemap();  // the view's caches describe the flags at the last rebuild
  player = p;
  EXPECT_EQ(MoveObject(p, 2, 1, 0), 1);
  EXPECT_EQ(p->x, 2);
  EXPECT_EQ(m->x, 1);
  // A follower of the same party swaps with a non-follower.
  player = nullptr;
  m->flags &= ~IS_PARTY;
  OB_Own(p, &OBJECT::labels)->party = (char *)"Rebels";
  OB_Own(m, &OBJECT::labels)->party = (char *)"rebels";
  OB_Own(m, &OBJECT::labels)->rank = (char *)"follower";
  EXPECT_EQ(MoveObject(p, 1, 1, 0), 1);
  EXPECT_EQ(p->x, 1);
  EXPECT_EQ(m->x, 2);
  OB_Own(m, &OBJECT::labels)->rank = NOTHING;
  EXPECT_EQ(MoveObject(p, 2, 1, 0), 0);
}

TEST_F(OpsTest, WaterShadowsAndBoats) {
  SetTile(3, 1, TILE_WATER);
  OBJECT *k = Make("key", 2, 1);
  ASSERT_EQ(MoveObject(k, 3, 1, 0), 1);
  EXPECT_TRUE(k->flags & IS_SHADOW);  // sunk in open water
  ASSERT_EQ(MoveObject(k, 4, 1, 0), 1);
  EXPECT_FALSE(k->flags & IS_SHADOW);  // back from its template
  // The boat is put on the same water square that sank the key before, so it alone makes the
  // difference.
  Make("boat", 3, 1);
  ASSERT_EQ(MoveObject(k, 3, 1, 0), 1);
  EXPECT_FALSE(k->flags & IS_SHADOW);  // a boat is there
}

TEST_F(OpsTest, DropIntoAContainerStandingThere) {
  OBJECT *chest = Make("chest", 5, 5);
  OBJECT *k = Make("key");
  // DropObject links the object into a new chain. With a single next pointer, the key must leave
  // the anchor chain first.
  LL_Remove(&curmap->anchor->next, k);
  EXPECT_EQ(DropObject(5, 5, k), 1);
  EXPECT_EQ(chest->pocket, k);
  OBJECT *k2 = Make("key");
  LL_Remove(&curmap->anchor->next, k2);
  EXPECT_EQ(DropObject(7, 7, k2), 1);
  EXPECT_EQ(curmap->matrix[ytab[7] + 7], k2);
  // The map is 32 squares wide, so x = 40 is off it.
  EXPECT_EQ(DropObject(40, 7, k2), 0);
}

TEST_F(OpsTest, RestackingInASquare) {
  OBJECT *a = Make("key", 2, 2), *b = Make("key", 2, 2), *c = Make("key", 2, 2);
  strcpy(a->personalname, "a");
  strcpy(b->personalname, "b");
  strcpy(c->personalname, "c");
  // The chain runs from floor to top and starts as a b c. MoveToFloor stops above a fixed object,
  // so c lands after a; once a is free, b goes right to the front.
  a->flags |= IS_FIXED;
  MoveToFloor(c);
  EXPECT_EQ(ChainNames(curmap->matrix[ytab[2] + 2]), "a c b");
  a->flags &= ~IS_FIXED;
  MoveToFloor(b);
  EXPECT_EQ(ChainNames(curmap->matrix[ytab[2] + 2]), "b a c");
  // The top is the end of the chain, so b goes from first to last.
  MoveToTop(b);
  EXPECT_EQ(ChainNames(curmap->matrix[ytab[2] + 2]), "a c b");
  OBJECT *z = Make("key", 0, 0), *z2 = Make("key", 0, 0);
  strcpy(z->personalname, "z");
  strcpy(z2->personalname, "y");
  MoveToTop(z);  // on square (0, 0) itself
  EXPECT_EQ(ChainNames(curmap->matrix[0]), "y z");
}

TEST_F(OpsTest, DeletionIsTwoPhase) {
  OBJECT *bag = Make("bag", 4, 4);
  OBJECT *k = Make("key");
  MoveToPocket(k, bag);
  // The first phase only switches the bag off and hands its contents to its square; the memory
  // stays valid until DeletePending.
  EXPECT_EQ(DeleteObject(bag), 1);
  EXPECT_FALSE(bag->flags & IS_ON);
  EXPECT_TRUE(pending_delete);
  EXPECT_EQ(bag->pocket, nullptr);
  EXPECT_EQ(k->parent, nullptr);
  // The key was never placed itself; it took the position of the bag.
  EXPECT_EQ(k->x, 4);
  EXPECT_TRUE(LL_Query(&curmap->matrix[ytab[4] + 4], k));  // dropped on the bag's square
  EXPECT_TRUE(LL_Query(&curmap->matrix[ytab[4] + 4], bag));  // still there until the sweep
  EXPECT_EQ(GetObject(4, 4), k);  // dead objects are invisible
  DeletePending();
  EXPECT_FALSE(pending_delete);
  EXPECT_EQ(ML_Query(&MasterList, "bag"), 0);
  EXPECT_EQ(curmap->matrix[ytab[4] + 4], k);
  EXPECT_EQ(DeleteObject(nullptr), 0);
}

TEST_F(OpsTest, SweepDestroysDeadObjectsAtTheHeadInARow) {
  // The first three stand in a row at the head of MasterList, so the sweep has to carry on from a
  // new head after each removal. c is loose, which covers an object on no square.
  OBJECT *a = Make("key", 1, 1), *b = Make("key", 1, 2), *c = Make("key"), *d = Make("key", 3, 3);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(c);
  std::vector<std::pair<int, int>> calls;
  // The callback is a plain function pointer and cannot capture calls, so it reaches the vector
  // through a static pointer.
  static std::vector<std::pair<int, int>> *sink;
  sink = &calls;
  DeletePendingProgress([](int done, int total) { sink->push_back({done, total}); });
  // One report for each destroyed object, the last one saying 3 of 3.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], std::make_pair(3, 3));
  EXPECT_EQ(MasterList->ptr, d);
  EXPECT_EQ(MasterList->next, nullptr);
}

TEST_F(OpsTest, DestroyingClearsEveryReference) {
  OBJECT *a = Make("hero", 1, 1), *b = Make("hero", 2, 2);
  OBJECT *sword = Make("key");
  MoveToPocket(sword, b);
  // a and b refer to each other in every way an object can.
  a->target = b;
  a->enemy = b;
  OB_Own(a, &OBJECT::stats)->owner = b;
  OB_Own(a, &OBJECT::user)->pathgoal = b;
  OB_Own(a, &OBJECT::user)->subtarget[3] = b;
  OB_Own(a, &OBJECT::schedule)[0].hour = 9;
  OB_Own(a, &OBJECT::schedule)[0].target = b;
  b->target = a;
  b->enemy = a;
  OB_Own(a, &OBJECT::wield)->r_hand = sword;
  player = a;
  OB_Own(player, &OBJECT::wield)->l_hand = b;
  AddToParty(b);
  NPC_RECORD rec{strdup("page1"), b, nullptr};
  OB_Own(a, &OBJECT::user)->beenread = &rec;
  current_object = b;
  victim = b;
  person = b;
  DestroyObject(b);  // takes the sword with it
  EXPECT_EQ(a->target, nullptr);
  EXPECT_EQ(a->enemy, nullptr);
  EXPECT_EQ(a->stats->owner, nullptr);
  EXPECT_EQ(a->user->pathgoal, nullptr);
  EXPECT_EQ(a->user->subtarget[3], nullptr);
  EXPECT_EQ(a->schedule[0].target, nullptr);
  EXPECT_EQ(a->schedule[0].hour, 255);
  EXPECT_EQ(a->wield->r_hand, nullptr);
  EXPECT_EQ(a->wield->l_hand, nullptr);
  EXPECT_EQ(rec.player, nullptr);
  EXPECT_STREQ(rec.page, "");
  EXPECT_EQ(party[0], nullptr);
  EXPECT_EQ(current_object, nullptr);
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(person, nullptr);
  EXPECT_EQ(ML_Query(&MasterList, "key"), 0);
  EXPECT_EQ(curmap->matrix[ytab[2] + 2], nullptr);
  EXPECT_EQ(player, a);
  OB_Own(a, &OBJECT::user)->beenread = nullptr;
  free(rec.page);
}

TEST_F(OpsTest, DeadContainersTakeTheirContents) {
  OBJECT *chest = Make("chest", 3, 3);
  OBJECT *k = Make("key");
  MoveToPocket(k, chest);
  // Clearing the flag by hand skips the step that drops the contents, so the key is still inside a
  // dead chest.
  chest->flags &= ~IS_ON;  // died without DeleteObject
  MassCheckDepend();
  EXPECT_EQ(k->parent, nullptr);
  EXPECT_FALSE(k->flags & IS_ON);
  EXPECT_TRUE(LL_Query(&curmap->matrix[0], k));
  // Raised by hand, since DeleteObject, which normally does it, was not called for the chest.
  pending_delete = 1;
  DeletePending();
  EXPECT_EQ(MasterList, nullptr);
}

TEST_F(OpsTest, ReleasingALastChainElementLeavesNoDanglingLink) {
  // Last elements have no next, so only a search finds them.
  OBJECT *chest = Make("chest", 3, 3);
  OBJECT *k = Make("key");
  MoveToPocket(k, chest);
  LL_Kill(k);
  EXPECT_EQ(chest->pocket, nullptr);
  // The same check for the other two places where a chain can start: the anchor and a map square.
  OBJECT *loose = Make("key");
  LL_Kill(loose);
  EXPECT_EQ(curmap->anchor->next, nullptr);
  OBJECT *on = Make("key", 5, 5);
  LL_Kill(on);
  EXPECT_EQ(curmap->matrix[ytab[5] + 5], nullptr);
}

TEST_F(OpsTest, DestroyMisuseIsFatal) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        DestroyObject(nullptr);
      },
      testing::ExitedWithCode(1), "DestroyObject: Attempted to destroy NULL");
  OBJECT *k = Make("key");
  // Leaves the key in no chain at all, which is fatal to destroy, whereas a loose object is only
  // reported.
  LL_Remove(&curmap->anchor->next, k);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        DestroyObject(k);
      },
      testing::ExitedWithCode(1), "DestroyObject: Object has no physical existence(.|\n)*obj key");
  // The exit took place in a child process, so the key still exists here and is linked again for
  // the teardown.
  LL_Add(&curmap->anchor->next, k);
  // Two squares with a key on each leave no empty one to find.
  Map(2, 1);
  Make("key", 0, 0);
  Make("key", 1, 0);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        int x;
        FindEmptySquare(&x, &x);
      },
      testing::ExitedWithCode(1), "FindEmptySquare failed(.|\n)*Map probably corrupted");
}

TEST_F(OpsTest, AnObjectInNoChainCannotBeMoved) {
  OBJECT *k = Make("key", 3, 4);
  // The key keeps its coordinates but no chain holds it; the fatal message still prints 3,4 from
  // those fields.
  LL_Remove(&curmap->matrix[ytab[4] + 3], k);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        TransferObject(k, 5, 5);
      },
      testing::ExitedWithCode(1), "move_object\\(key,3,4\\) Object moved without using move_object");
  PrinterCapture cap;
  WhereIs(k);
  // Position 0 means that the output has to begin with these lines, not merely contain them.
  EXPECT_EQ(cap.text().find("Looking for object key\nObject has no parent\n"
                            "Object could not be found\nobj key ("),
            0u)
      << cap.text();
  LL_Add(&curmap->anchor->next, k);
  WhereIs(k);
  EXPECT_NE(cap.text().find("Object is in the LLB\n"), std::string::npos);
}

TEST_F(OpsTest, LooseObjectsAreDestroyedFromTheAnchorChain) {
  OBJECT *k = Make("key");
  DestroyObject(k);
  EXPECT_TRUE(BugSeen("Removing loose object key"));
  EXPECT_EQ(curmap->anchor->next, nullptr);
}

TEST_F(OpsTest, LocationsTagsAndIds) {
  OBJECT *a = Make("key"), *b = Make("door"), *c = Make("key");
  SetLocation(a, "Market Square");
  SetLocation(b, "market square");
  // Equal pointers: names are matched without regard to case, and both objects share the one
  // stored string, in its first spelling.
  EXPECT_EQ(a->labels->location, b->labels->location);
  SetLocation(c, "A very long location name that goes past the slot");
  // A longer name is cut to 31 characters.
  EXPECT_EQ(strlen(c->labels->location), 31u);
  SetLocation(c, "-");
  EXPECT_EQ(c->labels->location, nullptr);
  const char **list;
  int n;
  GetLocationList(&list, &n);
  // "-", the market and the shortened name, which stays listed although c no longer uses it.
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(list[0], "-");
  EXPECT_STREQ(list[1], "Market Square");
  // Only the array belongs to the caller; the names in it are still in use.
  M_free(list);

  a->tag = 5;
  b->tag = 5;
  // Both objects carry tag 5. Without a name the first match is returned, while a template name,
  // in any case, narrows the search.
  EXPECT_EQ(FindTag(5, nullptr), a);
  EXPECT_EQ(FindTag(5, "DOOR"), b);
  EXPECT_EQ(FindTag(6, nullptr), nullptr);
  b->saveid = 12;
  EXPECT_EQ(find_id(12), b);
  EXPECT_EQ(find_id(13), nullptr);
}

// Many distinct labels, met again in other cases and after the list was
// emptied behind the world's back: every object must end up on the one entry
// of its name, in first-seen order, never on a freed or a neighbouring one.
TEST_F(OpsTest, ManyLocationLabelsEachFindTheirOwnEntry) {
  constexpr int N = 1500;
  std::vector<OBJECT *> first, again;
  for (int k = 0; k < N; k++) {
    first.push_back(Make("key"));
    SetLocation(first.back(), ("Hut " + std::to_string(k)).c_str());
  }
  for (int k = N; k-- > 0;) {
    again.push_back(Make("key"));
    SetLocation(again.back(), ("hUT " + std::to_string(k)).c_str());
  }
  int listed = 0;
  for (LOCATION *l = LocList; l; l = l->next, listed++)
    ASSERT_EQ(std::string(l->name), "Hut " + std::to_string(listed));
  EXPECT_EQ(listed, N);
  for (int k = 0; k < N; k++) {
    EXPECT_STREQ(first[k]->labels->location, ("Hut " + std::to_string(k)).c_str());
    EXPECT_EQ(again[N - 1 - k]->labels->location, first[k]->labels->location);
  }
  // A text longer than the field matches no entry, not even its own cut form.
  const std::string longer = "Hut 7 and the long road past the mill";
  SetLocation(first[7], longer.c_str());
  EXPECT_NE(first[7]->labels->location, again[N - 1 - 7]->labels->location);
  EXPECT_EQ(std::string(first[7]->labels->location), longer.substr(0, 31));
  // ... so it makes a second entry of that cut name; the cut name itself
  // finds the first of the two.
  SetLocation(first[8], longer.c_str());
  EXPECT_NE(first[8]->labels->location, first[7]->labels->location);
  SetLocation(first[9], longer.substr(0, 31).c_str());
  EXPECT_EQ(first[9]->labels->location, first[7]->labels->location);

  // Emptied and freed as a reset does: the same names make fresh entries.
  for (OBJECT *o : first) OB_Own(o, &OBJECT::labels)->location = nullptr;
  for (OBJECT *o : again) OB_Own(o, &OBJECT::labels)->location = nullptr;
  while (LocList) {
    LOCATION *n = LocList->next;
    M_free(LocList);
    LocList = n;
  }
  SetLocation(first[3], "hut 3");
  SetLocation(first[4], "Hut 3");
  ASSERT_NE(LocList, nullptr);
  EXPECT_EQ(LocList->next, nullptr);
  EXPECT_STREQ(LocList->name, "hut 3");
  EXPECT_EQ(first[3]->labels->location, LocList->name);
  EXPECT_EQ(first[4]->labels->location, LocList->name);
}

TEST_F(OpsTest, NamesAndScreens) {
  OBJECT *h = Make("hero", 2, 2);
  EXPECT_STREQ(BestName(h), "the hero");
  strcpy(h->personalname, "Ann");
  EXPECT_STREQ(BestName(h), "Ann");
  OB_Own(h, &OBJECT::stats)->npcflags &= ~KNOW_NAME;
  EXPECT_STREQ(BestName(h), "the hero");
  EXPECT_STREQ(BestName(nullptr), "Nothing");
  EXPECT_EQ(IsOnscreen("ANN"), 1);
  mapx = 10;
  EXPECT_EQ(IsOnscreen("Ann"), 0);
}

TEST_F(OpsTest, DecorativeTransfers) {
  OBJECT *k = Make("key", 1, 1);
  OBJECT *d = Make("bush");
  // Set by hand because the editor loads the bush as an ordinary object.
  d->flags |= IS_DECOR;
  LL_Remove(&curmap->anchor->next, d);
  ForceDropObject(1, 1, d);
  TransferDecor(1, 1, 2, 2);
  EXPECT_EQ(curmap->matrix[ytab[1] + 1], k);
  // Only the decoration left the square; the key that was linked to it now ends its chain.
  EXPECT_EQ(k->next, nullptr);
  EXPECT_EQ(curmap->matrix[ytab[2] + 2], d);
  OBJECT *d2 = Make("bush");
  d2->flags |= IS_DECOR;
  LL_Remove(&curmap->anchor->next, d2);
  ForceDropObject(3, 3, d2);
  TransferDecor(3, 3, 2, 2);  // would join two decorations
  EXPECT_TRUE(BugSeen("Can't have two decor objects on one square at 2,2"));
  EXPECT_EQ(d->next, nullptr);
  // The refused transfer left d2 on its old square, so it is removed from there.
  DelDecor(3, 3, d2);
  ClearBugs();
  EXPECT_EQ(DropObject(2, 2, d2), 0);  // refused, so not reported as placed
  EXPECT_TRUE(BugSeen("Can't have two decor objects on one square at 2,2"));
  EXPECT_EQ(ChainNames(curmap->matrix[ytab[2] + 2]), "bush");
  EXPECT_EQ(d->next, nullptr);
  DelDecor(2, 2, d);
  // Both become ordinary loose objects again, the state in which the teardown expects to find
  // them.
  d->flags &= ~IS_DECOR;
  d2->flags &= ~IS_DECOR;
  LL_Add(&curmap->anchor->next, d);
  LL_Add(&curmap->anchor->next, d2);
}

TEST_F(OpsTest, HurtAndDeathReactions) {
  OBJECT *h = Make("hero", 1, 1);
  OB_Own(h, &OBJECT::funcs)->hcache = 3;
  OB_Own(h, &OBJECT::stats)->hp = 5;
  CheckHurt(curmap->matrix[ytab[1] + 1]);
  EXPECT_EQ(h->user->oldhp, 5);
  OB_Own(h, &OBJECT::stats)->hp = -200;
  current_object = nullptr;
  victim = h;
  CheckHurt(curmap->matrix[ytab[1] + 1]);  // below destroyhp: erased
  EXPECT_EQ(victim, nullptr);
  PrinterCapture cap;
  CheckHurt(nullptr);
  EXPECT_EQ(cap.text(), "CheckHurt NULL\n");
}

}  // namespace
