// The shell's screens: the tool bar, the mode switching, the About page and
// the pages of modes that are not built yet, and the small commands (quit,
// screenshot, rebuilding the screen after a save).
#include <cstdio>

#include "editor/editor.h"
#include "editor/undo.h"
#include "gui/gui.h"
#include "media/media.h"
#include "world/world.h"

int focus = FOCUS_NONE;
void (*EdUpdateFunc)() = nullptr;
int AB_Id = -1, BM_Id = -1, BG_Id = -1, OB_Id = -1, TL_Id = -1, LT_Id = -1;
int L_bgtile = 0;

namespace {

// Control handlers take no arguments, so each row of EditorModes gets its
// own small opener.
template <int Row>
void open_row() {
  EditorOpenMode(Row);
}

constexpr ZG_FUNC row_openers[] = {open_row<0>, open_row<1>, open_row<2>, open_row<3>,
                                   open_row<4>, open_row<5>, open_row<6>, open_row<7>};

// The map view as the mode would show it, animated, with nothing to change
// it: what a page of a painting mode that is not built yet shows.
void not_built_view() {
  switch (focus) {
    case FOCUS_SPRITES: DrawMap(mapx, mapy, 1, static_cast<unsigned char>(l_proj), 0); break;
    case FOCUS_ROOF: DrawMap(mapx, mapy, static_cast<unsigned char>(s_proj), 1, 0); break;
    case FOCUS_LIGHTS: DrawMap(mapx, mapy, static_cast<unsigned char>(s_proj), 0, 1); break;
    default: DrawMap(mapx, mapy, static_cast<unsigned char>(s_proj), static_cast<unsigned char>(l_proj), 0);
  }
}

}  // namespace

// The page of a mode that is not built yet: its tab is marked and its key
// does nothing while the page is shown, as with a real mode. It says so
// plainly and shows the map view, read-only.
void EditorNotBuiltPage(const EDITOR_MODE &m) {
  if (focus == m.focus) return;
  focus = m.focus;
  Toolbar();
  ZG_SetFocus(*m.tab_id);
  char line[64];
  snprintf(line, sizeof line, "The %s mode is not built yet.", m.tab);
  ZG_Text(312, 96, line, QLG_RED);
  ZG_Text(312, 120, "The view shows the map; nothing", QLG_BLACK);
  ZG_Text(312, 130, "on this page changes it.", QLG_BLACK);
  ZG_Text(312, 154, "A right click in World view (key 1)", QLG_BLACK);
  ZG_Text(312, 164, "chooses the part of the map shown.", QLG_BLACK);
  ZG_BlackPanel(VIEW_X - 1, VIEW_Y - 1, 258, 258);
  MapXpos_Id = ZG_InputButton(24, 40, mapxstr, nullptr, nullptr, nullptr);
  MapYpos_Id = ZG_InputButton(112, 40, mapystr, nullptr, nullptr, nullptr);
  not_built_view();
  EdUpdateFunc = not_built_view;
}

void EditorOpenMode(int row) {
  static_assert(sizeof row_openers / sizeof row_openers[0] >= 6, "one opener per row of EditorModes");
  if (row < 0 || row >= EditorModeCount) return;
  EditorClampView();
  const EDITOR_MODE &m = EditorModes[row];
  if (m.GoFocal)
    m.GoFocal();
  else
    EditorNotBuiltPage(m);
}

void Toolbar() {
  SetColor(QLG_BLACK);
  ZG_KillAll();
  MapXpos_Id = MapYpos_Id = -1;
  ZG_AddKey(KEY_ESC, Quit);
  ZG_AddKey(KEY_F10, Snap);
  ZG_Panel(0, 0, 640, 32);
  ZG_Panel(0, 32, 640, 448);
  for (int row = 0; row < EditorModeCount; row++) {
    const EDITOR_MODE &m = EditorModes[row];
    *m.tab_id = ZG_Tab(m.tab_x, 4, m.tab, row_openers[row], nullptr, nullptr);
  }
  ZG_TextButton(594, 4, "Quit", Quit, nullptr, nullptr);
  // The mode keys in the order 1..5, 0.
  for (int row = 1; row < EditorModeCount; row++) ZG_AddKey(EditorModes[row].key, row_openers[row]);
  ZG_AddKey(EditorModes[0].key, row_openers[0]);
  ZG_AddKey(KEY_F2, SaveThings);
  UndoBindKeys();
}

void AB_GoFocal() {
  if (focus == FOCUS_ABOUT) return;
  focus = FOCUS_ABOUT;
  Toolbar();
  ZG_SetFocus(AB_Id);
  ZG_Text(64, 64, "ZAR Editor 1.4", QLG_RED);
  ZG_Text(96, 96, "Kernel by J. Quillen, editor by A. Tilford", QLG_BLACK);
  ZG_Text(96, 128, "Ctrl+Z undoes the last edit, Ctrl+Y or Ctrl+Shift+Z redoes it.", QLG_BLACK);
  ZG_Text(24, 256, "\"Damn.. Napster hasn't connected.  Now we have to pinch it's little head.\"", QLG_BLACK);
  EdUpdateFunc = nullptr;
}

void RedrawWindow() {
  int was = focus;
  for (int row = 0; row < EditorModeCount; row++) {
    const EDITOR_MODE &m = EditorModes[row];
    if (m.focus != was) continue;
    if (!m.redraw_after_save) return;
    focus = FOCUS_NONE;
    EditorOpenMode(row);
    return;
  }
}

void Quit() {
  if (Confirm(-1, -1, "Are you sure you want to quit?", "")) running = 0;
}

void Snap() { BMPshot(); }
