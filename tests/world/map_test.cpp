// The map grid and its queries: tiles, solidity, water and boats, light, the
// window caches and the anchor chain order.
#include "worldfix.h"

namespace {

class MapTest : public WorldTest {};

TEST_F(MapTest, EmptyTileReadsAsTileZero) {
  SetTile(3, 3, NO_TILE);
  EXPECT_EQ(GetTile(3, 3), &TIlist[TILE_GRASS]);
  EXPECT_EQ(GetTileCost(3, 3), 1);
  EXPECT_EQ(IsTileSolid(3, 3), 0);
  // Tile numbers beyond the table read as tile 0 rather than past its end.
  SetTile(4, 4, 200);
  EXPECT_EQ(GetTile(4, 4), &TIlist[0]);
}

TEST_F(MapTest, TileSolidityAndCostAtTheEdges) {
  SetTile(1, 1, TILE_WALL);
  struct Case {
    int x, y, solid, cost;
  } cases[] = {{1, 1, 1, -1}, {0, 0, 0, 1}, {32, 0, 1, -1}, {0, 32, 1, -1}, {-1, 0, 1, -1}};
  for (const Case &c : cases) {
    EXPECT_EQ(IsTileSolid(c.x, c.y), c.solid) << c.x << "," << c.y;
    EXPECT_EQ(GetTileCost(c.x, c.y), c.cost) << c.x << "," << c.y;
  }
  EXPECT_EQ(BlocksLight(-1, 0), 1);
  EXPECT_EQ(BlocksLight(32, 0), 1);
  SetTile(2, 2, TILE_DARK);
  EXPECT_EQ(BlocksLight(2, 2), 1);
  EXPECT_EQ(BlocksLight(3, 3), 0);
  Make("door", 3, 3)->flags |= DOES_BLOCKLIGHT;
  EXPECT_EQ(BlocksLight(3, 3), 1);
}

TEST_F(MapTest, BoatMakesWaterPassable) {
  SetTile(5, 5, TILE_DEEP);  // water marked solid
  EXPECT_EQ(IsTileSolid(5, 5), 1);
  EXPECT_EQ(GetTileCost(5, 5), -1);
  Make("boat", 5, 5);
  EXPECT_EQ(IsTileSolid(5, 5), 0);
  EXPECT_EQ(GetTileCost(5, 5), 9);
  EXPECT_EQ(IsTileWater(5, 5), 1);
}

TEST_F(MapTest, DoorsAreSolidButNotAlwaysSolid) {
  OBJECT *door = Make("door", 2, 2);
  gen_largemap();
  EXPECT_EQ(isSolid(2, 2), 1);
  EXPECT_EQ(AlwaysSolid(2, 2), 0);
  door->flags &= ~CAN_OPEN;
  EXPECT_EQ(AlwaysSolid(2, 2), 1);
  // Outside the view the chain itself is walked.
  Make("door", 20, 20);
  EXPECT_EQ(isSolid(20, 20), 1);
  EXPECT_EQ(AlwaysSolid(20, 20), 0);
  EXPECT_EQ(isSolid(21, 20), 0);
}

TEST_F(MapTest, LargeSolidObjectsFillTheCaches) {
  OBJECT *w = OB_Alloc();
  w->curdir = 1;  // V rectangle: 3 x 2
  ASSERT_EQ(OB_Init(w, "wagon"), 1);
  ASSERT_EQ(MoveToMap(2, 3, w), 1);
  EXPECT_EQ(w->w, 96);
  EXPECT_EQ(w->h, 64);
  for (int y = 3; y < 5; y++)
    for (int x = 2; x < 5; x++) {
      EXPECT_EQ(isSolid(x, y), 1) << x << "," << y;
      EXPECT_EQ(GetSolidObject(x, y), w) << x << "," << y;
      EXPECT_EQ(GetObject(x, y), w) << x << "," << y;
    }
  EXPECT_EQ(isSolid(5, 3), 0);
  EXPECT_EQ(GetObject(5, 3), nullptr);
  // A system marker at the head of a covered square does not hide the wagon.
  Make("marker", 4, 4);
  EXPECT_EQ(GetObjectBase(4, 4), w);
}

// Placements while the rebuild is held leave the caches as they were; the
// last release rebuilds them once, as if each placement had.
TEST_F(MapTest, HeldRebuildsHappenOnceAtTheLastRelease) {
  gen_largemap_hold();
  gen_largemap_hold();
  OBJECT *w = OB_Alloc();
  w->curdir = 1;
  ASSERT_EQ(OB_Init(w, "wagon"), 1);
  ASSERT_EQ(MoveToMap(2, 3, w), 1);
  Make("door", 6, 6);
  EXPECT_EQ(isSolid(3, 4), 0);  // stale: still the empty view
  gen_largemap_release();
  EXPECT_EQ(isSolid(3, 4), 0);  // one hold left
  gen_largemap_release();
  EXPECT_EQ(GetSolidObject(3, 4), w);
  EXPECT_EQ(isSolid(6, 6), 1);
  EXPECT_EQ(w->w, 96);
  gen_largemap_release();  // an extra release is harmless
  EXPECT_EQ(isSolid(6, 6), 1);
}

// The caches hold object references; a destroyed object must not stay in
// them, or the next query of a covered square reads freed memory.
TEST_F(MapTest, DestroyedObjectsLeaveTheCaches) {
  for (int how = 0; how < 2; how++) {
    OBJECT *w = OB_Alloc();
    w->curdir = 1;
    ASSERT_EQ(OB_Init(w, "wagon"), 1);
    ASSERT_EQ(MoveToMap(2, 3, w), 1);
    const uintptr_t gone = (uintptr_t)w;
    if (how == 0) {
      DestroyObject(w);
    } else {
      DeleteObject(w);
      DeletePending();
    }
    for (int k = 0; k < LMSIZE * LMSIZE; k++) {
      ASSERT_NE((uintptr_t)largemap[k], gone) << how << " cell " << k;
      ASSERT_NE((uintptr_t)solidmap[k], gone) << how << " cell " << k;
    }
    EXPECT_EQ(isSolid(3, 4), 0);
    EXPECT_EQ(AlwaysSolid(3, 4), 0);
    EXPECT_EQ(GetObjectBase(3, 4), nullptr);
  }
}

TEST_F(MapTest, ViewAtTheRightEdgeStillSeesSolidObjects) {
  Map(40, 40);
  mapx = 32;  // the view shows columns 32..39, the map's last ones
  mapy = 0;
  Make("door", 38, 2);
  gen_largemap();
  EXPECT_EQ(isSolid(38, 2), 1);
  EXPECT_EQ(GetSolidObject(38, 2)->name, CHlist[getnum4char("door")].name);
}

TEST_F(MapTest, TopmostObjectsAndHiddenOnes) {
  OBJECT *a = Make("key", 6, 6), *b = Make("key", 6, 6), *c = Make("key", 6, 6);
  EXPECT_EQ(GetObjectBase(6, 6), a);
  EXPECT_EQ(GetObject(6, 6), c);
  c->flags &= ~IS_ON;
  EXPECT_EQ(GetObject(6, 6), b);
  c->flags |= IS_ON | IS_SHADOW | IS_INVISIBLE;
  EXPECT_EQ(GameGetObject(6, 6), b);  // hidden objects are not offered
  EXPECT_EQ(GetObject(6, 6), c);
  b->flags |= IS_SOLID;
  c->flags |= IS_SOLID;
  EXPECT_EQ(GetRawSolidObject(6, 6, nullptr), b);
  EXPECT_EQ(GetRawSolidObject(6, 6, b), nullptr);  // c is hidden
  EXPECT_EQ(GetSolidObject(6, 6), b);
  EXPECT_EQ(GetRawObjectBase(-1, 0), nullptr);
  EXPECT_EQ(GetObject(99, 0), nullptr);
}

TEST_F(MapTest, DecorativeCoverage) {
  OBJECT *d = Make("bush");
  d->flags |= IS_DECOR;  // as the game marks it
  d->mw = 2;
  d->mh = 2;
  LL_Remove(&curmap->anchor->next, d);
  ForceDropObject(3, 3, d);
  int x = 4, y = 4;
  EXPECT_EQ(GetDecor(&x, &y, d), 1);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 3);
  x = 20;
  y = 20;
  EXPECT_EQ(GetDecor(&x, &y, d), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(GetDecor(&x, &y, nullptr), 0);
  LL_Remove(&curmap->matrix[ytab[3] + 3], d);
  d->flags &= ~IS_DECOR;
  LL_Add(&curmap->anchor->next, d);
}

TEST_F(MapTest, CentreMapOnALargeObject) {
  OBJECT o{};
  o.flags = IS_LARGE;
  o.w = 48;
  o.h = 80;
  o.x = 10;
  o.y = 10;
  CentreMap(&o);
  EXPECT_EQ(o.mw, 2);
  EXPECT_EQ(o.mh, 3);
  EXPECT_EQ(mapx, 11);
  EXPECT_EQ(mapy, 11);
  EXPECT_EQ(mapx2, 11 + VSW - 1);
  o.x = -5;
  CentreMap(&o);
  EXPECT_EQ(mapx, 0);
}

TEST_F(MapTest, AnchorChainOrder) {
  OBJECT *a = Make("key"), *b = Make("key"), *c = Make("key");
  strcpy(a->personalname, "a");
  strcpy(b->personalname, "b");
  strcpy(c->personalname, "c");
  EXPECT_EQ(OB_Previous(b), a);
  EXPECT_EQ(OB_Previous(a), curmap->anchor);
  EXPECT_EQ(OB_Back(c), 0);
  EXPECT_EQ(ChainNames(curmap->anchor->next), "a c b");
  EXPECT_EQ(OB_Back(a), 0);  // the first stays
  EXPECT_EQ(OB_Fore(a), 0);
  EXPECT_EQ(ChainNames(curmap->anchor->next), "c a b");
  EXPECT_EQ(OB_Fore(b), 0);  // the last stays
  EXPECT_EQ(ChainNames(curmap->anchor->next), "c a b");
  EXPECT_EQ(OB_Fore(nullptr), 2);
  EXPECT_EQ(OB_Back(curmap->anchor), 3);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        OBJECT stray{};
        OB_Previous(&stray);
      },
      testing::ExitedWithCode(1), "OB_Previous: Ah shit");
}

TEST_F(MapTest, BitTables) {
  unsigned char table[8] = {};
  cmap_width = 2;
  SetBit_C(9, 2, table);
  EXPECT_EQ(table[5], 2);
  EXPECT_NE(GetBit_C(9, 2, table), 0);
  EXPECT_EQ(GetBit_C(8, 2, table), 0);
  ResetBit_C(9, 2, table);
  EXPECT_EQ(table[5], 0);
}

}  // namespace

namespace {

// A second map of another size must not reuse the first one's smaller layers.
TEST(MapAlloc, AnotherSizeGetsFreshLayers) {
  MAP m{};
  MAP_Alloc(&m, 4, 4);
  OBJECT *anchor = m.anchor;
  MAP_Alloc(&m, 64, 32);
  EXPECT_EQ(m.anchor, anchor);
  EXPECT_EQ(m.width, 64);
  EXPECT_EQ(m.height, 32);
  // Every square of the larger map is writable (ASan reports it otherwise).
  for (long i = 0; i < 64L * 32; i++) {
    m.tiles[i] = 7;
    m.matrix[i] = nullptr;
    m.roof[i] = m.light[i] = m.lightstate[i] = 1;
  }
  EXPECT_EQ(ytab[31], 31 * 64);
  MAP_Free(&m);
}

}  // namespace
