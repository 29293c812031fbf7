// The map view: the view origin kept on the map, the tile pictures, the
// animation, the projections and the grid accessors, on maps larger and
// smaller than the view.
#include <allegro.h>

#include "editorfix.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"

namespace {

using MapView = EditorTest;

struct ClampCase {
  int w, h;          // map size
  int x, y;          // origin asked for
  int want_x, want_y;
};

TEST_F(MapView, ViewOriginStaysOnTheMapWhateverSetIt) {
  const ClampCase cases[] = {
      {20, 20, 0, 0, 0, 0},        {20, 20, 12, 12, 12, 12},  {20, 20, 13, 19, 12, 12},
      {20, 20, 350, -40, 12, 0},   {5, 5, 3, 4, 0, 0},        {5, 5, -1, -1, 0, 0},
      {8, 8, 1, 1, 0, 0},          {9, 30, 5, 25, 1, 22},     {100, 1, 97, 0, 92, 0},
  };
  for (const ClampCase &c : cases) {
    Map(c.w, c.h);
    mapx = c.x;
    mapy = c.y;
    EditorClampView();
    EXPECT_EQ(mapx, c.want_x) << c.w << "x" << c.h << " asked " << c.x << "," << c.y;
    EXPECT_EQ(mapy, c.want_y) << c.w << "x" << c.h << " asked " << c.x << "," << c.y;
    EXPECT_EQ(mapx2, mapx + 7);
    EXPECT_EQ(mapy2, mapy + 7);
  }
}

TEST_F(MapView, EditorViewIsEightByEightWhateverTheOptionsSay) {
  VSW = 12;
  VSH = 3;
  EditorInit();
  EXPECT_EQ(VSW, 8);
  EXPECT_EQ(VSH, 8);
}

TEST_F(MapView, EmptyCellsShowEyesoreAndUnknownTilesWarning) {
  WriteMap(0, 0, NO_TILE);
  WriteMap(1, 0, TILE_COUNT);      // just past the table
  WriteMap(2, 0, 4000);
  WriteMap(3, 0, TILE_RED);
  DrawMap(0, 0, 0, 0, 0);
  EXPECT_EQ(ViewCell(0, 0), COL_EYESORE);
  EXPECT_EQ(ViewCell(1, 0), COL_WARNING);
  EXPECT_EQ(ViewCell(2, 0), COL_WARNING);
  EXPECT_EQ(ViewCell(3, 0), COL_RED);
  EXPECT_EQ(ViewCell(4, 0), COL_GREEN);
  // The view lands on the work screen at (32, 72).
  EXPECT_EQ(getpixel(swapscreen, 32 + 16, 72 + 16), COL_EYESORE);
  EXPECT_EQ(getpixel(swapscreen, 32 + 3 * 32 + 16, 72 + 16), COL_RED);
  EXPECT_STREQ(mapxstr, "X:     0");
}

TEST_F(MapView, MapSmallerThanTheViewIsDrawnWhereItExists) {
  Map(5, 3, TILE_RED);
  DrawMap(0, 0, 1, 1, 1);
  EXPECT_EQ(ViewCell(4, 2), COL_RED);
  EXPECT_EQ(ViewCell(5, 2), zar_black);
  EXPECT_EQ(ViewCell(4, 3), zar_black);
  EXPECT_EQ(ViewCell(7, 7), zar_black);
  EXPECT_TRUE(g_bugs.empty()) << g_bugs.front();
}

TEST_F(MapView, PositionFieldsShowTheCornerAndNeverOverflow) {
  Map(40, 40);
  DrawMap(32, 7, 0, 0, 0);
  EXPECT_STREQ(mapxstr, "X:    32");
  EXPECT_STREQ(mapystr, "Y:     7");
  DrawMap(1234567, -99999, 0, 0, 0);  // nothing on the map there
  EXPECT_EQ(strlen(mapxstr), 8u);
  EXPECT_EQ(strlen(mapystr), 8u);
}

TEST_F(MapView, AnimatedTileStepsOneFrameEverySpeedTicksAndWraps) {
  WriteMap(0, 0, TILE_ANIM);
  const int want[] = {0, 0, 1, 1, 2, 2, 0, 0, 1};
  for (int tick = 0; tick < 9; tick++) {
    EXPECT_EQ(editor_tip[TILE_ANIM], want[tick]) << "tick " << tick;
    DrawMap(0, 0, 0, 0, 0);
    EXPECT_EQ(ViewCell(0, 0), COL_ANIM[want[tick]]) << "tick " << tick;
    EditorAnimateTiles();
  }
  EXPECT_EQ(editor_tip[TILE_RED], 0) << "a one-frame tile stays on its frame";
}

TEST_F(MapView, RoofsAndLightsOutsideTheirTablesAreSkipped) {
  WriteRoof(0, 0, 1);
  WriteRoof(1, 0, RTtot);   // not a roof tile
  WriteRoof(2, 0, 255);
  WriteLight(0, 1, LTtot);  // not a light map
  WriteLight(1, 1, 250);
  DrawMap(0, 0, 0, 1, 1);
  EXPECT_EQ(ViewCell(0, 0), COL_ROOF);
  EXPECT_EQ(ViewCell(1, 0), COL_GREEN);
  EXPECT_EQ(ViewCell(2, 0), COL_GREEN);
  EXPECT_EQ(ViewCell(0, 1), COL_GREEN);
  EXPECT_EQ(ViewCell(1, 1), COL_GREEN);
  preview_light = 1;  // the darkness preview skips them too
  DrawMap(0, 0, 0, 0, 1);
  int dark = ViewCell(0, 1);
  EXPECT_EQ(dark, ViewCell(1, 1));
  EXPECT_NE(dark, COL_GREEN) << "unlit cells are darkened";
}

TEST_F(MapView, LightPatchBrightensOnlyItsCell) {
  WriteLight(2, 2, 1);
  DrawMap(0, 0, 0, 0, 1);
  int lit = ViewCell(2, 2);
  EXPECT_NE(lit, COL_GREEN);
  EXPECT_GT(getr16(lit), getr16(COL_GREEN)) << "a grey patch over green adds red";
  EXPECT_EQ(ViewCell(3, 2), COL_GREEN);
}

TEST_F(MapView, LargeObjectAboveAndLeftOfTheViewReachesIntoIt) {
  Map(40, 40);
  Place(18, 18, 96, 96);  // covers 18..20: two cells into a view at 20,20
  mapx = mapy = 20;
  DrawMap(20, 20, 1, 0, 0);
  EXPECT_EQ(ViewCell(0, 0), COL_OBJECT);
  EXPECT_EQ(ViewCell(1, 0), COL_GREEN);
}

TEST_F(MapView, LargeObjectNearTheMapEdgeIsDrawnToo) {
  Place(3, 0, 96, 32);  // columns 3..5; the view starts at column 5
  mapx = 5;
  mapy = 0;
  DrawMap(5, 0, 1, 0, 0);
  EXPECT_EQ(ViewCell(0, 0), COL_OBJECT);
  EXPECT_EQ(ViewCell(1, 0), COL_GREEN);
}

TEST_F(MapView, OnlyObjectsNamedLikeTheSelectionWhenAsked) {
  OBJECT *a = Place(1, 1, 32, 32);
  OBJECT *b = Place(2, 1, 32, 32);
  a->name = const_cast<char *>("villager");
  b->name = const_cast<char *>("guard");
  objsel = a;
  sx_proj = 0;
  DrawMap(0, 0, 1, 0, 0);
  EXPECT_EQ(ViewCell(1, 1), COL_OBJECT);
  EXPECT_EQ(ViewCell(2, 1), COL_GREEN);
  // The selected object is outlined in white from its cell's corner.
  EXPECT_EQ(getpixel(gamewin, 32, 32), QLG_WHITE);
  EXPECT_EQ(getpixel(gamewin, 63, 63), QLG_WHITE);
}

TEST_F(MapView, AccessorsRefuseCellsOffTheMap) {
  Map(5, 5, TILE_RED);
  const int off[][2] = {{5, 0}, {0, 5}, {-1, 0}, {0, -1}, {100000, 100000}};
  for (auto &c : off) {
    g_bugs.clear();
    WriteMap(c[0], c[1], TILE_GREEN);
    WriteRoof(c[0], c[1], 1);
    WriteLight(c[0], c[1], 1);
    EXPECT_EQ(ReadMap(c[0], c[1]), NO_TILE);
    EXPECT_EQ(ReadRoof(c[0], c[1]), 0);
    EXPECT_EQ(ReadLight(c[0], c[1]), 0);
    EXPECT_EQ(g_bugs.size(), 6u) << c[0] << "," << c[1];
  }
  for (int k = 0; k < 25; k++) {
    EXPECT_EQ(curmap->tiles[k], TILE_RED);
    EXPECT_EQ(curmap->roof[k], 0);
    EXPECT_EQ(curmap->light[k], 0);
  }
  WriteMap(4, 4, TILE_GREEN);
  EXPECT_EQ(curmap->tiles[24], TILE_GREEN);
  EXPECT_EQ(ReadMap(4, 4), TILE_GREEN);
}

}  // namespace
