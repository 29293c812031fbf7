// Stand-ins for the calls of the start-up road into parts of the editor that
// are not built yet. Each one stands exactly where the real call goes; see
// the list in placeholders.cpp. Remove a stand-in and call the real function
// at its one call site when that part lands.
#pragma once

struct BITMAP;

void placeholder_keep_work_bitmaps(BITMAP *gamewin, BITMAP *lightsmap, BITMAP *darkmap);
void placeholder_keep_editor_pictures(BITMAP *eyesore, BITMAP *warning);
[[noreturn]] void placeholder_EditArea(const char *name);
void placeholder_Toolbar();
void placeholder_open_about_tab();
void placeholder_clear_EdUpdateFunc();
void placeholder_call_EdUpdateFunc();
void placeholder_SaveMap();
