// The area editor: measuring the solid and active rectangles of a large
// object's template.
//
// A separate small tool inside the editor program (mapwright -area NAME): it
// shows the template's picture with its solid rectangle in white and its
// active rectangle in red, lets the designer type the eight values of the
// horizontal (left/right) or vertical (up/down) facings, and shows the four
// resource-script lines that give those rectangles. The values live in the
// loaded template only; no file is written. When the tool ends, the four
// lines also go to standard output and the boot log, in the form the
// CHARACTERS section reads, for the designer to paste into the template's
// entry.
#pragma once

// The tool's state. The field texts are what the eight input buttons show.
struct AREA_EDIT {
  int tmpl;            // index into CHlist
  int vertical;        // 0: the H rectangles ("Horizontal"), 1: the V ones
  int facing;          // whose sequence is shown: 0 up, 1 down, 2 left, 3 right
  char field[8][4];    // "%-3d": solid x, y, w, h, then active x, y, w, h
  char line[4][40];    // solid H, solid V, active H, active V
  int field_id[8];     // control indices of the input buttons
  int tab_h, tab_v;    // control indices of the two tabs
};
extern AREA_EDIT AR_state;

// The dialogs the tool asks; the defaults are the editor's (centred number
// box, the preview list of templates). Tests put scripted answers here.
struct AREA_DIALOGS {
  int (*integer)(int min, int max, int def);  // InputIntegerValue
  void (*pick_template)(const char *prompt, int last, const char *const *list, char *name, int size);
};
extern AREA_DIALOGS ar_ask;
void AR_DefaultDialogs();

// The template called name (case-blind); a fatal stop with "Cannot find
// object called" and the name when there is none.
int AR_Find(const char *name);

// Makes tmpl the template and builds the screen: horizontal, facing left.
void AR_Open(int tmpl);

// Recomputes the template's default areas, redraws the picture with both
// rectangles, the fields and the four lines.
void AR_Refresh();

// The handlers of the screen's controls.
void AR_Horizontal();
void AR_Vertical();
void AR_Flip();       // also KEY_SPACE
void AR_NewObject();
void AR_Quit();       // also KEY_ESC: ends the dispatcher loop

// The four lines, one per line, from the template's four rectangles.
void AR_Report();

// The whole tool for the template called name: closes the start-up console,
// runs its own dispatcher loop until Quit, reports the lines, shuts the
// toolkit and the media down and ends the program with status 1.
[[noreturn]] void EditArea(const char *name);
