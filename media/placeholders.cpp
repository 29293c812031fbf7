// PLACEHOLDERS: weak stand-ins for names owned by other subsystems, so that the
// media layer links and runs before they land. A strong definition elsewhere
// always wins; delete each entry once its owner provides it.
#include "media/placeholders.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#define MW_WEAK __attribute__((weak))

// Option globals with their documented defaults (owner: core/settings.cpp).
MW_WEAK int debug_nosound = 0;
MW_WEAK int allow_breakout = 0;
MW_WEAK int zar_notimer = 0;
MW_WEAK int use_hw_video = 0;
MW_WEAK signed char VideoMode = -1;
MW_WEAK char loadingpic[35 + 1] = {'\xff'};
MW_WEAK int logx = 0;
MW_WEAK int logy = 0;
MW_WEAK int loglen = 60;
MW_WEAK int conwid = 80;

// File layer (owner: core/ifile.cpp): fonts straight from the file until the
// temporary-copy loader lands.
MW_WEAK DATAFILE *iload_datafile(const char *name) { return load_datafile(name); }

// Picture loader (owner: media/loaders.cpp).
MW_WEAK BITMAP *iload_bitmap(const char *path) { return nullptr; }

// Sound layer (owner: the sound part of media): the editor runs without sound.
MW_WEAK int S_Init() { return 0; }
MW_WEAK void S_Term() {}
