// The editor's screens, one row each, in the order their tabs are made.
// A mode is added by naming its GoFocal function in its row; a row whose
// GoFocal is null opens a page saying that the mode is not built yet.
#include <allegro.h>

#include "editor/editor.h"

const EDITOR_MODE EditorModes[] = {
    // focus             tab           x    key     tab id  GoFocal     redraw after F2
    {FOCUS_ABOUT,      "About",      540, KEY_0, &AB_Id, AB_GoFocal, false},
    {FOCUS_WORLD,      "World view",   4, KEY_1, &BM_Id, BM_GoFocal, true},
    {FOCUS_BACKGROUND, "Background", 100, KEY_2, &BG_Id, BG_GoFocal, true},
    {FOCUS_SPRITES,    "Sprites",    196, KEY_3, &OB_Id, OB_GoFocal, true},
    {FOCUS_ROOF,       "Roof",       268, KEY_4, &TL_Id, TL_GoFocal, true},
    {FOCUS_LIGHTS,     "Lights",     320, KEY_5, &LT_Id, LT_GoFocal, false},
};
const int EditorModeCount = sizeof EditorModes / sizeof EditorModes[0];
