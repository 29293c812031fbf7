/*
 * Gives each setting its one definition and its default, which stays in force wherever the option
 * reader stores nothing.
 */
#include "core/settings.h"

// Zero-filled as a static, so it starts as ""; clean_path returns null while it is empty.
char projectname[PROJECTNAME_MAX + 1];
// Only the first byte is 255 and the rest are zero; a plain "" would not mean "none".
char loadingpic[LOADINGPIC_MAX + 1] = {'\xff'};
char editarea[EDITAREA_MAX + 1];

unsigned char in_editor = 0;
int devpaths = 0;
int default_mapnumber = 0;

int no_panic = 0;
int skip_unk = 0;
int show_vrm_calls = 0;
int DebugVM = 0;
int debug_act = 0;
int use_light = 1;
int vis_blanking = 1;
int fixwalls = 1;
int debug_nosound = 0;
int allow_breakout = 0;
int reset_stats = 0;
int reset_funcs = 0;
int enable_censorware = 0;
int use_hw_video = 0;
int ShowRanges = 0;

// Explicitly signed, because plain char may be unsigned and would turn -1 into 255.
signed char VideoMode = -1;

int conx = 0;
int cony = 0;
int conwid = 80;
// Stored minus one, so 60 means 61 lines.
int conlen = 60;
int speechfont = 0;
int driftlevel = 20;
int map_W = 512;
int map_H = 512;
int VSW = 8;
int VSH = 8;

int logx = 0;
int logy = 0;
int loglen = 60;

int quickstart = 0;
int zar_notimer = 0;
int zar_showfuncs = 0;
int show_imap = 0;
int imapx = 384;
int imapy = 240;
int probeInvalidObject = 0;
int destroyhp = -100;
int vcpu_memory = 0;

int spr_alloc = 0;
int seq_alloc = 0;
int vrm_alloc = 0;
int chr_alloc = 0;
int til_alloc = 0;
int wav_alloc = 0;
int mus_alloc = 0;
int pef_alloc = 0;
int tab_alloc = 0;
int tli_alloc = 0;

int start_minute = 0;
int start_hour = 0;
int start_day = 0;
int start_month = 0;
int start_year = 0;
int start_day_of_month = 0;
int turns_min = 0;
int min_hour = 60;
int hour_day = 24;
int day_week = 7;
// 30 days times 12 months makes a 360-day year.
int day_month = 30;
int month_year = 12;

int EggLockout = 25;
int EggDistance = 11;
