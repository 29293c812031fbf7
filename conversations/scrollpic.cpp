// NPC_ScrollPic: a picture larger than the screen scrolled under a 640x480
// window, used by the game's scripts for maps, titles and credits.
#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <thread>

#include "conversations/conversations.h"
#include "media/media.h"

void NPC_ScrollStart(int picw, int pich, int dx, int dy, int *x, int *y) {
  int maxx = std::max(0, picw - 640), maxy = std::max(0, pich - 480);
  *x = dx < 0 ? maxx : 0;
  *y = dy < 0 ? maxy : 0;
}

int NPC_ScrollStep(int picw, int pich, int dx, int dy, int *x, int *y) {
  int maxx = std::max(0, picw - 640), maxy = std::max(0, pich - 480);
  int nx = *x + dx, ny = *y + dy;
  int going = 1;
  if (nx < 0 || nx > maxx) {
    nx = std::clamp(nx, 0, maxx);
    going = 0;
  }
  if (ny < 0 || ny > maxy) {
    ny = std::clamp(ny, 0, maxy);
    going = 0;
  }
  *x = nx;
  *y = ny;
  return going;
}

namespace {

void show_window(BITMAP *pic, int x, int y) {
  if (!swapscreen) return;
  blit(pic, swapscreen, x, y, 0, 0, 640, 480);
  Show();
}

}  // namespace

void NPC_ScrollPic(const char *file, int dx, int dy, int wait1, int wait2, int steps) {
  char path[IFILE_PATHMAX];
  BITMAP *pic = file && std::strlen(file) < IFILE_PATHMAX && loadfile(file, path) ? iload_bitmap(path)
                                                                                                   : nullptr;
  if (!pic) {
    Bug("ScrollPicture: Image file '%s' not found\n", file ? file : "(null)");
    return;
  }
  SaveScreen();
  if (swapscreen) clear_to_color(swapscreen, makecol(0, 0, 0));
  int x, y;
  NPC_ScrollStart(pic->w, pic->h, dx, dy, &x, &y);
  show_window(pic, x, y);
  waitfor(wait1 * 100);

  // Nothing could ever stop a scroll that does not move when no key can
  // arrive, nor one whose clock never ticks.
  bool going = media_have_keyboard() || ((dx || dy) && GetZARClock() > 0);
  int count = steps;
  while (going) {
    if (UpdateAnim()) {
      if (--count <= 0) {
        count = steps;
        going = NPC_ScrollStep(pic->w, pic->h, dx, dy, &x, &y);
      }
      show_window(pic, x, y);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    zarkey = GetKey();
    if (zarkey == KEY_ESC) going = false;
  }

  waitfor(wait2 * 100);
  destroy_bitmap(pic);
  RestoreScreen();
}
