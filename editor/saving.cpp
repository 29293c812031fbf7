// Saving from the editor. The map files are not built yet, so F2 says so
// instead of pretending to save; the exit save is still a stand-in in the
// start-up road.
#include "editor/editor.h"
#include "gui/gui.h"

int mapnumber = 1;

void SaveThings() {
  Notify(-1, -1, "Saving is not built yet.", "This version cannot write the map files.");
}
