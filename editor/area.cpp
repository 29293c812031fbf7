// The area editor's screen, its handlers and its own dispatcher loop.
#include "editor/area.h"

#include <allegro.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/quillib.h"
#include "editor/editor.h"
#include "editor/objpick.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"

AREA_EDIT AR_state = {0, 0, 2, {}, {}, {-1, -1, -1, -1, -1, -1, -1, -1}, -1, -1};

namespace {

constexpr int CELL = 32;
constexpr int PICTURE_X = 64, PICTURE_Y = 112;
constexpr int LINES_X = 40, LINES_Y = 424, LINE_STEP = 8;

int dialog_integer(int min, int max, int def) { return InputIntegerValue(-1, -1, min, max, def); }
void dialog_template(const char *prompt, int last, const char *const *list, char *name, int size) {
  GetOBFromList(-1, -1, prompt, last, list, name, size);
}

OBJECT *current() { return &CHlist[AR_state.tmpl]; }

// Field k (0..7) of the current orientation: solid x, y, w, h, active x, y, w, h.
uint8_t &field_byte(int k) {
  AREARECT &r = k < 4 ? current()->solid[AR_state.vertical] : current()->active[AR_state.vertical];
  switch (k % 4) {
    case 0: return r.x;
    case 1: return r.y;
    case 2: return r.w;
    default: return r.h;
  }
}

template <int K>
void edit_field() {
  uint8_t &b = field_byte(K);
  b = static_cast<uint8_t>(ar_ask.integer(0, 255, b));
  AR_Refresh();
}

void draw_picture() {
  clear_to_color(gamewin, QLG_BLUE);
  const SEQDEF *s = SeqForFacing(current(), AR_state.facing);
  if (s && s->frames > 0 && s->frame && s->frame[0] && s->frame[0]->image)
    draw_rle_sprite(gamewin, s->frame[0]->image, 0, 0);
  if (s && s->overlay && s->overlay->image) draw_rle_sprite(gamewin, s->overlay->image, 0, 0);
  const AREARECT &solid = current()->solid[AR_state.vertical];
  const AREARECT &active = current()->active[AR_state.vertical];
  ClipBox(CELL * solid.x, CELL * solid.y, CELL * solid.w, CELL * solid.h, QLG_WHITE, gamewin);
  // One pixel inside its true outline, so that both show where they meet.
  ClipBox(CELL * active.x + 1, CELL * active.y + 1, CELL * active.w - 1, CELL * active.h - 1, QLG_RED, gamewin);
  gui_pointer_off();
  blit(gamewin, swapscreen, 0, 0, PICTURE_X, PICTURE_Y, gamewin->w, gamewin->h);
  gui_pointer_on();
}

void build_lines() {
  const OBJECT *t = current();
  const struct {
    const char *word;
    const AREARECT &r;
  } rows[4] = {{"setsolid      H", t->solid[AREA_H]},
               {"setsolid      V", t->solid[AREA_V]},
               {"setactivearea H", t->active[AREA_H]},
               {"setactivearea V", t->active[AREA_V]}};
  for (int k = 0; k < 4; k++)
    snprintf(AR_state.line[k], sizeof AR_state.line[k], "%s %d %d %d %d", rows[k].word, rows[k].r.x, rows[k].r.y,
             rows[k].r.w, rows[k].r.h);
  ZG_BlackPanel(36, 416, 256, 44);
  for (int k = 0; k < 4; k++) ZG_Text(LINES_X, LINES_Y + LINE_STEP * k, AR_state.line[k], QLG_WHITE);
}

void build_screen() {
  focus = FOCUS_SUBPAGE;
  AR_state.vertical = 0;
  AR_state.facing = 2;
  ZG_KillAll();
  ZG_Panel(0, 0, 640, 480);
  DrawScreenBox3D(32, 32, 608, 400);
  AR_state.tab_h = ZG_Tab(48, 48, "Horizontal", AR_Horizontal, nullptr, nullptr);
  AR_state.tab_v = ZG_Tab(152, 48, "Vertical", AR_Vertical, nullptr, nullptr);
  ZG_TextButton(240, 48, "Flip direction", AR_Flip, nullptr, nullptr);
  ZG_BlackPanel(62, 110, 260, 260);

  static const char *const labels[8] = {"SOLID X offset:",  "SOLID Y offset:",  "SOLID Width:",  "SOLID Height:",
                                        "ACTIVE X offset:", "ACTIVE Y offset:", "ACTIVE Width:", "ACTIVE Height:"};
  static const ZG_FUNC editors[8] = {edit_field<0>, edit_field<1>, edit_field<2>, edit_field<3>,
                                     edit_field<4>, edit_field<5>, edit_field<6>, edit_field<7>};
  for (int k = 0; k < 8; k++) {
    ZG_Text(384, 96 + 32 * k, labels[k], k < 4 ? QLG_WHITE : QLG_DARKRED);
    snprintf(AR_state.field[k], sizeof AR_state.field[k], "0  ");
    AR_state.field_id[k] = ZG_InputButton(524, 88 + 32 * k, AR_state.field[k], editors[k], nullptr, nullptr);
  }
  ZG_TextButton(368, 352, "New Object", AR_NewObject, nullptr, nullptr);
  ZG_TextButton(528, 352, "Quit", AR_Quit, nullptr, nullptr);
  ZG_AddKey(KEY_SPACE, AR_Flip);
  ZG_AddKey(KEY_ESC, AR_Quit);
  AR_Refresh();
}

}  // namespace

AREA_DIALOGS ar_ask = {dialog_integer, dialog_template};

void AR_DefaultDialogs() { ar_ask = {dialog_integer, dialog_template}; }

int AR_Find(const char *name) {
  int t = getnum4char(name);
  if (t < 0) quil_panic("Cannot find object called", name);
  return t;
}

void AR_Open(int tmpl) {
  AR_state.tmpl = tmpl;
  build_screen();
}

void AR_Refresh() {
  Init_Areas(current());
  ZG_ResetFocus(AR_state.vertical ? AR_state.tab_h : AR_state.tab_v);
  ZG_SetFocus(AR_state.vertical ? AR_state.tab_v : AR_state.tab_h);
  draw_picture();
  for (int k = 0; k < 8; k++) {
    snprintf(AR_state.field[k], sizeof AR_state.field[k], "%-3d", field_byte(k));
    ZG_UpdateText(AR_state.field_id[k], AR_state.field[k]);
  }
  build_lines();
}

void AR_Horizontal() {
  AR_state.vertical = 0;
  AR_state.facing = 2;
  AR_Refresh();
}

void AR_Vertical() {
  AR_state.vertical = 1;
  AR_state.facing = 1;
  AR_Refresh();
}

void AR_Flip() {
  AR_state.facing ^= 1;  // 0 <-> 1, 2 <-> 3
  AR_Refresh();
}

void AR_NewObject() {
  std::vector<std::string> names = OB_TemplateNames();
  std::vector<const char *> list = OB_ListOf(names);
  char name[64];
  snprintf(name, sizeof name, "%s", current()->name ? current()->name : "");
  for (char *p = name; *p; p++) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  ar_ask.pick_template("Choose a character:", static_cast<int>(list.size()) - 1, list.data(), name, sizeof name);
  int t = name[0] ? getnum4char(name) : -1;
  if (t >= 0) AR_state.tmpl = t;
  build_screen();
}

void AR_Quit() { running = 0; }

void AR_Report() {
  const OBJECT *t = current();
  ilog_printf("# The areas of %s, for its entry in SECTION: CHARACTERS:\n", t->name ? t->name : "?");
  for (int k = 0; k < 4; k++) ilog_printf("%s\n", AR_state.line[k]);
}

void EditArea(const char *name) {
  int t = AR_Find(name);
  zarcon_term();
  ZG_Init(128);
  SetColor(QLG_BLACK);
  zarcon_mouse(0);
  AR_Open(t);
  Show();
  zarcon_mouse(1);
  while (running) ZG_Dispatch();
  AR_Report();
  ZG_Term();
  term_media();
  exit(1);
}
