// The option reader. One table lists every option in the order in which it
// is applied; OSCLI walks the table and looks each option up in the words,
// so the order of the words never matters, only the order of the rows.
//
// An option is written "-name" or "--name", in any mix of cases. Only its
// first occurrence in one word list counts. Its values are the words right
// after it; a value beyond the end of the list is null and, unless the row
// says otherwise, leaves the setting as it was.
#include "startup/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/quillib.h"
#include "core/settings.h"
#include "media/media.h"

const char *const startup_sysconfdir = "/etc/zar/";

const char *const startup_help_lines[] = {
    "-list [listfile]    Read more options from a file",
    "-game [gamefile]    (same as -list)",
    "-file [RARfile(s)]  Use an external .RAR file",
    "-mapfile [number]   Load a different map number",
    "-nopanic            no fancy error messages",
    "-debugvrm           List all vrm calls in BOOTLOG.TXT",
    "-debugVM            Allow debugging keys in the PE Virtual Machine",
    "-debugAct           Debug activity system",
    "-videomode          Set number of bpp, or 0 to ask user (recommended)",
    "-nolight            Don't do any lighting (for slow systems)",
    "-skipunknowns       Ignore unknown keywords in the script, don't stop",
    "-show_imap          Display a map of the pathfinder engine",
    "-showfuncs          Write all script function names to ZARFUNCS.TXT and stop",
    "-reset_stats        Reset all objects in the editor to their default statistics",
    "-reset_funcs        Reset all objects in the editor to their default functions",
    "-area <object>      Calculate size or area of a large object",
    "-undo_mb [number]   Room for the editor's undo history in MiB (64), 0 = no undo",
    "-L                  Display license",
    "-?                  This screen",
    "\nTo cause a stack trace on a Panic, set SUPERPANIC=1 in your environment space",
    "\nTo send ilog_quiet to the printer set LPTDEBUG=1 in your environment space",
};
const int startup_help_count = sizeof(startup_help_lines) / sizeof(startup_help_lines[0]);

namespace {

// Where `game` files live unless developer paths are on; `file` archives are
// looked for there first too.
constexpr const char *kGamesDir = "/usr/share/games/zar/";

// Set once the first `game` option of the run has been honoured.
bool game_read = false;

// How many INI files are open inside one another right now.
int ini_depth = 0;

struct Words {
  int count;
  char **words;
  // The k-th word after position pos, or null beyond the end of the list.
  const char *value(int pos, int k) const {
    return pos + k < count ? words[pos + k] : nullptr;
  }
};

struct OptionRow;
using Apply = void (*)(const OptionRow &row, const Words &w, int pos);

struct OptionRow {
  const char *names[3];  // spellings, tried in order; unused ones are null
  Apply apply;           // called with the position of the option's word
  int *target;           // the setting, for rows that have a plain one
  int value;             // constant stored by flag rows
};

// Position of "-name", else of "--name", in the words; -1 when absent.
int find_word(const Words &w, const char *name) {
  for (const char *dashes : {"-", "--"}) {
    std::string wanted = std::string(dashes) + name;
    for (int i = 0; i < w.count; i++)
      if (w.words[i] && istricmp(w.words[i], wanted.c_str()) == 0) return i;
  }
  return -1;
}

// A number as strtol reads it in base 10, held within the range of int.
int number(const char *text) {
  long n = strtol(text, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// Copies an option's text value into its fixed buffer, refusing one that
// does not fit rather than cutting it short or running past the buffer.
void copy_text(char *dst, size_t size, const char *value, const char *option) {
  if (strlen(value) >= size) {
    std::string message = std::string("Option -") + option + ": value too long";
    std::string detail = "At most " + std::to_string(size - 1) + " characters are allowed.";
    quil_panic(message.c_str(), detail.c_str());
  }
  strcpy(dst, value);
}

bool readable_file(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}

// ---------------------------------------------------------------- row actions

void apply_help(const OptionRow &, const Words &, int) {
  printf("\n");
  for (int i = 0; i < startup_help_count; i++) printf("%s\n", startup_help_lines[i]);
  exit(1);
}

void apply_licence(const OptionRow &, const Words &, int) {
  fflush(stdout);
  int status = system("more < license.txt");
  // When the licence could not be shown (no license.txt, no pager) the shell
  // has said why; the exit status must not claim that it was shown.
  exit(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
}

void apply_dev(const OptionRow &, const Words &, int) {
  quil_devmode = 1;
  devpaths = 1;
}

void apply_set(const OptionRow &row, const Words &, int) { *row.target = row.value; }

void apply_number(const OptionRow &row, const Words &w, int pos) {
  if (const char *v = w.value(pos, 1)) *row.target = number(v);
}

// The first value wins: a later one is ignored once a map was chosen.
void apply_first_number(const OptionRow &row, const Words &w, int pos) {
  if (*row.target == 0) apply_number(row, w, pos);
}

void apply_project(const OptionRow &, const Words &w, int pos) {
  if (const char *v = w.value(pos, 1)) copy_text(projectname, sizeof projectname, v, "project");
}

void apply_game(const OptionRow &, const Words &w, int pos) {
  const char *file = w.value(pos, 1);
  if (game_read || !file) return;
  // Marked before reading, so that exactly one game file is honoured in a
  // run, including one that names another game file.
  game_read = true;
  std::string path = devpaths ? std::string(file) : std::string(kGamesDir) + file;
  if (INI_file(path.c_str())) return;
  if (INI_file(file)) return;
  quil_panic("Couldn't find config file", file);
}

void apply_videomode(const OptionRow &, const Words &w, int pos) {
  if (VideoMode != -1) return;
  const char *v = w.value(pos, 1);
  if (!v) return;
  int n = number(v);
  // A number that a signed byte cannot hold would wrap into some other depth;
  // store "ask the user" instead, which is what any unknown depth means.
  VideoMode = static_cast<signed char>(n < SCHAR_MIN || n > SCHAR_MAX ? 0 : n);
}

void apply_videomode_const(const OptionRow &row, const Words &, int) {
  VideoMode = static_cast<signed char>(row.value);
}

// The option's value, which must lie in lo..hi; a missing value or one out
// of range is a usage error with the given report.
int required_number(const Words &w, int pos, int lo, int hi, const char *usage, const char *detail) {
  const char *v = w.value(pos, 1);
  int n = v ? number(v) : 0;
  if (!v || n < lo || n > hi) quil_panic(usage, detail);
  return n;
}

void apply_console_w(const OptionRow &, const Words &w, int pos) {
  conwid = required_number(w, pos, 2, 80, "Usage: -console_w <width>",
                           "Width must be in characters, 2 to 80.  It is NOT in pixels.");
}

void apply_console_h(const OptionRow &, const Words &w, int pos) {
  conlen = required_number(w, pos, 2, 60, "Usage: -console_h <height>",
                           "Height must be in lines, 2 to 60.  It is NOT in pixels.") - 1;
}

void apply_loadfont(const OptionRow &, const Words &w, int pos) {
  const char *n = w.value(pos, 1);
  const char *file = w.value(pos, 2);
  // Without a file name there is nothing to register.
  if (!n || !file) return;
  zarcon_registerfont(file, number(n));
}

void apply_loadingpic(const OptionRow &, const Words &w, int pos) {
  const char *v = w.value(pos, 1);
  if (!v) quil_safepanic("Usage: -loadingpic MYFILE.PCX", "The picture can be PCX, or JPEG");
  copy_text(loadingpic, sizeof loadingpic, v, "loadingpic");
}

void apply_loadingpic_console(const OptionRow &, const Words &w, int pos) {
  if (const char *v = w.value(pos, 1)) logx = number(v);
  if (const char *v = w.value(pos, 2)) logy = number(v);
  if (const char *v = w.value(pos, 3)) loglen = number(v);
  if (logx > 128) logx = 4;
  if (static_cast<long>(logy) + 8L * loglen > 480) logy = 4;
  if (loglen > 60) loglen = 8;
}

void apply_area(const OptionRow &, const Words &w, int pos) {
  const char *v = w.value(pos, 1);
  if (!v) quil_safepanic("Usage: -area object", "The object must be an entry in Section: Characters");
  copy_text(editarea, sizeof editarea, v, "area");
}

void apply_imapxy(const OptionRow &, const Words &w, int pos) {
  if (const char *v = w.value(pos, 1)) imapx = number(v);
  if (const char *v = w.value(pos, 2)) imapy = number(v);
}

// Every word after the option names an archive, option-like words included.
void apply_file(const OptionRow &, const Words &w, int pos) {
  for (int i = pos + 1; i < w.count; i++) {
    const char *word = w.words[i];
    if (!word) continue;
    std::string installed = std::string(kGamesDir) + word;
    if (readable_file(installed.c_str())) {
      printf("Add %s\n", installed.c_str());
      adddatafile(installed.c_str());
    } else {
      adddatafile(word);
    }
  }
}

void apply_list(const OptionRow &, const Words &w, int pos) {
  const char *file = w.value(pos, 1);
  if (!file) return;
  printf("list");
  INI_file(file);
}

// The whole option table, in the order in which it is applied.
constexpr OptionRow kOptions[] = {
    {{"?", "h", "help"}, apply_help, nullptr, 0},
    {{"L"}, apply_licence, nullptr, 0},
    {{"dev"}, apply_dev, nullptr, 0},
    {{"map"}, apply_first_number, &default_mapnumber, 0},
    {{"edit"}, apply_number, &default_mapnumber, 0},
    {{"nopanic"}, apply_set, &no_panic, 1},
    {{"skipunknowns"}, apply_set, &skip_unk, 1},
    {{"debugvrm", "debugvrms"}, apply_set, &show_vrm_calls, 1},
    {{"debugvm"}, apply_set, &DebugVM, 1},
    {{"debugact"}, apply_set, &debug_act, 1},
    {{"nolight"}, apply_set, &use_light, 0},
    {{"noblanking"}, apply_set, &vis_blanking, 0},
    {{"nofixwalls"}, apply_set, &fixwalls, 0},
    {{"nosound"}, apply_set, &debug_nosound, 1},
    {{"break"}, apply_set, &allow_breakout, 1},
    {{"reset_stats"}, apply_set, &reset_stats, 1},
    {{"reset_funcs"}, apply_set, &reset_funcs, 1},
    {{"censorware"}, apply_set, &enable_censorware, 1},
    {{"hardware_video"}, apply_set, &use_hw_video, 1},
    {{"showranges"}, apply_set, &ShowRanges, 1},
    {{"project"}, apply_project, nullptr, 0},
    {{"game"}, apply_game, nullptr, 0},
    {{"VideoMode"}, apply_videomode, nullptr, 0},
    {{"v0"}, apply_videomode_const, nullptr, 0},
    {{"vx"}, apply_videomode_const, nullptr, -2},
    {{"console_x"}, apply_number, &conx, 0},
    {{"console_y"}, apply_number, &cony, 0},
    {{"console_w"}, apply_console_w, nullptr, 0},
    {{"console_h"}, apply_console_h, nullptr, 0},
    {{"speechfont"}, apply_number, &speechfont, 0},
    {{"loadfont"}, apply_loadfont, nullptr, 0},
    {{"driftlevel"}, apply_number, &driftlevel, 0},
    {{"map_width"}, apply_number, &map_W, 0},
    {{"map_height"}, apply_number, &map_H, 0},
    {{"view_w"}, apply_number, &VSW, 0},
    {{"view_h"}, apply_number, &VSH, 0},
    {{"loadingpic"}, apply_loadingpic, nullptr, 0},
    {{"loadingpic_console"}, apply_loadingpic_console, nullptr, 0},
    {{"area"}, apply_area, nullptr, 0},
    {{"quickstart"}, apply_set, &quickstart, 1},
    {{"notimer"}, apply_set, &zar_notimer, 1},
    {{"showfuncs"}, apply_set, &zar_showfuncs, 1},
    {{"show_imap"}, apply_set, &show_imap, 1},
    {{"imapxy"}, apply_imapxy, nullptr, 0},
    {{"probe_ivo"}, apply_set, &probeInvalidObject, 1},
    {{"destroy_hp"}, apply_number, &destroyhp, 0},
    {{"vcpu_memory"}, apply_number, &vcpu_memory, 0},
    {{"max_sprites"}, apply_number, &spr_alloc, 0},
    {{"max_sequences"}, apply_number, &seq_alloc, 0},
    {{"max_vrms"}, apply_number, &vrm_alloc, 0},
    {{"max_characters"}, apply_number, &chr_alloc, 0},
    {{"max_tiles"}, apply_number, &til_alloc, 0},
    {{"max_wavs"}, apply_number, &wav_alloc, 0},
    {{"max_music", "max_mods"}, apply_number, &mus_alloc, 0},
    {{"max_pe_files"}, apply_number, &pef_alloc, 0},
    {{"max_tables"}, apply_number, &tab_alloc, 0},
    {{"max_tilelinks"}, apply_number, &tli_alloc, 0},
    {{"start_minute"}, apply_number, &start_minute, 0},
    {{"start_hour"}, apply_number, &start_hour, 0},
    {{"start_day"}, apply_number, &start_day, 0},
    {{"start_month"}, apply_number, &start_month, 0},
    {{"start_year"}, apply_number, &start_year, 0},
    {{"start_day_of_month"}, apply_number, &start_day_of_month, 0},
    {{"turns_per_minute"}, apply_number, &turns_min, 0},
    {{"minutes_per_hour"}, apply_number, &min_hour, 0},
    {{"hours_per_day"}, apply_number, &hour_day, 0},
    {{"days_per_week"}, apply_number, &day_week, 0},
    {{"days_per_month"}, apply_number, &day_month, 0},
    {{"months_per_year"}, apply_number, &month_year, 0},
    {{"egglockout"}, apply_number, &EggLockout, 0},
    {{"eggdistance"}, apply_number, &EggDistance, 0},
    {{"undo_mb"}, apply_number, &undo_mb, 0},
    {{"file"}, apply_file, nullptr, 0},
    {{"list"}, apply_list, nullptr, 0},
};
static_assert(sizeof(kOptions) / sizeof(kOptions[0]) == 74, "one row per option");

}  // namespace

void OSCLI(int count, char **words) {
  Words w{count, words};
  for (const OptionRow &row : kOptions) {
    for (const char *name : row.names) {
      if (!name) break;
      int pos = find_word(w, name);
      if (pos < 0) continue;
      row.apply(row, w, pos);
      break;
    }
  }
}

// ---------------------------------------------------------------- INI files

int INI_splitline(char *line, char **words) {
  int count = 1;
  words[0] = line;
  for (unsigned char *p = reinterpret_cast<unsigned char *>(line); *p && count < INI_MAX_WORDS; p++) {
    if (*p == ' ' || *p == '\t') {
      *p = 0;
      words[count++] = reinterpret_cast<char *>(p + 1);
    } else if (*p < 32 || *p > 127) {
      *p = 0;
    }
  }
  words[count] = nullptr;
  return count;
}

namespace {

// Reads the whole of an INI file, at most INI_MAX_BYTES of it. Only a
// regular file counts: a directory holds no lines, and a device, FIFO or
// socket may block or never end. O_NONBLOCK keeps the open of a FIFO from
// waiting for a writer. Returns false when the path is not such a file.
bool read_ini_bytes(const char *path, std::string *out) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  out->clear();
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out->append(chunk, static_cast<size_t>(n));
    // One byte over the bound is enough to know the file is too large.
    if (out->size() > static_cast<size_t>(INI_MAX_BYTES)) break;
  }
  close(fd);
  return true;
}

[[noreturn]] void ini_too_large(const char *message, const char *path, long bound, const char *unit) {
  std::string detail = std::string(path) + " holds more than " + std::to_string(bound) + " " + unit;
  quil_panic(message, detail.c_str());
}

}  // namespace

int INI_file(const char *path) {
  std::string text;
  if (!read_ini_bytes(path, &text)) return 0;
  if (ini_depth >= INI_MAX_DEPTH)
    quil_panic("INI files nested too deeply: does a list or game file name itself?", path);
  // Checked before any line is applied, so a refused file changes nothing.
  if (text.size() > static_cast<size_t>(INI_MAX_BYTES))
    ini_too_large("INI file too large:", path, INI_MAX_BYTES, "bytes");
  long lines = 0;
  for (char c : text) lines += c == '\n';
  if (!text.empty() && text.back() != '\n') lines++;
  if (lines > INI_MAX_LINES) ini_too_large("INI file has too many lines:", path, INI_MAX_LINES, "lines");

  ini_depth++;
  // Pieces as a line reader with a buffer of INI_LINE_MAX + 1 bytes gives
  // them: up to and including a newline, at most INI_LINE_MAX bytes, and a
  // NUL byte ends the piece's text early.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && end - pos < static_cast<size_t>(INI_LINE_MAX))
      if (text[end++] == '\n') break;
    char line[INI_LINE_MAX + 1];
    std::memcpy(line, text.data() + pos, end - pos);
    line[end - pos] = 0;
    pos = end;
    if (line[0] == '#' || line[0] == ';' || line[0] == '%') continue;
    char *words[INI_MAX_WORDS + 1];
    int count = INI_splitline(line, words);
    OSCLI(count, words);
  }
  ini_depth--;
  return 1;
}

int TryINI(const char *name) {
  if (INI_file(name)) return 1;
  char home[STARTUP_PATH_MAX + 1];
  ihome(home);
  char path[STARTUP_PATH_MAX + 1];
  if (INI_file(startup_makepath(path, false, "the per-user INI file", "%s%s", home, name))) return 1;
  if (INI_file(startup_makepath(path, false, "the system INI file", "%s%s", startup_sysconfdir, name))) return 1;
  return 0;
}
