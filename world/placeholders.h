// Stand-ins for names that other subsystems own and that have not landed yet.
// Each block goes away once the real declaration is in its owner's header.
#pragma once

#include <cstdint>

// ---- resource records (resource reader) ----
struct SPRITE_PH {
  char *name;
  char *file;
  void *image;
  int keycol;
  int w, h, area;
};
struct SEQ_PH {
  char *name;
  SPRITE_PH **frame;
  int frames;
  int flags;
  int x, y;
};
struct TILE_PH {
  char *name;
  int flags;
  SEQ_PH *form;
  int cost;
};
extern SPRITE_PH *SPlist;
extern int SPtot;
extern SEQ_PH *SQlist;
extern int SQtot;
extern TILE_PH *TIlist;
extern int TItot;
int getnum4sequence(const char *name);
