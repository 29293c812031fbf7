// Stand-ins for the parts of the editor that the start-up road calls but that
// are not built yet. Each stands exactly where its real call goes (one call
// site each, in main.cpp or options.cpp). When the part lands, delete the
// stand-in here and in placeholders.h and write the real call in its place.
//
// Two kinds. The silent ones only set up state that nothing built so far can
// observe; they do nothing. Every other one ends the run honestly with a
// framed report naming what is missing, so that the editor goes exactly as
// far as the built parts allow and never pretends to have done the work.
//
// Silent:
//   placeholder_keep_work_bitmaps       gamewin = ... (lightsmap, darkmap are kept already)
//   placeholder_keep_editor_pictures    eyesore = ..., warning = ...
// Ending the run with "Not built yet":
//   placeholder_EditArea                EditArea(editarea);
//   placeholder_Toolbar                 Toolbar();
//   placeholder_open_about_tab          hide the mouse, AB_GoFocal(), show it on swapscreen
//   placeholder_clear_EdUpdateFunc      EdUpdateFunc = nullptr;
//   placeholder_call_EdUpdateFunc       if (EdUpdateFunc) EdUpdateFunc();
//   placeholder_SaveMap                 SaveMap();
#include "startup/placeholders.h"

#include "core/quillib.h"

namespace {

[[noreturn]] void not_built(const char *what) {
  quil_panic("This part of the editor is not built yet:", what);
}

}  // namespace


void placeholder_keep_work_bitmaps(BITMAP *, BITMAP *, BITMAP *) {}
void placeholder_keep_editor_pictures(BITMAP *, BITMAP *) {}
void placeholder_EditArea(const char *name) { not_built("the area editor (EditArea)"); }
void placeholder_Toolbar() { not_built("the editor shell (Toolbar)"); }
void placeholder_open_about_tab() { not_built("the About tab (AB_GoFocal)"); }
void placeholder_clear_EdUpdateFunc() { not_built("the mode update hook (EdUpdateFunc)"); }
void placeholder_call_EdUpdateFunc() { not_built("the mode update hook (EdUpdateFunc)"); }
void placeholder_SaveMap() { not_built("map saving (SaveMap)"); }
