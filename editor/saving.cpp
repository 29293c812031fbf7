// Saving from the editor: F2 during editing and the save at exit.
//
// The four files are written by the map-file layer's save routine, which
// keeps every old file when anything fails and says why. What the shell
// adds is the asking around it: the number to save under, a question before
// another map's files are replaced, and a report of a failure so that no
// work is lost without the designer knowing: during editing an alert (and
// editing goes on), at exit the choice to try again or to leave unsaved.
#include <cstdio>
#include <string>

#include "core/quillib.h"
#include "editor/editor.h"
#include "gui/gui.h"
#include "mapfiles/mapfiles.h"

int mapnumber = 1;

namespace {

// The longest reason an alert line shows; the dialog is not much wider.
constexpr int REASON_LEN = 72;

// A map is there when its tile file can be found where the editor reads it.
bool map_exists(int n) {
  const char *name = mapfile_name(n, 0, ".map");
  return name && mapfile_where(name, nullptr) != MAP_NOWHERE;
}

constexpr int CANCELLED = -1, DECLINED = -2;

// The number to save under; CANCELLED when the question was cancelled,
// DECLINED when the designer would not replace another map's files.
int ask_number() {
  int n = InputIntegerValueP(-1, -1, 1, 9999, mapnumber, "Save as map number ");
  if (n == -1) return CANCELLED;
  if (n != mapnumber && map_exists(n)) {
    char line[64];
    snprintf(line, sizeof line, "Map %d already exists.", n);
    if (!Confirm(-1, -1, line, "Replace its files with this map?")) return DECLINED;
  }
  return n;
}

MwStatus save_as(int n) {
  MwStatus st = save_mapfiles(n);
  if (st) {
    mapnumber = n;
    ilog_printf("Saved map %d\n", n);
  } else {
    ilog_printf("Could not save map %d: %s\n", n, st.message.c_str());
  }
  return st;
}

// The text of a failure as alert lines of at most REASON_LEN characters,
// broken between words; what does not fit ends in "...". The whole text is
// in the boot log.
struct Lines {
  char first[REASON_LEN + 1] = "";
  char second[REASON_LEN + 1] = "";
};

void cut_line(char *out, const std::string &text) {
  if (text.size() <= static_cast<size_t>(REASON_LEN))
    snprintf(out, REASON_LEN + 1, "%s", text.c_str());
  else
    snprintf(out, REASON_LEN + 1, "%.*s...", REASON_LEN - 3, text.c_str());
}

Lines split_reason(const std::string &text) {
  Lines l;
  if (text.size() <= static_cast<size_t>(REASON_LEN)) {
    cut_line(l.first, text);
    return l;
  }
  size_t brk = text.rfind(' ', REASON_LEN);
  if (brk == std::string::npos || brk == 0) brk = REASON_LEN;
  cut_line(l.first, text.substr(0, brk));
  size_t rest = text.find_first_not_of(' ', brk);
  if (rest != std::string::npos) cut_line(l.second, text.substr(rest));
  return l;
}

}  // namespace

void SaveThings() {
  int n = ask_number();
  if (n > 0) {
    MwStatus st = save_as(n);
    if (!st) {
      Lines l = split_reason(st.message);
      Notify(-1, -1, l.first, l.second);
    }
  }
  RedrawWindow();
}

void SaveMap() {
  for (;;) {
    int n = ask_number();
    if (n == CANCELLED) return;  // the way to leave without saving
    if (n == DECLINED) continue;
    MwStatus st = save_as(n);
    if (st) return;
    Lines l = split_reason(st.message);
    if (!Confirm(-1, -1, l.first, "Try again (Y) or quit without saving (N)?")) {
      ilog_printf("Quit without saving map %d\n", n);
      return;
    }
  }
}
