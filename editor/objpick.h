// Choosing a character template by name, with its picture beside the list:
// the type chooser of Sprites mode, also meant for the area editor.
//
// The chooser shows the template names in upper case. It shows copies: the
// templates' own names are what every object's name points at and what the
// object file writes. Names are looked up without regard to case, so an
// answer from the list finds its template (getnum4char).
#pragma once

#include <string>
#include <vector>

// Upper-case copies of the names of all CHtot templates, sorted with CMP
// (byte order). Empty when there are no templates.
std::vector<std::string> OB_TemplateNames();

// The entries' texts as the list dialogs take them; valid while `names` is.
std::vector<const char *> OB_ListOf(const std::vector<std::string> &names);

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
