// Private links between the media source files.
#pragma once

#include <allegro.h>

// Logs through ilog_printf; before the boot log exists (or with no printer)
// the text goes to standard output instead of ending in a panic.
void media_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Takes the next key-queue entry: Allegro's readkey value with 0x8000 for a
// held modifier, 0 when none.
int media_takekey();

// A short sleep while a loop waits for input, so that it does not spin a core.
void media_idle();

// The media palette (valid once init_media has built it).
extern PALETTE media_palette;

// Puts Allegro's own screen bitmap back in `screen` (the media layer swaps in
// a video bitmap of its own) before anything changes the graphics mode.
void media_restore_screen();

// 1 once KillGFX has switched to text mode.
int media_gfx_killed();
