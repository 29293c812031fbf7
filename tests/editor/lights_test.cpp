// Lights mode's own behaviour: the four display tabs, what the view shows
// with each, and the darkness preview as the game computes it.
#include "editor/lights.h"

#include <allegro.h>

#include <algorithm>
#include <vector>

#include "layerfix.h"
#include "media/media.h"
#include "scriptedinput.h"

namespace {

class Lights : public LayerModeFixture {
 protected:
  void SetUp() override {
    LayerModeFixture::SetUp();
    Init(kLightsMode);
  }
  // Which of the four display tabs are down, by label.
  std::vector<std::string> Down() const {
    std::vector<std::string> down;
    for (const char *t : {"Off", "1/2", "On ", "Preview Light"})
      if (const ZG_CONTROL *c = Control(t); c && c->state == ZG_DOWN) down.push_back(t);
    return down;
  }
  std::vector<uint8_t> Lights_() const { return std::vector<uint8_t>(curmap->light, curmap->light + curmap->width * curmap->height); }
  // A 16-bit pixel darkened by d as the 16-bit table does: d / 8 steps of 8
  // off each component, worked out from the components.
  static int Darkened(int pixel, int d) {
    int level = 8 * (d / 8);
    int v = makecol16(std::max(getr16(pixel) - level, 0), std::max(getg16(pixel) - level, 0),
                      std::max(getb16(pixel) - level, 0));
    return v == 0 && pixel != 0 ? 1 : v;
  }
};

TEST_F(Lights, DisplayTabsStandAtTheirPlaces) {
  Open();
  const struct {
    const char *text;
    int x, y;
  } want[] = {{"Off", 486, 104}, {"1/2", 526, 104}, {"On ", 566, 104}, {"Preview Light", 486, 136}};
  for (auto &w : want) {
    const ZG_CONTROL *c = Control(w.text, w.x, w.y);
    ASSERT_NE(c, nullptr) << w.text;
    EXPECT_EQ(c->kind, ZG_TAB) << w.text;
  }
  EXPECT_EQ(Down(), std::vector<std::string>{"1/2"}) << "lightdepth starts at 128";
}

// Each tab sets the display, exactly one tab is down afterwards, and the
// light grid never changes.
TEST_F(Lights, EachTabSetsTheDisplayAndMarksItselfAlone) {
  SetGrid(0, 0, 1);
  SetGrid(3, 2, 7);
  Open();
  const std::vector<uint8_t> grid = Lights_();
  const struct {
    const char *tab;
    int depth, preview;
  } steps[] = {{"Off", 0, 0},           {"On ", 255, 0}, {"Preview Light", 0, 1}, {"1/2", 128, 0},
               {"Preview Light", 0, 1}, {"Off", 0, 0},   {"Off", 0, 0}};
  for (auto &s : steps) {
    ClickButton(s.tab);
    EXPECT_EQ(lightdepth, s.depth) << s.tab;
    EXPECT_EQ(preview_light, s.preview) << s.tab;
    EXPECT_EQ(Down(), std::vector<std::string>{s.tab});
    EXPECT_EQ(Lights_(), grid) << "changing the display after " << s.tab << " changed the grid";
  }
}

TEST_F(Lights, EntryMarksTheCurrentDisplayAndMendsAnOddDepth) {
  const struct {
    int depth, preview;
    const char *down;
    int depth_after;
  } cases[] = {{0, 0, "Off", 0},   {255, 0, "On ", 255}, {128, 0, "1/2", 128},
               {77, 0, "1/2", 128}, {0, 1, "Preview Light", 0}, {77, 1, "Preview Light", 77}};
  for (auto &c : cases) {
    lightdepth = c.depth;
    preview_light = c.preview;
    focus = FOCUS_NONE;
    Open();
    EXPECT_EQ(Down(), std::vector<std::string>{c.down}) << c.depth << "/" << c.preview;
    EXPECT_EQ(lightdepth, c.depth_after) << c.depth << "/" << c.preview;
  }
}

// "Off" shows the plain map, "1/2" the patches half transparent, "On " the
// patches opaque, "Preview Light" the darkness: ambient 125 where no light
// falls, the light's intensity less where one does.
TEST_F(Lights, TheViewShowsTheLightsAsTheDisplaySays) {
  const int light = 6, intensity = LightIntensity(light);
  SetGrid(1, 1, light);
  Open();
  const int grey = FixColour(intensity, intensity, intensity);

  ClickButton("Off");
  EXPECT_EQ(ViewCell(1, 1), COL_GREEN);
  ClickButton("1/2");
  int half = ViewCell(1, 1);
  EXPECT_NE(half, COL_GREEN);
  EXPECT_NE(half, grey);
  EXPECT_GT(getr16(half), 0) << "half of the grey patch";
  EXPECT_GT(getg16(half), getr16(half)) << "half of the green tile";
  EXPECT_EQ(ViewCell(0, 0), COL_GREEN) << "only the lit cell changes";
  ClickButton("On ");
  EXPECT_EQ(ViewCell(1, 1), grey);
  ClickButton("Preview Light");
  EXPECT_EQ(ViewCell(0, 0), Darkened(COL_GREEN, DARKEN_AMBIENT));
  EXPECT_EQ(ViewCell(1, 1), Darkened(COL_GREEN, DARKEN_AMBIENT - intensity));
  EXPECT_NE(ViewCell(0, 0), ViewCell(1, 1));
  // And back: "Off" ends the preview and shows the map without lights.
  ClickButton("Off");
  EXPECT_EQ(preview_light, 0);
  EXPECT_EQ(ViewCell(1, 1), COL_GREEN);
  EXPECT_EQ(ViewCell(0, 0), COL_GREEN);
  EXPECT_EQ(getpixel(swapscreen, VIEW_X + 48, VIEW_Y + 48), COL_GREEN) << "the view on screen too";
}

// The cases of the darkness preview through the mode: two lights of 100
// overlapping on the ambient 125 leave no darkness, a number past the table
// (from a damaged or older light file) is skipped, and Allegro's colour map
// is what it was.
TEST_F(Lights, ThePreviewAddsLightsSkipsUnknownNumbersAndRestoresTheColourMap) {
  BITMAP *wide = create_bitmap_ex(8, 64, 32);
  clear_to_color(wide, 100);
  BITMAP *was = LTlist[2].bitmap;
  LTlist[2].bitmap = wide;
  Use(5);
  SetGrid(0, 0, 2);
  SetGrid(1, 0, 2);   // overlaps the first on cell (1, 0)
  SetGrid(4, 4, 200); // past the table
  SetGrid(5, 4, 5);   // just past it
  COLOR_MAP mine;
  COLOR_MAP *before = color_map;
  color_map = &mine;
  preview_light = 1;
  Open();
  EXPECT_EQ(ViewCell(0, 0), Darkened(COL_GREEN, 25));
  EXPECT_EQ(ViewCell(1, 0), COL_GREEN) << "100 + 100 of light on 125 of darkness";
  EXPECT_EQ(ViewCell(2, 0), Darkened(COL_GREEN, 25));
  EXPECT_EQ(ViewCell(4, 4), Darkened(COL_GREEN, DARKEN_AMBIENT));
  EXPECT_EQ(ViewCell(5, 4), Darkened(COL_GREEN, DARKEN_AMBIENT));
  EXPECT_EQ(color_map, &mine);
  color_map = before;
  LTlist[2].bitmap = was;
  destroy_bitmap(wide);
}

TEST_F(Lights, TheViewShowsObjectsAsToggledButNoRoofs) {
  curmap->roof[0] = 1;
  l_proj = 1;
  Place(1, 0, 32, 32);
  lightdepth = 0;
  Open();
  EXPECT_EQ(ViewCell(0, 0), COL_GREEN) << "no roofs in the Lights mode";
  EXPECT_EQ(ViewCell(1, 0), COL_OBJECT);
  ClickButton("Sprites OFF");
  EXPECT_EQ(ViewCell(1, 0), COL_GREEN);
}

TEST_F(Lights, LargeLightsAreShrunkIntoTheirSlot) {
  BITMAP *big = create_bitmap_ex(8, 96, 96);
  clear_to_color(big, 0);
  circlefill(big, 48, 48, 40, 200);
  BITMAP *was = LTlist[1].bitmap;
  LTlist[1].bitmap = big;
  Use(3);
  Open();
  EXPECT_EQ(SlotPixel(1), FixColour(200, 200, 200)) << "the glow's middle in the slot's middle";
  EXPECT_EQ(getpixel(swapscreen, 33 + 34 + 1, 401 + 1), QLG_BLACK) << "its dark corner is see-through";
  EXPECT_EQ(SlotPixel(2), EntryColour(2));
  LTlist[1].bitmap = was;
  destroy_bitmap(big);
}

}  // namespace
