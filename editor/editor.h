// The editor shell: the frame every editing mode runs in.
//
// SCREENS
// Exactly one screen is current, named by `focus`. Each mode is a GoFocal
// function that returns at once when `focus` already holds its own code and
// otherwise rebuilds the whole screen: Toolbar() (which clears the control
// table and puts back the tabs and the shell's keys), its own controls, and
// EdUpdateFunc (its per-pass redraw, or null). A sub-page sets `focus` to 0
// and clears the table itself; its "Finish" handler calls the mode's GoFocal
// again, which rebuilds the mode because `focus` is 0.
//
// MODES
// The tabs come from one table, EditorModes (editor/modes.cpp): a row per
// screen with its focus code, tab text, tab position, key and GoFocal. A row
// whose GoFocal is null is a mode that is not built yet; its tab and key open
// a page that says so. Adding a mode is filling in its row's GoFocal.
//
// MAP VIEW
// The painting modes share an 8 x 8 view of 32-pixel cells onto the current
// map, drawn into `gamewin` by DrawMap and put on swapscreen at (32, 72). The
// view's corner (mapx, mapy) is always kept on the map: every place that sets
// it goes through EditorClampView, and every drawing and painting routine
// clips to the map, so a map smaller than the view is shown and painted
// only where it exists. The view is 8 x 8 whatever view_w and view_h say:
// the screen layout, the mode clamps, fills and prefabs are made for it.
//
// SAVING
// The four files of a map are written by the map-file layer's save routine,
// which keeps the old files when anything fails. The shell asks for the
// number, asks before overwriting another map, and reports a failure instead
// of losing the work: during editing with Notify (editing goes on), at exit
// with the choice to retry or to quit without saving.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>

struct OBJECT;

// ---------------------------------------------------------------- screens

// Focus codes of the screens.
constexpr int FOCUS_SUBPAGE = 0;
constexpr int FOCUS_BACKGROUND = 1;
constexpr int FOCUS_SPRITES = 2;
constexpr int FOCUS_ROOF = 3;
constexpr int FOCUS_WORLD = 4;
constexpr int FOCUS_LIGHTS = 5;
constexpr int FOCUS_ABOUT = 10;
constexpr int FOCUS_NONE = 666;

// The screen now shown (a FOCUS_ code); starts at FOCUS_NONE.
extern int focus;

// The current mode's per-pass hook, called by the main loop after every
// dispatch while set; null when the mode has none.
extern void (*EdUpdateFunc)();

// Control indices of the six tabs (-1 before the first Toolbar).
extern int AB_Id, BM_Id, BG_Id, OB_Id, TL_Id, LT_Id;

// Control indices of the "X:" and "Y:" fields of the mode on screen, which
// DrawMap keeps up to date; Toolbar resets them to -1, a painting mode sets
// them when it creates its fields (created with mapxstr / mapystr).
extern int MapXpos_Id, MapYpos_Id;
constexpr int MAPPOS_LEN = 9;  // "X: %5d" and its terminator
extern char mapxstr[MAPPOS_LEN];
extern char mapystr[MAPPOS_LEN];

// One screen of the editor, a row of EditorModes.
struct EDITOR_MODE {
  int focus;             // its FOCUS_ code
  const char *tab;       // the tab's text
  int tab_x;             // where the tab stands on the tool bar (y = 4)
  int key;               // the Allegro scancode that opens it
  int *tab_id;           // where the tab's control index is kept
  void (*GoFocal)();     // the mode; null: not built yet
  bool redraw_after_save;// RedrawWindow rebuilds it after F2
};
extern const EDITOR_MODE EditorModes[];
extern const int EditorModeCount;

// Opens the screen of a row of EditorModes: the view origin is clamped to
// the map, then the mode's GoFocal runs (or the "not built yet" page).
void EditorOpenMode(int row);

// The page a row without GoFocal opens: "The <tab> mode is not built yet."
// and the map view, animated and read-only. Its key does nothing while it
// is shown, as a mode's does.
void EditorNotBuiltPage(const EDITOR_MODE &mode);

// Rebuilds the tool bar: clears the control table and the key table, draws
// the two raised panels, puts the six tabs and the "Quit" button back and
// binds Esc (Quit), F10 (Snap), 1..5 and 0 (the modes) and F2 (SaveThings).
void Toolbar();

// The About page (focus 10).
void AB_GoFocal();

// World view (focus 4).
void BM_GoFocal();

// The other modes. They are declared here so that their rows in EditorModes
// can name them; each lives in its own file.
void BG_GoFocal();
void OB_GoFocal();
void TL_GoFocal();
void LT_GoFocal();

// Rebuilds the current mode's screen after a save: Background, Sprites,
// Roof and World view are rebuilt; the Lights screen and the About page are
// left as the number dialog put them back.
void RedrawWindow();

// ---------------------------------------------------------------- commands

// F2: asks "Save as map number " and saves the four files under that number
// (a cancel saves nothing). Another map's existing files are overwritten only
// after a confirmation. A failed save is reported with Notify; editing goes
// on and the open map's number stays. After a save the screen is rebuilt.
void SaveThings();

// The save at exit: the same question; a cancel leaves without saving. A
// failed save asks whether to try again (Y, the number is asked once more)
// or to quit without saving (N). Declining to replace another map's files
// asks for the number again.
void SaveMap();

// Esc or "Quit": "Are you sure you want to quit?"; yes ends the main loop,
// after which SaveMap runs.
void Quit();

// F10: a screenshot of the work screen as the next free zar%05d.bmp.
void Snap();

// The map number the open map is saved under by default.
extern int mapnumber;

// ---------------------------------------------------------------- map view

// Size of the map view in cells, and where it stands on the screen.
constexpr int VIEW_CELLS = 8;
constexpr int VIEW_X = 32, VIEW_Y = 72;

// The map view picture (256 x 256, screen depth), and the pictures drawn for
// an empty cell (tile 65535) and for a tile number that is not loaded.
extern BITMAP *gamewin;
extern BITMAP *eyesore;
extern BITMAP *warning;

// Current animation frame of each tile number.
constexpr int EDITOR_TIPS = 65535;
extern uint8_t editor_tip[EDITOR_TIPS];

// Projection switches shared by the modes.
extern int s_proj;         // objects in the Background, Roof and Lights modes (1)
extern int l_proj;         // roofs in the Background and Sprites modes (0)
extern int sx_proj;        // 0: only objects named like the selected one (1)
extern int ow_proj;        // owned objects drawn inverted (0)
extern OBJECT *objsel;     // the selected object
extern OBJECT *schsel;     // the object picked as a schedule target
extern int preview_light;  // Lights mode: real darkness instead of patches (0)
extern int lightdepth;     // opacity of the plain light patches, 0..255 (128)

// The tile on the Background mode's left button; World view paints with it.
extern int L_bgtile;

// Draws the view with map cell (x, y) in its top-left corner into gamewin,
// projects objects, lights and roofs as asked, puts gamewin on swapscreen
// and updates the position fields. Advances the tile animation once per
// clock tick. Cells off the map are drawn black.
void DrawMap(int x, int y, unsigned char sprites, unsigned char roofs, unsigned char lights);

// What DrawMap puts into gamewin, and nothing else: no animation step, no
// screen, no position fields, so that a picture of any part of the map can
// be drawn without a window (objects are projected for the view at mapx,
// mapy, which the caller sets to x, y).
void EditorDrawView(int x, int y, unsigned char sprites, unsigned char roofs, unsigned char lights);

// Advances every animated tile's frame by one clock tick.
void EditorAnimateTiles();

// The projections onto gamewin for the view at (x, y) (Eproject_sprites uses
// mapx, mapy). Numbers at or above the table sizes are skipped.
void Eproject_sprites();
void Eproject_roof(int x, int y);
void Eproject_light(int x, int y);
void Eproject_dark(int x, int y);

// Grid accessors of the current map at column x, row y. A cell off the map
// is a caller's fault: it is reported with Bug, a write is dropped and a
// read gives 65535 (tiles) or 0.
void WriteMap(int x, int y, int tile);
int ReadMap(int x, int y);
void WriteRoof(int x, int y, int roof);
int ReadRoof(int x, int y);
void WriteLight(int x, int y, int light);
int ReadLight(int x, int y);

// The largest view origin for a map side: max(0, side - VIEW_CELLS).
int EditorViewLimit(int side);

// Keeps the view origin (mapx, mapy) on the current map, updates mapx2 and
// mapy2; to be called wherever the origin is set and on every mode entry.
void EditorClampView();

// Forces the editor's 8 x 8 view (VSW, VSH) and prepares the map view.
// Called once before the first Toolbar.
void EditorInit();

// ---------------------------------------------------------------- World view

// Its state, kept between visits.
extern int BM_scrollx, BM_scrolly;
extern int BM_readonly;   // 1: the overview cannot be painted
extern int BM_solid;      // 1: solid objects marked
extern int BM_eggs;       // 1: eggs marked

// The overview's size and place on the screen, and the small overview's.
constexpr int BM_OVERVIEW = 384;
constexpr int BM_OVX = 64, BM_OVY = 64;
constexpr int BM_SMALL = 64;
constexpr int BM_SMX = 512, BM_SMY = 288;

// Keeps the scroll of a map side inside 0..side - 384 (0 for small maps).
int BM_ClampScroll(int scroll, int side);

// The top-left cell of a block of `block` cells whose corner was clicked at
// `cell`, moved back so that the block ends inside a side of `side` cells;
// never below 0 (a map smaller than the block is painted where it exists).
int BM_BlockOrigin(int cell, int side, int block);

// Fills the block x0..x0+block-1, y0..y0+block-1 of the current map, clipped
// to the map, with `tile` through WriteMap; calls painted(x, y) for every
// cell written (may be null). Returns the number of cells written.
int BM_PaintBlock(int x0, int y0, int block, int tile, void (*painted)(int x, int y));

// The overview colour of a tile number: the key colour of its sequence's
// first frame; QLG_BLUE for 65535; a fixed colour for numbers that are not
// loaded tiles (as DrawMap shows `warning` for them).
int BM_TileColour(int tile);

// Cells of the map per small-overview pixel along a side (at least 1).
int BM_SmallStep(int side);

// The label of a neighbour field: "%6d", or "None  " for 0; cut to the
// buffer, never past it.
void BM_NeighbourLabel(char *buf, size_t size, int number);

// ---------------------------------------------------------------- main loop

// One pass of the editor's main loop: ZG_Dispatch, EditorAfterDispatch,
// then EdUpdateFunc if set, then a rest until something can happen
// (EditorRest).
void EditorPass();

// What follows every dispatch: when no button is held any more, the edit
// the input made is closed (a painted trail ends with its button).
void EditorAfterDispatch();

// What the idle wait looks at between two passes.
struct EDITOR_INPUT {
  int key_waiting;   // a key is in Allegro's buffer
  int mouse_x, mouse_y, mouse_b;
  int clock;         // GetZARClock()
};

// 1 when a pass must run now: a key is waiting, the pointer moved or a
// button changed, or a clock tick passed while a tick matters (the mode has
// an update function, or a button is held down). `last` is what the
// previous pass saw.
int EditorMustPass(const EDITOR_INPUT &last, const EDITOR_INPUT &now, int ticks_matter);

// Waits, without spinning, until EditorMustPass says a pass must run (or
// the main loop is to end).
void EditorRest();
