#include "editorfix.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/quillib.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"

std::vector<std::string> g_bugs;

bool BugSeen(const std::string &fragment) {
  for (auto &b : g_bugs)
    if (b.find(fragment) != std::string::npos) return true;
  return false;
}

int COL_EYESORE, COL_WARNING, COL_RED, COL_GREEN, COL_ANIM[ANIM_FRAMES], COL_ROOF, COL_OBJECT;

int FixColour(int r, int g, int b) { return makecol16(r, g, b); }

namespace {

class LogEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/mw_editor_XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::string txt = dir_ + "/bootlog.txt", prv = dir_ + "/bootlog.prv";
    ilog_start(txt.c_str(), prv.c_str());
    ilog_printf = ilog_quiet;
    quil_bugconsole = [](const char *m) { g_bugs.push_back(m); };
  }
  void TearDown() override {
    ilog_stop();
    std::string cmd = "rm -rf " + dir_;
    if (system(cmd.c_str())) {
    }
  }

 private:
  std::string dir_;
};

testing::Environment *const log_env = testing::AddGlobalTestEnvironment(new LogEnvironment);

BITMAP *filled(int w, int h, int colour, int depth = 16) {
  BITMAP *b = create_bitmap_ex(depth, w, h);
  clear_to_color(b, colour);
  return b;
}

// A sprite whose picture is one colour.
SPRITE *make_sprite(int w, int h, int colour) {
  SPRITE *s = static_cast<SPRITE *>(calloc(1, sizeof(SPRITE)));
  BITMAP *b = filled(w, h, colour);
  s->image = get_rle_sprite(b);
  destroy_bitmap(b);
  s->keycol = colour;
  s->w = w;
  s->h = h;
  s->area = w * h;
  return s;
}

SEQUENCE *make_sequence(const std::vector<SPRITE *> &frames, int speed) {
  SEQUENCE *q = static_cast<SEQUENCE *>(calloc(1, sizeof(SEQUENCE)));
  q->frame = static_cast<SPRITE **>(calloc(frames.size() + 1, sizeof(SPRITE *)));
  for (size_t k = 0; k < frames.size(); k++) q->frame[k] = frames[k];
  q->frames = static_cast<int>(frames.size());
  q->speed = static_cast<unsigned char>(speed);
  q->translucency = 128;
  return q;
}

bool built = false;
std::vector<OBJECT *> placed;

void build_tables() {
  if (built) return;
  built = true;
  COL_EYESORE = FixColour(255, 0, 200);
  COL_WARNING = FixColour(255, 255, 0);
  COL_RED = FixColour(200, 0, 0);
  COL_GREEN = FixColour(0, 200, 0);
  COL_ANIM[0] = FixColour(0, 0, 100);
  COL_ANIM[1] = FixColour(0, 0, 160);
  COL_ANIM[2] = FixColour(0, 0, 240);
  COL_ROOF = FixColour(120, 60, 0);
  COL_OBJECT = FixColour(250, 250, 250);

  TIlist = static_cast<TILE *>(calloc(TILE_COUNT + 1, sizeof(TILE)));
  TItot = TILE_COUNT;
  TIlist[TILE_RED].form = make_sequence({make_sprite(32, 32, COL_RED)}, 0);
  TIlist[TILE_GREEN].form = make_sequence({make_sprite(32, 32, COL_GREEN)}, 0);
  TIlist[TILE_ANIM].form = make_sequence(
      {make_sprite(32, 32, COL_ANIM[0]), make_sprite(32, 32, COL_ANIM[1]), make_sprite(32, 32, COL_ANIM[2])},
      ANIM_SPEED);
  for (int t = 0; t < TILE_COUNT; t++) TIlist[t].step = 1;

  RTlist = static_cast<ROOFTILE *>(calloc(3, sizeof(ROOFTILE)));
  RTtot = 2;
  BITMAP *roof = filled(32, 32, COL_ROOF);
  RTlist[1].image = get_rle_sprite(roof);
  destroy_bitmap(roof);

  LTlist = static_cast<LIGHTMAP *>(calloc(3, sizeof(LIGHTMAP)));
  LTtot = 2;
  LTlist[1].bitmap = filled(32, 32, 100, 8);
}

}  // namespace

void EditorTest::SetUp() {
  if (!system_driver) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  }
  set_color_depth(16);
  zar_bpp = 16;
  zar_transparent = makecol16(255, 0, 255);
  zar_black = makecol16(0, 0, 0);
  if (!swapscreen) swapscreen = create_bitmap(640, 480);
  if (!gamewin) gamewin = create_bitmap(256, 256);
  if (!lightsmap) lightsmap = create_bitmap(256, 256);
  if (!darkmap) darkmap = create_bitmap_ex(8, 256, 256);
  static bool lit = false;
  if (!lit) {
    darken_init(16);
    lit = true;
  }
  build_tables();
  if (!eyesore) eyesore = filled(32, 32, COL_EYESORE);
  if (!warning) warning = filled(32, 32, COL_WARNING);
  // What ZG_Init and InitGfx would set for the drawing code.
  ScrMaxX = 640;
  ScrMaxY = 480;
  QLG_BLUE = makecol16(0, 0, 200);
  QLG_RED = makecol16(200, 0, 0);
  QLG_WHITE = makecol16(255, 255, 255);
  QLG_YELLOW = makecol16(255, 255, 0);
  QLG_BLACK = makecol16(0, 0, 0);
  clear_to_color(swapscreen, 0);
  memset(editor_tip, 0, sizeof editor_tip);
  mapx = mapy = 0;
  VSW = VSH = 8;
  objsel = schsel = nullptr;
  s_proj = 1;
  sx_proj = 1;
  ow_proj = 0;
  preview_light = 0;
  g_bugs.clear();
  curmap = &worldcache;
  Map(20, 20);
}

void EditorTest::TearDown() {
  if (curmap->matrix)
    for (int k = 0; k < curmap->width * curmap->height; k++) curmap->matrix[k] = nullptr;
  for (OBJECT *o : placed) free(o);
  placed.clear();
  MAP_Free(&worldcache);
}

void EditorTest::Map(int w, int h, int tile) {
  if (curmap->matrix)
    for (int k = 0; k < curmap->width * curmap->height; k++) curmap->matrix[k] = nullptr;
  MAP_Free(&worldcache);
  MAP_Alloc(&worldcache, w, h);
  for (int k = 0; k < w * h; k++) worldcache.tiles[k] = static_cast<uint16_t>(tile);
}

OBJECT *EditorTest::Place(int cx, int cy, int w, int h, uint32_t flags) {
  if (cx < 0 || cy < 0 || cx >= curmap->width || cy >= curmap->height) return nullptr;
  OBJECT *o = static_cast<OBJECT *>(calloc(1, sizeof(OBJECT)));
  o->flags = flags;
  o->form = make_sequence({make_sprite(w, h, COL_OBJECT)}, 0);
  o->w = w;
  o->h = h;
  o->x = cx;
  o->y = cy;
  OBJECT **head = &curmap->matrix[cy * curmap->width + cx];
  o->next = *head;
  *head = o;
  placed.push_back(o);
  return o;
}

int EditorTest::ViewCell(int col, int row) const { return getpixel(gamewin, col * 32 + 16, row * 32 + 16); }
