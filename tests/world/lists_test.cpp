// Chains through next, the secondary lists with their tail cache, and the
// release of objects.
#include <vector>

#include "worldfix.h"

namespace {

class ListTest : public WorldTest {};

// Detached named objects for chain tests (they are in MasterList and the
// anchor chain like every allocated object, so take them out of the anchor).
std::vector<OBJECT *> Detached(int n) {
  std::vector<OBJECT *> v;
  for (int k = 0; k < n; k++) {
    OBJECT *o = OB_Alloc();
    LL_Remove(&curmap->anchor->next, o);
    snprintf(o->personalname, PERSONALNAME_LEN, "%c", 'a' + k);
    v.push_back(o);
  }
  return v;
}

// Puts detached objects back somewhere ResetWorld can find them.
void Park(OBJECT **head) {
  while (*head) {
    OBJECT *o = *head;
    LL_Remove(head, o);
    LL_Add(&curmap->anchor->next, o);
  }
}

TEST_F(ListTest, ChainAddRemoveQuery) {
  auto o = Detached(4);
  OBJECT *head = nullptr;
  for (int k = 0; k < 3; k++) LL_Add(&head, o[k]);
  EXPECT_EQ(ChainNames(head), "a b c");
  EXPECT_EQ(LL_Query(&head, o[1]), 1);
  EXPECT_EQ(LL_Query(&head, o[3]), 0);
  LL_Remove(&head, o[1]);
  EXPECT_EQ(ChainNames(head), "a c");
  EXPECT_EQ(o[1]->next, nullptr);
  LL_Remove(&head, o[0]);  // the head itself
  EXPECT_EQ(ChainNames(head), "c");
  LL_Add(&head, o[0]);
  LL_Add(&head, o[1]);
  LL_Add(&head, o[3]);
  Park(&head);
}

TEST_F(ListTest, AddBeforeLast) {
  struct Case {
    int before;
    const char *want;
  } cases[] = {{0, "n"}, {1, "n a"}, {2, "a n b"}, {3, "a b n c"}};
  for (const Case &c : cases) {
    auto o = Detached(c.before);
    OBJECT *n = Detached(1)[0];
    strcpy(n->personalname, "n");
    OBJECT *head = nullptr;
    for (OBJECT *x : o) LL_Add(&head, x);
    LL_Add2(&head, n);
    EXPECT_EQ(ChainNames(head), c.want) << c.before << " elements";
    Park(&head);
  }
}

TEST_F(ListTest, ChainMisuseIsFatal) {
  OBJECT *o = Detached(1)[0];
  OBJECT *head = nullptr;
  struct Case {
    void (*run)(OBJECT **, OBJECT *);
    bool nullhead, nullobj;
    const char *msg;
  } cases[] = {
      {LL_Add, true, false, "LL_Add: Attempted to add object to NULL"},
      {LL_Add, false, true, "LL_Add: Attempted to add NULL object to list"},
      {LL_Add2, true, false, "LL_Add2: Attempted to add object to NULL"},
      {LL_Add2, false, true, "LL_Add2: Attempted to add NULL object to list"},
      {LL_Remove, true, false, "LL_Remove: Attempted to remove object from NULL"},
      {LL_Remove, false, true, "LL_Remove: Attempted to remove NULL object from list"},
      {LL_Remove, false, false, "LL_Remove: Could not find object in the list"},
  };
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          StdoutToStderr();
          c.run(c.nullhead ? nullptr : &head, c.nullobj ? nullptr : o);
        },
        testing::ExitedWithCode(1), c.msg);
  }
  EXPECT_EXIT(
      {
        StdoutToStderr();
        LL_Query(nullptr, o);
      },
      testing::ExitedWithCode(1), "LL_Query: Attempted to query NULL list");
  LL_Add(&curmap->anchor->next, o);
}

TEST_F(ListTest, KillRefusesLinkedOrFullObjects) {
  OBJECT *chest = Make("chest", 1, 1);
  OBJECT *key = Make("key");
  MoveToPocket(key, chest);
  OBJECT *a = Make("key", 2, 2), *b = Make("key", 2, 2);
  (void)b;
  EXPECT_EXIT(
      {
        StdoutToStderr();
        LL_Kill(nullptr);
      },
      testing::ExitedWithCode(1), "LL_Kill: Object is NULL");
  EXPECT_EXIT(
      {
        StdoutToStderr();
        LL_Kill(a);
      },
      testing::ExitedWithCode(1), "LL_Kill: Object is part of a linked-list");
  EXPECT_EXIT(
      {
        StdoutToStderr();
        LL_Remove(&curmap->matrix[ytab[1] + 1], chest);
        LL_Kill(chest);
      },
      testing::ExitedWithCode(1), "LL_Kill: Object has items in pocket");
}

TEST_F(ListTest, MasterListKeepsThousandsInOrder) {
  const int N = 2000;
  std::vector<OBJECT *> v;
  for (int k = 0; k < N; k++) v.push_back(OB_Alloc());
  int k = 0;
  for (OBJLIST *p = MasterList; p; p = p->next, k++) ASSERT_EQ(p->ptr, v[k]);
  EXPECT_EQ(k, N);
  // The cached tail is the last node after every append.
  OBJLIST *last = MasterList;
  while (last->next) last = last->next;
  EXPECT_EQ(LLcache_get(&MasterList), last);
  // Deleting clears the cache; the next append walks once and caches again.
  ML_Del(&MasterList, v[N / 2]);
  EXPECT_EQ(LLcache_get(&MasterList), nullptr);
  EXPECT_EQ(ML_InList(&MasterList, v[N / 2]), 0);
  ML_Add(&MasterList, v[N / 2]);
  EXPECT_EQ(LLcache_get(&MasterList)->ptr, v[N / 2]);
  // Free them all, every other one first.
  for (int j = 0; j < N; j += 2) OB_Free(v[j]);
  for (int j = 1; j < N; j += 2) OB_Free(v[j]);
  EXPECT_EQ(MasterList, nullptr);
}

// Taking marked nodes out in one walk and putting them back at their
// positions gives the list it was, with membership and the tail cache right.
TEST_F(ListTest, MarkedNodesLeaveAndComeBackAtTheirPositions) {
  const int N = 40;
  std::vector<OBJECT *> v;
  for (int k = 0; k < N; k++) v.push_back(OB_Alloc());
  ML_Add(&MasterList, v[7]);  // a second node for one object
  auto order = [] {
    std::vector<OBJECT *> o;
    for (OBJLIST *p = MasterList; p; p = p->next) o.push_back(p->ptr);
    return o;
  };
  const std::vector<OBJECT *> before = order();
  struct Taken {
    std::vector<int> index;
    std::vector<OBJECT *> objects;
    int at = 0;
    std::vector<OBJECT *> marked;
  } taken;
  taken.marked = {v[0], v[7], v[20], v[39]};
  ML_DelMarked(
      &MasterList,
      [](const OBJECT *o, void *c) {
        Taken *t = static_cast<Taken *>(c);
        const int at = t->at++;
        for (OBJECT *m : t->marked)
          if (m == o) {
            t->index.push_back(at);
            t->objects.push_back(const_cast<OBJECT *>(o));
            return true;
          }
        return false;
      },
      &taken);
  EXPECT_EQ(taken.index, (std::vector<int>{0, 7, 20, 39, 40}));
  EXPECT_EQ(order().size(), before.size() - 5);
  for (OBJECT *m : taken.marked) EXPECT_EQ(ML_InList(&MasterList, m), 0);
  EXPECT_EQ(LLcache_get(&MasterList), nullptr);
  ML_InsertAt(&MasterList, taken.index.data(), taken.objects.data(), static_cast<int>(taken.index.size()));
  EXPECT_EQ(order(), before);
  for (OBJECT *m : taken.marked) EXPECT_EQ(ML_InList(&MasterList, m), 1);
  ML_Del(&MasterList, v[7]);
  EXPECT_EQ(ML_InList(&MasterList, v[7]), 1) << "both nodes were counted again";
  OBJECT *extra = OB_Alloc();
  EXPECT_EQ(order().back(), extra) << "an append after the walk finds the tail";
  // An object out of every chain and list is freed with its contents and
  // records, without touching the lists.
  OBJECT *box = v[20];
  LL_Remove(&curmap->anchor->next, box);
  ML_DelAll(&MasterList, box);
  for (int k : {21, 22}) {
    LL_Remove(&curmap->anchor->next, v[k]);
    ML_DelAll(&MasterList, v[k]);
    v[k]->next = box->pocket;
    box->pocket = v[k];
    v[k]->parent = box;
  }
  const size_t listed = order().size();
  LL_FreeDetached(box);
  EXPECT_EQ(order().size(), listed);
}

// Membership is answered from per-list counts: they must stay right while
// the table grows and while entries leave in scattered order (some objects
// with two nodes, which need two deletions).
TEST_F(ListTest, MembershipSurvivesGrowthAndScatteredRemovals) {
  const int N = 3000;
  std::vector<OBJECT *> v;
  for (int k = 0; k < N; k++) v.push_back(OB_Alloc());
  OBJLIST *mine = nullptr;
  std::vector<int> nodes(N, 0);
  for (int k = 0; k < N; k++) {
    ML_Add(&mine, v[k]);
    nodes[k]++;
    if (k % 7 == 0) {
      ML_Add(&mine, v[k]);
      nodes[k]++;
    }
  }
  auto check = [&] {
    for (int k = 0; k < N; k++) ASSERT_EQ(ML_InList(&mine, v[k]), nodes[k] > 0 ? 1 : 0) << k;
  };
  check();
  // 1009 is prime to N: every index once, scattered across the table.
  for (int step = 0; step < N; step++) {
    const int k = static_cast<int>((static_cast<long>(step) * 1009) % N);
    ML_Del(&mine, v[k]);
    nodes[k]--;
    if (step % 250 == 0) check();
  }
  check();
  for (int k = 0; k < N; k++) ML_DelAll(&mine, v[k]);
  EXPECT_EQ(mine, nullptr);
  for (int k = 0; k < N; k++) EXPECT_EQ(ML_InList(&mine, v[k]), 0);
  for (OBJECT *o : v) OB_Free(o);
}

TEST_F(ListTest, AnExpiredTailIsReportedAndWalkedPast) {
  OBJECT *a = Make("key"), *b = Make("key");
  // Someone linked a node behind the cached tail without telling the cache.
  OBJLIST *tail = LLcache_get(&MasterList);
  ASSERT_EQ(tail->ptr, b);
  OBJLIST *sneaked = (OBJLIST *)M_get(1, sizeof(OBJLIST));
  sneaked->ptr = a;
  tail->next = sneaked;
  OBJECT *c = Make("key");
  EXPECT_TRUE(BugSeen("Cache Expired"));
  OBJLIST *last = MasterList;
  while (last->next) last = last->next;
  EXPECT_EQ(last->ptr, c);  // appended at the real end
  EXPECT_EQ(LLcache_get(&MasterList), last);
  ML_Del(&MasterList, a);  // one of its two nodes; releasing it removes the other
}

TEST_F(ListTest, DuplicateNodesAndQueries) {
  OBJECT *o = Make("key");
  ML_Add(&MasterList, o);  // a second node
  int n = 0;
  for (OBJLIST *p = MasterList; p; p = p->next) n += p->ptr == o;
  EXPECT_EQ(n, 2);
  ML_Del(&MasterList, o);
  EXPECT_EQ(ML_InList(&MasterList, o), 1);
  ML_Add(&MasterList, o);
  Make("KEY");
  EXPECT_EQ(ML_Query(&MasterList, "Key"), 3);
  // Releasing the object removes every node, not only the first.
  LL_Remove(&curmap->anchor->next, o);
  LL_Kill(o);
  EXPECT_EQ(ML_Query(&MasterList, "key"), 1);
  ClearBugs();
  EXPECT_EQ(ML_InList(&MasterList, nullptr), 0);
  EXPECT_TRUE(BugSeen("ML_Check for NULL"));
  EXPECT_EQ(ML_Query(&MasterList, nullptr), 0);
  EXPECT_TRUE(BugSeen("ML_Query for NULL"));
}

TEST_F(ListTest, ActiveListAddsOnlyObjectsThatNeedAttention) {
  struct Case {
    int activity;
    uint32_t flags;
    uint32_t npcflags;
    int radius;
    bool added;
  } cases[] = {
      {-1, 0, 0, 0, false}, {0, 0, 0, 0, false},         {5, 0, 0, 0, true},
      {-1, IS_TRIGGER, 0, 0, true}, {-1, 0, 0x80000000u, 0, true}, {-1, 0, 0x7fffffff, 0, false},
      {-1, 0, 0, 3, true},
  };
  for (const Case &c : cases) {
    OBJECT *o = Make("key");
    o->activity = c.activity;
    o->flags |= c.flags;
    OB_Own(o, &OBJECT::stats)->npcflags = c.npcflags;
    OB_Own(o, &OBJECT::stats)->radius = c.radius;
    AL_dirty = 0;
    AL_Add(&ActiveList, o);
    EXPECT_EQ(ML_InList(&ActiveList, o), c.added ? 1 : 0) << c.activity << " " << c.flags;
    EXPECT_EQ(AL_dirty, c.added ? 1 : 0);
    // AL_Del keeps it while it still needs attention.
    AL_Del(&ActiveList, o);
    EXPECT_EQ(ML_InList(&ActiveList, o), c.added ? 1 : 0);
    o->activity = -1;
    o->flags &= ~IS_TRIGGER;
    OB_Own(o, &OBJECT::stats)->npcflags = 0;
    OB_Own(o, &OBJECT::stats)->radius = 0;
    AL_Del(&ActiveList, o);
    EXPECT_EQ(ML_InList(&ActiveList, o), 0);
  }
}

TEST_F(ListTest, TailCacheRegistrationAndChecks) {
  // Slots 0 and 1 hold MasterList and ActiveList; fill the rest.
  static OBJLIST *extra[16];
  int got = 0;
  for (int k = 0; k < 16; k++)
    if (LLcache_register(&extra[k]) >= 0) got++;
  EXPECT_EQ(got, 14);
  EXPECT_TRUE(BugSeen("LLcache_register: Failed - Too many caches."));
  ClearBugs();
  OBJLIST *unreg = nullptr;
  LLcache_update(&unreg, nullptr);
  EXPECT_TRUE(BugSeen("LLcache_upd: couldn't update"));
  EXPECT_EQ(LLcache_get(&unreg), nullptr);

  OBJECT *o = Make("key");
  o->activity = 3;
  AL_Add(&ActiveList, o);
  EXPECT_EQ(LLcache_ALC(__FILE__, __LINE__), 1);
  EXPECT_EQ(OB_ListCheck(ActiveList, ActiveList), 1);
  OBJLIST stray{o, nullptr};
  EXPECT_EQ(OB_ListCheck(ActiveList, &stray), 0);
  ML_Del(&ActiveList, o);
  EXPECT_EQ(LLcache_ALC(__FILE__, __LINE__), 0);  // no cached tail
}

// The list reports are progress output, not quiet log lines: they reach the
// console while it is on screen.
TEST_F(ListTest, ListReportsGoThroughTheProgressPrinter) {
  OBJECT *o = Make("key");
  o->activity = 3;
  AL_Add(&ActiveList, o);
  PrinterCapture cap;
  OBJLIST stray{o, nullptr};
  EXPECT_EQ(OB_ListCheck(ActiveList, &stray), 0);
  EXPECT_NE(cap.text().find("Il Problemo: dumping to log\n"), std::string::npos) << cap.text();
  ML_Del(&ActiveList, o);
  EXPECT_EQ(LLcache_ALC("here.cpp", 12), 0);
  EXPECT_NE(cap.text().find("LL consistency check failed at: here.cpp:12\n"), std::string::npos);

  // Killing an object that is still the last of a square's chain (so its
  // next is clear) takes it out of the chain and says so.
  OBJECT *k = Make("key", 2, 3);
  char want[96];
  snprintf(want, sizeof want, "Had to remove Lurking object key (%x) at 2,3\n",
           (unsigned)(uintptr_t)k);
  LL_Kill(k);
  EXPECT_NE(cap.text().find(want), std::string::npos) << cap.text();
  EXPECT_EQ(curmap->matrix[ytab[3] + 2], nullptr);
}

TEST_F(ListTest, CheckTellsObjectsTemplatesAndForeignReferences) {
  OBJECT *o = Make("key");
  EXPECT_EQ(OB_Check(o), 1);
  EXPECT_EQ(OB_Check(nullptr), 0);
  ClearBugs();
  EXPECT_EQ(OB_Check(&CHlist[0]), 1);
  EXPECT_TRUE(BugSeen("refers to a Template"));
  OBJECT fake{};
  fake.name = (char *)"fake";
  ML_Add(&ActiveList, &fake);
  ML_Add(&ActiveList, &fake);
  ClearBugs();
  probeInvalidObject = 1;
  EXPECT_EQ(OB_Check(&fake), 0);
  probeInvalidObject = 0;
  EXPECT_TRUE(BugSeen("FOREIGN OBJECT 0x"));
  EXPECT_TRUE(BugSeen("PRESENT IN ACTIVELIST (2 times)"));
  EXPECT_TRUE(BugSeen("Probing object:"));
  ML_Del(&ActiveList, &fake);
  ML_Del(&ActiveList, &fake);
}

}  // namespace
