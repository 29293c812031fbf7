// The template chooser with its picture.
#include "editor/objpick.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/editor.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"

std::vector<std::string> OB_TemplateNames() {
  std::vector<std::string> names;
  for (int k = 0; k < CHtot; k++) {
    if (!CHlist[k].name) continue;
    std::string n = CHlist[k].name;
    for (char &c : n) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    names.push_back(n);
  }
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) { return strcmp(a.c_str(), b.c_str()) < 0; });
  return names;
}

std::vector<const char *> OB_ListOf(const std::vector<std::string> &names) {
  std::vector<const char *> list;
  for (const std::string &n : names) list.push_back(n.c_str());
  return list;
}

void OB_Thumb(int x, int y, const char *name, int) {
  if (!swapscreen) return;
  gui_pointer_off();
  rectfill(swapscreen, x, y, x + 256, y + 256, QLG_BLUE);
  int t = name ? getnum4char(name) : -1;
  if (t < 0 || !gamewin) {
    textout_ex(swapscreen, font, "Not found", x + 4, y + 32, QLG_WHITE, -1);
  } else {
    clear_to_color(gamewin, QLG_BLUE);
    const SEQDEF *s = SeqForFacing(&CHlist[t], 0);
    if (s && s->frames > 0 && s->frame && s->frame[0] && s->frame[0]->image)
      draw_rle_sprite(gamewin, s->frame[0]->image, 0, 0);
    blit(gamewin, swapscreen, 0, 0, x, y, gamewin->w, gamewin->h);
  }
  gui_pointer_on();
}

void GetOBFromList(int x, int y, const char *prompt, int last, const char *const *list, char *name, int size) {
  InputNameFromListWithFunc(x, y, prompt, last, list, 5, name, size, 257, 257, OB_Thumb);
}
