// Tags, find, the map check and the screen operations: cut, copy and paste
// through the holder, clear, uproot and the random scatter.
#include <cstdlib>

#include "spritesfix.h"
#include "editor/undo.h"

namespace {

using Screen = SpritesTest;

TEST_F(Screen, TheNextFreeTagIsTheSmallestUnused) {
  const struct {
    std::vector<int> tags;  // 0: an untagged object
    int want;
  } cases[] = {
      {{}, 0},           {{0}, 1},          {{0, 1, 2, 3, 5}, 4}, {{1, 2}, 0},
      {{0, 1, 2}, 3},    {{0, 2, 3, 4}, 1}, {{0, 1, 3}, 2},       {{0, 1, 2, 3, 4, 5, 6, 7}, 8},
  };
  for (auto &c : cases) {
    ResetWorld();
    LoadCharacters(kTemplates);
    Map(32, 32);
    AllocParty();
    int col = 0;
    for (int t : c.tags) At("key", col++, 0)->tag = t;
    EXPECT_EQ(OB_NextFreeTag(), c.want) << testing::PrintToString(c.tags);
  }
  ask.notices.clear();
  OB_FreeTag();
  EXPECT_EQ(ask.notices.back(), "The next free tag is: / tag: 8");
}

TEST_F(Screen, ShowTagsListsByTagAndRefusesContents) {
  OBJECT *chest = At("chest", 20, 20);
  OBJECT *a = At("key", 20, 21);
  a->tag = 30;
  OBJECT *b = At("door", 3, 4);
  b->tag = 7;
  OBJECT *inside = Make("coin");
  inside->tag = 12;
  MoveToPocket(inside, chest);
  ask.picks.push_back("12 - coin (0,0)");
  OB_ShowTags();
  ASSERT_FALSE(ask.lists.empty());
  EXPECT_EQ(ask.lists.back(), (std::vector<std::string>{"7 - door (3,4)", "12 - coin (0,0)", "30 - key (20,21)"}));
  EXPECT_TRUE(ask.noticed("That item is inside a container."));
  EXPECT_EQ(objsel, nullptr);
  ask.picks.push_back("30 - key (20,21)");
  OB_ShowTags();
  EXPECT_EQ(objsel, a);
  EXPECT_EQ(mapx, 16);
  EXPECT_EQ(mapy, 17);
}

TEST_F(Screen, SettingATagAsksForANumberInItsRange) {
  OB_SetTag();
  EXPECT_TRUE(ask.noticed("You need to select an object to do this"));
  objsel = At("key", 1, 1);
  ask.numbers = {2100000001, -42};
  OB_SetTag();
  EXPECT_EQ(objsel->tag, 0) << "out of range: the default stays";
  OB_SetTag();
  EXPECT_EQ(objsel->tag, -42);
}

TEST_F(Screen, FindLooksOverTheWholeMapAndKeepsTheViewOnIt) {
  OBJECT *far = At("door", 31, 30);
  ask.picks.push_back("DOOR");
  Press(KEY_F3);
  EXPECT_EQ(objsel, far) << "also in the map's last eight columns and rows";
  EXPECT_EQ(mapx, 24);
  EXPECT_EQ(mapy, 24);
  ask.picks.push_back("BOAT");
  OB_Find();
  EXPECT_TRUE(ask.noticed("Nothing found."));
  ask.picks.push_back("");
  ask.notices.clear();
  OB_Find();
  EXPECT_TRUE(ask.noticed("Nothing found.")) << "a cancel finds nothing";
}

TEST_F(Screen, TheMapCheckCountsAndFindsWhatIsOutOfPlace) {
  At("key", 1, 1);
  At("wagon", 5, 5);
  OBJECT *c = At("chest", 2, 2);
  OB_MAPCHECK r = OB_CheckMap();
  EXPECT_EQ(r.consistent, 1);
  EXPECT_EQ(r.unlinked, 0);
  EXPECT_EQ(r.objects, 3);
  EXPECT_EQ(r.large, 1);
  c->x = 9;
  Make("coin");  // loose in the anchor chain
  Press(KEY_F9);
  EXPECT_EQ(ask.notices, (std::vector<std::string>{"Map Consistency Failed. / Some object locations inconsistent.",
                                                   "Unlinked objects detected / ",
                                                   "There are 3 objects / Of these 1 are large objects"}));
  c->x = 2;
}

TEST_F(Screen, CutThenPasteElsewhereMovesTheSameObjectsRelativeToTheView) {
  mapx = 2;
  mapy = 2;
  OBJECT *a = At("key", 3, 4);
  OBJECT *b = At("coin", 3, 4);
  OBJECT *c = At("chest", 9, 9);
  OBJECT *outside = At("door", 12, 2);
  objsel = a;
  EXPECT_EQ(OB_CutView(nullptr), 3);
  EXPECT_EQ(objsel, nullptr) << "the selection went into the holder";
  EXPECT_EQ(Held(), 3);
  EXPECT_EQ(limbo.tag, 0);
  EXPECT_EQ(a->x, 1);
  EXPECT_EQ(a->y, 2);
  EXPECT_EQ(GetRawObjectBase(3, 4), nullptr);
  EXPECT_EQ(GetRawObjectBase(12, 2), outside);
  mapx = 20;
  mapy = 10;
  EXPECT_EQ(OB_PasteView(nullptr), 3);
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(ChainNames(GetRawObjectBase(21, 12)), "key coin") << "same objects, same order";
  EXPECT_EQ(GetRawObjectBase(21, 12), a);
  EXPECT_EQ(GetRawObjectBase(27, 17), c);
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_EQ(OB_CheckMap().consistent, 1);
}

TEST_F(Screen, CopyThenPasteTwiceGivesTwoSetsAndKeepsTheOriginals) {
  OBJECT *a = At("key", 1, 1);
  OBJECT *h = Person("Hal", 2, 2);
  OB_Own(h, &OBJECT::stats)->hp = 5;
  int live = Live();
  EXPECT_EQ(OB_CopyView(nullptr), 2);
  EXPECT_EQ(limbo.tag, 1);
  EXPECT_EQ(GetRawObjectBase(1, 1), a) << "the map is unchanged";
  mapx = 10;
  OB_PasteView(nullptr);
  mapx = 20;
  OB_PasteView(nullptr);
  EXPECT_EQ(Held(), 2) << "the holder stays for more";
  EXPECT_EQ(Live(), live + 2 + 4);
  ASSERT_NE(GetRawObjectBase(22, 2), nullptr);
  EXPECT_EQ(GetRawObjectBase(22, 2)->stats->hp, 5);
  EXPECT_NE(GetRawObjectBase(12, 2), GetRawObjectBase(22, 2));
  EXPECT_EQ(GetRawObjectBase(11, 1)->x, 11);
  // The next Copy empties the holder first.
  mapx = 0;
  OB_CopyView(nullptr);
  EXPECT_EQ(Held(), 2);
  EXPECT_EQ(Live(), live + 2 + 4);
  OB_Paste();  // through the handler, with the meter
  EXPECT_EQ(OB_CheckMap().consistent, 1);
}

TEST_F(Screen, PastedObjectsThatFallOffTheMapStayInTheHolder) {
  At("key", 6, 6);
  At("coin", 1, 1);
  OB_CutView(nullptr);
  Map(4, 4);
  EXPECT_EQ(OB_PasteView(nullptr), 1);
  EXPECT_EQ(Held(), 1);
  EXPECT_EQ(OB_CheckMap().consistent, 1);
}

TEST_F(Screen, ClearDestroysTheViewOnly) {
  OBJECT *chest = At("chest", 3, 3);
  CreateContents(chest);
  At("key", 7, 7);
  OBJECT *outside = At("door", 8, 0);
  objsel = chest;
  int live = Live();
  OB_ClearNotice();
  EXPECT_TRUE(ask.noticed("click this control with the RIGHT mouse button."));
  Dispatch(444 + 6, 336 + 6, 1);  // left on "Clear": the notice again, nothing goes
  EXPECT_EQ(Live(), live);
  Dispatch(444 + 6, 336 + 6, 2);
  EXPECT_EQ(Live(), live - 4);
  EXPECT_EQ(objsel, nullptr);
  EXPECT_EQ(GetRawObjectBase(8, 0), outside);
}

TEST_F(Screen, UprootTakesEverythingOffRandomTiles) {
  OBJECT *chest = At("chest", 3, 3);
  CreateContents(chest);
  At("key", 3, 3);
  OBJECT *keep = At("door", 4, 3);
  OBJECT *owner = Person("Owen", 5, 20);
  OB_Own(keep, &OBJECT::stats)->owner = owner;
  SetTile(3, 3, NO_TILE);
  SetTile(5, 20, NO_TILE);
  objsel = chest;
  int live = Live();
  EXPECT_EQ(OB_UprootRandom(nullptr), 5);
  EXPECT_EQ(Live(), live - 5);
  EXPECT_EQ(GetRawObjectBase(3, 3), nullptr);
  EXPECT_EQ(GetRawObjectBase(4, 3), keep);
  EXPECT_EQ(keep->stats->owner, nullptr) << "no reference to what went";
  EXPECT_EQ(objsel, nullptr);
  ask.confirms.push_back(0);
  At("key", 3, 3);
  OB_Uproot();
  EXPECT_NE(GetRawObjectBase(3, 3), nullptr) << "answered no";
}

TEST_F(Screen, RandomScattersTheLastTypeOverRandomCells) {
  for (int x0 = 0; x0 < 6; x0++) SetTile(x0, 10, NO_TILE);
  SetTile(2, 10, TILE_WALL);
  At("door", 4, 10);  // a solid door: no scatter there
  SetTile(4, 10, NO_TILE);
  OBJECT *model = Person("Twin", 20, 20);
  objsel = model;
  snprintf(OB_lasttype, sizeof OB_lasttype, "hero");
  srand(7);
  EXPECT_EQ(OB_ScatterRandom(100), 4);
  for (int x0 : {0, 1, 3, 5}) {
    OBJECT *o = GetRawObjectBase(x0, 10);
    ASSERT_NE(o, nullptr) << x0;
    EXPECT_STREQ(o->personalname, "Twin");
    EXPECT_EQ(ReadMap(x0, 10), 0);
  }
  EXPECT_EQ(ReadMap(4, 10), NO_TILE) << "solid: left alone";
  EXPECT_EQ(ReadMap(2, 10), TILE_WALL);
  EXPECT_EQ(objsel, GetRawObjectBase(5, 10)) << "the selection moves to the last one placed";

  // Density decides with rand(): the same seed gives the same cells.
  for (int x0 = 0; x0 < 32; x0++) SetTile(x0, 12, NO_TILE);
  srand(11);
  int placed = OB_ScatterRandom(30);
  srand(11);
  int expect = 0;
  for (int x0 = 0; x0 < 32; x0++) expect += 30 >= rand() % 100;
  EXPECT_EQ(placed, expect);
  EXPECT_LT(placed, 32);
}

TEST_F(Screen, RandomAsksFirstAndChoosesATypeOnceWhenThereIsNone) {
  for (int x0 = 0; x0 < 3; x0++) SetTile(x0, 1, NO_TILE);
  ask.confirms.push_back(0);
  OB_Random();
  EXPECT_EQ(OnMap(), 0);
  ask.confirms.push_back(1);
  ask.numbers.push_back(100);
  ask.picks.push_back("KEY");
  OB_Random();
  EXPECT_EQ(OnMap(), 3);
  EXPECT_EQ(ask.prompts.back(), "Choose a character:");
  int asked = 0;
  for (auto &p : ask.prompts) asked += p == "Choose a character:";
  EXPECT_EQ(asked, 1);
}

}  // namespace

namespace {

TEST_F(Screen, OwnerDistanceAndPositionFields) {
  OBJECT *owner = Person("Lord", 30, 2);
  OBJECT *key = At("key", 3, 7);
  objsel = key;
  Press(KEY_F8);
  EXPECT_TRUE(ask.notices.empty()) << "no owner: nothing to say";
  OB_Own(key, &OBJECT::stats)->owner = owner;
  Press(KEY_F8);
  EXPECT_EQ(ask.notices.back(), "X/Y distances to owner are 27,5 / ");
  // The object's X field takes any column of the map, the view's only a corner.
  ask.numbers = {31, 40, 20};
  Dispatch(324 + 6, 296 + 6, 1);
  EXPECT_EQ(key->x, 31);
  EXPECT_EQ(GetRawObjectBase(31, 7), key);
  Dispatch(24 + 6, 40 + 6, 1);
  EXPECT_EQ(mapx, 0) << "40 is past the last corner (24): the default stays";
  Dispatch(24 + 6, 40 + 6, 1);
  EXPECT_EQ(mapx, 20);
  EXPECT_STREQ(ZGlist[MapXpos_Id].text, "X:    20");
}

TEST_F(Screen, TheExcludeToggleShowsOnlyTheSelectedType) {
  OBJECT *key = At("key", 1, 1);
  At("coin", 2, 2);
  objsel = key;
  Dispatch(486 + 6, 72 + 6, 1);  // "Exclude OFF" -> "Exclude ON "
  EXPECT_EQ(sx_proj, 0);
  Dispatch(486 + 6, 72 + 6, 1);
  EXPECT_EQ(sx_proj, 1);
  Dispatch(486 + 6, 128 + 6, 1);
  EXPECT_EQ(ow_proj, 1);
}

}  // namespace

// "Random" places objects, which the undo history does not record, and
// writes tile 0 under them: it clears the history instead of letting undo
// take back the tiles alone.
TEST_F(Screen, RandomIsOneEditThatUndoTakesBackWithItsTiles) {
  UndoClear();
  WriteMap(7, 11, TILE_WALL);
  UndoCommit();
  ASSERT_EQ(UndoCount(), 1);
  for (int x0 = 0; x0 < 3; x0++) SetTile(x0, 10, NO_TILE);
  const int live = Live();
  snprintf(OB_lasttype, sizeof OB_lasttype, "hero");
  srand(7);
  ASSERT_EQ(OB_ScatterRandom(100), 3);
  UndoCommit();
  EXPECT_EQ(UndoCount(), 2);
  EXPECT_TRUE(Undo());
  EXPECT_EQ(Live(), live);
  EXPECT_EQ(ReadMap(0, 10), NO_TILE);
  EXPECT_EQ(ReadMap(7, 11), TILE_WALL);
  EXPECT_TRUE(Redo());
  EXPECT_EQ(Live(), live + 3);
  EXPECT_EQ(ReadMap(0, 10), 0);
  UndoClear();
}
