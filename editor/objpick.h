// Choosing a character template by name, with its picture beside the list:
// the type chooser of Sprites mode, also meant for the area editor.
//
// The list is the template names themselves (CHlist[k].name), upper-cased
// in place as the chooser shows them; names are compared without regard to
// case everywhere, so the lookups and the files are not affected.
#pragma once

#include <vector>

// The names of all CHtot templates, upper-cased in place and sorted with
// CMP. Empty when there are no templates.
std::vector<const char *> OB_TemplateNames();

// The preview of a template: fills (x, y)..(x+256, y+256) with QLG_BLUE; for
// a name that is no template "Not found" in QLG_WHITE at (x+4, y+32), else
// the first frame of the template's first facing drawn through gamewin
// (cleared to QLG_BLUE) at (x, y). `exact` (the preview list's flag) is not
// used: a prefix that happens to be a template is shown too. Draws on
// swapscreen and overwrites gamewin; callers redraw the map view afterwards.
void OB_Thumb(int x, int y, const char *name, int exact);

// The preview list over `list` (entries 0..last, sorted) with 5 lines per
// page and a 257 x 257 OB_Thumb preview. name (size bytes) holds the start
// and the answer: a template name, or "" when cancelled.
void GetOBFromList(int x, int y, const char *prompt, int last, const char *const *list, char *name, int size);
