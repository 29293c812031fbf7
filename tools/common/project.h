#pragma once

// The road every tool that loads a game takes before its own work, as the
// editor takes it: into the game directory, editor.ini read, the project it
// names put in front of the loaders' file names. And the way the tools end
// on a fault: a message on standard error and the exit status.

#include <string>

#include "core/status.h"

// Makes GAMEDIR the working directory: the editor runs there, and the
// project's files are found from there.
MwStatus tool_enter_game_dir(const std::string &gamedir);

// GAMEDIR as the user named it, put before the names of the game's files in
// messages so that they can be opened from where the tool was started: with
// a slash at the end, and nothing for ".".
std::string tool_shown_dir(const std::string &gamedir);

// Reads the game directory's editor.ini as the editor does (the working
// directory is the game directory, `gamedir` as the user named it, for the
// messages), makes the project it names the loaders' prefix and checks that
// the project holds its resource script. home receives the user's directory
// for the editor's files (IFILE_PATHMAX bytes).
MwStatus tool_open_project(const std::string &gamedir, char *home, const std::string &script = "resource.txt");

// The progress printer (for ilog_printf) of a tool whose output is its
// results: the resource loader prints its reports through it and then ends
// the program, so what it prints while tool_load_resources runs is kept
// back, and the rest dropped.
int tool_keep_progress(const char *fmt, ...);

// The project's resource script loaded, and its script functions, as the
// editor loads them but with no key to wait for. Should the loader end the
// program, "TOOL: HEADLINE:" and what it printed go to standard error.
void tool_load_resources(const char *tool, const char *headline);

// Ctrl-C, kill, a hang-up or a crash while the tool's window is open ends
// the process at once: "TOOL: stopped by signal N" on standard error and
// status 1 for the first three, the signal's own death for a crash. Allegro's
// handlers would shut the library down inside the signal, freeing what the
// interrupted code may be freeing or holding the lock of (a double free,
// then a hang that no further signal ends). The X server drops the window
// when the connection closes. Call it once the media layer is up.
void tool_end_on_signals(const char *tool);

// A map number given on the command line, 1 to 9999, into *n; false for
// anything else.
bool tool_map_number(const std::string &text, int *n);

// "TOOL: what" on standard error, after what standard output holds, and exit
// status 1.
[[noreturn]] void tool_fail(const char *tool, const std::string &what);

// A wrong command line: "TOOL: what", the usage lines and where to read
// more, on standard error, and exit status 2.
[[noreturn]] void tool_usage_error(const char *tool, const std::string &what, const char *usage);
