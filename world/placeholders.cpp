// Stand-ins for names owned by subsystems that have not landed yet; each goes
// away when its owner's definition is on main.
#include <cstdlib>

#include "world/world.h"

// resource tables (resource reader, compiler)
SPRITE_PH *SPlist;
int SPtot;
SEQ_PH *SQlist;
int SQtot;
TILE_PH *TIlist;
int TItot;

int getnum4sequence(const char *name) {
  if (!name) return -1;
  for (int k = 0; k < SQtot; k++)
    if (SQlist[k].name && !istricmp(SQlist[k].name, name)) return k;
  return -1;
}
