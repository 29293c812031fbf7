// Sprites mode: placing, selecting and configuring the map's objects.
//
// SCREEN
// OB_GoFocal (focus 2) builds the mode: the map view (left click picks and
// drags, right click moves the selection there), the three projection
// toggles, the selected object's fields and the buttons of the operations.
// The property pages (statistics, behaviour, schedule, owner, pockets) are
// sub-pages (focus 0) that return through OB_GoFocal. Every edit goes
// straight into the selected object, objsel.
//
// CELLS
// A pixel of the view belongs to a cell only when its column and row are
// 0..7 and the cell is on the map: the view's regions include their right
// and bottom edge, and the pixel there would name a ninth column or row.
//
// DECORATIVE OBJECTS
// A placed decorative object shares its template's records (decorstate 2)
// and, like every object of a decorative type, is written to the object
// file as a single line with its type and square. Its individual settings (name, owner, location, statistics,
// behaviours, schedule, tag, contents) are therefore refused with a notice
// instead of being written into the template's records or lost on saving;
// it can be moved, turned, retyped and deleted.
//
// A template record placed on squares as itself (IS_DECOR, the game's form
// of a decorative type, which the editor's own reading never makes) ends
// every chain that holds it: the mode never picks, moves, copies, cuts,
// clears or frees it, and makes no object of such a type (the record
// would be one object of every square it is on; a cut that linked it into
// the holder joined those chains into a loop).
//
// OPERATIONS
// The screen operations (cut, copy, paste, clear, uproot, random scatter),
// the tag search, the map check and the placements are plain functions on
// the world model below the handlers, so that they can be run without a
// screen; the handlers add the questions, the meter and the redraw.
#pragma once

#include <string>
#include <vector>

struct OBJECT;

// ================================================================ state

// Name of the template used last (new objects are made of it) and the
// facing quick insertion gives them.
constexpr int OB_LASTTYPE_LEN = 128;
extern char OB_lasttype[OB_LASTTYPE_LEN];
extern int OB_lastdir;

// For a large object: its x, y minus the cell where it was grabbed.
extern int OB_dragx, OB_dragy;

// 1 while the pockets page is open; its first shown content; the content
// highlighted there.
extern int editpocket;
extern int offset;
extern OBJECT *OB_highlight;

// 1 while the owner page or the schedule target page is open: OB_Update
// leaves the mode's fields alone.
extern int OB_behaviourpage;

// The schedule entry being edited (0..23), -1 for none.
extern int OB_schedentry;

// The name preselected when setting the owner of a whole screen.
extern char OB_lastowner[128];

// Field texts of the mode screen, padded to their lengths.
extern char obj_x_str[7], obj_y_str[7], obj_name_str[17], obj_pname_str[33], obj_oname_str[33], obj_loc_str[33];
extern char obj_tag_str[11];

// Control indices of the mode screen (-1 when not shown).
extern int DirU_Id, DirD_Id, DirL_Id, DirR_Id, tag_Id;
extern int obj_xId, obj_yId, obj_name_Id, obj_pname_Id, obj_oname_Id, obj_loc_Id;

// ================================================================ questions

// The dialogs the mode asks through. They start as the editor's dialogs
// (gui/gui.h, GetOBFromList); tests put scripted answers in their place.
struct OB_DIALOGS {
  void (*notify)(const char *line1, const char *line2);
  int (*confirm)(const char *line1, const char *line2);
  int (*integer)(int min, int max, int def);                      // InputIntegerValue
  int (*integer_p)(int min, int max, int def, const char *prompt);  // InputIntegerValueP
  void (*text)(const char *prompt, int size, char *buffer);         // InputIString
  void (*name)(const char *prompt, int size, char *buffer);         // InputString
  void (*list)(const char *prompt, int count, const char *const *list, char *name, int size);
  void (*list32)(const char *prompt, int count, const char *const *list, char *name, int size);
  void (*list_add)(const char *prompt, int count, const char *const *list, char *name, int size);
  void (*pick_template)(const char *prompt, int last, const char *const *list, char *name, int size);
  void (*file)(const char *prompt, int max, char *name);            // InputFileName
};
extern OB_DIALOGS ob_ask;
void OB_DefaultDialogs();

// ================================================================ cells and the selection

// The map cell under toolkit pixel (px, py) of the view: true and the cell
// when the pixel is in one of the 8 x 8 cells and that cell is on the map.
bool OB_ViewCell(int px, int py, int *cx, int *cy);

// Forgets the selection, the schedule target and the highlighted content
// when they are no longer live objects (called on entering the mode).
void OB_CheckSelection();

// 1 when the object shares its template's records (a shrunk decorative
// object): nothing may be written into them.
int OB_IsSharedDecor(const OBJECT *o);

// 1 when the object file keeps the object as a decorative line, type and
// square only (decorstate not 0, shrunk or not): its individual settings
// cannot be kept, and nothing can refer to it.
int OB_IsDecorative(const OBJECT *o);

// 1 when the object is a placed template record (IS_DECOR); and for a type
// name, when the type is one (no object may be made of it).
int OB_IsPlacedTemplate(const OBJECT *o);
int OB_TypeIsPlacedTemplate(const char *name);

// The first template objects can be made of (not a placed one), -1 for none.
int OB_FirstMakeableType();

// The object a pick at map cell (cx, cy) finds: the one drawn on top, or the
// topmost live one below a placed template record; null for none.
OBJECT *OB_ObjectAt(int cx, int cy);

// ================================================================ placing

// Gives a freshly typed object its template contents: nothing for a shared
// decorative or a system object; an object that already holds contents has
// them freed and gets none; otherwise one object per template content.
void OB_FillContents(OBJECT *o);

// Quick insertion at map cell (cx, cy) from the last type: the new object,
// initialised and shrunk when decorative; an own-record object gets its
// contents, the last facing and (when `from` is an object with records of
// its own) from's individual name, behaviours and statistics but its own
// owner. Null when the last type is no template or the cell is off the map.
OBJECT *OB_PlaceLast(int cx, int cy, OBJECT *from);

// A new object of the first template (OB_FirstMakeableType) at the view's
// centre cell (clamped to the map), selected; null when there is none.
OBJECT *OB_NewAtCentre();

// ================================================================ tags, find, check

// The smallest tag from 0 up that no object has, found the way the "Next
// free tag" button searches; -1 when the search passes 2099999999.
int OB_NextFreeTag();

// The live, tagged objects of MasterList, by tag ascending.
std::vector<OBJECT *> OB_TaggedObjects();

// The first object (row by row, the whole map) whose template name equals
// `name` ignoring case; null when none.
OBJECT *OB_FindOnMap(const char *name);

// What the map check counts.
struct OB_MAPCHECK {
  int consistent;  // every object's x, y equal its cell
  int unlinked;    // the anchor chain still holds objects
  int objects;     // objects in the cells' chains
  int large;       // of these, IS_LARGE
};
OB_MAPCHECK OB_CheckMap();

// ================================================================ screen operations

// Each takes the view's corner from mapx, mapy and reports progress (rows
// done of 8, or deletions done of all) through `progress` when given.
typedef void (*OB_PROGRESS)(float fraction);

// The cut-and-paste holder, cutbag (the `limbo` object).
OBJECT *OB_CutBag();

// Empties the holder, freeing what it held.
void OB_EmptyBag();

// Moves every object of the 64 view cells into the holder (mode 0), each
// with x, y its column and row in the view. Returns the number moved.
int OB_CutView(OB_PROGRESS progress);

// Puts a copy of every object of the view cells into the holder (mode 1).
int OB_CopyView(OB_PROGRESS progress);

// Mode 0: moves the held objects back onto the map relative to the view;
// mode 1: places fresh copies and keeps the holder. Objects whose cell is
// off the map stay in the holder. Returns the number placed.
int OB_PasteView(OB_PROGRESS progress);

// Destroys every object of the view cells. Returns the number destroyed.
int OB_ClearView();

// Destroys every object standing on a RANDOM tile (65535). Returns the
// number destroyed.
int OB_UprootRandom(void (*progress)(int done, int total));

// For every RANDOM, not solid cell of the map, when density >= rand() % 100:
// places an object of the last type as quick insertion does (copying from
// the selection, which then moves to the new object) and sets the tile to 0.
// Returns the number placed.
int OB_ScatterRandom(int density);

// ================================================================ handlers

void OB_Update();
void OB_Pick();
void OB_MoveThere();
void OB_QuickInsert();
void OB_SlowInsert();
void OB_Edit();
void OB_Delete();
void OB_DirU();
void OB_DirD();
void OB_DirL();
void OB_DirR();
void OB_up();
void OB_down();
void OB_left();
void OB_right();
void OB_SetTag();
void OB_FreeTag();
void OB_ShowTags();
void OB_Find();
void OB_OwnerDistance();
void OB_MapCheck();
void OB_Cut();
void OB_CopyScreen();
void OB_Paste();
void OB_ClearNotice();
void OB_Clear();
void OB_Uproot();
void OB_Random();
void OB_Pockets();

// ---------------------------------------------------------------- properties

// The function chooser: "-" and every compiled function whose kind letter
// equals `kind` (any when 0) and is not in `excluded`, names upper-cased in
// place, sorted; the current name preselected. The chosen function's
// number, or -1 for "-" or a name that is no such function (a cancel keeps
// the current name and so its function).
int OB_ChooseFunction(const char *current, char kind, const char *excluded);

// The names the owner list offers: "-" and the upper-cased copies of the
// individual names (2 characters or more) of every person in MasterList,
// sorted with CMP.
std::vector<std::string> OB_OwnerNames();

// The first person (column by column over the map) whose individual name
// equals `name` ignoring case, or null.
OBJECT *OB_FindPerson(const char *name);

void OB_PersonalName();
void OB_OwnerPage();
void OB_OwnerList();
void OB_Location();
void OB_Statistics();
void OB_Behaviour();
void OB_Behaviour2();
void OB_Schedule();
void OB_Reset();
