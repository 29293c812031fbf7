#include "layerfix.h"

#include <allegro.h>

#include <cstring>

#include "editor/lights.h"
#include "editor/roof.h"
#include "media/media.h"
#include "resources/resources.h"
#include "scriptedinput.h"

const LayerModeCase kRoofMode = {"Roof", KEY_4, FOCUS_ROOF, &TL_paint, true};
const LayerModeCase kLightsMode = {"Lights", KEY_5, FOCUS_LIGHTS, &LT_paint, false};

std::vector<std::string> LayerModeFixture::asked;
std::vector<int> LayerModeFixture::typed;

int RoofColour(int n) { return FixColour((n * 8) & 0xF8, 128, ((n / 32) * 8) & 0xF8); }
int LightIntensity(int n) { return 20 + (n * 7) % 230; }

namespace {

std::vector<ROOFTILE> roofs;
std::vector<LIGHTMAP> lights;

void build_tables() {
  if (!roofs.empty()) return;
  roofs.assign(LAYER_ENTRIES + 1, ROOFTILE{});
  lights.assign(LAYER_ENTRIES + 1, LIGHTMAP{});
  for (int n = 1; n < LAYER_ENTRIES; n++) {
    BITMAP *b = create_bitmap_ex(16, 32, 32);
    clear_to_color(b, RoofColour(n));
    roofs[n].image = get_rle_sprite(b);
    roofs[n].w = roofs[n].h = 32;
    destroy_bitmap(b);
    lights[n].bitmap = create_bitmap_ex(8, 32, 32);
    clear_to_color(lights[n].bitmap, LightIntensity(n));
  }
}

int fake_value(int, int, int min, int max, int def) {
  LayerModeFixture::asked.push_back(std::to_string(min) + "-" + std::to_string(max) + " def " + std::to_string(def));
  if (LayerModeFixture::typed.empty()) return def;
  int v = LayerModeFixture::typed.front();
  LayerModeFixture::typed.erase(LayerModeFixture::typed.begin());
  return v;
}

}  // namespace

void LayerModeFixture::SetUp() {
  EditorTest::SetUp();
  build_tables();
  saved_rt_ = RTlist;
  saved_rtot_ = RTtot;
  saved_lt_ = LTlist;
  saved_ltot_ = LTtot;
  RTlist = roofs.data();
  LTlist = lights.data();
  RTtot = LTtot = 20;

  ZG_Init(128);
  scripted::Start();
  LP_input_value = fake_value;
  asked.clear();
  typed.clear();
  for (LAYER_PAINT *p : {&TL_paint, &LT_paint}) {
    p->l = p->r = p->stripstart = 0;
    std::memset(p->screen, 0, sizeof p->screen);
  }
  lightdepth = 128;
  preview_light = 0;
  s_proj = 1;
  l_proj = 0;
  focus = FOCUS_NONE;
  EdUpdateFunc = nullptr;
  Map(20, 20, TILE_GREEN);
}

void LayerModeFixture::TearDown() {
  scripted::Stop();
  LP_input_value = InputIntegerValue;
  RTlist = saved_rt_;
  RTtot = saved_rtot_;
  LTlist = saved_lt_;
  LTtot = saved_ltot_;
  lightdepth = 128;
  preview_light = 0;
  EditorTest::TearDown();
}

void LayerModeFixture::Init(const LayerModeCase &m) { mode_ = &m; }

void LayerModeFixture::Use(int n) { (mode_->roof ? RTtot : LTtot) = n; }

void LayerModeFixture::Open() {
  focus = FOCUS_NONE;
  AB_GoFocal();
  scripted::Press(mode_->key);
  ASSERT_EQ(focus, mode_->focus);
}

int LayerModeFixture::Grid(int cx, int cy) const {
  const uint8_t *g = mode_->roof ? curmap->roof : curmap->light;
  return g[cy * curmap->width + cx];
}

void LayerModeFixture::SetGrid(int cx, int cy, int v) {
  uint8_t *g = mode_->roof ? curmap->roof : curmap->light;
  g[cy * curmap->width + cx] = static_cast<uint8_t>(v);
}

int LayerModeFixture::Count(int v) const {
  int n = 0;
  for (int cy = 0; cy < curmap->height; cy++)
    for (int cx = 0; cx < curmap->width; cx++) n += Grid(cx, cy) == v;
  return n;
}

int LayerModeFixture::EntryColour(int n) const {
  if (n == 0) return QLG_BLACK;
  if (mode_->roof) return RoofColour(n);
  int v = LightIntensity(n);
  return FixColour(v, v, v);
}

const ZG_CONTROL *LayerModeFixture::Control(const char *text, int x, int y) const {
  for (int k = 0; k < ZGtot; k++) {
    const ZG_CONTROL &c = ZGlist[k];
    if (!(c.flags & ZG_INUSE) || strcmp(c.text, text) != 0) continue;
    if (x >= 0 && (c.left != x || c.top != y)) continue;
    return &c;
  }
  return nullptr;
}

void LayerModeFixture::ClickButton(const char *text, int button, int x, int y) {
  const ZG_CONTROL *c = Control(text, x, y);
  ASSERT_NE(c, nullptr) << text;
  scripted::Click(c->left + 4, c->top + 4, button);
}
