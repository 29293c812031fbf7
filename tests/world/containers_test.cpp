// Containers, nesting, weights, quantities, the party and activities.
#include "worldfix.h"

namespace {

class ContainerTest : public WorldTest {
 protected:
  // A chest on (2, 2) holding a bag holding a coin.
  void Nest() {
    chest = Make("chest", 2, 2);
    bag = Make("bag");
    coin = Make("coin");
    MoveToPocket(coin, bag);
    MoveToPocket(bag, chest);
  }
  OBJECT *chest = nullptr, *bag = nullptr, *coin = nullptr;
};

TEST_F(ContainerTest, NestingAndWeights) {
  Nest();
  EXPECT_EQ(chest->pocket, bag);
  EXPECT_EQ(bag->parent, chest);
  EXPECT_EQ(coin->parent, bag);
  EXPECT_EQ(WeighObject(chest), 23);
  coin->flags &= ~IS_ON;
  EXPECT_EQ(WeighObject(chest), 22);  // a dead coin weighs nothing
  coin->flags |= IS_ON;
  OB_Own(chest, &OBJECT::stats)->bulk = 5;
  OB_Own(bag, &OBJECT::stats)->bulk = 2;
  EXPECT_EQ(GetBulk(chest), 7);
  EXPECT_EQ(WeighObject(nullptr), 0);
  // Moving the chest moves the coordinates of everything inside.
  TransferObject(chest, 6, 7);
  EXPECT_EQ(coin->x, 6);
  EXPECT_EQ(coin->y, 7);
  EXPECT_EQ(OB_CheckPos(coin), 1);
}

TEST_F(ContainerTest, AContainerNeverHoldsItself) {
  Nest();
  MoveToPocket(chest, chest);
  EXPECT_TRUE(BugSeen("tried to vanish up it's own arse"));
  ClearBugs();
  TransferToPocket(chest, bag);  // the bag is inside the chest
  EXPECT_TRUE(BugSeen("tried to vanish up it's own arse"));
  EXPECT_EQ(chest->parent, nullptr);
  EXPECT_EQ(WeighObject(chest), 23);
}

TEST_F(ContainerTest, TakingOutAndSpilling) {
  Nest();
  EXPECT_EQ(MoveFromPocket(bag, chest, 4, 4), 1);
  EXPECT_EQ(chest->pocket, nullptr);
  EXPECT_EQ(bag->parent, nullptr);
  EXPECT_EQ(curmap->matrix[ytab[4] + 4], bag);
  EXPECT_FALSE(bag->flags & IS_FIXED);  // reset from the template
  EXPECT_EQ(MoveFromPocket(bag, chest, 4, 4), 0);  // empty pocket
  SetTile(5, 5, TILE_WALL);
  EXPECT_EQ(ForceFromPocket(coin, bag, 5, 5), 1);  // forced onto a wall
  EXPECT_EQ(coin->x, 5);
  EXPECT_EQ(ForceFromPocket(coin, bag, 5, 5), 0);
  OBJECT *k = Make("key");
  MoveToPocket(k, bag);
  EXPECT_EQ(MoveFromPocket(k, bag, 5, 5), 0);  // the wall takes nothing
  EXPECT_EQ(k->parent, bag);
  EXPECT_EQ(MoveFromPocket(k, bag, 40, 5), 0);  // off the map: stays inside
  EXPECT_EQ(k->parent, bag);
  spillcontents(bag, 40, 40);
  EXPECT_EQ(bag->pocket, k);
  spillcontents(bag, 6, 6);
  EXPECT_EQ(bag->pocket, nullptr);
  EXPECT_EQ(curmap->matrix[ytab[6] + 6], k);
}

TEST_F(ContainerTest, FromASquareIntoAPocket) {
  OBJECT *chest = Make("chest", 3, 3);
  OBJECT *a = Make("key", 5, 5), *b = Make("key", 5, 5);
  TransferToPocket(a, chest);  // not the topmost of its square
  EXPECT_EQ(chest->pocket, a);
  EXPECT_EQ(a->parent, chest);
  EXPECT_EQ(curmap->matrix[ytab[5] + 5], b);
  EXPECT_EQ(b->next, nullptr);
  TakeObject(5, 5, chest);
  EXPECT_EQ(chest->pocket, b);
  EXPECT_TRUE(b->flags & IS_FIXED);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        TakeObject(32, 0, chest);
      },
      testing::ExitedWithCode(1), "TakeObject\\(32,0\\) Attempted to get outside map boundary");
}

// An object whose parent no longer holds it (it lies on a square) is taken
// from its square; pushing it into the pocket while it is still linked
// there would cut the square's chain behind it.
TEST_F(ContainerTest, AStaleParentDoesNotCutTheSquareChain) {
  OBJECT *chest = Make("chest", 1, 1), *bag = Make("bag", 2, 1);
  OBJECT *a = Make("key", 5, 5), *k = Make("key", 5, 5), *b = Make("key", 5, 5);
  k->parent = chest;  // chest's pocket does not hold it
  TransferToPocket(k, bag);
  EXPECT_EQ(bag->pocket, k);
  EXPECT_EQ(k->parent, bag);
  EXPECT_EQ(k->next, nullptr);
  EXPECT_EQ(curmap->matrix[ytab[5] + 5], a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(chest->pocket, nullptr);
}

TEST_F(ContainerTest, TemplateContents) {
  OBJECT *chest = Make("chest", 3, 3);
  CreateContents(chest);
  // Pushed at the front: the last declared comes first.
  EXPECT_STREQ(chest->pocket->name, "key");
  EXPECT_STREQ(chest->pocket->next->name, "bag");
  EXPECT_EQ(chest->pocket->curdir, 1);
  EXPECT_EQ(SumObjects(chest->pocket, "KEY", 0), 1);
  EXPECT_NE(GetFirstObjectFuzzy(chest->pocket, "b*"), nullptr);
}

TEST_F(ContainerTest, Quantities) {
  OBJECT *purse = Make("bag", 1, 1);
  AddQuantity(purse, "coin", 3);
  EXPECT_EQ(SumObjects(purse->pocket, "coin", 0), 3);
  AddQuantity(purse, "coin", 10);  // onto the heap
  EXPECT_EQ(purse->pocket->next, nullptr);
  EXPECT_EQ(purse->pocket->stats->quantity, 13);
  // Two heaps of 3 and 5: taking 6 deletes the first and leaves 2.
  OBJECT *box = Make("bag", 2, 1);
  OBJECT *h3 = Make("coin"), *h5 = Make("coin");
  OB_Own(h3, &OBJECT::stats)->quantity = 3;
  OB_Own(h5, &OBJECT::stats)->quantity = 5;
  MoveToPocket(h5, box);
  MoveToPocket(h3, box);
  EXPECT_EQ(TakeQuantity(box, "coin", 6), 1);
  EXPECT_FALSE(h3->flags & IS_ON);
  EXPECT_EQ(h5->stats->quantity, 2);
  EXPECT_EQ(TakeQuantity(box, "coin", 0), 1);  // 0 means 1
  EXPECT_EQ(h5->stats->quantity, 1);
  EXPECT_EQ(TakeQuantity(box, "coin", 5), 0);  // not enough
  EXPECT_EQ(TakeQuantity(box, "unicorn", 1), 0);
  AddQuantity(box, "unicorn", 1);
  EXPECT_TRUE(BugSeen("Cannot create unknown object unicorn"));
  AddQuantity(box, "key", 2);
  EXPECT_EQ(SumObjects(box->pocket, "key", 0), 2);
}

TEST_F(ContainerTest, MovingQuantities) {
  OBJECT *from = Make("bag", 1, 1), *to = Make("bag", 2, 1);
  OBJECT *h3 = Make("coin"), *h5 = Make("coin");
  OB_Own(h3, &OBJECT::stats)->quantity = 3;
  OB_Own(h5, &OBJECT::stats)->quantity = 5;
  MoveToPocket(h5, from);
  MoveToPocket(h3, from);
  EXPECT_EQ(MoveQuantity(from, to, "coin", 6), 1);
  EXPECT_EQ(SumObjects(to->pocket, "coin", 0), 6);
  EXPECT_EQ(h5->stats->quantity, 2);
  AddQuantity(from, "key", 2);
  EXPECT_EQ(MoveQuantity(from, to, "key", 2), 1);
  EXPECT_EQ(SumObjects(to->pocket, "key", 0), 2);
  EXPECT_EQ(SumObjects(from->pocket, "key", 0), 0);
  EXPECT_EQ(MoveQuantity(from, to, "key", 1), 0);
}

TEST_F(ContainerTest, MovingAContainerIntoItsOwnContentsIsRefused) {
  Nest();
  OBJECT *inner = Make("bag");
  MoveToPocket(inner, bag);  // chest > bag > inner
  ClearBugs();
  // The first "bag" found in the chest is the outer one, which holds the
  // destination: nothing may move, and the result must say so.
  EXPECT_EQ(MoveQuantity(chest, inner, "bag", 1), 0);
  EXPECT_TRUE(BugSeen("tried to vanish"));
  EXPECT_TRUE(BugSeen("move_quantity: financial irregularities detected in object chest"));
  EXPECT_EQ(bag->parent, chest);
  EXPECT_EQ(chest->pocket, bag);
  EXPECT_EQ(curmap->matrix[0], nullptr);
}

TEST_F(ContainerTest, EraseContentsDeletesNested) {
  Nest();
  EraseContents(chest->pocket);
  EXPECT_FALSE(bag->flags & IS_ON);
  EXPECT_FALSE(coin->flags & IS_ON);
  DeletePending();
  EXPECT_EQ(ML_Query(&MasterList, "coin"), 0);
  EXPECT_EQ(ML_Query(&MasterList, "bag"), 0);
  EXPECT_EQ(ML_Query(&MasterList, "chest"), 1);
}

TEST_F(ContainerTest, PartyStaysPacked) {
  OBJECT *m[4];
  const char *names[4] = {"A", "B", "C", "D"};
  for (int k = 0; k < 4; k++) {
    m[k] = Make("hero", k + 1, 1);
    OB_Own(m[k], &OBJECT::stats)->hp = 10;
    strcpy(m[k]->personalname, names[k]);
    EXPECT_EQ(AddToParty(m[k]), k);
    EXPECT_TRUE(m[k]->flags & IS_PARTY);
  }
  EXPECT_STREQ(partyname[1], "B");
  SubFromParty(m[1]);
  EXPECT_EQ(party[0], m[0]);
  EXPECT_EQ(party[1], m[2]);
  EXPECT_EQ(party[2], m[3]);
  EXPECT_EQ(party[3], nullptr);
  EXPECT_STREQ(partyname[1], "C");  // names follow their members
  EXPECT_FALSE(m[1]->flags & IS_PARTY);
  // The leader leaves: the last living member left is elected.
  player = m[0];
  SubFromParty(m[0]);
  EXPECT_EQ(player, m[3]);
  EXPECT_EQ(ChooseLeader(50), 0);
  EXPECT_TRUE(BugSeen("Election: party member 50 not present"));
}

TEST_F(ContainerTest, PartyIsFullAt128) {
  OBJECT *k = Make("key");
  for (int i = 0; i < MAX_PARTY; i++) party[i] = k;
  EXPECT_EQ(AddToParty(k), -1);
  for (int i = 0; i < MAX_PARTY; i++) party[i] = nullptr;
}

TEST_F(ContainerTest, SubActionStack) {
  OBJECT *o = Make("key");
  OBJECT *t[4] = {Make("key"), Make("key"), Make("key"), Make("key")};
  for (int k = 0; k < 4; k++) SubAction_Push(o, 10 + k, t[k]);
  int a;
  OBJECT *tg;
  SubAction_Pop(o, &a, &tg);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(tg, t[0]);
  SubAction_Pop(o, &a, &tg);
  EXPECT_EQ(a, 11);
  SubAction_Wipe(o);
  SubAction_Pop(o, &a, &tg);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(tg, nullptr);
  // The wipe empties only the first slot (slot 1 still holds 13): pushes fill
  // the free slots, and those beyond the eighth slot are dropped.
  for (int k = 0; k < 9; k++) SubAction_Push(o, 1 + k, nullptr);
  EXPECT_EQ(o->user->subaction[0], 1);
  EXPECT_EQ(o->user->subaction[1], 13);
  EXPECT_EQ(o->user->subaction[7], 7);
}

TEST_F(ContainerTest, Activities) {
  OBJECT *o = Make("key");
  ActivityNum(o, 4, nullptr);
  EXPECT_EQ(o->activity, 4);
  EXPECT_EQ(ML_InList(&ActiveList, o), 1);
  ActivityNum(o, -1, nullptr);  // ignored
  EXPECT_EQ(o->activity, 4);
  Inactive(o);
  EXPECT_EQ(o->activity, -1);
  EXPECT_EQ(ML_InList(&ActiveList, o), 0);
  ActivityName(o, "nosuch", nullptr);
  EXPECT_TRUE(BugSeen("Couldn't find activity script called 'nosuch' for"));
  EXPECT_EQ(o->activity, -1);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        ActivityNum(nullptr, 3, nullptr);
      },
      testing::ExitedWithCode(1), "Tried to assign activity to NULL");
  EXPECT_EXIT(
      {
        StdoutToStderr();
        Inactive(nullptr);
      },
      testing::ExitedWithCode(1), "Tried to delete activity from NULL");
}

}  // namespace
