#include "spritesfix.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "editor/undo.h"
#include "media/media.h"
#include "resources/resources.h"

Answers ask;

bool Answers::noticed(const std::string &fragment) const {
  for (auto &n : notices)
    if (n.find(fragment) != std::string::npos) return true;
  return false;
}

const FixFunction kFunctions[] = {
    {"guard_duty", 'A'}, {"wander", 'A'},      {"secret", 'P'},
    {"open_door", 0},    {"look_at_person", 0}, {"a_function_with_a_name_longer_than_the_slot", 0},
};
const int kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];

namespace {

void a_notify(const char *a, const char *b) { ask.notices.push_back(std::string(a) + " / " + b); }
int a_confirm(const char *a, const char *b) {
  ask.prompts.push_back(std::string(a) + " / " + b);
  if (ask.confirms.empty()) return 0;
  int r = ask.confirms.front();
  ask.confirms.pop_front();
  return r;
}
int a_integer(int lo, int hi, int def) {
  if (ask.numbers.empty()) return def;
  long long v = ask.numbers.front();
  ask.numbers.pop_front();
  return (v < lo || v > hi) ? def : static_cast<int>(v);
}
int a_integer_p(int lo, int hi, int def, const char *p) {
  ask.prompts.push_back(p);
  if (ask.numbers.empty()) return -1;
  long long v = ask.numbers.front();
  ask.numbers.pop_front();
  return (v < lo || v > hi) ? -1 : static_cast<int>(v);
}
void a_text(const char *p, int size, char *buf) {
  ask.prompts.push_back(p);
  if (ask.texts.empty()) return;
  std::string t = ask.texts.front().substr(0, size - 1);
  ask.texts.pop_front();
  strcpy(buf, t.c_str());
}
void a_name(const char *p, int size, char *buf) {
  ask.prompts.push_back(p);
  if (ask.texts.empty()) return;
  std::string t = ask.texts.front().substr(0, size - 1);
  ask.texts.pop_front();
  for (char &c : t) c = c == ' ' ? '_' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
  strcpy(buf, t.c_str());
}
// As the kit list: a cancel leaves the buffer, a choice must be an entry.
void a_list(const char *p, int n, const char *const *l, char *name, int size) {
  ask.prompts.push_back(p);
  std::vector<std::string> offered;
  for (int k = 0; k < n; k++) offered.push_back(l[k]);
  ask.lists.push_back(offered);
  if (ask.picks.empty()) return;
  std::string t = ask.picks.front();
  ask.picks.pop_front();
  if (t.empty()) return;
  for (int k = 0; k < n; k++)
    if (t == l[k]) {
      snprintf(name, size, "%s", l[k]);
      return;
    }
  ADD_FAILURE() << "'" << t << "' is not offered by " << p;
}
void a_list_add(const char *p, int n, const char *const *l, char *name, int size) {
  // "+NAME" answers with Add New.
  if (!ask.picks.empty() && ask.picks.front().rfind("+", 0) == 0) {
    snprintf(name, size < 31 ? size : 31, "%s", ask.picks.front().c_str() + 1);
    ask.picks.pop_front();
    return;
  }
  a_list(p, n, l, name, size);
}
// As the preview list: an exact entry, or "" when cancelled.
void a_template(const char *p, int last, const char *const *l, char *name, int size) {
  ask.prompts.push_back(p);
  ask.starts.push_back(name);
  std::vector<std::string> offered;
  for (int k = 0; k <= last; k++) offered.push_back(l[k]);
  ask.lists.push_back(offered);
  std::string t = ask.picks.empty() ? "" : ask.picks.front();
  if (!ask.picks.empty()) ask.picks.pop_front();
  snprintf(name, size, "%s", t.c_str());
}
void a_file(const char *p, int max, char *name) {
  ask.prompts.push_back(p);
  std::string t = ask.texts.empty() ? "" : ask.texts.front();
  if (!ask.texts.empty()) ask.texts.pop_front();
  snprintf(name, max, "%s", t.c_str());
}

int pointer_x = 0, pointer_y = 0, pointer_b = 0;
int sx() { return pointer_x + 4; }
int sy() { return pointer_y + 4; }
// The buttons are seen held by the dispatch's first look and released by
// every later one (a click), so no wait for the release runs out.
int sb() {
  int b = pointer_b;
  pointer_b = 0;
  return b;
}
void nap(int) {}

int fed_key = 0;
int key_waiting() { return fed_key != 0; }
int key_read() {
  int k = fed_key;
  fed_key = 0;
  return k;
}

std::vector<PEFUNC> functions;

}  // namespace

void SpritesTest::SetUp() {
  WorldTest::SetUp();
  if (!system_driver) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  }
  set_color_depth(16);
  zar_bpp = 16;
  zar_transparent = makecol16(255, 0, 255);
  zar_black = 0;
  if (!swapscreen) swapscreen = create_bitmap(640, 480);
  if (!gamewin) gamewin = create_bitmap(256, 256);
  if (!lightsmap) lightsmap = create_bitmap(256, 256);
  ZG_Init(128);
  media_install_key_hooks(key_waiting, key_read);
  zg_input = {sx, sy, sb, nap};
  pointer_b = 0;

  functions.assign(kFunctionCount + 1, PEFUNC{});
  for (int k = 0; k < kFunctionCount; k++) {
    functions[k].name = strdup(kFunctions[k].name);
    functions[k].kind = static_cast<unsigned char>(kFunctions[k].kind);
  }
  PElist = functions.data();
  PEtot = kFunctionCount;

  ask = Answers{};
  ob_ask = {a_notify, a_confirm, a_integer, a_integer_p, a_text, a_name,
            a_list,   a_list,    a_list_add, a_template,  a_file};
  objsel = schsel = OB_highlight = nullptr;
  OB_lasttype[0] = 0;
  OB_lastdir = 1;
  OB_dragx = OB_dragy = 0;
  OB_lastowner[0] = 0;
  dragflag = 0;
  editpocket = 0;
  offset = 0;
  sx_proj = 1;
  l_proj = 0;
  ow_proj = 0;
  limbo.flags |= IS_ON;
  limbo.pocket = nullptr;
  limbo.tag = 0;
  focus = FOCUS_NONE;
  Toolbar();
  Enter();
}

void SpritesTest::TearDown() {
  // The history holds objects taken out of this world: they go with it.
  UndoClear();
  // The holder's objects are live objects of MasterList: ResetWorld frees them.
  media_install_key_hooks(nullptr, nullptr);
  ZG_DefaultInput();
  for (auto &f : functions) free(f.name);
  functions.clear();
  PElist = nullptr;
  PEtot = 0;
  objsel = schsel = OB_highlight = nullptr;
  WorldTest::TearDown();
}

OBJECT *SpritesTest::Person(const char *name, int x, int y) {
  OBJECT *o = Make("hero", x, y);
  snprintf(o->personalname, PERSONALNAME_LEN, "%s", name);
  return o;
}

void SpritesTest::Point(int px, int py, int buttons) {
  x = px;
  y = py;
  z = buttons;
}

void SpritesTest::Dispatch(int px, int py, int buttons) {
  pointer_x = px;
  pointer_y = py;
  pointer_b = buttons;
  ZG_Dispatch();
  pointer_b = 0;
}

void SpritesTest::Press(int scancode) {
  fed_key = scancode << 8;
  ZG_Dispatch();
}

int SpritesTest::OnMap() const {
  int n = 0;
  for (int k = 0; k < curmap->width * curmap->height; k++)
    for (OBJECT *o = curmap->matrix[k]; o; o = o->next) n++;
  return n;
}

int SpritesTest::Held() const {
  int n = 0;
  for (OBJECT *o = limbo.pocket; o; o = o->next) n++;
  return n;
}

int SpritesTest::Live() const {
  int n = 0;
  for (OBJLIST *p = MasterList; p; p = p->next) n++;
  return n;
}

void SpritesTest::Enter() {
  focus = FOCUS_NONE;
  OB_GoFocal();
}
