// World view's logic on map records: the scroll clamp, where a block lands
// and what it paints, the overview colours and the neighbour labels.
#include <cstring>

#include "editorfix.h"
#include "gui/gui.h"

namespace {

using WorldView = EditorTest;

TEST(WorldViewScroll, ClampsToTheMapAndToZero) {
  const struct {
    int scroll, side, want;
  } cases[] = {
      {0, 1000, 0},   {600, 1000, 600}, {632, 1000, 616}, {9999, 1000, 616},
      {-16, 1000, 0}, {16, 384, 0},     {16, 100, 0},     {-32, 5, 0},
  };
  for (auto &c : cases) EXPECT_EQ(BM_ClampScroll(c.scroll, c.side), c.want) << c.scroll << " on " << c.side;
}

TEST(WorldViewBlock, EndsInsideTheMapAndNeverBelowZero) {
  const struct {
    int cell, side, block, want;
  } cases[] = {
      {98, 100, 8, 92}, {0, 100, 8, 0},  {50, 100, 32, 50}, {90, 100, 32, 68},
      {3, 5, 8, 0},     {19, 20, 8, 12}, {19, 20, 32, 0},   {0, 1, 32, 0},
  };
  for (auto &c : cases)
    EXPECT_EQ(BM_BlockOrigin(c.cell, c.side, c.block), c.want) << c.cell << " on " << c.side << " block " << c.block;
}

int painted_count;
void count_painted(int, int) { painted_count++; }

struct PaintCase {
  int w, h, cx, cy, block;
  int x0, y0, x1, y1;  // painted rectangle, inclusive
};

TEST_F(WorldView, BlockPaintsExactlyItsCellsClippedToTheMap) {
  const PaintCase cases[] = {
      {100, 100, 98, 10, 8, 92, 10, 99, 17},  // two cells from the right edge
      {20, 20, 15, 15, 8, 12, 12, 19, 19},
      {20, 20, 4, 4, 32, 0, 0, 19, 19},      // the whole map, smaller than the block
      {5, 5, 3, 3, 8, 0, 0, 4, 4},
      {5, 5, 0, 0, 32, 0, 0, 4, 4},
      {40, 40, 39, 0, 32, 8, 0, 39, 31},
  };
  for (const PaintCase &c : cases) {
    Map(c.w, c.h, TILE_GREEN);
    g_bugs.clear();
    painted_count = 0;
    int x0 = BM_BlockOrigin(c.cx, c.w, c.block), y0 = BM_BlockOrigin(c.cy, c.h, c.block);
    int n = BM_PaintBlock(x0, y0, c.block, TILE_RED, count_painted);
    int want = (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1);
    EXPECT_EQ(n, want);
    EXPECT_EQ(painted_count, want);
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        ASSERT_EQ(curmap->tiles[y * c.w + x], in ? TILE_RED : TILE_GREEN)
            << c.w << "x" << c.h << " click " << c.cx << "," << c.cy << " cell " << x << "," << y;
      }
    EXPECT_TRUE(g_bugs.empty()) << "nothing is written off the map";
  }
}

TEST_F(WorldView, OverviewColoursComeFromTheFirstFrame) {
  EXPECT_EQ(BM_TileColour(TILE_RED), COL_RED);
  EXPECT_EQ(BM_TileColour(TILE_ANIM), COL_ANIM[0]);
  EXPECT_EQ(BM_TileColour(NO_TILE), QLG_BLUE);
  // Numbers that no loaded tile has (old files, prefabs) get one fixed colour.
  EXPECT_EQ(BM_TileColour(TILE_COUNT), BM_TileColour(60000));
  EXPECT_EQ(BM_TileColour(TILE_COUNT), QLG_RED);
}

TEST(WorldViewSmall, OnePixelStandsForWidthOver64Cells) {
  EXPECT_EQ(BM_SmallStep(1000), 15);
  EXPECT_EQ(BM_SmallStep(128), 2);
  EXPECT_EQ(BM_SmallStep(64), 1);
  EXPECT_EQ(BM_SmallStep(20), 1) << "maps narrower than 64 map one cell to a pixel";
  EXPECT_EQ(BM_SmallStep(1), 1);
}

TEST(WorldViewLabels, NeighbourNumbersAreCutNeverOverflowed) {
  const struct {
    int number;
    const char *want;
  } cases[] = {
      {0, "None  "}, {2, "     2"}, {9999, "  9999"}, {123456, "123456"},
      {1234567, "123456"}, {-2147483647 - 1, "-21474"},
  };
  for (auto &c : cases) {
    char buf[7 + 4];
    memset(buf, 'Z', sizeof buf);
    BM_NeighbourLabel(buf, 7, c.number);
    EXPECT_STREQ(buf, c.want) << c.number;
    for (size_t k = 7; k < sizeof buf; k++) EXPECT_EQ(buf[k], 'Z') << "written past the label for " << c.number;
  }
}

}  // namespace
