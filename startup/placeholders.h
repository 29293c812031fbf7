// Stand-ins for the calls of the start-up road into parts of the editor that
// are not built yet. Each one stands exactly where the real call goes; see
// the list in placeholders.cpp. Remove a stand-in and call the real function
// at its one call site when that part lands.
#pragma once

struct BITMAP;

[[noreturn]] void placeholder_EditArea(const char *name);
