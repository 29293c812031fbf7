// Sprites mode: the selected object's own settings. The fields of the mode
// screen (individual name, owner, location, RESET) and the sub-pages
// (owner, statistics, behaviour 1 and 2, schedule, schedule target). Every
// value goes straight into objsel and its records.
//
// Names chosen from lists go into fixed slots (31 characters for behaviour
// names, 32 for a schedule's function): a longer name is cut and reported
// with Bug rather than written past the slot.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/ifile.h"
#include "core/quillib.h"
#include "editor/editor.h"
#include "editor/sprites.h"
#include "editor/spritesint.h"
#include "editor/undo.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

namespace {

int map_w() { return curmap ? curmap->width : 0; }
int map_h() { return curmap ? curmap->height : 0; }

// Copies src into a slot of `size` bytes; a longer text is cut and reported.
void put_slot(char *dst, size_t size, const char *src, const char *what) {
  size_t n = strlen(src);
  if (n >= size) {
    Bug("%s: '%s' is longer than %d characters; cut\n", what, src, static_cast<int>(size - 1));
    n = size - 1;
  }
  memcpy(dst, src, n);
  dst[n] = 0;
}

void upper(char *s) {
  for (; *s; s++) *s = static_cast<char>(toupper(static_cast<unsigned char>(*s)));
}

// The kit list, telling a choice from a cancel: the buffer starts as the
// preselected entry in lower case (the list matches it ignoring case), and
// a choice copies the list's own upper-case text over it. A name without
// letters reads the same either way, which is harmless: the answer is the
// preselected one.
bool choose_from(const char *prompt, const std::vector<const char *> &list, const char *pre, char *out, int size) {
  snprintf(out, size, "%s", pre);
  for (char *p = out; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  std::string before = out;
  ob_ask.list(prompt, static_cast<int>(list.size()), list.data(), out, size);
  if (before == out) {
    snprintf(out, size, "%s", pre);
    return false;
  }
  return true;
}

const char *function_name(int n) {
  return (n >= 0 && n < PEtot && PElist && PElist[n].name) ? PElist[n].name : "-";
}

bool needs_selection() {
  if (objsel) return true;
  OB_NoSelection();
  return false;
}

void back_to_mode() { OB_GoFocal(); }

}  // namespace

// ================================================================ choosers

int OB_ChooseFunction(const char *current, char kind, const char *excluded) {
  // Upper-case copies: the functions' own names are what the behaviour
  // slots and the saved files carry.
  std::vector<std::string> copies = {"-"};
  for (long k = 0; k < PEtot && PElist; k++) {
    const PEFUNC &f = PElist[k];
    if (!f.name) continue;
    if (kind && f.kind != kind) continue;
    if (f.kind && excluded && strchr(excluded, f.kind)) continue;
    std::string n = f.name;
    for (char &c : n) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    copies.push_back(n);
  }
  std::sort(copies.begin(), copies.end(), [](const std::string &a, const std::string &b) { return strcmp(a.c_str(), b.c_str()) < 0; });
  std::vector<const char *> names;
  for (auto &n : copies) names.push_back(n.c_str());
  char pre[FUNCS_TALKLEN];
  snprintf(pre, sizeof pre, "%s", current && *current ? current : "-");
  upper(pre);
  char answer[FUNCS_TALKLEN];
  choose_from("Choose a function to call:", names, pre, answer, sizeof answer);
  if (!strcmp(answer, "-")) return -1;
  for (long k = 0; k < PEtot && PElist; k++)
    if (PElist[k].name && !istricmp(PElist[k].name, answer) && (!kind || PElist[k].kind == kind))
      return static_cast<int>(k);
  return -1;
}

std::vector<std::string> OB_OwnerNames() {
  std::vector<std::string> names = {"-"};
  for (OBJLIST *p = MasterList; p; p = p->next) {
    OBJECT *o = p->ptr;
    if (!o || !(o->flags & IS_PERSON) || !o->personalname || OB_IsDecorative(o)) continue;
    if (strlen(o->personalname) < 2) continue;
    std::string n = o->personalname;
    for (char &c : n) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    names.push_back(n);
  }
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) { return strcmp(a.c_str(), b.c_str()) < 0; });
  return names;
}

OBJECT *OB_FindPerson(const char *name) {
  if (!name || !*name || !curmap || !curmap->matrix) return nullptr;
  for (int cx = 0; cx < map_w(); cx++)
    for (int cy = 0; cy < map_h(); cy++)
      for (OBJECT *o = curmap->matrix[static_cast<size_t>(cy) * map_w() + cx]; o; o = o->next)
        if ((o->flags & IS_PERSON) && o->personalname && !OB_IsDecorative(o) && !istricmp(o->personalname, name))
          return o;
  return nullptr;
}

// ================================================================ fields of the mode screen

void OB_PersonalName() {
  if (!needs_selection() || OB_RefuseDecor(objsel) || !objsel->personalname) return;
  char buf[PERSONALNAME_LEN];
  snprintf(buf, sizeof buf, "%s", objsel->personalname);
  ob_ask.text("Enter the character's individual name:", PERSONALNAME_LEN, buf);
  UndoNoteObject(objsel);
  snprintf(objsel->personalname, PERSONALNAME_LEN, "%s", buf);
  OB_Update();
}

void OB_Location() {
  if (!needs_selection() || OB_RefuseDecor(objsel) || !objsel->labels) return;
  const char **list = nullptr;
  int count = 0;
  GetLocationList(&list, &count);
  char name[32] = "";
  ob_ask.list_add("Enter a location name", count, list, name, sizeof name);
  M_free(list);
  if (name[0]) {
    UndoNoteObject(objsel);
    LOCATION *last = LocList;
    while (last && last->next) last = last->next;
    SetLocation(objsel, name);
    // A name the list did not have was added at its end ("Add New").
    LOCATION *now = last ? last->next : LocList;
    if (now) UndoNoteLocationAdded(now);
  }
  OB_Update();
}

void OB_Reset() {
  if (!needs_selection() || OB_RefuseDecor(objsel)) return;
  if (!ob_ask.confirm("This will destroy any individual settings for this object.", "Do you wish to do this?"))
    return;
  UndoNoteObject(objsel);
  OB_Init(objsel, objsel->name);
  ShrinkDecor(objsel);
  OB_Update();
  OB_Redraw();
}

// ================================================================ owner

namespace {

// The owner given to the objects of the view by the whole-screen form.
void owner_whole_screen() {
  std::vector<std::string> names = OB_OwnerNames();
  std::vector<const char *> list;
  for (auto &n : names) list.push_back(n.c_str());
  char pre[128];
  snprintf(pre, sizeof pre, "%s", OB_lastowner[0] ? OB_lastowner : "-");
  upper(pre);
  char answer[128];
  if (!choose_from("Choose the being who owns the object:", list, pre, answer, sizeof answer)) return;
  snprintf(OB_lastowner, sizeof OB_lastowner, "%s", answer);
  OBJECT *owner = strcmp(answer, "-") ? OB_FindPerson(answer) : nullptr;
  for (int row = 0; row < VIEW_CELLS; row++)
    for (int col = 0; col < VIEW_CELLS; col++) {
      OBJECT *o = GetRawObjectBase(mapx + col, mapy + row);
      for (; o; o = o->next)
        if (o->stats && !OB_IsDecorative(o) && o->stats->owner != owner) {
          UndoNoteObject(o);
          OB_Own(o, &OBJECT::stats)->owner = owner;
        }
    }
  OB_Redraw();
  OB_Update();
}

// Shared by the owner page and the schedule target page: the view, the
// position fields, the arrows and the two texts.
void picking_page(const char *title, const char *hint, ZG_FUNC pick, void (*reopen)()) {
  focus = FOCUS_SUBPAGE;
  ZG_KillAll();
  ZG_Panel(0, 32, 640, 448);
  ZG_BlackPanel(VIEW_X - 1, VIEW_Y - 1, 258, 258);
  ZG_Region(VIEW_X, VIEW_Y, 256, 256, pick, nullptr, nullptr);
  ZG_Text(300, 64, title, QLG_WHITE);
  ZG_Text(300, 72, hint, QLG_WHITE);
  MapXpos_Id = ZG_InputButton(24, 40, mapxstr, nullptr, nullptr, nullptr);
  MapYpos_Id = ZG_InputButton(112, 40, mapystr, nullptr, nullptr, nullptr);
  ZG_TextButton(416, 104, "^", OB_up, nullptr, nullptr);
  ZG_TextButton(400, 128, "<", OB_left, nullptr, nullptr);
  ZG_TextButton(432, 128, ">", OB_right, nullptr, nullptr);
  ZG_TextButton(416, 150, "v", OB_down, nullptr, nullptr);
  ZG_AddKey(KEY_UP, OB_up);
  ZG_AddKey(KEY_DOWN, OB_down);
  ZG_AddKey(KEY_LEFT, OB_left);
  ZG_AddKey(KEY_RIGHT, OB_right);
  ZG_AddKey(KEY_F10, Snap);
  OB_PageUndoKeys(reopen);
  OB_behaviourpage = 1;
  EdUpdateFunc = nullptr;
  OB_Redraw();
}

// The object at the view cell under the pointer, as a pick finds it, with
// its facing put back; null for an empty cell or a pixel off the cells.
OBJECT *picked_object() {
  int cx, cy;
  if (!OB_ViewCell(x, y, &cx, &cy)) return nullptr;
  gen_largemap();
  OBJECT *o = OB_ObjectAt(cx, cy);
  if (o) {
    o->form = nullptr;
    OB_SetDir(o, o->curdir & 3, 1);
  }
  return o;
}

void owner_pick() {
  int cx, cy;
  if (!OB_ViewCell(x, y, &cx, &cy)) return;
  OBJECT *o = picked_object();
  if (o && objsel && objsel->stats) {
    if (OB_IsDecorative(o)) {
      ob_ask.notify("A decorative object cannot own anything.", "");
    } else if ((o->personalname && o->personalname[0]) ||
               ob_ask.confirm("The chosen object doesn't have an individual name!", "Are you sure you want to do this?")) {
      UndoNoteObject(objsel);
      OB_Own(objsel, &OBJECT::stats)->owner = o;
    }
  }
  // The button is still down: the mode's view would take it as a pick.
  ZG_WaitForRelease();
  OB_GoFocal();
}

void make_public() {
  if (objsel && objsel->stats) {
    UndoNoteObject(objsel);
    OB_Own(objsel, &OBJECT::stats)->owner = nullptr;
  }
  OB_GoFocal();
}

}  // namespace

void OB_OwnerPage() {
  if (!objsel) {
    if (ob_ask.confirm("No object selected.", "Set owner for entire screen?")) owner_whole_screen();
    return;
  }
  if (OB_RefuseDecor(objsel) || !objsel->stats) return;
  picking_page("SET OWNER OF THE OBJECT", "Click on the character who will own it", owner_pick, OB_OwnerPage);
  ZG_TextButton(300, 300, "Make Public Property", make_public, nullptr, nullptr);
  ZG_TextButton(300, 332, " Choose from a list ", OB_OwnerList, nullptr, nullptr);
  ZG_TextButton(300, 364, "  Cancel and Abort  ", back_to_mode, nullptr, nullptr);
  ZG_AddKey(KEY_ESC, back_to_mode);
}

void OB_OwnerList() {
  if (!needs_selection() || OB_RefuseDecor(objsel) || !objsel->stats) return;
  std::vector<std::string> names = OB_OwnerNames();
  std::vector<const char *> list;
  for (auto &n : names) list.push_back(n.c_str());
  OBJECT *current = objsel->stats->owner;
  char pre[128];
  snprintf(pre, sizeof pre, "%s", current && current->personalname && current->personalname[0] ? current->personalname : "-");
  upper(pre);
  char answer[128];
  // A cancel keeps the owner (another person of the same name is not it).
  if (choose_from("Choose the being who owns the object:", list, pre, answer, sizeof answer)) {
    UndoNoteObject(objsel);
    if (!strcmp(answer, "-")) {
      OB_Own(objsel, &OBJECT::stats)->owner = nullptr;
    } else {
      OBJECT *p = OB_FindPerson(answer);
      if (!p) ob_ask.notify("Oh bugger!", "");
      OB_Own(objsel, &OBJECT::stats)->owner = p;
    }
  }
  if (focus == FOCUS_SPRITES) {
    OB_Redraw();
    OB_Update();
  } else {
    OB_GoFocal();
  }
}

// ================================================================ statistics

namespace {

struct StatField {
  const char *label;
  int lx, ly, fx, fy;
  bool max;                // in maxstats (else stats)
  int32_t STATS::*value;
  int lo, hi;
};

constexpr int BIG = 2147483647;

const StatField stat_fields[] = {
    {"Health", 48, 160, 128, 152, false, &STATS::hp, 0, BIG},
    {"Dexterity", 48, 192, 128, 184, false, &STATS::dex, 0, BIG},
    {"Strength", 48, 224, 128, 216, false, &STATS::str, 0, BIG},
    {"Intellig.", 48, 256, 128, 248, false, &STATS::intel, 0, BIG},
    {"Weight", 232, 160, 320, 152, false, &STATS::weight, -1, BIG},
    {"Damage", 232, 192, 320, 184, false, &STATS::damage, -BIG, BIG},
    {"Quantity", 232, 224, 320, 216, false, &STATS::quantity, -BIG, BIG},
    {"Karma", 232, 256, 320, 248, false, &STATS::karma, -BIG, BIG},
    {"Max Health", 48, 320, 128, 312, true, &STATS::hp, 0, BIG},
    {"Max Str.", 232, 320, 320, 312, true, &STATS::str, 0, BIG},
    {"Max Dext.", 48, 352, 128, 344, true, &STATS::dex, 0, BIG},
    {"Max Intel.", 232, 352, 320, 344, true, &STATS::intel, 0, BIG},
};
constexpr int STAT_FIELDS = sizeof stat_fields / sizeof stat_fields[0];

int stat_ids[STAT_FIELDS];
char stat_texts[STAT_FIELDS][11];

STATS *stat_record(const StatField &f) {
  if (!objsel) return nullptr;
  // The page edits these fields: the selected object's own records.
  if (f.max) return (objsel->flags & IS_SYSTEM) ? nullptr : OB_Own(objsel, &OBJECT::maxstats);
  return OB_Own(objsel, &OBJECT::stats);
}

void refresh_stats() {
  for (int k = 0; k < STAT_FIELDS; k++) {
    STATS *s = stat_record(stat_fields[k]);
    if (!s) continue;
    snprintf(stat_texts[k], sizeof stat_texts[k], "%-10d", s->*stat_fields[k].value);
    ZG_UpdateText(stat_ids[k], stat_texts[k]);
  }
}

template <int K>
void edit_stat() {
  const StatField &f = stat_fields[K];
  STATS *s = stat_record(f);
  if (!s) return;
  UndoNoteObject(objsel);
  s->*f.value = ob_ask.integer(f.lo, f.hi, s->*f.value);
  refresh_stats();
}

template <int... K>
constexpr std::array<ZG_FUNC, sizeof...(K)> stat_editors(std::integer_sequence<int, K...>) {
  return {edit_stat<K>...};
}
constexpr auto stat_handlers = stat_editors(std::make_integer_sequence<int, STAT_FIELDS>{});

}  // namespace

void OB_Statistics() {
  if (!needs_selection() || OB_RefuseDecor(objsel) || !objsel->stats) return;
  focus = FOCUS_SUBPAGE;
  ZG_KillAll();
  DrawScreenBox3D(32, 128, 608, 384);
  for (int k = 0; k < STAT_FIELDS; k++) {
    const StatField &f = stat_fields[k];
    ZG_Text(f.lx, f.ly, f.label, QLG_WHITE);
    snprintf(stat_texts[k], sizeof stat_texts[k], "%-10s", "0");
    bool editable = stat_record(f) != nullptr;
    stat_ids[k] = ZG_InputButton(f.fx, f.fy, stat_texts[k], editable ? stat_handlers[k] : nullptr, nullptr, nullptr);
  }
  refresh_stats();
  ZG_TextButton(512, 352, "Finish", back_to_mode, nullptr, nullptr);
  ZG_AddKey(KEY_ESC, back_to_mode);
  ZG_AddKey(KEY_F10, Snap);
  OB_PageUndoKeys(OB_Statistics);
  EdUpdateFunc = nullptr;
}

// ================================================================ behaviour

namespace {

// A behaviour slot: the offsets of its name buffer and cache in FUNCS, or
// (name SIZE_MAX) the object's activity.
struct BehaviourSlot {
  const char *label;
  int y;
  size_t name;   // offset of the name buffer in FUNCS; SIZE_MAX: the activity
  size_t cache;  // offset of the cache in FUNCS
  char kind;
  const char *excluded;
};

#define SLOT(label, y, n, c) {label, y, offsetof(FUNCS, n), offsetof(FUNCS, c), 0, "AP"}
const BehaviourSlot page1[] = {
    {"Initial behaviour:", 160, SIZE_MAX, 0, 'A', "P"},
    SLOT("When used:", 192, use, ucache),
    SLOT("When killed:", 224, kill, kcache),
    SLOT("When looked at:", 256, look, lcache),
    SLOT("When stood on:", 288, stand, scache),
    SLOT("When hurt:", 320, hurt, hcache),
    SLOT("When created:", 352, init, icache),
};
const BehaviourSlot page2[] = {
    SLOT("When wielded:", 160, wield, wcache),
    SLOT("Attack script:", 192, attack, acache),
};
#undef SLOT
constexpr int PAGE1_SLOTS = sizeof page1 / sizeof page1[0];
constexpr int PAGE2_SLOTS = sizeof page2 / sizeof page2[0];

char slot_texts[PAGE1_SLOTS][33];
int slot_ids[PAGE1_SLOTS];
int user_ids[2] = {-1, -1}, talk_id = -1;
char user_texts[2][33], talk_text[33];
int behaviour_page = 1;

char *slot_name(const BehaviourSlot &s) {
  return reinterpret_cast<char *>(OB_Own(objsel, &OBJECT::funcs)) + s.name;
}
int32_t &slot_cache(const BehaviourSlot &s) {
  return *reinterpret_cast<int32_t *>(reinterpret_cast<char *>(OB_Own(objsel, &OBJECT::funcs)) + s.cache);
}
int slot_number(const BehaviourSlot &s) { return s.name == SIZE_MAX ? objsel->activity : slot_cache(s); }

const BehaviourSlot &slot_row(int k) { return behaviour_page == 1 ? page1[k] : page2[k]; }
int slot_rows() { return behaviour_page == 1 ? PAGE1_SLOTS : PAGE2_SLOTS; }

void refresh_behaviour() {
  if (!objsel || !objsel->funcs) return;
  for (int k = 0; k < slot_rows(); k++) {
    int n = slot_number(slot_row(k));
    snprintf(slot_texts[k], sizeof slot_texts[k], "%-32.32s", n == -1 ? "-" : function_name(n));
    ZG_UpdateText(slot_ids[k], slot_texts[k]);
  }
  if (behaviour_page == 2) {
    snprintf(user_texts[0], sizeof user_texts[0], "%-32.32s", objsel->funcs->user1);
    snprintf(user_texts[1], sizeof user_texts[1], "%-32.32s", objsel->funcs->user2);
    snprintf(talk_text, sizeof talk_text, "%-32.32s", objsel->funcs->talk);
    ZG_UpdateText(user_ids[0], user_texts[0]);
    ZG_UpdateText(user_ids[1], user_texts[1]);
    ZG_UpdateText(talk_id, talk_text);
  }
}

template <int K>
void choose_slot() {
  if (!objsel || !objsel->funcs || K >= slot_rows()) return;
  const BehaviourSlot &s = slot_row(K);
  int now = slot_number(s);
  int n = OB_ChooseFunction(now == -1 ? "-" : function_name(now), s.kind, s.excluded);
  UndoNoteObject(objsel);
  if (s.name == SIZE_MAX) {
    objsel->activity = n;
  } else {
    slot_cache(s) = n;
    if (n != -1) put_slot(slot_name(s), FUNCS_NAMELEN, PElist[n].name, "Behaviour");
  }
  refresh_behaviour();
}

template <int... K>
constexpr std::array<ZG_FUNC, sizeof...(K)> slot_choosers(std::integer_sequence<int, K...>) {
  return {choose_slot<K>...};
}
constexpr auto slot_handlers = slot_choosers(std::make_integer_sequence<int, PAGE1_SLOTS>{});

void user_string(char *text) {
  char copy[FUNCS_NAMELEN];
  snprintf(copy, sizeof copy, "%s", text);
  ob_ask.text("Enter the user string:", FUNCS_NAMELEN, copy);
  UndoNoteObject(objsel);
  if (istricmp(copy, text)) snprintf(text, FUNCS_NAMELEN, "%s", copy);
  refresh_behaviour();
}
void user1() {
  if (objsel && objsel->funcs) user_string(OB_Own(objsel, &OBJECT::funcs)->user1);
}
void user2() {
  if (objsel && objsel->funcs) user_string(OB_Own(objsel, &OBJECT::funcs)->user2);
}

void speech_file() {
  if (!objsel || !objsel->funcs) return;
  FUNCS *f = OB_Own(objsel, &OBJECT::funcs);
  char name[FUNCS_TALKLEN];
  snprintf(name, sizeof name, "%s", f->talk);
  ob_ask.file("Pick a conversation file", FUNCS_TALKLEN, name);
  if (name[0]) {
    UndoNoteObject(objsel);
    snprintf(f->talk, sizeof f->talk, "%s", name);
    if (strcmp(f->talk, "-")) {
      f->tcache = 1;
      char found[IFILE_PATHMAX];
      if (!loadfile(f->talk, found)) {
        snprintf(f->talk, sizeof f->talk, "-");
        f->tcache = -1;
      }
    } else {
      f->tcache = -1;
    }
  }
  refresh_behaviour();
}

void finish_behaviour() {
  ZG_WaitForRelease();
  OB_GoFocal();
}

void behaviour_frame(int page) {
  behaviour_page = page;
  focus = FOCUS_SUBPAGE;
  ZG_KillAll();
  DrawScreenBox3D(32, 128, 608, 400);
  for (int k = 0; k < slot_rows(); k++) {
    ZG_Text(48, slot_row(k).y, slot_row(k).label, QLG_WHITE);
    snprintf(slot_texts[k], sizeof slot_texts[k], "%-32s", "");
    slot_ids[k] = ZG_InputButton(224, slot_row(k).y - 8, slot_texts[k], slot_handlers[k], nullptr, nullptr);
  }
  ZG_TextButton(512, 152, "Finish", finish_behaviour, nullptr, nullptr);
  ZG_AddKey(KEY_ESC, back_to_mode);
  ZG_AddKey(KEY_F10, Snap);
  EdUpdateFunc = nullptr;
}

bool behaviour_allowed() {
  if (!objsel || (objsel->flags & IS_SYSTEM)) {
    OB_NoSelection();
    return false;
  }
  return !OB_RefuseDecor(objsel) && objsel->funcs;
}

}  // namespace

void OB_Behaviour() {
  if (!behaviour_allowed()) return;
  behaviour_frame(1);
  OB_PageUndoKeys(OB_Behaviour);
  ZG_TextButton(512, 344, "Page 2", OB_Behaviour2, nullptr, nullptr);
  refresh_behaviour();
}

void OB_Behaviour2() {
  if (!behaviour_allowed()) return;
  behaviour_frame(2);
  OB_PageUndoKeys(OB_Behaviour2);
  ZG_Text(48, 224, "User string 1:", QLG_WHITE);
  snprintf(user_texts[0], sizeof user_texts[0], "%-32s", "");
  user_ids[0] = ZG_InputButton(224, 216, user_texts[0], user1, nullptr, nullptr);
  ZG_Text(48, 256, "User string 2:", QLG_WHITE);
  snprintf(user_texts[1], sizeof user_texts[1], "%-32s", "");
  user_ids[1] = ZG_InputButton(224, 248, user_texts[1], user2, nullptr, nullptr);
  ZG_Text(48, 352, "Speech File:", QLG_WHITE);
  snprintf(talk_text, sizeof talk_text, "%-32s", "");
  talk_id = ZG_InputButton(224, 344, talk_text, speech_file, nullptr, nullptr);
  ZG_TextButton(512, 344, "Page 1", OB_Behaviour, nullptr, nullptr);
  refresh_behaviour();
}

// ================================================================ schedule

int OB_schedentry = -1;

namespace {

constexpr int SCH_X = 144, SCH_Y = 80;
char sch_time[8] = " 00:00 ";
char sch_func[17], sch_target[17], sch_loc[17];
int sch_time_id = -1, sch_func_id = -1, sch_target_id = -1, sch_loc_id = -1;

SCHEDULE *entry() {
  if (!objsel || !objsel->schedule || OB_schedentry < 0 || OB_schedentry >= SCHEDULE_ENTRIES) return nullptr;
  return &OB_Own(objsel, &OBJECT::schedule)[OB_schedentry];
}

void draw_entries() {
  if (!objsel || !objsel->schedule) return;
  gui_pointer_off();
  DrawScreenBoxHollow(SCH_X, SCH_Y, 352, 384);
  for (int j = 0; j < SCHEDULE_ENTRIES; j++) {
    const SCHEDULE &e = objsel->schedule[j];
    char line[48];
    if (e.hour == 255) {
      snprintf(line, sizeof line, "-");
    } else {
      snprintf(line, sizeof line, "%2d:%2d %8s", e.hour, e.minute, e.vrm);
      ilog_quiet("%x:%s\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(objsel)), objsel->name);
    }
    ZG_Text(152, 88 + 12 * j, line, j == OB_schedentry ? QLG_RED : QLG_WHITE);
  }
  gui_pointer_on();
  Show();
}

void fill_fields() {
  SCHEDULE *e = entry();
  if (!e) return;
  if (e->hour == 255) {
    snprintf(sch_time, sizeof sch_time, " 00:00 ");
    snprintf(e->vrm, sizeof e->vrm, "-");
    e->target = nullptr;
  } else {
    snprintf(sch_time, sizeof sch_time, " %02d:%02d ", e->hour % 100, e->minute % 100);
  }
  snprintf(sch_func, sizeof sch_func, "%-16.16s", e->vrm);
  if (e->target) {
    snprintf(sch_target, sizeof sch_target, "%-16.16s", e->target->name ? e->target->name : "");
    const char *loc = e->target->labels && e->target->labels->location ? e->target->labels->location : "-";
    snprintf(sch_loc, sizeof sch_loc, "%-16.16s", loc);
  } else {
    snprintf(sch_target, sizeof sch_target, "%-16.16s", "Nothing");
    snprintf(sch_loc, sizeof sch_loc, "%-16.16s", "-");
  }
  ZG_UpdateText(sch_time_id, sch_time);
  ZG_UpdateText(sch_func_id, sch_func);
  ZG_UpdateText(sch_target_id, sch_target);
  ZG_UpdateText(sch_loc_id, sch_loc);
}

void changed() {
  fill_fields();
  draw_entries();
  ZG_WaitForRelease();
}

void pick_entry() {
  for (int j = 0; j < SCHEDULE_ENTRIES; j++)
    if (x > 152 && x < 344 && y > 88 + 12 * j && y < 100 + 12 * j) {
      OB_schedentry = j;
      changed();
      return;
    }
}

void clear_entry() {
  if (SCHEDULE *e = entry()) {
    UndoNoteObject(objsel);
    e->hour = 255;
  }
  draw_entries();
  ZG_WaitForRelease();
}

void entry_time() {
  SCHEDULE *e = entry();
  if (!e) return;
  UndoNoteObject(objsel);
  if (e->hour == 255) e->hour = 0;
  char buf[6];
  snprintf(buf, sizeof buf, "%02d:%02d", e->hour % 100, e->minute % 100);
  ob_ask.name("Enter the time (HH:MM)", sizeof buf, buf);
  int h, m;
  if (sscanf(buf, "%d:%d", &h, &m) == 2) {
    // An hour of 255 marks an empty entry; the bytes take 0..254 and 0..255.
    if (h >= 0 && h < 255 && m >= 0 && m <= 255) {
      e->hour = static_cast<uint8_t>(h);
      e->minute = static_cast<uint8_t>(m);
    } else {
      ob_ask.notify("That is not a time.", "Type hours and minutes as HH:MM.");
    }
  }
  changed();
}

void entry_function() {
  SCHEDULE *e = entry();
  if (!e) return;
  int n = OB_ChooseFunction(e->vrm, 'A', "P");
  UndoNoteObject(objsel);
  e->call = n;
  put_slot(e->vrm, sizeof e->vrm, n >= 0 ? PElist[n].name : "", "Schedule");
  changed();
}

void schedule_page();
void target_page();

void target_pick() {
  int cx, cy;
  if (!OB_ViewCell(x, y, &cx, &cy)) return;
  OBJECT *o = picked_object();
  SCHEDULE *e = entry();
  if (e) {
    UndoNoteObject(objsel);
    if (o && OB_IsDecorative(o))
      ob_ask.notify("A decorative object cannot be a target.", "");
    else
      e->target = o;
  }
  schsel = nullptr;
  ZG_WaitForRelease();
  schedule_page();
}

void clear_target() {
  if (SCHEDULE *e = entry()) {
    UndoNoteObject(objsel);
    e->target = nullptr;
  }
  schsel = nullptr;
  OB_Redraw();
}

void cancel_target() {
  schsel = nullptr;
  schedule_page();
}

void target_page() {
  SCHEDULE *e = entry();
  if (!e) return;
  schsel = e->target;
  if (schsel) {
    mapx = schsel->x - VIEW_CELLS / 2;
    mapy = schsel->y - VIEW_CELLS / 2;
    EditorClampView();
  }
  picking_page("SET THE SCHEDULE ACTIVITY TARGET", "Click on the object they will focus on", target_pick, target_page);
  ZG_TextButton(300, 300, "  Clear Target  ", clear_target, nullptr, nullptr);
  ZG_TextButton(300, 332, "Cancel and Abort", cancel_target, nullptr, nullptr);
  ZG_AddKey(KEY_ESC, cancel_target);
}

// The page itself; the selected entry is kept across the target page.
void schedule_page() {
  OB_behaviourpage = 0;
  focus = FOCUS_SUBPAGE;
  ZG_KillAll();
  DrawScreenBox3D(96, 64, 544, 432);
  editpocket = 1;
  ZG_Region(SCH_X, SCH_Y, 192, 288, pick_entry, nullptr, nullptr);
  ZG_TextButton(384, 112, "Finish", back_to_mode, nullptr, nullptr);
  ZG_AddKey(KEY_ESC, back_to_mode);
  ZG_AddKey(KEY_F10, Snap);
  OB_PageUndoKeys(schedule_page);
  DrawSunkBox3D(368, 160, 520, 360);
  ZG_TextButton(376, 168, "Clear entry", clear_entry, nullptr, nullptr);
  ZG_Text(376, 200, "Time:", QLG_WHITE);
  snprintf(sch_time, sizeof sch_time, " 00:00 ");
  sch_time_id = ZG_InputButton(376, 208, sch_time, entry_time, nullptr, nullptr);
  ZG_Text(376, 240, "VRM called:", QLG_WHITE);
  snprintf(sch_func, sizeof sch_func, "%-16s", "");
  sch_func_id = ZG_InputButton(376, 248, sch_func, entry_function, nullptr, nullptr);
  ZG_Text(376, 280, "Target:", QLG_WHITE);
  snprintf(sch_target, sizeof sch_target, "%-16s", "");
  sch_target_id = ZG_InputButton(376, 288, sch_target, target_page, nullptr, nullptr);
  ZG_Text(376, 320, "Location:", QLG_WHITE);
  snprintf(sch_loc, sizeof sch_loc, "%-16s", "");
  sch_loc_id = ZG_InputButton(376, 328, sch_loc, nullptr, nullptr, nullptr);
  EdUpdateFunc = nullptr;
  fill_fields();
  draw_entries();
}

}  // namespace

void OB_Schedule() {
  if (!objsel || (objsel->flags & IS_SYSTEM)) {
    OB_NoSelection();
    return;
  }
  if (OB_RefuseDecor(objsel) || !objsel->schedule) return;
  schsel = nullptr;
  OB_schedentry = -1;
  schedule_page();
}
