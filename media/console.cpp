// The text console (zarcon): line records drawn over the back buffer, the
// boot-log printer while it is on, line input, fonts, the screen copies and
// the exit hook of fatal stops.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/internal.h"
#include "media/media.h"
#include "core/quillib.h"
#include "core/settings.h"

const char *const *zarcon_lastvrmcall = nullptr;
const char *const *zarcon_blametrace = nullptr;

// Indexed by font number 1 to 16; number 0 means Allegro's built-in font and leaves its slot
// empty.
DATAFILE *zar_font[17];
FONT *curfont = nullptr;

namespace {

int con_on = 0;
// Position is in pixels, while width and height are in character cells of 8 by 8 pixels.
int con_x = 0, con_y = 0, con_w = 80, con_h = 1;
// Owned copy of the picture that lay under the console when it was created; redraw lays it down
// again before the text.
BITMAP *con_back = nullptr;
ZARCON_LINE con_lines[ZARCON_MAXLINES];
// Length of the last line, kept in step by append and clear_last; wrap_segment works out the
// remaining room from it.
int con_col = 0;
int con_colour = 0;
// A single slot that zarcon_bug uses as well, so saves do not nest.
int con_saved = 0;
int con_mouse = 0;
char *fontname[17];
int gfx_killed = 0;
int userexit_done = 0;

FONT *cur_font() { return curfont ? curfont : font; }

// Copying to the screen needs a graphics mode and both bitmaps; without them the Show functions do
// nothing.
int screen_ready() { return screen && gfx_driver && swapscreen; }

void clear_last() {
  ZARCON_LINE &l = con_lines[con_h - 1];
  l.text[0] = 0;
  l.font = font;
  l.colour = con_colour;
  con_col = 0;
}

void scroll() {
  // The top line is lost. With a one-line console nothing is moved and the line is just cleared.
  std::memmove(&con_lines[0], &con_lines[1], sizeof(ZARCON_LINE) * (con_h - 1));
  clear_last();
}

// Appends n characters (carriage returns dropped) to the last line, held to
// the line's capacity. The line takes the current colour; its font stays the
// one it was cleared with, the built-in 8x8 font that the console's cells are
// sized for (a taller font selected for zarcon_printxy would overlap lines).
void append(const char *s, size_t n) {
  ZARCON_LINE &l = con_lines[con_h - 1];
  size_t len = std::strlen(l.text);
  for (size_t i = 0; i < n; i++) {
    if (s[i] == '\r' || s[i] == '\n') continue;
    // Characters beyond the capacity are dropped, with room kept for the final zero.
    if (len < ZARCON_LINELEN - 1) l.text[len++] = s[i];
  }
  l.text[len] = 0;
  con_col = static_cast<int>(len);
  l.colour = con_colour;
}

void redraw() {
  if (!con_on || !swapscreen) return;
  // Text is drawn with a transparent background, so without this restore the old letters would
  // show through the new ones.
  if (con_back) blit(con_back, swapscreen, 0, 0, con_x, con_y, con_back->w, con_back->h);
  for (int i = 0; i < con_h; i++) {
    const ZARCON_LINE &l = con_lines[i];
    if (l.text[0]) textout_ex(swapscreen, l.font ? l.font : font, l.text, con_x, con_y + 8 * i, l.colour, -1);
  }
}

void show_window() {
  if (con_on) ShowPartial(con_x, con_y, con_w * 8, con_h * 8);
}

// Prints one line's worth of text (no newlines) with word wrap at the
// console's width.
void wrap_segment(std::string piece) {
  while (!piece.empty()) {
    // Can be zero or negative when zarcon_print has already filled the line past the width. The
    // search for a space then finds little or nothing, and the text moves to a fresh line.
    int avail = con_w - con_col;
    if (static_cast<int>(piece.size()) <= avail) {
      zarcon_print(piece.c_str());
      return;
    }
    // The longest beginning that fits and ends before a space.
    int cut = -1;
    // (Here the piece is longer than avail, so index avail is inside it.)
    for (int i = avail; i >= 0; i--) {
      // With a width of 10 and an empty line, "hello brave world" has its last space within reach
      // at index 5: "hello" is printed and "brave world" goes round again, cut at 5 once more, and
      // "world" then fits whole.
      if (piece[i] == ' ') {
        cut = i;
        break;
      }
    }
    if (cut >= 0) {
      // An empty print would scroll the console, so nothing is printed when the space comes first.
      if (cut > 0) zarcon_print(piece.substr(0, cut).c_str());
      // A space at the very start of an empty line is just dropped, without leaving a blank line
      // behind.
      if (cut > 0 || con_col > 0) zarcon_print("\n");
      piece.erase(0, cut + 1);
    } else if (con_col > 0) {
      // The word may still fit on a line of its own, so it is tried again from column 0.
      zarcon_print("\n");
    } else {
      // Even a whole line is too short for this word, so it is cut hard at the width.
      zarcon_print(piece.substr(0, con_w).c_str());
      zarcon_print("\n");
      piece.erase(0, con_w);
    }
  }
}

// Each newline ends a console line, and empty stretches print nothing, so "a\n\nb" leaves one
// blank line between the two.
void wrap_piece(const std::string &piece) {
  size_t start = 0;
  for (;;) {
    size_t nl = piece.find('\n', start);
    if (nl == std::string::npos) {
      wrap_segment(piece.substr(start));
      return;
    }
    wrap_segment(piece.substr(start, nl - start));
    zarcon_print("\n");
    start = nl + 1;
  }
}

// The line editor behind GetStringInput and zarcon_getinput. maxlen bounds
// the text, hi the highest accepted character; f10 takes screenshots.
int line_input(char *buf, int maxlen, int hi, bool f10) {
  if (!media_have_keyboard()) return 0;
  char copy[ZARCON_LINELEN];
  std::snprintf(copy, sizeof copy, "%s", buf);
  if (maxlen > ZARCON_LINELEN - 1) maxlen = ZARCON_LINELEN - 1;
  int result = 0;
  // The text and its cursor go out as one print: an empty text printed on
  // its own would end the line and scroll the console on every pass.
  std::string shown;
  for (;;) {
    zarcon_clearline();
    shown = std::string(copy) + "_";
    zarcon_print(shown.c_str());
    redraw();
    Show();
    int k = media_takekey();
    if (!k) {
      media_idle();
      continue;
    }
    // The scan code is in the high byte and the character in the low one; masking with 0x7f
    // removes the 0x8000 modifier flag. For example, 0x8141 gives scan code 1 and 'A'.
    int scan = (k >> 8) & 0x7f, ascii = k & 0xff;
    if (scan == KEY_ESC) break;
    if (scan == KEY_ENTER || scan == KEY_ENTER_PAD) {
      result = 1;
      break;
    }
    size_t len = std::strlen(copy);
    if (f10 && scan == KEY_F10) {
      BMPshot();
    } else if (scan == KEY_BACKSPACE || scan == KEY_DEL) {
      if (len) copy[len - 1] = 0;
    } else if (ascii >= 32 && ascii <= hi && static_cast<int>(len) < maxlen) {
      copy[len] = static_cast<char>(ascii);
      copy[len + 1] = 0;
    }
  }
  zarcon_clearline();
  // The newline scrolls the final text up into the lines above, after Escape as well as after
  // Enter.
  shown = std::string(copy) + "\n";
  zarcon_print(shown.c_str());
  if (result) std::strcpy(buf, copy);
  return result;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void zarcon_init(int x, int y, int width, int lines) {
  if (con_on) return;
  media_log("Create console %d,%d at %d,%d\n", width * 8, lines * 8, x, y);
  // The limits keep the height within con_lines and the width within a line's capacity. At least
  // one line is needed because printing writes to line con_h - 1.
  if (lines > ZARCON_MAXLINES) lines = ZARCON_MAXLINES;
  if (lines < 1) lines = 1;
  if (width > ZARCON_LINELEN - 1) width = ZARCON_LINELEN - 1;
  if (width < 1) width = 1;
  con_x = x;
  con_y = y;
  con_w = width;
  con_h = lines;
  curfont = font;
  if (swapscreen) {
    // Without a back buffer there is no background copy; the line records still work, but redraw
    // draws nothing.
    con_back = create_bitmap_ex(bitmap_color_depth(swapscreen), width * 8, lines * 8);
    if (con_back) blit(swapscreen, con_back, x, y, 0, 0, width * 8, lines * 8);
  }
  con_colour = makecol(255, 255, 255);
  for (int i = 0; i < con_h; i++) {
    con_lines[i].text[0] = 0;
    con_lines[i].font = font;
    con_lines[i].colour = con_colour;
  }
  con_col = 0;
  con_on = 1;
  // From here log text, bug reports and fatal stops go through the console. zarcon_term gives back
  // only the log printer; the other two hooks cope with a closed console.
  ilog_printf = zarcon_logprinter;
  quil_bugconsole = zarcon_bug;
  quil_userexitfunction = zarcon_userexit;
}

void zarcon_term() {
  if (!con_on) return;
  con_on = 0;
  ilog_printf = ilog_text;
  if (con_back) {
    destroy_bitmap(con_back);
    con_back = nullptr;
  }
}

int zarcon_active() { return con_on; }

int zarcon_logprinter(const char *fmt, ...) {
  char buf[QUIL_BUFSIZE];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (ilog_break && key[KEY_ESC]) {
    ilog_break = 0;
    // The installed exit hook, which need not be ours (a program may wrap it).
    quil_fatal(QuilReport::shown, true, nullptr, nullptr);
  }
  ilog_quiet("%s", buf);
  zarcon_print(buf);
  redraw();
  show_window();
  return n;
}

// ---------------------------------------------------------------- printing

void zarcon_print(const char *text) {
  if (!con_on) return;
  if (!*text) {
    scroll();
    redraw();
    show_window();
    return;
  }
  bool ended = false;
  const char *p = text;
  for (;;) {
    const char *nl = std::strchr(p, '\n');
    if (!nl) {
      if (*p) append(p, std::strlen(p));
      break;
    }
    append(p, nl - p);
    scroll();
    ended = true;
    p = nl + 1;
    if (!*p) break;
  }
  if (ended) {
    redraw();
    show_window();
  }
}

// Formats, then treats '~' as a double quote and '|' as a line break, and wraps words: "Say
// ~hi~|Bye" gives Say "hi" with Bye on the next line.
void zarcon_printf(const char *fmt, ...) {
  if (!con_on) return;
  char buf[QUIL_BUFSIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  for (char *c = buf; *c; c++) {
    if (*c == '~') *c = '"';
  }
  std::string text(buf);
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) {
      wrap_piece(text.substr(start));
      return;
    }
    wrap_piece(text.substr(start, bar - start));
    zarcon_newline();
    start = bar + 1;
  }
}

// Changes the records only; the new state shows at the next redraw.
void zarcon_newline() {
  if (con_on) scroll();
}

void zarcon_clearline() {
  if (con_on) clear_last();
}

void zarcon_cls() {
  if (!con_on) return;
  for (int i = 0; i < con_h; i++) {
    con_lines[i].text[0] = 0;
    con_lines[i].font = font;
    con_lines[i].colour = con_colour;
  }
  con_col = 0;
}

void zarcon_update() {
  redraw();
  show_window();
}

int zarcon_getinput(char *buffer, int max) {
  return line_input(buffer, max < 127 ? max : 127, 126, false);
}

int GetStringInput(char *buf, int len) {
  // Stopping at 'z' keeps out braces, the bar and the tilde. F10 takes a screenshot during this
  // input.
  return line_input(buf, len < conwid ? len : conwid, 'z', true);
}

void zarcon_colour(int r, int g, int b) { con_colour = makecol(r, g, b); }
void zarcon_savecol() { con_saved = con_colour; }
void zarcon_loadcol() { con_colour = con_saved; }
void zarcon_colourfont() {}
int zarcon_curcolour() { return con_colour; }

// Draws straight into the back buffer and keeps no record, so a later console redraw over the same
// area wipes it. It works with the console closed, and the screen changes only at the next copy.
void zarcon_printxy(int x, int y, const char *text) {
  if (!swapscreen) return;
  std::string t;
  for (const char *c = text; *c; c++) {
    if (*c != '\n' && *c != '\r') t += *c;
  }
  textout_ex(swapscreen, cur_font(), t.c_str(), x, y, con_colour, -1);
}

// con_mouse remembers the last request, so repeated calls with the same state do nothing.
void zarcon_mouse(int on) {
  if (on && !con_mouse) {
    if (mouse_driver && swapscreen) show_mouse(swapscreen);
    con_mouse = 1;
  } else if (!on && con_mouse) {
    if (mouse_driver) show_mouse(nullptr);
    con_mouse = 0;
  }
}

int zarcon_linecount() { return con_on ? con_h : 0; }
// Points at the live record, whose content changes as the console scrolls.
const ZARCON_LINE *zarcon_line(int i) { return con_on && i >= 0 && i < con_h ? &con_lines[i] : nullptr; }
int zarcon_column() { return con_on ? con_col : 0; }

// ---------------------------------------------------------------- fonts

void zarcon_registerfont(const char *name, int n) {
  if (n > 16) {
    printf("Error loading font %d - max font no is \n", n);
    return;
  }
  if (n < 1) return;
  // Registering a number again replaces the name only; a font already loaded under it stays in
  // use.
  free(fontname[n]);
  fontname[n] = strdup(name);
}

namespace {

// Loads registered font n; the checks have been made.
int load_registered(int n) {
  DATAFILE *df = iload_datafile(fontname[n]);
  // iload_datafile itself panics when it cannot make the temporary file, so null here means
  // Allegro could not read the datafile.
  if (!df) {
    media_log("Error loading font %d:%s - could not load the file\n", n, fontname[n]);
    return 0;
  }
  zar_font[n] = df;
  return 1;
}

}  // namespace

void zarcon_loadfonts() {
  // Every registrable number, 1 to 16.
  for (int n = 1; n <= 16; n++) {
    if (!fontname[n]) continue;
    media_log("Font %d: %s\n", n, fontname[n]);
    // A loaded font is kept, because loading over it would lose the only pointer to the old
    // datafile.
    if (zar_font[n]) {
      media_log("Error loading font %d:%s - already loaded\n", n, fontname[n]);
      continue;
    }
    load_registered(n);
  }
}

int zarcon_loadfont(const char *name, int n) {
  if (n >= 17) {
    media_log("Error loading font %d - max font no is %d\n", n, 16);
    return 0;
  }
  if (n <= 0) {
    media_log("Error loading font %d - font 0 is reserved\n", n);
    return 0;
  }
  if (!fontname[n]) {
    media_log("Error loading font %d - internal error\n", n);
    return 0;
  }
  if (zar_font[n]) {
    media_log("Error loading font %d:%s - already loaded\n", n, fontname[n]);
    return 0;
  }
  return load_registered(n);
}

int zarcon_font(int n) {
  // The built-in font is set first, so an unknown or unloaded number falls back to it and the
  // returned height is still valid.
  curfont = font;
  if (n >= 1 && n <= 16) {
    if (zar_font[n]) {
      // Walks the whole datafile, so the last font object in it wins.
      for (DATAFILE *d = zar_font[n]; d->type != DAT_END; d++) {
        if (d->type == DAT_FONT) curfont = static_cast<FONT *>(d->dat);
      }
      for (DATAFILE *d = zar_font[n]; d->type != DAT_END; d++) {
        if (d->type == DAT_PALETTE) {
          select_palette(static_cast<RGB *>(d->dat));
          // Colour -1 makes Allegro draw a colour font in its own colours instead of one flat
          // colour.
          con_colour = -1;
        }
      }
    } else {
      media_log("Font %d: doesn't really exist\n", n);
      media_log("Font %d: fname = %s\n", n, fontname[n] ? fontname[n] : "(none)");
    }
  } else if (n != 0) {
    media_log("Font %d: doesn't exist\n", n);
  }
  return text_height(curfont);
}

// ---------------------------------------------------------------- presentation

void Show() {
  if (!screen_ready()) return;
  acquire_screen();
  blit(swapscreen, screen, 0, 0, 0, 0, 640, 480);
  release_screen();
}

void ShowPartial(int x, int y, int w, int h) {
  if (!screen_ready()) return;
  acquire_screen();
  blit(swapscreen, screen, x, y, x, y, w, h);
  release_screen();
}

void ShowSimple() {
  if (!screen_ready()) return;
  acquire_screen();
  blit(swapscreen, screen, 0, 0, 0, 0, 640, 480);
  release_screen();
}

void KillGFX() {
  if (gfx_killed) return;
  // Set before any work, so a repeated call during or after the shutdown returns at once.
  gfx_killed = 1;
  media_log("Kill GFX:\n");
  media_restore_screen();
  if (gfx_driver) set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
  media_log("Zarcon-Term\n");
  // The console may still be the log printer for the messages above; closing it returns logging to
  // ilog_text.
  zarcon_term();
}

int media_gfx_killed() { return gfx_killed; }

void zarcon_userexit() {
  if (userexit_done) {
    media_log("iUser Exit: already done\n");
    return;
  }
  userexit_done = 1;
  media_log("iUser Exit\n");
  KillGFX();
  media_stopsound();
  const char *last = zarcon_lastvrmcall ? *zarcon_lastvrmcall : nullptr;
  const char *blame = zarcon_blametrace ? *zarcon_blametrace : nullptr;
  if (last) media_log("Crashed in VRM %s\n", last);
  if (blame) media_log("%s was called by %s\n", last ? last : "(none)", blame);
}

void zarcon_bug(const char *message) {
  if (!con_on) return;
  // A line has a single colour, so text already on the last line turns red as well; the saved
  // colour applies again to what is printed afterwards.
  zarcon_savecol();
  zarcon_colour(200, 0, 0);
  zarcon_print("BUG: ");
  zarcon_print(message);
  zarcon_loadcol();
  redraw();
  show_window();
}
