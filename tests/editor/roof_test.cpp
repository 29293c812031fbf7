// Roof mode's own behaviour: the view shows roofs always, objects as the
// toggle says and never lights; roof pictures fill their strip slots.
#include "editor/roof.h"

#include <allegro.h>

#include "layerfix.h"
#include "scriptedinput.h"

namespace {

class Roof : public LayerModeFixture {
 protected:
  void SetUp() override {
    LayerModeFixture::SetUp();
    Init(kRoofMode);
  }
};

TEST_F(Roof, TheViewShowsRoofsAndObjectsAsToggledButNoLights) {
  SetGrid(0, 0, 3);
  SetGrid(2, 0, 250);  // past the table: skipped
  curmap->light[1] = 1;
  lightdepth = 255;
  Place(1, 1, 32, 32);
  Open();
  EXPECT_EQ(ViewCell(0, 0), RoofColour(3));
  EXPECT_EQ(ViewCell(1, 0), COL_GREEN) << "no lights in the Roof mode";
  EXPECT_EQ(ViewCell(2, 0), COL_GREEN);
  EXPECT_EQ(ViewCell(1, 1), COL_OBJECT);
  ClickButton("Sprites OFF");
  EXPECT_EQ(s_proj, 0);
  EXPECT_EQ(ViewCell(1, 1), COL_GREEN) << "the toggle redraws without objects";
  EXPECT_EQ(getpixel(swapscreen, VIEW_X + 32 + 16, VIEW_Y + 32 + 16), COL_GREEN) << "and puts the view on screen";
  ClickButton("Sprites OFF");  // the label the toggle was made with
  EXPECT_EQ(ViewCell(1, 1), COL_OBJECT);
  // Painting shows at once.
  LP_Choose(TL_paint, 1, 4);
  scripted::Click(CellX(5), CellY(5));
  EXPECT_EQ(ViewCell(5, 5), RoofColour(4));
}

TEST_F(Roof, APictureLargerThanItsSlotStaysInIt) {
  BITMAP *b = create_bitmap_ex(16, 64, 32);
  clear_to_color(b, FixColour(250, 250, 0));
  RLE_SPRITE *wide = get_rle_sprite(b);
  destroy_bitmap(b);
  RLE_SPRITE *was = RTlist[1].image;
  RTlist[1].image = wide;
  Use(3);
  Open();
  EXPECT_EQ(SlotPixel(1), FixColour(250, 250, 0));
  EXPECT_EQ(SlotPixel(2), RoofColour(2)) << "the next slot shows its own roof";
  EXPECT_EQ(getpixel(swapscreen, 33 + 34 + 33, 401 + 16), QLG_BLACK) << "the gap between the slots is not drawn on";
  RTlist[1].image = was;
  destroy_rle_sprite(wide);
}

}  // namespace
