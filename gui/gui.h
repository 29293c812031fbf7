// The editor's drawing primitives and modal dialogs.
//
// DRAWING
// Everything draws on swapscreen in the current colour CURCOL unless stated;
// Show() makes it visible. Boxes take two corners (x1, y1, x2, y2). Text is
// Allegro's 8x8 built-in font, lines 10 pixels apart.
//
// DIALOGS
// Modal: each runs its own loop and returns when the user is done. Confirm,
// Notify, the plain list dialogs and the file selector are dialog-kit
// dialogs (platform/dialogs), always centred; the string, number and preview
// list dialogs are drawn here by hand, read the keyboard with readkey(), and
// put the screen back as it was afterwards. A position of -1 centres.
//
// Every text buffer is passed with its size in bytes; nothing is written past
// it. A chosen entry longer than the buffer is cut (and reported with Bug),
// as a label is cut to its control.
#pragma once

#include <allegro.h>

#include "gui/zgui/zgui.h"

// ================================================================ state

// Current drawing colour in the screen's pixel format.
extern int CURCOL;

// Screen size used for centring (640, 480) and its centre, set by InitGfx.
extern int ScrMaxX, ScrMaxY, ScrCenterX, ScrCenterY;

// The 640x480 picture the hand-drawn dialogs save the screen into; made by
// InitGfx.
extern BITMAP *copybitmap;

// ================================================================ set-up

// The console's pointer on (zarcon_mouse(1)), ScrMax/ScrCenter, the copy
// picture, bill_face = 160, 160, 160. Without memory for the copy picture it
// leaves graphics, prints "SYSTEM FATAL ERROR:" / "Out of memory getting
// copybitmap" and exits with status 1.
void InitGfx();

// Frees the copy picture, pointer off (zarcon_mouse(0)).
void TermGfx();

// The pointer is drawn on swapscreen by Allegro's input thread, which puts
// back what was under it whenever it moves, wiping anything drawn there in
// the meantime. Code that draws on swapscreen outside these primitives (map
// views) brackets its drawing with these two; they nest, and do nothing
// while the pointer is elsewhere or hidden. Every primitive here uses them.
void gui_pointer_off();
void gui_pointer_on();

// ================================================================ primitives

void SetColor(int colour);
void setcolor(int colour);
int getcolor();

// Filled rectangle.
void DrawScreenBox(int x1, int y1, int x2, int y2);

// Raised bevel (the kit's tdbox, style 10) with the inside (x1+2, y1+2)..
// (x2-2, y2-2) filled with the face colour.
void DrawScreenBox3D(int x1, int y1, int x2, int y2);

// The same, sunken.
void DrawSunkBox3D(int x1, int y1, int x2, int y2);

// Sunken black field: the look of every input field and toggle. CURCOL is
// QLG_WHITE afterwards.
void DrawScreenBoxHollow(int x1, int y1, int x2, int y2);

// Progress bar filled to fraction (clamped to 0..1) in QLG_LIGHTGREEN on
// black; calls Show only when the filled length changed.
void DrawScreenMeter(int x1, int y1, int x2, int y2, float fraction);

// Outline (x, y)..(x+w, y+h) on bmp in colour, each coordinate clamped to
// 0..ScrMaxX or 0..ScrMaxY first.
void ClipBox(int x, int y, int w, int h, int colour, BITMAP *bmp);

// Formats (bounded, at most 255 characters shown) and draws the text in
// CURCOL at (x, y); a negative x or y uses the remembered position. Remembers
// (x, y + 10) and returns y + 10. Pass user text as "%s", never as format.
int DrawScreenText(int x, int y, const char *format, ...) __attribute__((format(printf, 3, 4)));

// ================================================================ kit dialogs

// "Confirm:" alert with two lines and "Yes" (Y) / "No" (N): 0 only for No.
// x and y are not used.
int Confirm(int x, int y, const char *line1, const char *line2);

// "Alert:" alert with two lines and "OK" (Enter, or C). x and y are not used.
void Notify(int x, int y, const char *line1, const char *line2);

// Pick a name from count entries. name (size bytes) holds the current name:
// its entry (ignoring case) is preselected, else the first. OK or a double
// click copies the selected entry into name; Cancel or Esc leaves it alone.
// The window has no title; prompt is only shown by the Add New name entry.
void InputNameFromList(int x, int y, const char *prompt, int count, const char *const *list, char *name,
                       int size);

// The same in a wider window, for names up to 32 characters.
void InputNameFromList32(int x, int y, const char *prompt, int count, const char *const *list, char *name,
                         int size);

// As InputNameFromList32, with an "Add New" button; that button, or a call
// with no list at all, asks for a new name with InputIString instead (at
// most 30 characters and size - 1).
void InputNameFromListWithAdd(int x, int y, const char *prompt, int count, const char *const *list, char *name,
                              int size);

// ================================================================ preview list

// Called with the preview area's corner, the typed text and whether it
// names an entry exactly; draws a picture of it on swapscreen.
typedef void (*PREVIEWFUNC)(int x, int y, const char *text, int exact);

// Pick from a sorted list (entries 0..last) by typing, with a preview area
// of pw x ph beside it. lines: entries shown per page. text (size bytes)
// holds the start and the result: an exact entry on Enter, "" on Esc. Keys:
// typing (a-z upper-cased) replaces then extends the text, Backspace, Up,
// Down, PgUp, PgDn, Home, End move and take an entry, Tab takes the entry at
// the current position. No preview function: InputNameFromList. last < 0:
// "No items in list!" and an empty result.
void InputNameFromListWithFunc(int x, int y, const char *prompt, int last, const char *const *list, int lines,
                               char *text, int size, int pw, int ph, PREVIEWFUNC preview);

// ================================================================ file, text and numbers

// File selector starting at the project's copy of name (max bytes). On OK the
// chosen file's project-relative name; "" on cancel, and also (after saying
// so) when the file lies outside the project or its name does not fit.
void InputFileName(int x, int y, const char *prompt, int max, char *name);

// Type a text of at most size - 1 characters into buffer. The first printable
// key replaces the old text; Enter accepts, Esc puts the old text back.
// InputString upper-cases a-z and turns spaces into "_" (names); shows 20
// characters at a time. InputIString keeps what is typed; shows 70.
void InputString(int x, int y, const char *prompt, int size, char *buffer);
void InputIString(int x, int y, const char *prompt, int size, char *buffer);

// The number field at (x, y)..(x+121, y+13) over *value. Enter ends only on
// a value in min..max; Esc sets *value to INPUT_CANCELLED; Tab and the arrow
// keys end at once without the range check. Returns the scancode of the key
// that ended it (KEY_ENTER, KEY_ESC, KEY_TAB, KEY_UP, ...).
int InputInteger(int x, int y, int *value, int min, int max);

// What InputInteger stores on Esc.
constexpr int INPUT_CANCELLED = -2147483647;

// "Enter a number (min-max):" box: the number typed, or def when cancelled.
int InputIntegerValue(int x, int y, int min, int max, int def);

// "<prompt> (min-max):" box: the number typed, or -1 when cancelled (even
// when -1 is in range: callers treat -1 as cancelled).
int InputIntegerValueP(int x, int y, int min, int max, int def, const char *prompt);
