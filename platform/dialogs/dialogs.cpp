#include "platform/dialogs/dialogs.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstring>

unsigned char bill_face[3] = {160, 160, 160};

namespace {
void rest_a_moment() { rest(1); }
}  // namespace

void (*bill_dialog_idle)() = rest_a_moment;

namespace {

constexpr int TITLE_H = 14;  // height of a window's drag strip

// The screen as it was before the innermost running kit dialog drew on it;
// dragging a window repaints it before redrawing the dialog elsewhere.
BITMAP *backdrop = nullptr;

int face() { return get_bill_color(bill_face); }
int light() { return makecol(230, 230, 230); }
int shade() { return makecol(90, 90, 90); }

// Redraws every object of a dialog array (window first, so it is at the back).
void draw_all(DIALOG *dlg) {
  for (DIALOG *o = dlg; o->proc; o++) {
    if (!(o->flags & D_HIDDEN)) object_message(o, MSG_DRAW, 0);
  }
}

// Follows the mouse while the left button is held on a window's title strip,
// moving the whole array with it.
void drag_window(DIALOG *win) {
  BITMAP *gs = gui_get_screen();
  int lastx = gui_mouse_x(), lasty = gui_mouse_y();
  while (gui_mouse_b() & 1) {
    int mx = gui_mouse_x(), my = gui_mouse_y();
    if (mx != lastx || my != lasty) {
      int dx = mx - lastx, dy = my - lasty;
      // Keep the title strip reachable.
      dx = std::clamp(dx, -win->x, gs->w - (win->x + 16));
      dy = std::clamp(dy, -win->y, gs->h - (win->y + TITLE_H));
      for (DIALOG *o = win; o->proc; o++) {
        o->x += dx;
        o->y += dy;
      }
      scare_mouse();
      if (backdrop) blit(backdrop, gs, 0, 0, 0, 0, backdrop->w, backdrop->h);
      draw_all(win);
      unscare_mouse();
      lastx += dx;
      lasty += dy;
    }
    rest(5);
  }
}

// Allegro's do_dialog, with a rest between passes: its own loop polls the
// objects back to back for as long as nobody types or moves the mouse.
int run_dialog(DIALOG *dialog, int focus_obj) {
  BITMAP *gui_bmp = gui_get_screen();
  BITMAP *pointer_was_on = _mouse_screen;
  int modes = _gfx_mode_set_count;
  bool own_pointer = !is_same_bitmap(_mouse_screen, gui_bmp) && !(gfx_capabilities & GFX_HW_CURSOR);
  if (own_pointer) show_mouse(gui_bmp);
  DIALOG_PLAYER *player = init_dialog(dialog, focus_obj);
  while (update_dialog(player)) {
    if (bill_dialog_idle) bill_dialog_idle();
  }
  if (own_pointer && _gfx_mode_set_count == modes) show_mouse(pointer_was_on);
  return shutdown_dialog(player);
}

}  // namespace

int get_bill_color(const unsigned char rgb[3]) { return makecol(rgb[0], rgb[1], rgb[2]); }

void tdbox(BITMAP *bmp, int x, int y, int w, int h, int style) {
  int hi = light(), lo = shade();
  if (style == TDBOX_SUNKEN) std::swap(hi, lo);
  int x2 = x + w, y2 = y + h;
  for (int i = 0; i < 2; i++) {
    hline(bmp, x + i, y + i, x2 - i, hi);
    vline(bmp, x + i, y + i, y2 - i, hi);
    hline(bmp, x + i, y2 - i, x2 - i, lo);
    vline(bmp, x2 - i, y + i, y2 - i, lo);
  }
}

int d_billwin_proc(int msg, DIALOG *d, int c) {
  if (msg == MSG_DRAW) {
    BITMAP *gs = gui_get_screen();
    rectfill(gs, d->x, d->y, d->x + d->w - 1, d->y + d->h - 1, d->bg);
    rectfill(gs, d->x + 2, d->y + 2, d->x + d->w - 3, d->y + TITLE_H - 1, face());
    tdbox(gs, d->x, d->y, d->w - 1, d->h - 1, TDBOX_RAISED);
    const char *title = static_cast<const char *>(d->dp);
    if (title && *title) textout_ex(gs, font, title, d->x + 6, d->y + 4, d->fg, -1);
    return D_O_K;
  }
  if (msg == MSG_CLICK && gui_mouse_y() < d->y + TITLE_H) {
    drag_window(d);
    return D_O_K;
  }
  return D_O_K;
}

int d_billbutton_proc(int msg, DIALOG *d, int c) {
  if (msg != MSG_DRAW) return d_button_proc(msg, d, c);
  BITMAP *gs = gui_get_screen();
  bool down = d->flags & D_SELECTED;
  rectfill(gs, d->x, d->y, d->x + d->w - 1, d->y + d->h - 1, face());
  tdbox(gs, d->x, d->y, d->w - 1, d->h - 1, down ? TDBOX_SUNKEN : TDBOX_RAISED);
  const char *text = static_cast<const char *>(d->dp);
  if (text) {
    int off = down ? 1 : 0;
    int fg = (d->flags & D_DISABLED) ? shade() : d->fg;
    gui_textout_ex(gs, text, d->x + d->w / 2 + off, d->y + (d->h - text_height(font)) / 2 + off,
                   fg, -1, TRUE);
  }
  if (d->flags & D_GOTFOCUS) {
    rect(gs, d->x + 3, d->y + 3, d->x + d->w - 4, d->y + d->h - 4, d->fg);
  }
  return D_O_K;
}

int d_billlist_proc(int msg, DIALOG *d, int c) {
  int r = d_list_proc(msg, d, c);
  if (msg == MSG_DRAW) tdbox(gui_get_screen(), d->x - 2, d->y - 2, d->w + 3, d->h + 3, TDBOX_SUNKEN);
  return r;
}

int d_billedit_proc(int msg, DIALOG *d, int c) {
  int r = d_edit_proc(msg, d, c);
  if (msg == MSG_DRAW) tdbox(gui_get_screen(), d->x - 2, d->y - 2, d->w + 3, d->h + 3, TDBOX_SUNKEN);
  return r;
}

int moveable_do_dialog(DIALOG *dialog, int focus_obj) {
  BITMAP *gs = gui_get_screen();
  BITMAP *saved = create_bitmap_ex(bitmap_color_depth(gs), gs->w, gs->h);
  BITMAP *outer = backdrop;
  if (saved) {
    scare_mouse();
    blit(gs, saved, 0, 0, 0, 0, gs->w, gs->h);
    unscare_mouse();
  }
  backdrop = saved;
  int result = run_dialog(dialog, focus_obj);
  if (saved) {
    scare_mouse();
    blit(saved, gs, 0, 0, 0, 0, gs->w, gs->h);
    unscare_mouse();
    destroy_bitmap(saved);
  }
  backdrop = outer;
  return result;
}

int billalert(const char *title, const char *s1, const char *s2, const char *b1, const char *b2,
              int c1, int c2) {
  int lines_w = 0;
  for (const char *s : {title, s1, s2}) {
    if (s) lines_w = std::max(lines_w, text_length(font, s));
  }
  int buttons = b2 ? 2 : 1;
  int bw = 0;
  for (const char *b : {b1, b2}) {
    if (b) bw = std::max(bw, text_length(font, b) + 24);
  }
  bw = std::max(bw, 64);
  int w = std::max({lines_w + 32, buttons * bw + (buttons + 1) * 16, 160});
  int h = 92;
  int fg = makecol(0, 0, 0), bg = makecol(255, 255, 255);

  DIALOG dlg[] = {
      {d_billwin_proc, 0, 0, w, h, fg, bg, 0, 0, 0, 0, (void *)title, nullptr, nullptr},
      {d_ctext_proc, w / 2, 24, 0, 8, fg, bg, 0, 0, 0, 0, (void *)(s1 ? s1 : ""), nullptr, nullptr},
      {d_ctext_proc, w / 2, 38, 0, 8, fg, bg, 0, 0, 0, 0, (void *)(s2 ? s2 : ""), nullptr, nullptr},
      {d_billbutton_proc, 0, h - 30, bw, 18, fg, bg, c1, D_EXIT, 0, 0, (void *)b1, nullptr, nullptr},
      {d_billbutton_proc, 0, h - 30, bw, 18, fg, bg, c2, D_EXIT, 0, 0, (void *)b2, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  if (buttons == 1) {
    dlg[3].x = (w - bw) / 2;
    dlg[4] = dlg[5];  // one button: end the array there
  } else {
    int gap = (w - 2 * bw) / 3;
    dlg[3].x = gap;
    dlg[4].x = 2 * gap + bw;
  }
  centre_dialog(dlg);
  clear_keybuf();
  int r = moveable_do_dialog(dlg, 3);
  if (r == 4) return 2;
  if (r == 3) return 1;
  return buttons;  // Escape: the last button
}

namespace {

// Allegro's file selector runs a dialog player of its own that polls back to
// back; that player asks for the mouse buttons on every pass, so resting
// there keeps a waiting selector from keeping a core busy.
int (*selector_mouse_b)() = nullptr;
int resting_mouse_b() {
  if (bill_dialog_idle) bill_dialog_idle();
  return selector_mouse_b ? selector_mouse_b() : 0;
}

}  // namespace

int billfile_select(const char *message, char *path, const char *ext, int size) {
  int (*outer)() = selector_mouse_b;
  selector_mouse_b = gui_mouse_b;
  gui_mouse_b = resting_mouse_b;
  // Allegro's selector draws in the GUI's colours: black on the kit's face,
  // like the kit's own dialogs.
  int fg = gui_fg_color, bg = gui_bg_color;
  gui_fg_color = makecol(0, 0, 0);
  gui_bg_color = face();
  int r = file_select_ex(message, path, ext, size, 0, 0) ? 1 : 0;
  gui_fg_color = fg;
  gui_bg_color = bg;
  gui_mouse_b = selector_mouse_b;
  selector_mouse_b = outer;
  return r;
}
