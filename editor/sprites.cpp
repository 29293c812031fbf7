// Sprites mode: the mode screen, picking and dragging, insertion, the type
// chooser, deletion, facings, tags, the find and map check keys, and the
// screen operations through the cut-and-paste holder.
#include "editor/sprites.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/quillib.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "editor/objpick.h"
#include "editor/spritesint.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

char OB_lasttype[OB_LASTTYPE_LEN];
int OB_lastdir = 1;
int OB_dragx = 0, OB_dragy = 0;
int editpocket = 0;
int offset = 0;
OBJECT *OB_highlight = nullptr;
int OB_behaviourpage = 0;
char OB_lastowner[128];

char obj_x_str[7] = "      ", obj_y_str[7] = "      ";
char obj_name_str[17] = "                ";
char obj_pname_str[33] = "                                ";
char obj_oname_str[33] = "                                ";
char obj_loc_str[33] = "                                ";
char obj_tag_str[11] = "          ";

int DirU_Id = -1, DirD_Id = -1, DirL_Id = -1, DirR_Id = -1, tag_Id = -1;
int obj_xId = -1, obj_yId = -1, obj_name_Id = -1, obj_pname_Id = -1, obj_oname_Id = -1, obj_loc_Id = -1;

// ================================================================ questions

namespace {

void ask_notify(const char *a, const char *b) { Notify(-1, -1, a, b); }
int ask_confirm(const char *a, const char *b) { return Confirm(-1, -1, a, b); }
int ask_integer(int lo, int hi, int def) { return InputIntegerValue(-1, -1, lo, hi, def); }
int ask_integer_p(int lo, int hi, int def, const char *p) { return InputIntegerValueP(-1, -1, lo, hi, def, p); }
void ask_text(const char *p, int size, char *b) { InputIString(-1, -1, p, size, b); }
void ask_name(const char *p, int size, char *b) { InputString(-1, -1, p, size, b); }
void ask_list(const char *p, int n, const char *const *l, char *name, int size) {
  InputNameFromList(-1, -1, p, n, l, name, size);
}
void ask_list32(const char *p, int n, const char *const *l, char *name, int size) {
  InputNameFromList32(-1, -1, p, n, l, name, size);
}
void ask_list_add(const char *p, int n, const char *const *l, char *name, int size) {
  InputNameFromListWithAdd(-1, -1, p, n, l, name, size);
}
void ask_template(const char *p, int last, const char *const *l, char *name, int size) {
  GetOBFromList(-1, -1, p, last, l, name, size);
}
void ask_file(const char *p, int max, char *name) { InputFileName(-1, -1, p, max, name); }

}  // namespace

OB_DIALOGS ob_ask;

void OB_DefaultDialogs() {
  ob_ask = {ask_notify, ask_confirm, ask_integer, ask_integer_p, ask_text,     ask_name,
            ask_list,   ask_list32,  ask_list_add, ask_template,  ask_file};
}

namespace {

// The seam is filled before main runs, so that no caller meets a null.
struct DialogsAtStart {
  DialogsAtStart() { OB_DefaultDialogs(); }
} dialogs_at_start;

constexpr int CELL = 32;

int map_w() { return curmap ? curmap->width : 0; }
int map_h() { return curmap ? curmap->height : 0; }
bool on_map(int cx, int cy) {
  return curmap && curmap->matrix && cx >= 0 && cy >= 0 && cx < map_w() && cy < map_h();
}
OBJECT **cell_head(int cx, int cy) { return &curmap->matrix[static_cast<size_t>(cy) * map_w() + cx]; }

// The objects of a cell's chain, in order, taken before the chain changes
// (a placed template record is the square's, not one of them).
std::vector<OBJECT *> chain_of(int cx, int cy) {
  std::vector<OBJECT *> v;
  if (!on_map(cx, cy)) return v;
  for (OBJECT *o = *cell_head(cx, cy); o; o = o->next)
    if (!OB_IsPlacedTemplate(o)) v.push_back(o);
  return v;
}

void no_selection() { OB_NoSelection(); }

void no_templates() { ob_ask.notify("There are no object types.", "The project's resources define no characters."); }


// True when o or a container around it has lost IS_ON (it is about to be
// destroyed, or freed with its container).
bool doomed(const OBJECT *o) {
  int guard = 0;
  for (const OBJECT *p = o; p && guard < 100000; p = p->parent, guard++)
    if (!(p->flags & IS_ON)) return true;
  return false;
}

void redraw() { DrawMap(mapx, mapy, 1, static_cast<unsigned char>(l_proj), 0); }

void copy_name(char *dst, size_t size, const char *src) { snprintf(dst, size, "%s", src ? src : ""); }

// The chooser's list is in upper case, and its text must equal an entry.
void copy_upper(char *dst, size_t size, const char *src) {
  copy_name(dst, size, src);
  for (; *dst; dst++) *dst = static_cast<char>(toupper(static_cast<unsigned char>(*dst)));
}

// "Processing.." box with its meter, for the screen operations.
void processing_box() {
  DrawScreenBox3D(96, 136, 224, 200);
  ZG_Text(104, 144, "Processing..", QLG_WHITE);
  DrawScreenMeter(98, 168, 222, 184, 0.0f);
  Show();
}
void processing_meter(float f) { DrawScreenMeter(98, 168, 222, 184, f); }
void processing_count(int done, int total) { processing_meter(total > 0 ? static_cast<float>(done) / total : 1.0f); }

}  // namespace

// ================================================================ cells and the selection

bool OB_ViewCell(int px, int py, int *cx, int *cy) {
  if (px < VIEW_X || py < VIEW_Y) return false;
  int col = (px - VIEW_X) / CELL, row = (py - VIEW_Y) / CELL;
  if (col >= VIEW_CELLS || row >= VIEW_CELLS) return false;
  if (!on_map(mapx + col, mapy + row)) return false;
  *cx = mapx + col;
  *cy = mapy + row;
  return true;
}

void OB_CheckSelection() {
  if (objsel && !ML_InList(&MasterList, objsel)) objsel = nullptr;
  if (schsel && !ML_InList(&MasterList, schsel)) schsel = nullptr;
  if (OB_highlight && !ML_InList(&MasterList, OB_highlight)) OB_highlight = nullptr;
}

int OB_IsSharedDecor(const OBJECT *o) { return o && o->user && o->user->decorstate == 2 ? 1 : 0; }

int OB_IsDecorative(const OBJECT *o) { return o && o->user && o->user->decorstate != 0 ? 1 : 0; }

int OB_IsPlacedTemplate(const OBJECT *o) { return o && (o->flags & IS_DECOR) ? 1 : 0; }

int OB_TypeIsPlacedTemplate(const char *name) {
  int t = name ? getnum4char(name) : -1;
  return t >= 0 && OB_IsPlacedTemplate(&CHlist[t]) ? 1 : 0;
}

int OB_FirstMakeableType() {
  for (int t = 0; t < CHtot; t++)
    if (!OB_IsPlacedTemplate(&CHlist[t])) return t;
  return -1;
}

OBJECT *OB_ObjectAt(int cx, int cy) {
  OBJECT *o = GetObject(cx, cy);
  if (!OB_IsPlacedTemplate(o)) return o;
  OBJECT *below = nullptr;
  for (OBJECT *c = GetObjectBase(cx, cy); c && c != o; c = c->next)
    if ((c->flags & IS_ON) && !OB_IsPlacedTemplate(c)) below = c;
  return below;
}

// ================================================================ placing

void OB_FillContents(OBJECT *o) {
  if (!o || OB_IsSharedDecor(o) || (o->flags & IS_SYSTEM)) return;
  if (o->pocket) {
    std::vector<OBJECT *> contents;
    for (OBJECT *c = o->pocket; c; c = c->next) contents.push_back(c);
    UndoDestroy(contents);
    return;
  }
  CreateContents(o);
  for (OBJECT *c = o->pocket; c; c = c->next) UndoNoteCreated(c);
}

OBJECT *OB_PlaceLast(int cx, int cy, OBJECT *from) {
  if (!on_map(cx, cy) || getnum4char(OB_lasttype) < 0 || OB_TypeIsPlacedTemplate(OB_lasttype)) return nullptr;
  OBJECT *o = OB_Alloc();
  UndoNoteCreated(o);
  OB_Init(o, OB_lasttype);
  if (!MoveToMap(cx, cy, o)) {
    UndoDestroy({o});
    return nullptr;
  }
  ShrinkDecor(o);
  if (OB_IsSharedDecor(o)) return o;
  OB_FillContents(o);
  OB_SetDir(o, OB_lastdir, 1);
  // A shared decorative or a system object has no settings of its own to give.
  if (from && from != o && !OB_IsSharedDecor(from) && !(from->flags & IS_SYSTEM)) {
    if (from->personalname && o->personalname) copy_name(o->personalname, PERSONALNAME_LEN, from->personalname);
    if (from->funcs && o->funcs) {
      *OB_Own(o, &OBJECT::funcs) = *from->funcs;
      OB_Funcs(o);
    }
    if (from->stats && o->stats) {
      STATS *st = OB_Own(o, &OBJECT::stats);
      OBJECT *own = st->owner;
      *st = *from->stats;
      st->owner = own;
    }
  }
  return o;
}

OBJECT *OB_NewAtCentre() {
  const int first = OB_FirstMakeableType();
  if (first < 0 || !curmap || !curmap->matrix) return nullptr;
  int cx = std::min(mapx + VIEW_CELLS / 2, map_w() - 1), cy = std::min(mapy + VIEW_CELLS / 2, map_h() - 1);
  OBJECT *o = OB_Alloc();
  UndoNoteCreated(o);
  OB_Init(o, CHlist[first].name);
  if (!MoveToMap(cx, cy, o)) {
    UndoDestroy({o});
    return nullptr;
  }
  objsel = o;
  OB_dragx = OB_dragy = 0;
  return o;
}

// ================================================================ tags, find, check

int OB_NextFreeTag() {
  long long t = 0;
  while (FindTag(static_cast<int>(t), nullptr)) {
    if (!FindTag(static_cast<int>(t + 1), nullptr)) return static_cast<int>(t + 1);
    if (!FindTag(static_cast<int>(t + 2), nullptr)) return static_cast<int>(t + 2);
    t += 3;
    if (t > 2099999999) return -1;
  }
  return static_cast<int>(t);
}

std::vector<OBJECT *> OB_TaggedObjects() {
  std::vector<OBJECT *> v;
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr && (p->ptr->flags & IS_ON) && p->ptr->tag != 0) v.push_back(p->ptr);
  std::stable_sort(v.begin(), v.end(), [](const OBJECT *a, const OBJECT *b) { return a->tag < b->tag; });
  return v;
}

OBJECT *OB_FindOnMap(const char *name) {
  if (!name || !*name || !curmap || !curmap->matrix) return nullptr;
  for (int cy = 0; cy < map_h(); cy++)
    for (int cx = 0; cx < map_w(); cx++)
      for (OBJECT *o = *cell_head(cx, cy); o; o = o->next)
        if (o->name && istricmp(o->name, name) == 0 && !OB_IsPlacedTemplate(o)) return o;
  return nullptr;
}

OB_MAPCHECK OB_CheckMap() {
  OB_MAPCHECK r = {1, 0, 0, 0};
  if (!curmap || !curmap->matrix) return r;
  for (int cy = 0; cy < map_h(); cy++)
    for (int cx = 0; cx < map_w(); cx++)
      for (OBJECT *o = *cell_head(cx, cy); o; o = o->next) {
        r.objects++;
        if (o->flags & IS_LARGE) r.large++;
        // A placed template record is on many squares and names the last.
        if ((o->x != cx || o->y != cy) && !OB_IsPlacedTemplate(o)) r.consistent = 0;
      }
  r.unlinked = curmap->anchor && curmap->anchor->next ? 1 : 0;
  return r;
}

// ================================================================ screen operations

namespace {

// Into the holder's pocket at its front, as TransferToPocket puts things:
// a paste that takes the last one first restores each cell's order.
void hold(OBJECT *bag, OBJECT *o, int col, int row) {
  o->next = bag->pocket;
  bag->pocket = o;
  o->parent = bag;
  o->x = col;
  o->y = row;
  UpdatePocketCoords(o, col, row);
}

std::vector<OBJECT *> held() {
  std::vector<OBJECT *> v;
  for (OBJECT *o = OB_CutBag()->pocket; o; o = o->next) v.push_back(o);
  return v;
}

// A copy as the holder and the map keep it: a copy of a shared decorative
// object shares its template's records again.
OBJECT *copy_of(OBJECT *o) {
  bool shared = OB_IsSharedDecor(o);
  OBJECT *c = OB_Copy(o);
  UndoNoteCreated(c);
  if (c && shared) ShrinkDecor(c);
  return c;
}

}  // namespace

OBJECT *OB_CutBag() {
  // Start-up sets it; a run that did not (a test, a tool) gets the same holder.
  if (!cutbag) cutbag = &limbo;
  cutbag->flags |= IS_ON;
  if (!cutbag->name) cutbag->name = const_cast<char *>("Cut and Paste buffer");
  return cutbag;
}

void OB_EmptyBag() {
  std::vector<OBJECT *> v = held();
  UndoDestroy(v);
}

int OB_CutView(OB_PROGRESS progress) {
  OB_EmptyBag();
  OBJECT *bag = OB_CutBag();
  UndoNoteObject(bag);
  bag->tag = 0;
  int n = 0;
  for (int row = 0; row < VIEW_CELLS; row++) {
    for (int col = 0; col < VIEW_CELLS; col++)
      for (OBJECT *o : chain_of(mapx + col, mapy + row)) {
        UndoNoteObject(o);
        LL_Remove(cell_head(mapx + col, mapy + row), o);
        if (objsel == o) objsel = nullptr;
        hold(bag, o, col, row);
        n++;
      }
    if (progress) progress((row + 1) / static_cast<float>(VIEW_CELLS));
  }
  gen_largemap();
  return n;
}

int OB_CopyView(OB_PROGRESS progress) {
  OB_EmptyBag();
  OBJECT *bag = OB_CutBag();
  UndoNoteObject(bag);
  bag->tag = 1;
  int n = 0;
  for (int row = 0; row < VIEW_CELLS; row++) {
    for (int col = 0; col < VIEW_CELLS; col++)
      for (OBJECT *o : chain_of(mapx + col, mapy + row)) {
        OBJECT *c = copy_of(o);
        if (!c) continue;
        LL_Remove(&curmap->anchor->next, c);
        hold(bag, c, col, row);
        n++;
      }
    if (progress) progress((row + 1) / static_cast<float>(VIEW_CELLS));
  }
  // The history keeps what the holder held (the objects of an earlier cut
  // come back with its undo), but the map shows nothing of it.
  UndoQuiet();
  return n;
}

int OB_PasteView(OB_PROGRESS progress) {
  OBJECT *bag = OB_CutBag();
  std::vector<OBJECT *> v = held();
  if (v.empty()) {
    ilog_quiet("Paste: Nothing in pocket\n");
    return 0;
  }
  int n = 0, total = static_cast<int>(v.size());
  for (int k = total - 1; k >= 0; k--) {
    OBJECT *o = v[k];
    int cx = mapx + o->x, cy = mapy + o->y;
    if (bag->tag == 0) {
      UndoNoteObject(o);
      // Left in the holder when its cell is off the map (a map smaller than the view).
      if (ForceFromPocket(o, bag, cx, cy)) {
        UpdatePocketCoords(o, cx, cy);
        n++;
      }
    } else if (on_map(cx, cy)) {
      OBJECT *c = copy_of(o);
      if (c && MoveToMap(cx, cy, c))
        n++;
      else if (c)
        UndoDestroy({c});
    }
    if (progress) progress(static_cast<float>(total - k) / total);
  }
  gen_largemap();
  return n;
}

int OB_ClearView() {
  std::vector<OBJECT *> doomed_ones;
  for (int row = 0; row < VIEW_CELLS; row++)
    for (int col = 0; col < VIEW_CELLS; col++)
      for (OBJECT *o : chain_of(mapx + col, mapy + row)) doomed_ones.push_back(o);
  UndoDestroy(doomed_ones);
  int n = static_cast<int>(doomed_ones.size());
  objsel = nullptr;
  gen_largemap();
  return n;
}

int OB_UprootRandom(void (*progress)(int done, int total)) {
  if (!curmap || !curmap->matrix || !curmap->tiles) return 0;
  if (UndoOn()) {
    // Kept by the history: taken out together, in one pass over the world.
    std::vector<OBJECT *> doomed_ones;
    for (int cy = 0; cy < map_h(); cy++)
      for (int cx = 0; cx < map_w(); cx++) {
        if (curmap->tiles[static_cast<size_t>(cy) * map_w() + cx] != NO_TILE) continue;
        for (OBJECT *o = *cell_head(cx, cy); o; o = o->next) doomed_ones.push_back(o);
      }
    int removed = UndoDestroy(doomed_ones);
    if (progress) progress(removed, removed);
    gen_largemap();
    return removed;
  }
  int marked = 0;
  for (int cy = 0; cy < map_h(); cy++)
    for (int cx = 0; cx < map_w(); cx++) {
      if (curmap->tiles[static_cast<size_t>(cy) * map_w() + cx] != NO_TILE) continue;
      for (OBJECT *o = *cell_head(cx, cy); o; o = o->next) {
        if (OB_IsPlacedTemplate(o)) continue;  // the world's delete leaves it, so must the mark
        o->flags &= ~IS_ON;
        marked++;
      }
    }
  if (!marked) return 0;
  MassCheckDepend();
  for (OBJECT **g : {&objsel, &schsel, &OB_highlight})
    if (*g && doomed(*g)) *g = nullptr;
  int before = 0, after = 0;
  for (OBJLIST *p = MasterList; p; p = p->next) before++;
  NoDeps = 1;
  pending_delete = 1;
  DeletePendingProgress(progress);
  NoDeps = 0;
  for (OBJLIST *p = MasterList; p; p = p->next) after++;
  gen_largemap();
  return before - after;
}

int OB_ScatterRandom(int density) {
  if (!curmap || !curmap->matrix || !curmap->tiles || getnum4char(OB_lasttype) < 0) return 0;
  int n = 0;
  for (int cy = 0; cy < map_h(); cy++)
    for (int cx = 0; cx < map_w(); cx++) {
      if (ReadMap(cx, cy) != NO_TILE || isSolid(cx, cy)) continue;
      if (density < rand() % 100) continue;
      OBJECT *o = OB_PlaceLast(cx, cy, objsel);
      if (!o) continue;
      objsel = o;
      WriteMap(cx, cy, 0);
      n++;
    }
  return n;
}

// ================================================================ the mode screen

namespace {

void redraw_update() {
  redraw();
  OB_Update();
}

void pad(char *buf, size_t size) {
  size_t len = strlen(buf);
  while (len + 1 < size) buf[len++] = ' ';
  buf[len] = 0;
}

// The tab of each facing, in curdir order (0 up, 1 down, 2 left, 3 right).
int *const dir_tabs[4] = {&DirU_Id, &DirD_Id, &DirL_Id, &DirR_Id};

void map_x_field() {
  mapx = ob_ask.integer(0, EditorViewLimit(map_w()), mapx);
  EditorClampView();
  redraw_update();
}

void map_y_field() {
  mapy = ob_ask.integer(0, EditorViewLimit(map_h()), mapy);
  EditorClampView();
  redraw_update();
}

// The object position fields: any cell of the map.
void object_position(bool column) {
  if (!objsel) {
    no_selection();
    return;
  }
  int nx = objsel->x, ny = objsel->y;
  if (column)
    nx = ob_ask.integer(0, std::max(0, map_w() - 1), objsel->x);
  else
    ny = ob_ask.integer(0, std::max(0, map_h() - 1), objsel->y);
  UndoNoteObject(objsel);
  TransferObject(objsel, nx, ny);
  redraw_update();
}
void object_x_field() { object_position(true); }
void object_y_field() { object_position(false); }

void set_facing(int facing) {
  for (int *id : dir_tabs) ZG_ResetFocus(*id);
  if (!objsel) {
    no_selection();
    return;
  }
  if (objsel->curdir != facing) {
    UndoNoteObject(objsel);
    OB_SetDir(objsel, facing, 1);
    OB_lastdir = facing;
    redraw();
  }
  ZG_SetFocus(*dir_tabs[facing]);
  ZG_WaitForRelease();
}

void move_view(int dx, int dy) {
  mapx += dx;
  mapy += dy;
  EditorClampView();
  redraw_update();
}

void toggled() { redraw(); }

}  // namespace

// The editor's globals must not keep an object that is about to go.
void OB_Forget(OBJECT *o) {
  if (!o) return;
  if (objsel == o) objsel = nullptr;
  if (schsel == o) schsel = nullptr;
  if (OB_highlight == o) OB_highlight = nullptr;
}

void OB_NoSelection() {
  ob_ask.notify("No sprite has been selected.", "You must pick a sprite before you can modify it.");
}

bool OB_RefuseDecor(const OBJECT *o) {
  if (!OB_IsDecorative(o)) return false;
  ob_ask.notify("This is a decorative object: its settings", "are its template's and cannot be changed.");
  return true;
}

void OB_Redraw() { redraw(); }

namespace {

void (*page_reopen)() = nullptr;

void page_redraw() {
  OB_CheckSelection();
  void (*reopen)() = page_reopen;
  focus = FOCUS_NONE;
  if (objsel && reopen) reopen();
  // A page that refused the object leaves the focus unset.
  if (focus == FOCUS_NONE) OB_GoFocal();
}

}  // namespace

void OB_PageUndoKeys(void (*reopen)()) {
  UndoBindKeys();
  page_reopen = reopen;
  UndoRedraw = page_redraw;
}

void OB_QuantityOne(OBJECT *o) {
  if (o && (o->flags & IS_QUANTITY) && o->stats && !OB_IsSharedDecor(o)) OB_Own(o, &OBJECT::stats)->quantity = 1;
}

// Nothing changes on a cancel: a shared decorative object is expanded only
// once a new type is known, so that it never keeps empty records.
bool OB_ChooseType(OBJECT *o) {
  std::vector<std::string> names = OB_TemplateNames();
  std::vector<const char *> list = OB_ListOf(names);
  if (names.empty()) {
    no_templates();
    return false;
  }
  char name[OB_LASTTYPE_LEN];
  copy_upper(name, sizeof name, o->name);
  ob_ask.pick_template("Choose a character:", static_cast<int>(list.size()) - 1, list.data(), name, sizeof name);
  if (!name[0] || getnum4char(name) < 0) return false;
  if (OB_TypeIsPlacedTemplate(name)) {
    ob_ask.notify("This type is a shared decoration:", "no object of it can be made here.");
    return false;
  }
  UndoNoteObject(o);
  // The template's shared records must not be overwritten by the new type.
  if (OB_IsSharedDecor(o)) ExpandDecor(o);
  OB_Init(o, name);
  ShrinkDecor(o);
  OB_FillContents(o);
  copy_name(OB_lasttype, sizeof OB_lasttype, o->name);
  if (!editpocket) redraw_update();
  return true;
}

void OB_GoFocal() {
  if (focus == FOCUS_SPRITES) return;
  focus = FOCUS_SPRITES;
  Toolbar();
  ZG_SetFocus(OB_Id);
  OB_CheckSelection();
  OB_highlight = nullptr;
  editpocket = 0;
  OB_behaviourpage = 0;

  ZG_BlackPanel(VIEW_X - 1, VIEW_Y - 1, 258, 258);
  ZG_Region(VIEW_X, VIEW_Y, 256, 256, OB_Pick, nullptr, OB_MoveThere);

  int t = ZG_ToggleButton(486, 72, "Exclude ON ", toggled, nullptr, nullptr, &sx_proj);
  ZG_SetInText(t, "Exclude OFF");
  t = ZG_ToggleButton(486, 100, "Rooftops OFF", toggled, nullptr, nullptr, &l_proj);
  ZG_SetInText(t, "Rooftops ON ");
  t = ZG_ToggleButton(486, 128, "OwnedObj OFF", toggled, nullptr, nullptr, &ow_proj);
  ZG_SetInText(t, "OwnedObj ON ");

  MapXpos_Id = ZG_InputButton(24, 40, mapxstr, map_x_field, nullptr, nullptr);
  MapYpos_Id = ZG_InputButton(112, 40, mapystr, map_y_field, nullptr, nullptr);
  ZG_TextButton(416, 104, "^", OB_up, nullptr, nullptr);
  ZG_TextButton(400, 128, "<", OB_left, nullptr, nullptr);
  ZG_TextButton(432, 128, ">", OB_right, nullptr, nullptr);
  ZG_TextButton(416, 150, "v", OB_down, nullptr, nullptr);

  pad(obj_name_str, sizeof obj_name_str);
  pad(obj_x_str, sizeof obj_x_str);
  pad(obj_y_str, sizeof obj_y_str);
  pad(obj_pname_str, sizeof obj_pname_str);
  pad(obj_oname_str, sizeof obj_oname_str);
  pad(obj_loc_str, sizeof obj_loc_str);
  pad(obj_tag_str, sizeof obj_tag_str);

  ZG_Text(300, 264, "Object type:", QLG_BLACK);
  obj_name_Id = ZG_InputButton(400, 256, obj_name_str, OB_Edit, nullptr, nullptr);
  ZG_Text(300, 304, "X:", QLG_BLACK);
  ZG_Text(400, 304, "Y:", QLG_BLACK);
  obj_xId = ZG_InputButton(324, 296, obj_x_str, object_x_field, nullptr, nullptr);
  obj_yId = ZG_InputButton(424, 296, obj_y_str, object_y_field, nullptr, nullptr);

  ZG_Text(492, 304, "DIRECTION:", QLG_BLACK);
  DirU_Id = ZG_Tab(598, 274, "^", OB_DirU, nullptr, nullptr);
  DirD_Id = ZG_Tab(598, 306, "v", OB_DirD, nullptr, nullptr);
  DirL_Id = ZG_Tab(580, 289, "<", OB_DirL, nullptr, nullptr);
  DirR_Id = ZG_Tab(616, 289, ">", OB_DirR, nullptr, nullptr);

  ZG_TextButton(300, 336, "Cut", OB_Cut, nullptr, nullptr);
  ZG_TextButton(340, 336, "Copy", OB_CopyScreen, nullptr, nullptr);
  ZG_TextButton(388, 336, "Paste", OB_Paste, nullptr, nullptr);
  ZG_TextButton(444, 336, "Clear", OB_ClearNotice, nullptr, OB_Clear);
  ZG_TextButton(500, 336, "Uproot", OB_Uproot, nullptr, nullptr);
  ZG_TextButton(564, 336, "Schedule", OB_Schedule, nullptr, nullptr);
  ZG_TextButton(300, 368, "Pockets", OB_Pockets, nullptr, nullptr);
  ZG_TextButton(372, 368, "Statistics", OB_Statistics, nullptr, nullptr);
  ZG_TextButton(468, 368, "Behaviour", OB_Behaviour, nullptr, nullptr);
  ZG_TextButton(556, 368, "RESET", OB_Reset, nullptr, nullptr);
  ZG_TextButton(300, 400, "New Item", OB_SlowInsert, nullptr, nullptr);
  ZG_TextButton(380, 400, "Edit Item", OB_Edit, nullptr, nullptr);
  ZG_TextButton(468, 400, "Delete Item", OB_Delete, nullptr, nullptr);
  ZG_TextButton(572, 400, "Random", OB_Random, nullptr, nullptr);
  ZG_TextButton(300, 432, "Show tags", OB_ShowTags, nullptr, nullptr);
  ZG_Text(388, 440, "TAG:", QLG_BLACK);
  tag_Id = ZG_InputButton(420, 432, obj_tag_str, OB_SetTag, nullptr, nullptr);
  ZG_TextButton(510, 432, "Next free tag", OB_FreeTag, nullptr, nullptr);

  ZG_Text(32, 348, "Individual name:", QLG_BLACK);
  obj_pname_Id = ZG_InputButton(32, 360, obj_pname_str, OB_PersonalName, nullptr, nullptr);
  ZG_Text(32, 388, "Object is property of:", QLG_BLACK);
  obj_oname_Id = ZG_InputButton(32, 400, obj_oname_str, OB_OwnerPage, nullptr, OB_OwnerList);
  ZG_Text(32, 428, "Object location:", QLG_BLACK);
  obj_loc_Id = ZG_InputButton(32, 440, obj_loc_str, OB_Location, nullptr, nullptr);

  ZG_AddKey(KEY_UP, OB_up);
  ZG_AddKey(KEY_DOWN, OB_down);
  ZG_AddKey(KEY_LEFT, OB_left);
  ZG_AddKey(KEY_RIGHT, OB_right);
  ZG_AddKey(KEY_8_PAD, OB_DirU);
  ZG_AddKey(KEY_7_PAD, OB_DirU);
  ZG_AddKey(KEY_2_PAD, OB_DirD);
  ZG_AddKey(KEY_3_PAD, OB_DirD);
  ZG_AddKey(KEY_4_PAD, OB_DirL);
  ZG_AddKey(KEY_1_PAD, OB_DirL);
  ZG_AddKey(KEY_6_PAD, OB_DirR);
  ZG_AddKey(KEY_9_PAD, OB_DirR);
  ZG_AddKey(KEY_INSERT, OB_QuickInsert);
  ZG_AddKey(KEY_ENTER, OB_Edit);
  ZG_AddKey(KEY_DEL, OB_Delete);
  ZG_AddKey(KEY_F3, OB_Find);
  ZG_AddKey(KEY_F8, OB_OwnerDistance);
  ZG_AddKey(KEY_F9, OB_MapCheck);
  ZG_AddKey(KEY_P, OB_OwnerPage);

  EdUpdateFunc = nullptr;
  OB_Update();
  redraw();
  waitabit();
  waitabit();
}

namespace {
void fill_fields(OBJECT *o);
}

void OB_Update() {
  if (OB_behaviourpage) return;
  for (int *id : dir_tabs) ZG_ResetFocus(*id);
  if (!objsel || !(objsel->flags & IS_ON)) {
    // Blank, rather than the values of an object that may be gone.
    for (auto f : {std::pair{obj_tag_str, sizeof obj_tag_str}, {obj_x_str, sizeof obj_x_str},
                   {obj_y_str, sizeof obj_y_str}, {obj_name_str, sizeof obj_name_str},
                   {obj_pname_str, sizeof obj_pname_str}, {obj_oname_str, sizeof obj_oname_str},
                   {obj_loc_str, sizeof obj_loc_str}}) {
      f.first[0] = 0;
      pad(f.first, f.second);
    }
  } else {
    ZG_SetFocus(*dir_tabs[objsel->curdir & 3]);
    fill_fields(objsel);
  }
  ZG_UpdateText(tag_Id, obj_tag_str);
  ZG_UpdateText(obj_xId, obj_x_str);
  ZG_UpdateText(obj_yId, obj_y_str);
  ZG_UpdateText(obj_name_Id, obj_name_str);
  ZG_UpdateText(obj_pname_Id, obj_pname_str);
  ZG_UpdateText(obj_oname_Id, obj_oname_str);
  ZG_UpdateText(obj_loc_Id, obj_loc_str);
}

namespace {

void fill_fields(OBJECT *o) {
  snprintf(obj_tag_str, sizeof obj_tag_str, "%-9d", o->tag);
  snprintf(obj_x_str, sizeof obj_x_str, "%-6d", o->x);
  snprintf(obj_y_str, sizeof obj_y_str, "%-6d", o->y);
  snprintf(obj_name_str, sizeof obj_name_str, "%-16.16s", o->name ? o->name : "");
  snprintf(obj_pname_str, sizeof obj_pname_str, "%-32.32s", o->personalname ? o->personalname : "");
  OBJECT *owner = o->stats ? o->stats->owner : nullptr;
  snprintf(obj_oname_str, sizeof obj_oname_str, "%-32.32s",
           owner ? (owner->personalname ? owner->personalname : "") : "everyone");
  const char *loc = o->labels && o->labels->location ? o->labels->location : "-";
  snprintf(obj_loc_str, sizeof obj_loc_str, "%-32.32s", loc);
  pad(obj_tag_str, sizeof obj_tag_str);
}

}  // namespace

// ================================================================ picking and placing

void OB_Pick() {
  int cx, cy;
  if (!OB_ViewCell(x, y, &cx, &cy)) return;
  if (dragflag) {
    if (!objsel) {
      dragflag = 0;
      ob_ask.notify("Internal error in drag'n'drop code", "");
      return;
    }
    UndoNoteObject(objsel);
    TransferObject(objsel, std::max(0, cx + OB_dragx), std::max(0, cy + OB_dragy));
    dragflag = 2;
  } else {
    objsel = nullptr;
    OB_dragx = OB_dragy = 0;
    gen_largemap();
    OBJECT *o = OB_ObjectAt(cx, cy);
    if (o && (o->flags & IS_LARGE)) {
      OB_dragx = o->x - cx;
      OB_dragy = o->y - cy;
    }
    if (o) {
      objsel = o;
      dragflag = 2;
      copy_name(OB_lasttype, sizeof OB_lasttype, o->name);
      OB_lastdir = o->curdir & 3;
      o->form = nullptr;
      OB_SetDir(o, o->curdir & 3, 1);
    }
  }
  redraw_update();
}

void OB_MoveThere() {
  int cx, cy;
  if (!objsel || !OB_ViewCell(x, y, &cx, &cy)) return;
  gen_largemap();
  UndoNoteObject(objsel);
  TransferObject(objsel, std::max(0, cx + OB_dragx), std::max(0, cy + OB_dragy));
  redraw_update();
}

void OB_QuickInsert() {
  if (CHtot <= 0) {
    no_templates();
    return;
  }
  if (getnum4char(OB_lasttype) < 0) {
    OBJECT *o = OB_NewAtCentre();
    if (!o) return;
    OB_ChooseType(o);
    OB_QuantityOne(o);
    redraw_update();
    return;
  }
  int cx, cy;
  if (!OB_ViewCell(x, y, &cx, &cy)) return;
  OBJECT *o = OB_PlaceLast(cx, cy, objsel);
  if (!o) return;
  objsel = o;
  OB_dragx = OB_dragy = 0;
  redraw_update();
}

void OB_SlowInsert() {
  if (CHtot <= 0) {
    no_templates();
    return;
  }
  OBJECT *o = OB_NewAtCentre();
  if (!o) return;
  OB_ChooseType(o);
  OB_QuantityOne(o);
  redraw_update();
}

void OB_Edit() {
  if (!objsel) {
    no_selection();
    return;
  }
  if (objsel->flags & IS_SYSTEM) {
    if (!ob_ask.confirm("Can't modify system objects.", "Do you want to delete it and create a new object?"))
      return;
    OB_Delete();
    OB_SlowInsert();
    return;
  }
  if (curmap && objsel == curmap->anchor) {
    ob_ask.notify("Not permitted.", "");
    return;
  }
  OB_ChooseType(objsel);
}

void OB_Delete() {
  if (!objsel) return;
  if (curmap && objsel == curmap->anchor) {
    ob_ask.notify("Not Permitted", "");
    return;
  }
  OBJECT *o = objsel;
  ilog_quiet("Deleting %x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(o)));
  ilog_quiet("(Type: %s)\n", o->name ? o->name : "");
  UndoDestroy({o});
  objsel = nullptr;
  OB_dragx = OB_dragy = 0;
  gen_largemap();
  redraw_update();
  ZG_WaitForRelease();
}

void OB_DirU() { set_facing(0); }
void OB_DirD() { set_facing(1); }
void OB_DirL() { set_facing(2); }
void OB_DirR() { set_facing(3); }
void OB_up() { move_view(0, -1); }
void OB_down() { move_view(0, 1); }
void OB_left() { move_view(-1, 0); }
void OB_right() { move_view(1, 0); }

// ================================================================ tags

void OB_SetTag() {
  if (!objsel) {
    ob_ask.notify("You need to select an object to do this", "");
    return;
  }
  if (OB_IsDecorative(objsel)) {
    ob_ask.notify("Decorative objects cannot be tagged.", "Their settings are their template's.");
    return;
  }
  UndoNoteObject(objsel);
  objsel->tag = ob_ask.integer(-2100000000, 2100000000, objsel->tag);
  OB_Update();
}

void OB_FreeTag() {
  int t = OB_NextFreeTag();
  if (t < 0) {
    ob_ask.notify("Probable System Fault", "There are over 2 billion tags.  Are they really all used?");
    return;
  }
  char line[32];
  snprintf(line, sizeof line, "tag: %d", t);
  ob_ask.notify("The next free tag is:", line);
}

void OB_ShowTags() {
  std::vector<OBJECT *> objs = OB_TaggedObjects();
  std::vector<std::string> texts;
  for (OBJECT *o : objs) {
    char line[32];
    snprintf(line, sizeof line, "%d - %s (%d,%d)", o->tag, o->name ? o->name : "", o->x, o->y);
    texts.push_back(line);
  }
  std::vector<const char *> list;
  for (auto &t : texts) list.push_back(t.c_str());
  char chosen[32] = "";
  ob_ask.list32("Choose an object", static_cast<int>(list.size()), list.data(), chosen, sizeof chosen);
  for (size_t k = 0; k < texts.size() && chosen[0]; k++) {
    if (texts[k] != chosen) continue;
    if (objs[k]->parent)
      ob_ask.notify("That item is inside a container.", "");
    else
      objsel = objs[k];
    break;
  }
  if (!objsel) return;
  mapx = objsel->x - VIEW_CELLS / 2;
  mapy = objsel->y - VIEW_CELLS / 2;
  EditorClampView();
  redraw_update();
  ZG_WaitForRelease();
}

// ================================================================ find, distance, check

void OB_Find() {
  if (CHtot <= 0) {
    no_templates();
    return;
  }
  std::vector<std::string> names = OB_TemplateNames();
  std::vector<const char *> list = OB_ListOf(names);
  char text[OB_LASTTYPE_LEN];
  copy_upper(text, sizeof text, CHlist[0].name);
  ob_ask.pick_template("Choose a character:", static_cast<int>(list.size()) - 1, list.data(), text, sizeof text);
  OBJECT *o = text[0] ? OB_FindOnMap(text) : nullptr;
  if (!o) {
    ob_ask.notify("Nothing found.", "");
    redraw();
    return;
  }
  mapx = o->x - VIEW_CELLS / 2;
  mapy = o->y - VIEW_CELLS / 2;
  EditorClampView();
  objsel = o;
  OB_dragx = OB_dragy = 0;
  redraw_update();
}

void OB_OwnerDistance() {
  if (!objsel || !objsel->stats || !objsel->stats->owner) return;
  OBJECT *owner = objsel->stats->owner;
  char line[64];
  snprintf(line, sizeof line, "X/Y distances to owner are %d,%d", std::abs(objsel->x - owner->x),
           std::abs(objsel->y - owner->y));
  ob_ask.notify(line, "");
}

void OB_MapCheck() {
  OB_MAPCHECK r = OB_CheckMap();
  if (r.consistent)
    ob_ask.notify("Map OK.", "All object locations consistent.");
  else
    ob_ask.notify("Map Consistency Failed.", "Some object locations inconsistent.");
  if (r.unlinked) ob_ask.notify("Unlinked objects detected", "");
  char a[64], b[64];
  snprintf(a, sizeof a, "There are %d objects", r.objects);
  snprintf(b, sizeof b, "Of these %d are large objects", r.large);
  ob_ask.notify(a, b);
}

// ================================================================ screen operations

void OB_Cut() {
  processing_box();
  OB_CutView(processing_meter);
  redraw_update();
}

void OB_CopyScreen() {
  processing_box();
  OB_CopyView(processing_meter);
  redraw_update();
}

void OB_Paste() {
  if (!OB_CutBag()->pocket) {
    ilog_quiet("Paste: Nothing in pocket\n");
    return;
  }
  processing_box();
  OB_PasteView(processing_meter);
  redraw_update();
}

void OB_ClearNotice() {
  ob_ask.notify("To wipe the current screen of objects,", "click this control with the RIGHT mouse button.");
}

void OB_Clear() {
  processing_box();
  OB_ClearView();
  redraw_update();
}

void OB_Uproot() {
  if (!ob_ask.confirm("This will destroy all objects above all Random Tiles", "")) return;
  processing_box();
  OB_UprootRandom(processing_count);
  objsel = nullptr;
  redraw_update();
}

void OB_Random() {
  if (CHtot <= 0) {
    no_templates();
    return;
  }
  if (!ob_ask.confirm("This will copy the current object", "over all the random tiles on the map.")) return;
  int density = ob_ask.integer_p(0, 100, 5, "Enter Density");
  if (density < 0) return;
  if (getnum4char(OB_lasttype) < 0) {
    // No type yet: chosen once for the whole scatter.
    std::vector<std::string> names = OB_TemplateNames();
    std::vector<const char *> list = OB_ListOf(names);
    char name[OB_LASTTYPE_LEN];
    copy_upper(name, sizeof name, CHlist[0].name);
    ob_ask.pick_template("Choose a character:", static_cast<int>(list.size()) - 1, list.data(), name,
                         sizeof name);
    if (!name[0] || getnum4char(name) < 0) return;
    copy_name(OB_lasttype, sizeof OB_lasttype, CHlist[getnum4char(name)].name);
  }
  processing_box();
  OB_ScatterRandom(density);
  redraw_update();
}
