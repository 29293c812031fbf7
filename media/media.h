// Media: screen, colour depth, clock and keyboard; mouse ranges; picture and
// sound loaders; lighting; the text console; sound.
//
// SCREEN AND INPUT
// init_media brings up keyboard, timer, mouse, the 640x480 mode, palette,
// colour tables, the screen bitmaps, the loading picture, the console and the
// 35 Hz clock; every failure on that road ends the process with status 1.
// Everything is drawn on `swapscreen`; Show() puts it on the display.
// Keys go through a four-slot queue in front of Allegro's key buffer.
//
// Every service here is safe while media is not active (headless tools and
// tests): printing falls through to the boot-log printer, screen copies do
// nothing, and a key wait without a keyboard returns 0 at once.
//
// TEXT CONSOLE (zarcon)
// A scrolling window of 8x8 text lines drawn over the back buffer. While it
// is active, ilog_printf points at its printer, so every boot-log message is
// appended to the log file and shown on screen.
//
// MOUSE RANGES
// Up to 64 numbered rectangles on the work screen that turn a click into a
// number; WaitForKey reports a hit as key code 116.
#pragma once

#include <allegro.h>

// ================================================================ globals

// Colour depth of the screen and of every picture, in bits (8, 15, 16, 24, 32).
extern int zar_bpp;

// The see-through pixel value of pictures at zar_bpp: 0 in 8-bit mode,
// otherwise magenta (255, 0, 255) in the screen's format.
extern int zar_transparent;

// Components of zar_transparent, read back through the screen format.
extern unsigned char zar_transparent_r, zar_transparent_g, zar_transparent_b;

// Pixel value of black: 1 in 8-bit mode, otherwise makecol(0, 0, 0).
extern int zar_black;

// Lighting table built from the media palette; installed as color_map.
extern COLOR_MAP light_table;

// The 640x480 work screen that all drawing goes to.
extern BITMAP *swapscreen;

// Directory of the image cache ("<home>/cache/<project>.<bpp>/"), set by the
// start-up after init_media.
constexpr int IMGCACHEDIR_SIZE = 1024;
extern char imgcachedir[IMGCACHEDIR_SIZE];

// While set, holding Escape while the console prints aborts the program
// (status 1). Set at start; the start-up clears it when it is over.
extern int ilog_break;

// The lighting preview's work bitmaps, made by the start-up: lightsmap in the
// screen depth, darkmap 8-bit (256x256 each).
extern BITMAP *lightsmap;
extern BITMAP *darkmap;

// ================================================================ start-up and shut-down

// Brings all media up (once; a second call does nothing). sound != 0 also
// starts the sound layer unless debug_nosound is set. Fatal failures exit 1.
void init_media(int sound);

// Shuts media down: clock, graphics (KillGFX), keyboard, sound.
void term_media();

// 1 between init_media and term_media.
int media_active();

// The graphics-mode chooser: non-zero when accepted (card = Allegro driver id,
// 0 for autodetect; depth = chosen bits), 0 when cancelled.
int gfx_mode_select_zar(int *card, int *depth);

// "Cannot set graphics mode" / "Please try a different mode" with "OK".
void zar_alert_mode();

// ================================================================ screen services

// A bitmap of the screen's depth: video memory when use_hw_video is set and
// the driver blits masked video-to-video in hardware, else memory. Null on
// failure.
BITMAP *MakeScreen(int w, int h);

// Copy all of swapscreen to the save/restore bitmap, and back.
void SaveScreen();
void RestoreScreen();

// Writes swapscreen as the first "zar%05d.bmp" in the current directory that
// does not exist yet; never overwrites a file. Returns the number used, or -1
// when nothing could be written.
int BMPshot();

// 35 Hz ticks since the clock was installed (stays 0 without a timer).
int GetZARClock();

// 1 (and consumes the tick) if a clock tick happened since the last call.
int UpdateAnim();

// Bytes of pixel data: w * h * bytes per pixel of the bitmap's own depth.
// Any depth but 8/15/16/24/32 is fatal ("Unknown colour depth in object").
long sizeof_sprite(BITMAP *bmp);

// Boot-log progress dots: Plot(n) announces a job of n items (about 40 dots),
// Plot(0) is one item done.
void Plot(int n);

// ================================================================ keys

// Next queued key as (scan code | 0x80 when a modifier was held), 0 if none.
// Never waits.
int GetKey();

// Waits for a key or a mouse-range click. A click returns 116 at once; a key
// returns its scan code (with 0x80 for a modifier). Returns 0 at once when
// there is no keyboard.
int WaitForKey();

// Waits for a key and returns its ASCII code; 0 at once without a keyboard.
int WaitForAscii();

// Empties Allegro's key buffer and the key queue.
void FlushKeys();

// Line input on the console (at most len characters, and conwid). 1 and the
// text in buf on Enter; 0 on Escape or without a keyboard (buf unchanged).
int GetStringInput(char *buf, int len);

// Feeds keys from functions instead of a keyboard driver (headless tools and
// tests); the key services then behave as with a keyboard.
void media_install_key_hooks(int (*keypressed_fn)(), int (*readkey_fn)());

// 1 when keys can arrive (a keyboard driver or installed key hooks).
int media_have_keyboard();

// ================================================================ text console

// Longest text a console line holds, and the most lines a console has.
constexpr int ZARCON_LINELEN = 256;
constexpr int ZARCON_MAXLINES = 128;

// One console line: its colour, its font and its text.
struct ZARCON_LINE {
  int colour;
  FONT *font;
  char text[ZARCON_LINELEN];
};

// Loaded font data files (1..16; 0 is the built-in font) and the font in use.
extern DATAFILE *zar_font[17];
extern FONT *curfont;

// Starts the console once at pixel (x, y), width characters by lines (at most
// 128); captures the back buffer under it and takes over ilog_printf.
void zarcon_init(int x, int y, int width, int lines);

// Stops it and gives ilog_printf back to ilog_text.
void zarcon_term();

// 1 while the console is on.
int zarcon_active();

// Appends text to the last line; each newline ends the line. An empty text
// ends the line. Does nothing while the console is off.
void zarcon_print(const char *text);

// Formatted print with word wrap; "~" prints a double quote, "|" breaks the
// line.
void zarcon_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Scrolls up one line and clears the last.
void zarcon_newline();

// Empties the last line.
void zarcon_clearline();

// Empties every line.
void zarcon_cls();

// Redraws the window and shows it.
void zarcon_update();

// Line editor on the last line: 1 on Enter (buffer updated), 0 on Escape or
// without a keyboard (buffer unchanged). At most max (and 127) characters.
int zarcon_getinput(char *buffer, int max);

// Sets the current colour from red, green, blue (0-255).
void zarcon_colour(int r, int g, int b);

// Saves / restores the current colour (one slot).
void zarcon_savecol();
void zarcon_loadcol();

// Does nothing (kept for callers).
void zarcon_colourfont();

// Draws text at pixel (x, y) on the back buffer in the current font and
// colour; newlines and carriage returns are dropped first.
void zarcon_printxy(int x, int y, const char *text);

// Shows or hides the mouse pointer on the back buffer during screen updates.
void zarcon_mouse(int on);

// Registers a font data file as font n (1-16).
void zarcon_registerfont(const char *name, int n);

// Loads every registered font.
void zarcon_loadfonts();

// Loads registered font n; 1 on success, 0 otherwise (logged).
int zarcon_loadfont(const char *name, int n);

// Selects font n (0 = built-in) and its palette; returns its text height.
int zarcon_font(int n);

// The console's printer: log file (quietly), then the console. It is what
// ilog_printf points at while the console is on.
int zarcon_logprinter(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The console side of Bug(): "BUG: " and the message in dark red. Installed
// into quil_bugconsole.
void zarcon_bug(const char *message);

// The fatal-stop exit hook: text mode, console off, sound off, script trace
// logged. Installed into quil_userexitfunction.
void zarcon_userexit();

// The script call trace that zarcon_userexit logs: the function running and
// the one that called it. They belong to the object model and the script
// machine, so start-up points these at their variables; null, or pointing at
// null: no trace.
extern const char *const *zarcon_lastvrmcall;
extern const char *const *zarcon_blametrace;

// Line records for inspection: the console's line count, line i (0 = top),
// and the column of the last line. Null / 0 while the console is off.
int zarcon_linecount();
const ZARCON_LINE *zarcon_line(int i);
int zarcon_column();

// The current colour value.
int zarcon_curcolour();

// Copies the whole back buffer to the screen (with the pointer when on).
void Show();

// Copies a rectangle of the back buffer to the screen.
void ShowPartial(int x, int y, int w, int h);

// Copies the whole back buffer without touching the pointer.
void ShowSimple();

// Once: back to text mode and console stopped.
void KillGFX();

// ================================================================ mouse ranges

constexpr int MAX_MOUSERANGES = 64;

// Range flags.
constexpr int MR_GRID = 1, MR_BUTTON = 2, MR_PUSHED = 4, MR_LEFT = 8, MR_RIGHT = 16;

// One clickable area; edges are exclusive.
struct MOUSERANGE {
  int left, top, right, bottom;
  int id;
  int pointer;  // non-zero: the mouse-over pointer applies here
  int flags;    // MR_*
  int cellw, cellh;
  RLE_SPRITE *picture;
  RLE_SPRITE *pushed;
};

extern MOUSERANGE MouseRange[MAX_MOUSERANGES];
// Index of the last range, -1 when there are none.
extern int MouseRanges;

// Results of the last check: id hit (-1 none), grid cell (-1 none), map
// square (cell + mapx, mapy).
extern int MouseID, MouseGridX, MouseGridY, MouseMapX, MouseMapY;

// Whether any range asked for the mouse-over pointer, and that pointer.
extern int MouseOver;
extern BITMAP *MouseOverPtr;

// Looks a sprite up by name for SetRangeButton; installed by the resource
// layer (null: every name is missing).
extern RLE_SPRITE *(*mouserange_findsprite)(const char *name);

// The map view's top-left square (the map model's mapx, mapy), added to a grid
// cell to give MouseMapX, MouseMapY. Start-up points these at the map model's
// variables; null counts as 0.
extern const int *mouserange_mapx;
extern const int *mouserange_mapy;

void ClearMouseRanges();
// Appends a left-button range; ignored when 64 exist.
void AddMouseRange(int id, int x, int y, int w, int h);
// Makes range id a picture button (missing pushed picture: the first one).
void SetRangeButton(int id, const char *picture, const char *pushed);
// Makes range id a grid of cells (sizes below 1 become 1).
void SetRangeGrid(int id, int cellw, int cellh);
void SetRangePointer(int id, int on);
void PushButton(int id, int pushed);
// Range id answers the right button instead of the left.
void RightClick(int id);
// One-level backup of the table.
void SaveRanges();
void RestoreRanges();
// Polls the mouse and checks the ranges against it.
void CheckMouseRanges();
// The check for a given position and button state (bit 0 left, bit 1 right).
void CheckMouseRangesAt(int mx, int my, int buttons);
void DrawButtons();
void DrawRanges();
void WaitForMouseRelease();

// ================================================================ sound layer

// The sound layer sits above media, so media reaches it through these hooks,
// which start-up sets: media_sound_init starts sound (1 when available),
// media_sound_term closes it (safe at any time). Null: the editor runs
// without sound ("Sound: FAILED" at start, nothing to stop).
extern int (*media_sound_init)();
extern void (*media_sound_term)();

// Stops sound through media_sound_term when there is one; for the fatal
// paths and the script compiler's error report.
void media_stopsound();

// The picture and sound file loaders have their own header.
#if __has_include("media/loaders.h")
#include "media/loaders.h"
#endif

// Lighting: the darkening operations, colour maps and the light preview.
#if __has_include("media/lighting.h")
#include "media/lighting.h"
#endif
