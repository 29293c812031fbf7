// Start-up: the option reader shared by the command line and the INI files,
// and the pieces of the editor's start-up road that carry their own checks.
//
// OPTIONS
// An INI line is a command line: OSCLI takes either. It walks its option
// table in table order (not in the order of the words), so the table decides
// which option wins when two touch the same setting. `game` and `list` read
// further INI files from inside OSCLI; an INI file read that way is applied
// completely before the rest of the table is looked for in the words that
// named it. Nesting is limited so that a file naming itself stops cleanly.
#pragma once

#include <cstddef>

#include "core/ifile.h"

struct BITMAP;

// Applies every option found in words[0..count-1] (words[count] is null), in
// option-table order. May end the process (help, licence, usage errors) and
// may read further INI files.
void OSCLI(int count, char **words);

// Reads one INI file and applies each of its lines with OSCLI. Returns 1 if
// the file could be opened (whatever its lines did), 0 if not. Only regular
// files are opened: a directory, device, FIFO or socket gives 0 at once. A
// file of more than INI_MAX_BYTES bytes or INI_MAX_LINES lines is fatal
// ("INI file too large:" / "INI file has too many lines:" naming it) before
// any of its lines is applied.
int INI_file(const char *path);

// Tries name in the current directory, then in the per-user directory, then
// in the system configuration directory; returns 1 at the first that could
// be read, 0 if none could.
int TryINI(const char *name);

// Deepest nesting of INI files read through `list` and `game`.
constexpr int INI_MAX_DEPTH = 16;

// Most bytes and lines one INI file may hold; real ones hold a few dozen
// lines, and the bounds keep a runaway file from stalling the start-up.
constexpr long INI_MAX_BYTES = 1L << 20;
constexpr long INI_MAX_LINES = 65536;

// Longest INI line piece read at once; longer lines are read in pieces.
constexpr int INI_LINE_MAX = 1022;

// Most words one INI line is split into; the last holds the rest of the line.
constexpr int INI_MAX_WORDS = 15;

// Splits an INI line into words in place: every space or tab ends a word and
// starts the next; other bytes below 32 or above 127 are cut without starting
// a word; after INI_MAX_WORDS words the rest of the line belongs to the last.
// Fills words (room for INI_MAX_WORDS + 1) and ends it with a null entry;
// returns the number of words.
int INI_splitline(char *line, char **words);

// The lines of the help text, without their newlines, in printing order.
extern const char *const startup_help_lines[];
extern const int startup_help_count;

// The system directory searched last for editor.ini (ends in "/").
extern const char *const startup_sysconfdir;

// ---------------------------------------------------------------- start-up road

// The kernel version shown in the boot-log banner.
extern const char *const startup_kernel_version;

// Longest path text the start-up builds (boot logs, cache directory). The
// same buffers receive ihome and loadfile, which fill IFILE_PATHMAX bytes.
constexpr int STARTUP_PATH_MAX = IFILE_PATHMAX - 1;

// Formats a path into out (STARTUP_PATH_MAX + 1 bytes). A path that does not
// fit is fatal, naming what: through quil_safepanic before the boot log is
// started (logged false), else through quil_panic.
char *startup_makepath(char *out, bool logged, const char *what, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Returns bitmap, or stops with quil_panic(message) when it is null.
BITMAP *startup_require_bitmap(BITMAP *bitmap, const char *message);

// Resolves an editor picture through loadfile and loads it with loader. A
// name that does not exist is fatal ("Could not find file"), and so is one
// that the loader cannot load ("Could not load file").
BITMAP *startup_load_picture(const char *name, BITMAP *(*loader)(const char *path));

// Stops with the resource-file report unless "resource.txt" exists.
void startup_check_resource_file();

// Stops with the no-tiles report when tiles is below 1.
void startup_check_tiles(int tiles);

// ---------------------------------------------------------------- composition

// Connects the hooks through which lower folders call upward (media reads
// the map view's origin and the script call trace of the world; the sound
// layer is started and stopped through media's sound hooks). main
// calls it first; every upward call in the editor is set up here.
void startup_connect();
