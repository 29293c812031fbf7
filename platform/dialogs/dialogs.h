// The dialog kit: movable windows, bevelled buttons, lists, edit fields, a
// two-line alert and a file selector, all built on Allegro's own GUI engine
// (DIALOG arrays, object procedures, the dialog player). Dialogs draw on
// Allegro's GUI bitmap (the screen unless gui_set_screen says otherwise).
//
// A kit dialog array starts with its window (d_billwin_proc) at index 0:
// dragging the window's title strip moves every object of the array. Allegro's
// own centre_dialog() centres such an array.
#pragma once

#include <allegro.h>

// Bevel styles for tdbox, the numbers the editor's drawing has always passed.
constexpr int TDBOX_RAISED = 10;
constexpr int TDBOX_SUNKEN = 9;

// The kit's face colour (red, green, blue), used for window title strips,
// buttons and bevelled boxes. 160, 160, 160 unless changed.
extern unsigned char bill_face[3];

// An (r, g, b) triple as a pixel value of the current colour depth.
int get_bill_color(const unsigned char rgb[3]);

// Draws a two-pixel bevel whose outer edge runs round (x, y)..(x+w, y+h),
// both corners included (as Allegro's rect), on bmp: raised for
// TDBOX_RAISED, sunken for TDBOX_SUNKEN (any other style is drawn raised).
// The inside, from (x+2, y+2) to (x+w-2, y+h-2), is left alone.
void tdbox(BITMAP *bmp, int x, int y, int w, int h, int style);

// Window frame; dp is the title (null or "" for none). Must be object 0.
int d_billwin_proc(int msg, DIALOG *d, int c);

// Push button with a bevel; dp is its text. D_EXIT closes the dialog.
int d_billbutton_proc(int msg, DIALOG *d, int c);

// List box (as d_list_proc: dp is the list callback, d1 the selection,
// d2 the first shown). D_EXIT closes the dialog on a double-click.
int d_billlist_proc(int msg, DIALOG *d, int c);

// One-line edit field (as d_edit_proc: dp the buffer, d1 the maximum length).
int d_billedit_proc(int msg, DIALOG *d, int c);

// Runs a kit dialog and returns the index of the object that closed it
// (-1 when closed by Escape with no object). The screen under the dialog is
// put back afterwards.
int moveable_do_dialog(DIALOG *dialog, int focus_obj);

// Run between the passes of a kit dialog; by default it rests a millisecond
// so that a dialog waiting for input does not keep a core busy. Replaceable
// (headless runs drive a dialog from it).
extern void (*bill_dialog_idle)();

// A two-line alert with a title and one or two buttons (b2 may be null).
// c1, c2 are the buttons' shortcut keys (ASCII, 0 for none). Returns 1 or 2,
// the button chosen. Escape chooses the last button.
int billalert(const char *title, const char *s1, const char *s2,
              const char *b1, const char *b2, int c1, int c2);

// File selector with a prompt; path (size bytes) holds the start and, on 1,
// the chosen file. ext filters by extension (null for all). 0 on cancel.
int billfile_select(const char *message, char *path, const char *ext, int size);
