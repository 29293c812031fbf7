// The slot chooser and the title box, windows of the dialog kit.
#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "platform/dialogs/dialogs.h"
#include "savegame/savegame.h"

std::vector<SlotEntry> slot_entries(int saving) {
  std::vector<SlotEntry> out;
  int last = 0;
  for (int slot = 1; slot <= SG_MAXSLOT; slot++) {
    int number = 0;
    const char *title = read_sgheader(slot, &number);
    if (!title) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%3d  %s", slot, title);
    out.push_back({text, slot});
    last = slot;
  }
  if (saving) {
    if (last + 1 <= SG_MAXSLOT) out.push_back({"Empty Slot", last + 1});
  } else {
    out.push_back({"Restart Game", SG_RESTART});
  }
  return out;
}

namespace {

const std::vector<SlotEntry> *shown_entries = nullptr;

const char *entry_text(int index, int *list_size) {
  if (index < 0) {
    if (list_size) *list_size = shown_entries ? static_cast<int>(shown_entries->size()) : 0;
    return nullptr;
  }
  if (!shown_entries || index >= static_cast<int>(shown_entries->size())) return "";
  return (*shown_entries)[static_cast<size_t>(index)].text.c_str();
}

// Dialog objects, in array order.
enum { SL_WINDOW, SL_LIST, SL_OK, SL_CANCEL };
enum { TB_WINDOW, TB_TITLE, TB_EDIT };

}  // namespace

int GetLoadSaveSlot(int saving) {
  std::vector<SlotEntry> entries = slot_entries(saving);
  int fg = makecol(0, 0, 0), bg = makecol(255, 255, 255), face = get_bill_color(bill_face);
  const char *title = saving ? "Save Game" : "Load Game";
  DIALOG dlg[] = {
      {d_billwin_proc, 0, 0, 368, 166, fg, face, 0, 0, 0, 0, (void *)title, nullptr, nullptr},
      {d_billlist_proc, 16, 28, 256, 123, fg, bg, 0, D_EXIT, 0, 0, (void *)entry_text, nullptr, nullptr},
      {d_billbutton_proc, 288, 113, 64, 16, fg, face, 0, D_EXIT, 0, 0, (void *)"OK", nullptr, nullptr},
      {d_billbutton_proc, 288, 135, 64, 16, fg, face, 27, D_EXIT, 0, 0, (void *)"Cancel", nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  const std::vector<SlotEntry> *outer = shown_entries;
  shown_entries = &entries;
  centre_dialog(dlg);
  clear_keybuf();
  int r = moveable_do_dialog(dlg, SL_LIST);
  shown_entries = outer;
  int selected = dlg[SL_LIST].d1;
  if ((r != SL_OK && r != SL_LIST) || selected < 0 || selected >= static_cast<int>(entries.size())) return -1;
  return entries[static_cast<size_t>(selected)].number;
}

int GetTextBox(const char *title, char *text) {
  if (!text) return 0;
  // The buffer the field edits holds 39 characters and the zero; the
  // caller's text is only changed when the box is accepted.
  char edit[SG_TITLELEN] = {};
  std::memcpy(edit, text, strnlen(text, SG_TITLELEN - 1));
  int fg = makecol(0, 0, 0), bg = makecol(255, 255, 255), face = get_bill_color(bill_face);
  DIALOG dlg[] = {
      {d_billwin_proc, 0, 0, 320, 64, fg, face, 0, 0, 0, 0, (void *)"", nullptr, nullptr},
      {d_ctext_proc, 128, 16, 0, 8, fg, face, 0, 0, 0, 0, (void *)(title ? title : ""), nullptr, nullptr},
      {d_billedit_proc, 32, 32, 256, 16, fg, bg, 0, D_EXIT, SG_TITLELEN - 1, 0, (void *)edit, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  centre_dialog(dlg);
  clear_keybuf();
  int r = moveable_do_dialog(dlg, TB_EDIT);
  if (r != TB_EDIT) return 0;
  std::memcpy(text, edit, std::strlen(edit) + 1);
  return 1;
}
