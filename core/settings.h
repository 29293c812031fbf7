// The editor's settings: one flat set of globals filled by the option reader
// shared by the command line and the INI files (startup/options.cpp). They
// live in core so that every layer can read them without reaching up into
// start-up. Many are kept only for the game engine, which reads the same INI
// files; the editor accepts them so that one file serves both.
//
// Developer mode (quil_devmode) belongs to the file layer and is declared
// there; the option reader sets it like the rest, and it is a row of the
// settings table with them.
#pragma once

// ---------------------------------------------------------------- texts

// Project directory name (at most 51 characters), "" when none was given.
constexpr int PROJECTNAME_MAX = 51;
extern char projectname[PROJECTNAME_MAX + 1];

// Picture shown while starting; a first byte of 255 means none.
constexpr int LOADINGPIC_MAX = 35;
constexpr char LOADINGPIC_NONE = '\xff';
extern char loadingpic[LOADINGPIC_MAX + 1];

// Character template whose areas the area editor measures; "" for the
// normal map editor. A 256-byte buffer.
constexpr int EDITAREA_MAX = 255;
extern char editarea[EDITAREA_MAX + 1];

// ---------------------------------------------------------------- flags and numbers

// 1 while shared kernel code runs inside the editor rather than the game.
extern unsigned char in_editor;

// `game` takes its file name as written instead of under the system games
// directory (set by `dev`).
extern int devpaths;

// The map to edit; 0 means none was asked for (map 1 is then edited).
extern int default_mapnumber;

extern int no_panic;             // kept for the engine
extern int skip_unk;             // skip unknown keywords in CHARACTERS and TILES
extern int show_vrm_calls;       // kept for the engine
extern int DebugVM;              // kept for the engine
extern int debug_act;            // debug output of the activity system
extern int use_light;            // kept for the engine (1 = lighting on)
extern int vis_blanking;         // kept for the engine (1 = blanking on)
extern int fixwalls;             // 0: the TILES section ignores `blank` lines
extern int debug_nosound;        // start no sound
extern int allow_breakout;       // allow the three-finger break key
extern int reset_stats;          // kept for the engine
extern int reset_funcs;          // kept for the engine
extern int enable_censorware;    // conversation filter switch
extern int use_hw_video;         // video memory for bitmaps
extern int ShowRanges;           // kept for the engine

// Colour depth asked for: 8, 15, 16, 24 or 32; -1 unset, -2 the desktop's
// depth in a window, anything else asks the user.
constexpr signed char VIDEOMODE_UNSET = -1;
extern signed char VideoMode;

extern int conx;                 // kept for the engine
extern int cony;                 // kept for the engine
extern int conwid;               // width of text input, 2..80 characters
extern int conlen;               // console height in lines, minus one
extern int speechfont;           // font number for conversation text
extern int driftlevel;           // kept for the engine
extern int map_W;                // width in tiles of maps created new
extern int map_H;                // height in tiles of maps created new
extern int VSW;                  // width of the map view in tiles
extern int VSH;                  // height of the map view in tiles

// Where the start-up log is printed over the loading picture.
extern int logx;
extern int logy;
extern int loglen;

extern int quickstart;           // kept for the engine
extern int zar_notimer;          // install no timer and no mouse
extern int zar_showfuncs;        // write funcs.txt after compiling, then stop
extern int show_imap;            // kept for the engine
extern int imapx;                // kept for the engine
extern int imapy;                // kept for the engine
extern int probeInvalidObject;   // extra checking of object pointers
extern int destroyhp;            // hit points at which an object is destroyed
extern int vcpu_memory;          // kept for the engine

// Capacity settings of the resource tables. The editor sizes every table by
// counting its entries, so these have no effect here.
extern int spr_alloc;
extern int seq_alloc;
extern int vrm_alloc;
extern int chr_alloc;
extern int til_alloc;
extern int wav_alloc;
extern int mus_alloc;
extern int pef_alloc;
extern int tab_alloc;
extern int tli_alloc;

// Game calendar start and shape, kept for the engine. start_day_of_month has
// a slot of its own so that it never overwrites another start setting.
extern int start_minute;
extern int start_hour;
extern int start_day;
extern int start_month;
extern int start_year;
extern int start_day_of_month;
extern int turns_min;
extern int min_hour;
extern int hour_day;
extern int day_week;
extern int day_month;
extern int month_year;

extern int EggLockout;           // kept for the engine
extern int undo_mb;              // the editor's undo history in MiB; 0: none
extern int EggDistance;          // radius given by a template's `proximity`

// ---------------------------------------------------------------- the table

// One integer setting: its name (the variable's), the variable and the
// value it holds before any option is read.
struct SettingRow {
  const char *name;
  int *value;
  int initial;
};

// Every integer setting the option reader fills, developer mode included.
extern const SettingRow settings_table[];
extern const int settings_count;

// Puts every setting back to its default: the integers of the table, the
// texts, the loading picture (none) and VideoMode (unset). in_editor is not a
// setting and stays as it is.
void settings_reset();
