// Placing and selecting: the view's cells, picking and dragging through the
// toolkit, the right click, quick and slow insertion, the type chooser,
// deleting and turning.
#include "spritesfix.h"

namespace {

using Placing = SpritesTest;

TEST_F(Placing, APixelNamesACellOnlyInsideTheEightColumnsAndRowsOnTheMap) {
  const struct {
    int map_w, map_h, px, py;
    bool cell;
    int cx, cy;
  } cases[] = {
      {32, 32, 32, 72, true, 0, 0},      {32, 32, 287, 327, true, 7, 7},
      {32, 32, 288, 100, false, 0, 0},   // the region's inclusive right edge
      {32, 32, 100, 328, false, 0, 0},   // and its bottom edge
      {32, 32, 31, 100, false, 0, 0},    {32, 32, 100, 71, false, 0, 0},
      {5, 5, 32 + 32 * 4 + 1, 80, true, 4, 0},
      {5, 5, 32 + 32 * 5 + 1, 80, false, 0, 0},  // a map narrower than the view
  };
  for (auto &c : cases) {
    Map(c.map_w, c.map_h);
    int cx = -1, cy = -1;
    EXPECT_EQ(OB_ViewCell(c.px, c.py, &cx, &cy), c.cell) << c.px << "," << c.py << " on " << c.map_w;
    if (c.cell) {
      EXPECT_EQ(cx, c.cx);
      EXPECT_EQ(cy, c.cy);
    }
  }
}

TEST_F(Placing, AClickPicksAndAHeldButtonDrags) {
  OBJECT *key = At("key", 2, 3);
  Dispatch(CellX(2), CellY(3), 1);
  ASSERT_EQ(objsel, key);
  EXPECT_STREQ(OB_lasttype, "key");
  EXPECT_NE(dragflag, 0) << "held: the next pass drags";
  // The button stays down and the pointer moves two cells right.
  Dispatch(CellX(4), CellY(3), 1);
  EXPECT_EQ(key->x, 4);
  EXPECT_EQ(key->y, 3);
  EXPECT_EQ(GetRawObjectBase(4, 3), key);
  EXPECT_EQ(GetRawObjectBase(2, 3), nullptr);
  // Released: the count-down runs out, and the next click selects again.
  Dispatch(0, 0, 0);
  Dispatch(0, 0, 0);
  EXPECT_EQ(dragflag, 0);
  Dispatch(CellX(6), CellY(6), 1);
  EXPECT_EQ(objsel, nullptr) << "an empty cell selects nothing";
  EXPECT_EQ(key->x, 4);
}

TEST_F(Placing, ALargeObjectKeepsTheGrabbedCellUnderThePointer) {
  OBJECT *wagon = At("wagon", 2, 2);
  ASSERT_TRUE(wagon->flags & IS_LARGE);
  gen_largemap();
  // Grab it by a cell of its area other than its own square.
  int gx = -1, gy = -1;
  for (int j = 0; j < 3 && gx < 0; j++)
    for (int i = 0; i < 3 && gx < 0; i++)
      if ((i || j) && GetObject(2 + i, 2 + j) == wagon) gx = 2 + i, gy = 2 + j;
  ASSERT_GE(gx, 0) << "the wagon covers more than its square";
  Dispatch(CellX(gx - mapx), CellY(gy - mapy), 1);
  ASSERT_EQ(objsel, wagon);
  EXPECT_EQ(OB_dragx, 2 - gx);
  EXPECT_EQ(OB_dragy, 2 - gy);
  Dispatch(CellX(gx + 1), CellY(gy + 2), 1);
  EXPECT_EQ(wagon->x, 3);
  EXPECT_EQ(wagon->y, 4);
}

TEST_F(Placing, TheRightButtonMovesTheSelectionThere) {
  OBJECT *coin = At("coin", 1, 1);
  objsel = coin;
  Dispatch(CellX(5), CellY(6), 2);
  EXPECT_EQ(coin->x, 5);
  EXPECT_EQ(coin->y, 6);
  // On the edge pixel nothing moves.
  Dispatch(288, 100, 2);
  EXPECT_EQ(coin->x, 5);
}

TEST_F(Placing, QuickInsertionCopiesTheSelectedPersonButNotTheOwner) {
  OBJECT *owner = Person("Lord", 7, 7);
  OBJECT *anna = Person("Anna", 1, 1);
  OB_Own(anna, &OBJECT::stats)->hp = 33;
  OB_Own(anna, &OBJECT::stats)->owner = owner;
  snprintf(OB_Own(anna, &OBJECT::funcs)->look, FUNCS_NAMELEN, "look_at_person");
  OB_Own(anna, &OBJECT::funcs)->lcache = 4;
  Dispatch(CellX(1), CellY(1), 1);  // picks Anna: the last type is hero
  Dispatch(0, 0, 0);
  Dispatch(0, 0, 0);
  ASSERT_EQ(objsel, anna);
  OB_lastdir = 3;
  Point(CellX(3), CellY(2), 0);
  OB_QuickInsert();
  OBJECT *made = objsel;
  ASSERT_NE(made, anna);
  EXPECT_EQ(made->x, 3);
  EXPECT_EQ(made->y, 2);
  EXPECT_STREQ(made->name, "hero");
  EXPECT_STREQ(made->personalname, "Anna");
  EXPECT_EQ(made->stats->hp, 33);
  EXPECT_STREQ(made->funcs->look, "look_at_person");
  EXPECT_EQ(made->funcs->slook, made->funcs->look) << "the copy's back-references are its own";
  EXPECT_EQ(made->stats->owner, nullptr);
  EXPECT_EQ(made->curdir, 3);
}

TEST_F(Placing, QuickInsertionNeedsThePointerOnACell) {
  snprintf(OB_lasttype, sizeof OB_lasttype, "key");
  int before = OnMap();
  for (auto p : {std::pair{600, 200}, std::pair{288, 100}, std::pair{100, 328}}) {
    Point(p.first, p.second, 0);
    OB_QuickInsert();
  }
  EXPECT_EQ(OnMap(), before) << "nothing is made off the cells, nor on the region's last pixel";
  // The same at the map's bottom right corner with a view that ends there.
  Map(8, 8);
  Point(287, 327, 0);
  OB_QuickInsert();
  ASSERT_NE(objsel, nullptr);
  EXPECT_EQ(objsel->x, 7);
  EXPECT_EQ(GetRawObjectBase(7, 7), objsel);
}

TEST_F(Placing, WithoutALastTypeInsertionAsksForTheTypeAtTheCentre) {
  ask.picks.push_back("CHEST");
  Press(KEY_INSERT);
  ASSERT_NE(objsel, nullptr);
  EXPECT_EQ(objsel->x, 4);
  EXPECT_EQ(objsel->y, 4);
  EXPECT_STREQ(objsel->name, "chest") << "the template's own name";
  EXPECT_STREQ(CHlist[getnum4char("chest")].name, "chest") << "the list shows upper-case copies";
  EXPECT_STREQ(OB_lasttype, "chest");
  EXPECT_EQ(ChainNames(objsel->pocket), "key bag") << "a new chest is filled with its template contents";
  ASSERT_FALSE(ask.lists.empty());
  EXPECT_EQ(ask.lists.back().front(), "BAG") << "sorted";
}

TEST_F(Placing, NewItemGivesAHeapOneAndACancelKeepsTheFirstType) {
  ask.picks.push_back("COIN");
  Dispatch(300 + 6, 400 + 6, 1);  // "New Item"
  ASSERT_NE(objsel, nullptr);
  EXPECT_EQ(objsel->stats->quantity, 1);
  ask.picks.push_back("");
  OB_SlowInsert();
  ASSERT_NE(objsel, nullptr);
  EXPECT_EQ(std::string(objsel->name), CHlist[0].name) << "an initialised object of the first template";
  EXPECT_EQ(objsel->x, 4);
}

TEST_F(Placing, TheTypeChooserRefusesWhatItMustNotChange) {
  OB_Edit();
  EXPECT_TRUE(ask.noticed("No sprite has been selected."));
  OBJECT *marker = At("marker", 2, 2);
  objsel = marker;
  ask.confirms.push_back(0);
  OB_Edit();
  EXPECT_TRUE(ask.prompts.back().find("Can't modify system objects.") == 0);
  EXPECT_EQ(GetRawObjectBase(2, 2), marker) << "answered no: kept";
  ask.confirms.push_back(1);
  ask.picks.push_back("DOOR");
  OB_Edit();
  EXPECT_EQ(GetRawObjectBase(2, 2), nullptr) << "answered yes: deleted";
  ASSERT_NE(objsel, nullptr);
  EXPECT_STREQ(objsel->name, "door");
  EXPECT_EQ(objsel->x, 4) << "and a new one made at the centre";
  objsel = curmap->anchor;
  OB_Edit();
  EXPECT_TRUE(ask.noticed("Not permitted."));
  objsel = nullptr;
}

TEST_F(Placing, RetypingADecorativeObjectLeavesItsTemplateAlone) {
  snprintf(OB_lasttype, sizeof OB_lasttype, "bush");
  Point(CellX(1), CellY(1), 0);
  OB_QuickInsert();
  OBJECT *bush = objsel;
  ASSERT_TRUE(OB_IsSharedDecor(bush));
  OBJECT *tmpl = &CHlist[getnum4char("bush")];
  ASSERT_EQ(bush->stats, tmpl->stats) << "shared";
  int hp = tmpl->stats->hp;
  ask.picks.push_back("");
  OB_Edit();
  EXPECT_EQ(ask.starts.back(), "BUSH") << "the chooser starts on the object's entry";
  EXPECT_TRUE(OB_IsSharedDecor(bush)) << "a cancel changes nothing";
  EXPECT_EQ(bush->stats, tmpl->stats);
  ask.picks.push_back("HERO");
  OB_Edit();
  EXPECT_FALSE(OB_IsSharedDecor(bush));
  EXPECT_NE(bush->stats, tmpl->stats) << "records of its own";
  EXPECT_EQ(bush->stats->hp, 12);
  EXPECT_EQ(tmpl->stats->hp, hp);
}

TEST_F(Placing, NoTemplatesNoInsertionNoFind) {
  int saved = CHtot;
  CHtot = 0;
  Point(CellX(1), CellY(1), 0);
  OB_QuickInsert();
  OB_SlowInsert();
  OB_Find();
  CHtot = saved;
  EXPECT_EQ(OnMap(), 0);
  EXPECT_EQ(ask.notices.size(), 3u);
  EXPECT_TRUE(ask.noticed("There are no object types."));
}

TEST_F(Placing, DeleteDestroysTheSelectionAndItsContents) {
  OBJECT *chest = At("chest", 3, 3);
  CreateContents(chest);
  int live = Live();
  objsel = chest;
  OB_Update();
  ASSERT_STREQ(ZGlist[obj_name_Id].text, "chest           ");
  Press(KEY_DEL);
  EXPECT_EQ(objsel, nullptr);
  EXPECT_STREQ(ZGlist[obj_name_Id].text, "                ") << "no fields of an object that is gone";
  EXPECT_STREQ(ZGlist[obj_xId].text, "      ");
  EXPECT_EQ(GetRawObjectBase(3, 3), nullptr);
  EXPECT_EQ(Live(), live - 3);
  Press(KEY_DEL);  // nothing selected: nothing happens
  EXPECT_TRUE(ask.notices.empty());
  objsel = curmap->anchor;
  OB_Delete();
  EXPECT_TRUE(ask.noticed("Not Permitted"));
  objsel = nullptr;
}

TEST_F(Placing, TheKeypadAndTheTabsTurnTheSelection) {
  OBJECT *hero = At("hero", 2, 2);
  hero->curdir = 1;
  objsel = hero;
  const struct {
    int key, facing;
  } keys[] = {{KEY_8_PAD, 0}, {KEY_3_PAD, 1}, {KEY_1_PAD, 2}, {KEY_6_PAD, 3},
              {KEY_7_PAD, 0}, {KEY_2_PAD, 1}, {KEY_4_PAD, 2}, {KEY_9_PAD, 3}};
  for (auto &k : keys) {
    Press(k.key);
    EXPECT_EQ(hero->curdir, k.facing) << k.key;
    EXPECT_EQ(OB_lastdir, k.facing);
    const int ids[4] = {DirU_Id, DirD_Id, DirL_Id, DirR_Id};
    for (int f = 0; f < 4; f++) EXPECT_EQ(ZGlist[ids[f]].state == ZG_DOWN, f == k.facing) << k.key;
  }
  objsel = nullptr;
  OB_DirU();
  EXPECT_TRUE(ask.noticed("You must pick a sprite before you can modify it."));
}

TEST_F(Placing, TheFieldsShowTheSelection) {
  OBJECT *owner = Person("Magistrate", 9, 9);
  OBJECT *o = At("chest", 6, 5);
  o->tag = -2100000000;
  OB_Own(o, &OBJECT::stats)->owner = owner;
  SetLocation(o, "the market square of the old town");
  objsel = o;
  OB_Update();
  EXPECT_STREQ(ZGlist[obj_xId].text, "6     ");
  EXPECT_STREQ(ZGlist[obj_yId].text, "5     ");
  EXPECT_STREQ(ZGlist[obj_name_Id].text, "chest           ");
  EXPECT_STREQ(ZGlist[tag_Id].text, "-210000000") << "cut to the field";
  EXPECT_EQ(std::string(ZGlist[obj_oname_Id].text).substr(0, 11), "Magistrate ");
  EXPECT_EQ(std::string(ZGlist[obj_loc_Id].text), "the market square of the old to ");
  OB_Own(o, &OBJECT::stats)->owner = nullptr;
  OB_Update();
  EXPECT_EQ(std::string(ZGlist[obj_oname_Id].text).substr(0, 9), "everyone ");
}

}  // namespace

namespace {

TEST_F(Placing, RetypingAFilledContainerEmptiesItAndTheNextRetypeFillsIt) {
  OBJECT *chest = At("chest", 3, 3);
  CreateContents(chest);
  int live = Live();
  objsel = chest;
  ask.picks = {"CHEST", "CHEST"};
  OB_Edit();
  EXPECT_EQ(chest->pocket, nullptr) << "contents it held are freed, none are made";
  EXPECT_EQ(Live(), live - 2);
  OB_Edit();
  EXPECT_EQ(ChainNames(chest->pocket), "key bag");
  EXPECT_EQ(Live(), live);
}

TEST_F(Placing, CopiesOfADecorativeObjectShareTheirTemplateAgain) {
  snprintf(OB_lasttype, sizeof OB_lasttype, "bush");
  Point(CellX(1), CellY(1), 0);
  OB_QuickInsert();
  ASSERT_TRUE(OB_IsSharedDecor(objsel));
  OB_CopyView(nullptr);
  mapx = 10;
  OB_PasteView(nullptr);
  OBJECT *copy = GetRawObjectBase(11, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(OB_IsSharedDecor(copy)) << "written as a decorative line, as the original";
  EXPECT_EQ(copy->stats, CHlist[getnum4char("bush")].stats);
}

}  // namespace
