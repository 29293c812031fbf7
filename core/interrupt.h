// Ctrl-C and kill for a program with a main loop. Allegro's own handlers
// shut the library down inside the signal, which can hang in the middle of
// a drawing and would skip what the program does when it ends (the editor's
// exit save). After interrupt_catch, the first SIGINT, SIGTERM or SIGHUP
// only sets interrupt_seen, which the main loop checks to end as Quit does
// (an open dialog is answered first); a second one writes `again` to
// standard error and ends the process at once with status 1.
#pragma once

#include <csignal>

extern volatile sig_atomic_t interrupt_seen;

// `again` must live as long as the program (a string literal).
void interrupt_catch(const char *again);
