// Saving from the editor: F2 during editing and the save at exit.
//
// The four files are written by the map-file layer's save routine, which
// keeps every old file when anything fails and says why. What the shell
// adds is the asking around it: the number to save under, a question before
// another map's files are replaced, and a report of a failure so that no
// work is lost without the designer knowing: during editing an alert (and
// editing goes on), at exit the choice to try again or to leave unsaved.
#include <cstdio>

#include "core/quillib.h"
#include "editor/editor.h"
#include "gui/gui.h"

int mapnumber = 1;

MwStatus (*EditorSaveFiles)(int number) = nullptr;
int (*EditorMapExists)(int number) = nullptr;

namespace {

// The longest reason an alert line shows; the dialog is not much wider.
constexpr int REASON_LEN = 72;

constexpr int CANCELLED = -1, DECLINED = -2;

// The number to save under; CANCELLED when the question was cancelled,
// DECLINED when the designer would not replace another map's files.
int ask_number() {
  int n = InputIntegerValueP(-1, -1, 1, 9999, mapnumber, "Save as map number ");
  if (n == -1) return CANCELLED;
  if (n != mapnumber && EditorMapExists && EditorMapExists(n)) {
    char line[64];
    snprintf(line, sizeof line, "Map %d already exists.", n);
    if (!Confirm(-1, -1, line, "Replace its files with this map?")) return DECLINED;
  }
  return n;
}

MwStatus save_as(int n) {
  if (!EditorSaveFiles) return MwStatus::failure("this editor was built without the map files");
  MwStatus st = EditorSaveFiles(n);
  if (st) {
    mapnumber = n;
    ilog_printf("Saved map %d\n", n);
  } else {
    ilog_printf("Could not save map %d: %s\n", n, st.message.c_str());
  }
  return st;
}

void cut_reason(char *out, size_t size, const MwStatus &st) {
  snprintf(out, size, "%s", st.message.c_str());
}

}  // namespace

void SaveThings() {
  int n = ask_number();
  if (n > 0) {
    MwStatus st = save_as(n);
    if (!st) {
      char reason[REASON_LEN + 1];
      cut_reason(reason, sizeof reason, st);
      Notify(-1, -1, "The map was not saved; its files are as they were.", reason);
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
    char reason[REASON_LEN + 1];
    cut_reason(reason, sizeof reason, st);
    if (!Confirm(-1, -1, reason, "Not saved. Try again (Y) or quit without saving (N)?")) {
      ilog_printf("Quit without saving map %d\n", n);
      return;
    }
  }
}
