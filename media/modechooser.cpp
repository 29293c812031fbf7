// The graphics-mode chooser offered when no mode was asked for or the asked
// one cannot be opened, and its "try again" alert.
#include <algorithm>
#include <iterator>
#include <vector>

#include "media/media.h"
#include "platform/dialogs/dialogs.h"

namespace {

struct DepthRow {
  int bpp;
  const char *text;
};
// The row order matters: the depth list box hands back a row number that gfx_mode_select_zar uses
// directly as an index into this table. A depth of 24 has no row, so asking for it leaves the
// preselection at last_depth.
constexpr DepthRow depth_rows[] = {{8, "8 bpp"}, {15, "15 bpp"}, {16, "16 bpp"}, {32, "32 bpp"}};
constexpr int depth_count = static_cast<int>(std::size(depth_rows));

// Driver ids listed first, in this order: autodetect, then Allegro's
// four-letter ids for VBE/AF, VGA and Mode-X.
constexpr int driver_priority[] = {0, 0x56424146, 0x56474120, 0x4D4F4458};

struct DriverRow {
  int id;
  const char *name;
};
// Kept at file scope because the list-box callback receives no context pointer; each
// gfx_mode_select_zar call rebuilds it.
std::vector<DriverRow> drivers;
int last_depth = depth_count - 1;  // "32 bpp" until the user picks another

// Rank of a driver id for sorting. Ids outside driver_priority all get the table's size, 4, and so
// sort behind the four listed ones.
int priority_of(int id) {
  for (int i = 0; i < static_cast<int>(std::size(driver_priority)); i++) {
    if (driver_priority[i] == id) return i;
  }
  return static_cast<int>(std::size(driver_priority));
}

// Follows Allegro's list-box protocol: a negative index asks for the row count through list_size,
// any other index for that row's text.
const char *driver_list(int index, int *list_size) {
  if (index < 0) {
    *list_size = static_cast<int>(drivers.size());
    return nullptr;
  }
  return drivers[index].name;
}

const char *depth_list(int index, int *list_size) {
  if (index < 0) {
    *list_size = depth_count;
    return nullptr;
  }
  return get_config_text(depth_rows[index].text);
}

void build_driver_list() {
  drivers.clear();
  drivers.push_back({0, get_config_text("Autodetect")});
  _DRIVER_INFO *list = system_driver && system_driver->gfx_drivers ? system_driver->gfx_drivers() : nullptr;
  // Falls back to Allegro's own table when the system driver offers no list or an empty one.
  // Either list ends with a null driver entry, which stops the loop.
  if (!list || !list->driver) list = _gfx_driver_list;
  for (; list->driver; list++) {
    const GFX_DRIVER *drv = static_cast<const GFX_DRIVER *>(list->driver);
    drivers.push_back({list->id, get_config_text(drv->ascii_name)});
  }
  // Priority decides first, then the name without regard to case. Autodetect was pushed first with
  // id 0, so it stays row 0, the row the dialog starts on.
  std::stable_sort(drivers.begin(), drivers.end(), [](const DriverRow &a, const DriverRow &b) {
    int pa = priority_of(a.id), pb = priority_of(b.id);
    if (pa != pb) return pa < pb;
    return ustricmp(a.name, b.name) < 0;
  });
}

}  // namespace

// On entry *depth picks the preselected row. Both outputs and last_depth are written on cancel
// too, so the caller has to go by the return value.
int gfx_mode_select_zar(int *card, int *depth) {
  int start = last_depth;
  for (int i = 0; i < depth_count; i++) {
    if (depth_rows[i].bpp == *depth) start = i;
  }
  clear_keybuf();
  build_driver_list();

  int fg = makecol(0, 0, 0), bg = makecol(255, 255, 255);
  clear_to_color(screen, makecol(0, 0, 0));
  // Positions in this array are used below: 3 is Cancel, 4 the driver list and 5 the depth list.
  // Inserting a row means renumbering them.
  DIALOG dlg[] = {
      {d_billwin_proc, 0, 8, 304, 166, fg, bg, 0, 0, 0, 0, (void *)"", nullptr, nullptr},
      {d_ctext_proc, 152, 14, 0, 8, fg, bg, 0, 0, 0, 0, (void *)"", nullptr, nullptr},
      {d_billbutton_proc, 196, 113, 100, 16, fg, bg, 0, D_EXIT, 0, 0, (void *)"OK", nullptr, nullptr},
      {d_billbutton_proc, 196, 135, 100, 16, fg, bg, 27, D_EXIT, 0, 0, (void *)"Cancel", nullptr, nullptr},
      {d_billlist_proc, 16, 28, 164, 123, fg, bg, 0, D_EXIT, 0, 0, (void *)driver_list, nullptr, nullptr},
      {d_billlist_proc, 196, 28, 100, 75, fg, bg, 0, D_EXIT, start, 0, (void *)depth_list, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  centre_dialog(dlg);
  while (gui_mouse_b()) rest(1);
  int closed = moveable_do_dialog(dlg, 4);

  // The clamps keep both selections inside their tables before they are used as indices.
  int d = std::clamp(dlg[5].d1, 0, depth_count - 1);
  int c = std::clamp(dlg[4].d1, 0, static_cast<int>(drivers.size()) - 1);
  last_depth = d;
  *card = drivers[c].id;
  *depth = depth_rows[d].bpp;
  // A negative result means the dialog was left without an object, which counts as Cancel; closing
  // through OK or a list row accepts.
  return closed == 3 || closed < 0 ? 0 : 1;
}

void zar_alert_mode() {
  billalert(nullptr, "Cannot set graphics mode", "Please try a different mode", "OK", nullptr, 0, 0);
}
