// The dialogs built on the dialog kit: Confirm, Notify, the three list
// dialogs and the file selector.
#include <allegro.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/quillib.h"
#include "core/settings.h"
#include "gui/gui.h"
#include "gui/internal.h"
#include "media/media.h"
#include "platform/dialogs/dialogs.h"

namespace {

// The list a kit list dialog shows, read by its list callback.
const char *const *list_source = nullptr;
int list_count = 0;

const char *list_getter(int index, int *list_size) {
  if (index < 0) {
    if (list_size) *list_size = list_count;
    return nullptr;
  }
  if (index >= list_count || !list_source || !list_source[index]) return "";
  return list_source[index];
}

// Dialog template objects, in array order.
enum { LD_WINDOW, LD_TEXT, LD_OK, LD_CANCEL, LD_LIST, LD_ADD };

enum class ListForm { NARROW, WIDE, WITH_ADD };

// The two window sizes of the kit list dialogs.
struct ListGeometry {
  int w, h;      // window
  int button_x;  // OK, Cancel, Add New
  int list_w;
};
constexpr ListGeometry NARROW_LIST = {304, 166, 196, 164};
constexpr ListGeometry WIDE_LIST = {394, 166, 288, 256};

// Runs a kit list dialog; returns the object that closed it and leaves the
// selected entry in *selected.
int run_list(ListForm form, int count, const char *const *list, const char *current,
             int *selected) {
  const ListGeometry &g = form == ListForm::NARROW ? NARROW_LIST : WIDE_LIST;
  int fg = makecol(0, 0, 0), bg = makecol(255, 255, 255), face = get_bill_color(bill_face);
  list_source = list;
  list_count = count < 0 ? 0 : count;
  int pre = 0;
  for (int i = 0; i < list_count && current; i++) {
    if (list[i] && istricmp(list[i], current) == 0) {
      pre = i;
      break;
    }
  }
  // The window's title and the text line stay empty: the button that opened
  // the list says what is chosen.
  DIALOG dlg[] = {
      {d_billwin_proc, 0, 0, g.w, g.h, fg, face, 0, 0, 0, 0, (void *)"", nullptr, nullptr},
      {d_ctext_proc, g.w / 2, 16, 0, 8, fg, face, 0, 0, 0, 0, (void *)"", nullptr, nullptr},
      {d_billbutton_proc, g.button_x, 113, 100, 16, fg, face, 0, D_EXIT, 0, 0, (void *)"OK", nullptr, nullptr},
      {d_billbutton_proc, g.button_x, 135, 100, 16, fg, face, 27, D_EXIT, 0, 0, (void *)"Cancel", nullptr,
       nullptr},
      {d_billlist_proc, 16, 28, g.list_w, 123, fg, bg, 0, D_EXIT, pre, 0, (void *)list_getter, nullptr, nullptr},
      {d_billbutton_proc, g.button_x, 28, 100, 16, fg, face, 0, D_EXIT, 0, 0, (void *)"Add New", nullptr,
       nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  if (form != ListForm::WITH_ADD) dlg[LD_ADD] = dlg[LD_ADD + 1];
  centre_dialog(dlg);
  clear_keybuf();
  int r = moveable_do_dialog(dlg, -1);
  *selected = dlg[LD_LIST].d1;
  list_source = nullptr;
  list_count = 0;
  return r;
}

// The list dialogs' common end: the chosen entry into the caller's buffer.
void list_dialog(ListForm form, const char *what, const char *prompt, int count, const char *const *list,
                 char *name, int size) {
  if (!name || size < 1) return;
  int selected = 0;
  int r = run_list(form, count, list, name, &selected);
  if (r == LD_ADD && form == ListForm::WITH_ADD) {
    InputIString(-1, -1, prompt, size < 31 ? size : 31, name);
  } else if ((r == LD_OK || r == LD_LIST) && selected >= 0 && selected < count && list[selected]) {
    copy_result(name, size, list[selected], what);
  }
  gui_text_transparent();
}

}  // namespace

int Confirm(int, int, const char *line1, const char *line2) {
  return billalert("Confirm:", line1, line2, "Yes", "No", 'Y', 'N') == 2 ? 0 : 1;
}

void Notify(int, int, const char *line1, const char *line2) {
  // Enter answers the OK button, which has the focus; the kit's shortcuts
  // are characters, and 'C' answers too.
  billalert("Alert:", line1, line2, "OK", nullptr, 'C', 0);
}

void InputNameFromList(int, int, const char *prompt, int count, const char *const *list, char *name, int size) {
  list_dialog(ListForm::NARROW, "InputNameFromList", prompt, count, list, name, size);
}

void InputNameFromList32(int, int, const char *prompt, int count, const char *const *list, char *name, int size) {
  list_dialog(ListForm::WIDE, "InputNameFromList32", prompt, count, list, name, size);
}

void InputNameFromListWithAdd(int, int, const char *prompt, int count, const char *const *list, char *name,
                              int size) {
  if (!name || size < 1) return;
  if (!list || count < 1) {
    InputIString(-1, -1, prompt, size < 31 ? size : 31, name);
    gui_text_transparent();
    return;
  }
  list_dialog(ListForm::WITH_ADD, "InputNameFromListWithAdd", prompt, count, list, name, size);
}

void InputFileName(int, int, const char *prompt, int max, char *name) {
  if (!name || max < 1) return;
  char cwd[1024];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  char path[2048];
  std::string start = std::string(cwd) + "/" + projectname + "/" + std::string(name, strnlen(name, max - 1));
  if (start.size() >= sizeof path) start = std::string(cwd) + "/" + projectname + "/";
  std::snprintf(path, sizeof path, "%s", start.c_str());

  if (mouse_driver) show_mouse(screen);
  int ok = billfile_select(prompt ? prompt : "", path, nullptr, static_cast<int>(sizeof path));
  if (mouse_driver && swapscreen) show_mouse(swapscreen);

  if (!ok) {
    name[0] = 0;
    return;
  }
  ilog_quiet("old filename = %s\n", path);
  if (!clean_path(path)) {
    // A name outside the project would not be found where the game looks.
    name[0] = 0;
    Notify(-1, -1, "That file is not inside the project directory.", "Pick a file under the project.");
    return;
  }
  ilog_quiet("new filename = %s\n", path);
  if (std::strlen(path) > static_cast<size_t>(max - 1)) {
    // A cut name would name some other file.
    name[0] = 0;
    char limit[64];
    std::snprintf(limit, sizeof limit, "At most %d characters are allowed.", max - 1);
    Notify(-1, -1, "That file name is too long.", limit);
    return;
  }
  std::memcpy(name, path, std::strlen(path) + 1);
}
