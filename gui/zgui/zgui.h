// ZG: the editor's immediate-mode control toolkit.
//
// Five kinds of control (text button, tab, invisible region, toggle button,
// input button) live in one fixed table, ZGlist, made by ZG_Init. A control is
// known by its slot index; every operation that takes an index ignores a
// negative one, so the -1 of a full table is harmless. A mode builds its
// screen by calling ZG_KillAll and creating controls at absolute positions on
// the 640x480 work screen; a control lives until the next ZG_KillAll. Keyboard
// shortcuts sit in a separate table of 128 (scancode, handler) pairs.
//
// The main loop calls ZG_Dispatch over and over. One call handles at most one
// key and one click: a bound key wins over a click in the same call, a click
// goes to the first control under the pointer that has a handler for the
// buttons held, and the handler runs after the button is released unless the
// control repeats (regions do). Handlers take no arguments; they read the
// pointer from x and y and the buttons from z. A handler that rebuilds the
// screen (ZG_KillAll) sets didkill, so the dispatcher leaves the old control
// alone. When a call finds nothing to do it rests until the next clock tick
// or input, so a loop around it does not keep a core busy.
//
// Everything is drawn on swapscreen with the primitives of gui/gui.h and put
// on the display with Show().
#pragma once

// ================================================================ globals

// Pointer position of the last dispatch, 4 pixels up and left of Allegro's
// (mouse_x - 4, mouse_y - 4). 100, 300 after ZG_Init.
extern int x, y;

// Mouse buttons at the start of the last dispatch: 1 left, 2 right, 3 both.
// 0 when a key shortcut was handled in that call.
extern int z;

// 1 from ZG_Init to ZG_Term; the main loop runs while it is set and clicks
// are only handled while it is set. Quitting clears it.
extern unsigned char running;

// Cleared by each dispatch, set by ZG_KillAll: the handler rebuilt the table.
extern unsigned char didkill;

// A count-down that the Sprites mode sets; each dispatch decrements it while
// it is non-zero.
extern unsigned char dragflag;

// The nine toolkit colours in the screen's pixel format, made by ZG_Init.
extern int QLG_LIGHTGRAY;   // 128, 128, 128
extern int QLG_DARKGRAY;    //  96,  96,  96
extern int QLG_YELLOW;      // 255, 255,   0
extern int QLG_RED;         // 200,   0,   0
extern int QLG_LIGHTGREEN;  //   0, 200,   0
extern int QLG_BLUE;        //   0,   0, 200
extern int QLG_BLACK;       //   0,   0,   0
extern int QLG_WHITE;       // 255, 255, 255
extern int QLG_DARKRED;     // 160,   0,   0

// ================================================================ the tables

// A control or key handler.
typedef void (*ZG_FUNC)();

// Control kinds.
constexpr unsigned char ZG_TEXTBUTTON = 0, ZG_TAB = 1, ZG_REGION = 3, ZG_TOGGLE = 5, ZG_INPUTBUTTON = 6;

// Control states.
constexpr unsigned char ZG_NONE = 0, ZG_UP = 1, ZG_DOWN = 2, ZG_REST = 3;

// Control flags.
constexpr unsigned char ZG_INUSE = 1, ZG_REPEAT = 2;

// Room for a label and its terminator; labels hold at most 255 characters.
constexpr int ZG_TEXTMAX = 256;

// Entries of the key table.
constexpr int ZG_MAXKEYS = 128;

// One control.
struct ZG_CONTROL {
  int left, top;       // screen pixels
  int width, height;   // text controls: 8 * label length + 8 by 24
  int right, bottom;   // left + width, top + height (both inclusive for hits)
  unsigned char flags; // ZG_INUSE, ZG_REPEAT
  unsigned char kind;  // ZG_TEXTBUTTON ... ZG_INPUTBUTTON
  unsigned char state; // ZG_NONE ... ZG_REST
  int *value;          // toggle buttons: the int flipped between 0 and 1
  ZG_FUNC leftfunc;    // left click (z = 1)
  ZG_FUNC rightfunc;   // right click (z = 2)
  ZG_FUNC bothfunc;    // both buttons (z = 3)
  char text[ZG_TEXTMAX];      // label when up (toggle: when the value is 0)
  char downtext[ZG_TEXTMAX];  // label when down (toggle: when non-zero)
  unsigned char textlimit;    // length of the creation label; later labels are cut to it
};

// One keyboard shortcut; scancode 0 is a free entry. A binding with a zero
// mask takes its scancode whatever modifiers are held (how every binding of
// ZG_AddKey matches); one with a mask takes it only when the modifiers of
// the mask that are held are exactly `shifts`.
struct ZG_KEY {
  unsigned char scancode;  // Allegro KEY_* code
  ZG_FUNC func;
  int mask;                // Allegro KB_*_FLAG bits looked at; 0: none
  int shifts;              // which of them must be held
};

// The control table (null before ZG_Init and after ZG_Term) and its size.
extern ZG_CONTROL *ZGlist;
extern int ZGtot;

// The key table.
extern ZG_KEY ZGkeys[ZG_MAXKEYS];

// ================================================================ life cycle

// Once (nothing happens while the table exists): InitGfx, the pointer on
// swapscreen, the nine colours, current colour QLG_BLACK, count zeroed
// controls, running = 1, x, y = 100, 300.
void ZG_Init(int count);

// If the table exists: TermGfx, frees the table, clears running.
void ZG_Term();

// ================================================================ controls

// Each creator takes the first free slot, copies the text into both labels
// (cut to 255 characters), draws the control and returns its index; -1 with
// nothing created when every slot is in use. Handlers come in the order left,
// both, right; any may be null. Text controls are 8 * length + 8 wide and 24
// high: pad the label with spaces to leave room for longer values later.

// Text button, state up; pressed while its handler runs.
int ZG_TextButton(int x, int y, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right);

// Tab, state at rest; stays down once clicked, until the next ZG_KillAll.
int ZG_Tab(int x, int y, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right);

// Toggle button bound to *value, which each click flips between 0 and 1.
// Shows the label while *value is 0 and the down text (ZG_SetInText) while
// it is not. A null value is a programming error: drawing it is fatal.
int ZG_ToggleButton(int x, int y, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right, int *value);

// A field showing a value, state up: white when it has a handler, grey when
// it is read-only.
int ZG_InputButton(int x, int y, const char *text, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right);

// Invisible rectangle x..x+w, y..y+h that repeats: its handler is called on
// every dispatch while the button is held, with x and y following the pointer.
int ZG_Region(int x, int y, int w, int h, ZG_FUNC left, ZG_FUNC both, ZG_FUNC right);

// New label (cut to the creation label's length), redrawn.
void ZG_UpdateText(int index, const char *text);

// New down text (cut to the creation label's length), redrawn.
void ZG_SetInText(int index, const char *text);

// State down (marks the current choice), redrawn.
void ZG_SetFocus(int index);

// State up, redrawn.
void ZG_ResetFocus(int index);

// Zeroes every control and the whole key table; sets didkill.
void ZG_KillAll();

// Binds an Allegro scancode to a handler in the first free key entry; does
// nothing when all 128 are used.
void ZG_AddKey(int scancode, ZG_FUNC func);

// Binds a scancode with modifiers: taken only when, of the KB_*_FLAG bits in
// mask, exactly those in shifts are held. Bindings with modifiers are tried
// before the plain ones, so Ctrl+Z can have its own handler while a plain Z
// binding keeps taking Z (and whatever it took before with other modifiers).
void ZG_AddKeyMod(int scancode, int mask, int shifts, ZG_FUNC func);

// The modifiers held with the key being dispatched (key_shifts when it was
// read; Ctrl also when Allegro gave the key a control character).
int ZG_KeyShifts();

// One pass of input handling: at most one key and one click.
void ZG_Dispatch();

// Draws control `index` as its kind and state ask (nothing for a region).
void draw_button(int index);

// ================================================================ drawing helpers

// Raised bevelled panel (x, y)..(x+w, y+h).
void ZG_Panel(int x, int y, int w, int h);

// Sunken black panel (x, y)..(x+w, y+h).
void ZG_BlackPanel(int x, int y, int w, int h);

// The text in the given colour at (x, y), drawn as it stands (never read as
// a format); the current colour is kept.
void ZG_Text(int x, int y, const char *text, int colour);

// ================================================================ waiting

// Waits until no mouse button is down: up to 254 looks 50 ms apart. After
// that it gives up with "ZAR GUI: Timed out waiting for mouse to respond
// (gui/zgui line 564)" and "Mouse says %d" on stderr and returns.
void ZG_WaitForRelease();

// Pauses 50 ms.
void waitabit();

// strcmp of two pointed-to strings: qsort's comparison for name lists
// (the arguments are char ** cast to const void *).
int CMP(const void *a, const void *b);

// ================================================================ input source

// Where the toolkit reads the mouse and how it pauses. The defaults read
// Allegro's mouse_x, mouse_y, mouse_b (polling when the driver needs it) and
// rest(); headless tests install their own. Keys always come through
// Allegro's keypressed()/readkey(), which install_keyboard_hooks can feed.
struct ZG_INPUT {
  int (*mouse_x)();
  int (*mouse_y)();
  int (*mouse_b)();
  void (*pause)(int ms);
};
extern ZG_INPUT zg_input;

// Puts the Allegro-reading defaults back.
void ZG_DefaultInput();
