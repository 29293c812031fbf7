// The settings and their defaults. Every integer setting is one row of
// MW_INT_SETTINGS: its name, its variable and its default, from which come
// the variable's definition, its entry of settings_table and what
// settings_reset puts back, so the three cannot disagree.
#include "core/settings.h"

#include "core/ifile.h"

char projectname[PROJECTNAME_MAX + 1];
char loadingpic[LOADINGPIC_MAX + 1] = {LOADINGPIC_NONE};
char editarea[EDITAREA_MAX + 1];

unsigned char in_editor = 0;
signed char VideoMode = VIDEOMODE_UNSET;

#define MW_INT_SETTINGS(X) \
  X(quil_devmode, 0) \
  X(devpaths, 0) \
  X(default_mapnumber, 0) \
  X(no_panic, 0) \
  X(skip_unk, 0) \
  X(show_vrm_calls, 0) \
  X(DebugVM, 0) \
  X(debug_act, 0) \
  X(use_light, 1) \
  X(vis_blanking, 1) \
  X(fixwalls, 1) \
  X(debug_nosound, 0) \
  X(allow_breakout, 0) \
  X(reset_stats, 0) \
  X(reset_funcs, 0) \
  X(enable_censorware, 0) \
  X(use_hw_video, 0) \
  X(ShowRanges, 0) \
  X(conx, 0) \
  X(cony, 0) \
  X(conwid, 80) \
  X(conlen, 60) \
  X(speechfont, 0) \
  X(driftlevel, 20) \
  X(map_W, 512) \
  X(map_H, 512) \
  X(VSW, 8) \
  X(VSH, 8) \
  X(logx, 0) \
  X(logy, 0) \
  X(loglen, 60) \
  X(quickstart, 0) \
  X(zar_notimer, 0) \
  X(zar_showfuncs, 0) \
  X(show_imap, 0) \
  X(imapx, 384) \
  X(imapy, 240) \
  X(probeInvalidObject, 0) \
  X(destroyhp, -100) \
  X(vcpu_memory, 0) \
  X(spr_alloc, 0) \
  X(seq_alloc, 0) \
  X(vrm_alloc, 0) \
  X(chr_alloc, 0) \
  X(til_alloc, 0) \
  X(wav_alloc, 0) \
  X(mus_alloc, 0) \
  X(pef_alloc, 0) \
  X(tab_alloc, 0) \
  X(tli_alloc, 0) \
  X(start_minute, 0) \
  X(start_hour, 0) \
  X(start_day, 0) \
  X(start_month, 0) \
  X(start_year, 0) \
  X(start_day_of_month, 0) \
  X(turns_min, 0) \
  X(min_hour, 60) \
  X(hour_day, 24) \
  X(day_week, 7) \
  X(day_month, 30) \
  X(month_year, 12) \
  X(EggLockout, 25) \
  X(EggDistance, 11) \
  X(undo_mb, 64)

#define MW_SETTING_DEFINE(variable, initial) int variable = initial;
MW_INT_SETTINGS(MW_SETTING_DEFINE)
#undef MW_SETTING_DEFINE

#define MW_SETTING_ROW(variable, initial) {#variable, &variable, initial},
const SettingRow settings_table[] = {MW_INT_SETTINGS(MW_SETTING_ROW)};
#undef MW_SETTING_ROW
const int settings_count = sizeof(settings_table) / sizeof(settings_table[0]);

void settings_reset() {
  for (const SettingRow &s : settings_table) *s.value = s.initial;
  projectname[0] = 0;
  editarea[0] = 0;
  loadingpic[0] = LOADINGPIC_NONE;
  loadingpic[1] = 0;
  VideoMode = VIDEOMODE_UNSET;
}
