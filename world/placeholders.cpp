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
PE_PH *PElist;
int PEtot;

int getnum4sequence(const char *name) {
  if (!name) return -1;
  for (int k = 0; k < SQtot; k++)
    if (SQlist[k].name && !istricmp(SQlist[k].name, name)) return k;
  return -1;
}

// script machine (compiler): inert in this program
void CallVMnum(int) {}
void ResumeSchedule(OBJECT *) {}
void VM_SaveRegs(void *block) {
  OBJECT **r = (OBJECT **)block;
  r[0] = player;
  r[1] = current_object;
  r[2] = person;
  r[3] = victim;
}
void VM_RestoreRegs(void *block) {
  OBJECT **r = (OBJECT **)block;
  player = r[0];
  current_object = r[1];
  person = r[2];
  victim = r[3];
}
void wipe_refs() {}

// resource reader
TEXTFILE resource_txt;
void ResourceError(long line, const char *message, const char *hint) {
  ilog_printf("\n\n");
  ilog_printf("Error in %s at line %ld: %s\r\n", "resource.txt", line, message ? message : "");
  for (long k = line; k < resource_txt.lines && k <= line + 4; k++)
    if (resource_txt.line[k] != NOTHING) ilog_printf("%6ld: %s\r\n", k, resource_txt.line[k]);
  if (hint) ilog_printf("\r\n%s\r\n", hint);
  ilog_printf("\n");
  exit(1);
}
