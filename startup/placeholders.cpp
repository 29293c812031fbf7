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
//   placeholder_point_curmap_at_worldcache  curmap = &worldcache;               (main, step 2)
//   placeholder_keep_work_bitmaps       gamewin = ... (lightsmap, darkmap are kept already)
//   placeholder_keep_editor_pictures    eyesore = ..., warning = ...
// Ending the run with "Not built yet":
//   placeholder_log_object_size         ilog_quiet("objsize = %d bytes\n", (int)sizeof(OBJECT));
//   placeholder_allocate_party          party = M_get(128, sizeof(OBJECT *)); partyname likewise
//   placeholder_register_object_lists   LLcache_register(&MasterList); LLcache_register(&ActiveList);
//   placeholder_EditArea                EditArea(editarea);
//   placeholder_Init_Funcs              Init_Funcs();
//   placeholder_give_partynames_buffers partyname[i] = M_get(1, 128) for all 128
//   placeholder_LoadMap                 mapnumber = n; LoadMap(mapnumber);
//   placeholder_prepare_cut_buffer      limbo.flags |= IS_ON; cutbag = &limbo; name it
//   placeholder_ZG_Init                 ZG_Init(128);
//   placeholder_Toolbar                 Toolbar();
//   placeholder_open_about_tab          hide the mouse, AB_GoFocal(), show it on swapscreen
//   placeholder_clear_EdUpdateFunc      EdUpdateFunc = nullptr;
//   placeholder_ZG_Dispatch             ZG_Dispatch();
//   placeholder_call_EdUpdateFunc       if (EdUpdateFunc) EdUpdateFunc();
//   placeholder_running                 running
//   placeholder_SaveMap                 SaveMap();
//   placeholder_ZG_Term                 ZG_Term();
#include "startup/placeholders.h"

#include "core/quillib.h"

namespace {

[[noreturn]] void not_built(const char *what) {
  quil_panic("This part of the editor is not built yet:", what);
}

}  // namespace

void placeholder_point_curmap_at_worldcache() {}

void placeholder_log_object_size() { not_built("the object record (objsize)"); }
void placeholder_allocate_party() { not_built("the party tables (party, partyname)"); }
void placeholder_register_object_lists() { not_built("the object lists (LLcache_register)"); }
void placeholder_keep_work_bitmaps(BITMAP *, BITMAP *, BITMAP *) {}
void placeholder_keep_editor_pictures(BITMAP *, BITMAP *) {}
void placeholder_EditArea(const char *name) { not_built("the area editor (EditArea)"); }
void placeholder_Init_Funcs() { not_built("function binding (Init_Funcs)"); }
void placeholder_give_partynames_buffers() { not_built("the party names (partyname)"); }
void placeholder_LoadMap(int mapnumber) { not_built("map loading (LoadMap)"); }
void placeholder_prepare_cut_buffer() { not_built("the cut-and-paste holder (limbo, cutbag)"); }
void placeholder_ZG_Init(int controls) { not_built("the control toolkit (ZG_Init)"); }
void placeholder_Toolbar() { not_built("the editor shell (Toolbar)"); }
void placeholder_open_about_tab() { not_built("the About tab (AB_GoFocal)"); }
void placeholder_clear_EdUpdateFunc() { not_built("the mode update hook (EdUpdateFunc)"); }
void placeholder_ZG_Dispatch() { not_built("the control dispatcher (ZG_Dispatch)"); }
void placeholder_call_EdUpdateFunc() { not_built("the mode update hook (EdUpdateFunc)"); }
int placeholder_running() { not_built("the editor's running flag (running)"); }
void placeholder_SaveMap() { not_built("map saving (SaveMap)"); }
void placeholder_ZG_Term() { not_built("the control toolkit (ZG_Term)"); }
