#include "startup_support.h"

#include <unistd.h>

#include "core/quillib.h"
#include "core/settings.h"
#include "startup/startup.h"

namespace startup_test {

const std::vector<IntSetting> &int_settings() {
  static const std::vector<IntSetting> table = {
      {"quil_devmode", &quil_devmode, 0},
      {"devpaths", &devpaths, 0},
      {"default_mapnumber", &default_mapnumber, 0},
      {"no_panic", &no_panic, 0},
      {"skip_unk", &skip_unk, 0},
      {"show_vrm_calls", &show_vrm_calls, 0},
      {"DebugVM", &DebugVM, 0},
      {"debug_act", &debug_act, 0},
      {"use_light", &use_light, 1},
      {"vis_blanking", &vis_blanking, 1},
      {"fixwalls", &fixwalls, 1},
      {"debug_nosound", &debug_nosound, 0},
      {"allow_breakout", &allow_breakout, 0},
      {"reset_stats", &reset_stats, 0},
      {"reset_funcs", &reset_funcs, 0},
      {"enable_censorware", &enable_censorware, 0},
      {"use_hw_video", &use_hw_video, 0},
      {"ShowRanges", &ShowRanges, 0},
      {"conx", &conx, 0},
      {"cony", &cony, 0},
      {"conwid", &conwid, 80},
      {"conlen", &conlen, 60},
      {"speechfont", &speechfont, 0},
      {"driftlevel", &driftlevel, 20},
      {"map_W", &map_W, 512},
      {"map_H", &map_H, 512},
      {"VSW", &VSW, 8},
      {"VSH", &VSH, 8},
      {"logx", &logx, 0},
      {"logy", &logy, 0},
      {"loglen", &loglen, 60},
      {"quickstart", &quickstart, 0},
      {"zar_notimer", &zar_notimer, 0},
      {"zar_showfuncs", &zar_showfuncs, 0},
      {"show_imap", &show_imap, 0},
      {"imapx", &imapx, 384},
      {"imapy", &imapy, 240},
      {"probeInvalidObject", &probeInvalidObject, 0},
      {"destroyhp", &destroyhp, -100},
      {"vcpu_memory", &vcpu_memory, 0},
      {"spr_alloc", &spr_alloc, 0},
      {"seq_alloc", &seq_alloc, 0},
      {"vrm_alloc", &vrm_alloc, 0},
      {"chr_alloc", &chr_alloc, 0},
      {"til_alloc", &til_alloc, 0},
      {"wav_alloc", &wav_alloc, 0},
      {"mus_alloc", &mus_alloc, 0},
      {"pef_alloc", &pef_alloc, 0},
      {"tab_alloc", &tab_alloc, 0},
      {"tli_alloc", &tli_alloc, 0},
      {"start_minute", &start_minute, 0},
      {"start_hour", &start_hour, 0},
      {"start_day", &start_day, 0},
      {"start_month", &start_month, 0},
      {"start_year", &start_year, 0},
      {"start_day_of_month", &start_day_of_month, 0},
      {"turns_min", &turns_min, 0},
      {"min_hour", &min_hour, 60},
      {"hour_day", &hour_day, 24},
      {"day_week", &day_week, 7},
      {"day_month", &day_month, 30},
      {"month_year", &month_year, 12},
      {"EggLockout", &EggLockout, 25},
      {"EggDistance", &EggDistance, 11},
  };
  return table;
}

void reset_settings() {
  for (const IntSetting &s : int_settings()) *s.value = s.initial;
  projectname[0] = 0;
  editarea[0] = 0;
  loadingpic[0] = '\xff';
  loadingpic[1] = 0;
  VideoMode = -1;
}

WordList::WordList(std::vector<std::string> words) : storage_(std::move(words)) {
  for (std::string &w : storage_) pointers_.push_back(w.data());
  pointers_.push_back(nullptr);
}

void apply(std::vector<std::string> words) {
  WordList list(std::move(words));
  OSCLI(list.count(), list.words());
}

Run run_mapwright(const std::string &cwd, const std::string &home, const std::string &args) {
  std::string cmd = "cd '" + cwd + "' && env -u DISPLAY HOME='" + home + "' timeout -s KILL 60 '" MAPWRIGHT_PATH "' " + args +
                    " 2>&1 </dev/null";
  Run run;
  run.output = testutil::run_command(cmd, &run.status);
  return run;
}

namespace {

std::string frame(const std::string &title, const std::string &message, const char *detail) {
  std::string open = "* " + title + ": ";
  open.append(79 - open.size(), '*');
  const std::string blank = "*" + std::string(77, ' ') + "*\r";
  std::string out = open + "\n" + blank + "* " + message + "\n";
  if (detail) out += blank + "* " + detail + "\n";
  out += std::string(79, '*') + "\n\n\n";
  return out;
}

}  // namespace

std::string safepanic_frame(const std::string &message, const char *detail) {
  return frame("SAFEPANIC", message, detail);
}

std::string panic_frame(const std::string &message, const char *detail) {
  return "(!)\n" + frame("PANIC", message, detail);
}

bool system_ini_present() {
  return access((std::string(startup_sysconfdir) + "editor.ini").c_str(), F_OK) == 0;
}

}  // namespace startup_test
