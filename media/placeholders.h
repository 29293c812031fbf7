// Declarations of names from other subsystems that the media layer uses
// before their own headers have landed. Each is also declared (identically)
// by its owner; placeholders.cpp gives weak stand-in definitions.
#pragma once

#include <allegro.h>

#include "core/quillib.h"
#include "core/settings.h"

// Settings read by the media layer (owned by the option reader).
extern int debug_nosound;
extern int allow_breakout;
extern int zar_notimer;
extern int use_hw_video;
extern signed char VideoMode;
extern char loadingpic[35 + 1];
extern int logx;
extern int logy;
extern int loglen;
extern int conwid;


// Picture loader.
BITMAP *iload_bitmap(const char *path);
