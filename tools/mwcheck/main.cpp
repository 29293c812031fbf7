// mwcheck: checks a whole game project in one run, with the editor's own
// loaders and no window.
//
//   mwcheck [--json] GAMEDIR
//
// GAMEDIR holds editor.ini, whose -project line names the project. The
// project is loaded as the editor loads it: the resource script with the
// real loader (which also compiles every script file and binds the
// templates' behaviours), then every map with the map-file readers, every
// conversation a template or a map object names, every sound and song.
// Each problem is one line FILE:LINE: error: MESSAGE on standard output, in
// the form compilers use (LINE left out where there is none); --json prints
// the same findings as one JSON array. Exit status 0 when nothing is wrong,
// 1 when anything is, 2 for a wrong command line.
//
// The loaders stop the program on the first fault they meet. So the loading
// runs in a child process, which tells this one what it finds through a
// pipe; after a stop at a line of the resource script or of a script file,
// the load is run again with the lines reported so far left empty, so that
// one run lists every such fault. A stop of any other kind ends the load,
// and the checks it kept from running are named.
#include <allegro.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conversations/conversations.h"
#include "core/quillib.h"
#include "core/settings.h"
#include "mapfiles/mapfiles.h"
#include "media/media.h"
#include "platform/sound/decoders.h"
#include "resources/resources.h"
#include "startup/startup.h"
#include "tools/common/headless.h"
#include "tools/common/project.h"
#include "world/world.h"

namespace {

const char *const usage_line = "usage: mwcheck [--json] GAMEDIR\n";

const char *const help_text =
    "usage: mwcheck [--json] GAMEDIR\n"
    "\n"
    "Checks the game in GAMEDIR (the directory holding editor.ini, whose -project\n"
    "line names the project) with the editor's own code, without a window:\n"
    "  - the resource script (every section, every picture, sequence, tile, tile\n"
    "    link, roof, light map, table and template, the templates' behaviours\n"
    "    bound to script functions, the system functions the game needs);\n"
    "  - every script file of its scripts section, with the script compiler;\n"
    "  - every map of the project (its tile, object, roof and light files);\n"
    "  - every conversation a template or a map object names: tags, pictures and\n"
    "    links to pages that do not exist;\n"
    "  - every sound and song file: there and playable.\n"
    "\n"
    "Each problem is printed on standard output as\n"
    "  FILE:LINE: error: MESSAGE\n"
    "(LINE left out where there is none). A fault that stops the loader at a\n"
    "line of the resource script or of a script file does not hide the rest:\n"
    "the load is repeated without that line. Any other stop ends the load, and\n"
    "a note line names the checks that could not run.\n"
    "\n"
    "options:\n"
    "  --json   print the findings as a JSON array of objects with the members\n"
    "           check, severity, file, line (null where there is none) and message\n"
    "  --help   this text\n"
    "\n"
    "Exit status: 0 when nothing is wrong, 1 when any error was found (or the\n"
    "project could not be opened), 2 for a wrong command line.\n";

// ---------------------------------------------------------------- findings

// The checks in the order they run (and their findings are listed).
enum Check { CHECK_RESOURCES, CHECK_SCRIPTS, CHECK_MAPS, CHECK_CONVERSATIONS, CHECK_SOUNDS, CHECK_COUNT };
const char *const check_names[CHECK_COUNT] = {"resources", "scripts", "maps", "conversations", "sounds"};

struct Finding {
  int check = CHECK_RESOURCES;
  std::string severity;  // "error" or "note"
  std::string file;      // as the user names it (GAMEDIR in front)
  long line = 0;         // 1-based; 0 for none
  std::string message;
};

std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  for (char &c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

[[noreturn]] void fail(const std::string &what) {
  fflush(stdout);
  fprintf(stderr, "mwcheck: %s\n", what.c_str());
  _exit(1);
}

[[noreturn]] void usage_error(const std::string &what) { tool_usage_error("mwcheck", what, usage_line); }

// ---------------------------------------------------------------- the loading child's side

// What the child tells the parent, one record per write (short enough for
// a pipe to keep whole):
//   F check severity file line message    a finding of this load
//   K check severity file line message    a finding that stopped the load at a line
//   R line                                empty this resource script line next time
//   S file line                           empty this script file line next time
//   D check                               the check is done
int out_fd = -1;
int current_check = CHECK_RESOURCES;
std::string shown_dir;  // GAMEDIR as given, with "/", put before every file name

std::set<long> blank_resource_lines;                  // 0-based
std::map<std::string, std::set<long>> blank_script_lines;  // by upper-case name

void send(const std::string &record) {
  std::string r = record.substr(0, 3800) + "\n";
  const char *p = r.data();
  size_t left = r.size();
  while (left > 0) {
    ssize_t n = write(out_fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void send_finding(char kind, int check, const std::string &file, long line, const std::string &message) {
  send(std::string(1, kind) + "\t" + std::to_string(check) + "\terror\t" + one_line(file) + "\t" +
       std::to_string(line) + "\t" + one_line(message));
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A project file's name as the user finds it: where the file search finds
// it (the project directory first), as the loaders name it otherwise.
std::string shown_project_file(const char *name) {
  char located[IFILE_PATHMAX];
  if (!name || strlen(name) >= IFILE_PATHMAX) return name ? name : "";
  std::string lower = name;
  if (loadfile(name, located)) lower = located;
  else {
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  int where = iexist(lower.c_str());
  if (where == 2) return shown_dir + lower;
  return shown_dir + (ifile_prefix ? ifile_prefix : "") + lower;
}

std::string shown_path(const std::string &file) {
  if (file.empty() || file[0] == '/') return file;
  return shown_dir + file;
}

int quiet_printer(const char *, ...) { return 0; }
int no_key() { return 0; }
void no_wait() {}
void no_sound() {}
void no_colour(int, int, int) {}

std::string resource_file = "resource.txt";
// The cleaned resource script before the parsers cut words out of it.
std::vector<std::string> resource_lines;
std::string bug_file;     // where a Bug() of the running check is said to come from
bool bug_told = false;    // the Bug() that follows a map problem report is that problem
bool fatal_told = false;  // the stop under way was reported by a hook already

// A report's message and the word it is about, as one line. Many messages
// already end with their colon ("Unknown keyword:"), which needs no second.
std::string joined(const char *message, const char *detail) {
  std::string text = message ? message : "";
  if (!detail || !detail[0]) return text;
  return text + (!text.empty() && text.back() == ':' ? " " : ": ") + detail;
}

void on_resource_error(const char *file, long line, const char *message, const char *hint) {
  std::string text = joined(message, hint);
  send_finding('K', CHECK_RESOURCES, shown_project_file(file), line + 1, text);
  send("R\t" + std::to_string(line));
  fatal_told = true;
}

void on_compile_error(const char *file, long line, const char *message, const char *detail) {
  std::string text = joined(message, detail);
  send_finding('K', CHECK_SCRIPTS, shown_project_file(file), line + 1, text);
  send("S\t" + upper(file ? file : "") + "\t" + std::to_string(line));
  fatal_told = true;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The resource script line that names `file` after its first word (a
// sprite's, a roof's or a light map's picture), or -1.
long line_naming(const std::string &file) {
  std::string wanted = lower(file);
  for (long k = 0; k < static_cast<long>(resource_lines.size()); k++) {
    const char *line = resource_lines[k].c_str();
    if (!line[0]) continue;
    for (int w = 2;; w++) {
      const char *word = strgetword(line, w);
      if (word == NOTHING) break;
      if (lower(word) == wanted) return k;
    }
  }
  return -1;
}

// A picture that cannot be loaded stops the loader with the picture's name
// but not its line; the line that names it is found, so that the next load
// goes on without it like after any error at a line.
void on_fatal(QuilReport report, const char *message, const char *detail) {
  if (fatal_told) return;
  fatal_told = true;
  std::string text = message ? message : "the loader stopped";
  if (detail && detail[0]) text = one_line(text) + " " + detail;
  if (current_check == CHECK_RESOURCES && detail) {
    long line = line_naming(detail);
    if (line >= 0) {
      send_finding('K', CHECK_RESOURCES, bug_file, line + 1, text);
      send("R\t" + std::to_string(line));
      return;
    }
  }
  send_finding('F', current_check, bug_file, 0, text);
}

// The compiled functions are offered one by one; the last one ends the
// script files' check.
void (*world_function_hook)(int number) = nullptr;
void on_function(int number) {
  if (world_function_hook) world_function_hook(number);
  if (number == PEtot - 1) send("D\t" + std::to_string(CHECK_SCRIPTS));
}

void on_bug(const char *message) {
  if (bug_told) {
    bug_told = false;
    return;
  }
  send_finding('F', current_check, bug_file, 0, message);
}

void on_map_problem(const char *file, int line, const char *text) {
  send_finding('F', CHECK_MAPS, shown_path(file ? file : ""), line, text);
  bug_told = true;
}

void blank_resource(TEXTFILE *tf) {
  for (long k : blank_resource_lines)
    if (k >= 0 && k < tf->lines && tf->line[k]) tf->line[k][0] = 0;
  resource_lines.clear();
  for (long k = 0; k < tf->lines; k++) resource_lines.emplace_back(tf->line[k] ? tf->line[k] : "");
}

void load_script_file(TEXTFILE *tf, const char *name) {
  TF_load(tf, name);
  auto it = blank_script_lines.find(upper(name));
  if (it == blank_script_lines.end()) return;
  for (long k : it->second)
    if (k >= 0 && k < tf->lines && tf->line[k]) tf->line[k][0] = 0;
}

bool show_progress = false;

void progress(const std::string &text) {
  if (!show_progress) return;
  fprintf(stderr, "\rmwcheck: %-60.60s", text.c_str());
  fflush(stderr);
}

std::vector<std::string> split_tabs(const std::string &line) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t tab = line.find('\t', at);
    parts.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return parts;
}

// ---------------------------------------------------------------- maps

// Conversation files the objects of the world name, as "T name" records.
void name_conversations(OBJECT *first, int fd) {
  for (OBJECT *o = first; o; o = o->next) {
    if (o->funcs && o->funcs->tcache == 1 && o->funcs->talk[0]) {
      std::string r = std::string("T\t") + one_line(o->funcs->talk) + "\t" + bug_file + "\n";
      if (write(fd, r.data(), r.size()) < 0) _exit(3);
    }
    if (o->pocket) name_conversations(o->pocket, fd);
  }
}

// Loads one map in this (fresh) process and reports what is wrong with it.
void check_map(int number, int talk_fd) {
  const char *mz1 = mapfile_name(number, 0, ".mz1");
  bug_file = mz1 ? shown_path(mapfile_savepath(mz1)) : "";
  MapRead r;
  bool ok = read_mapfiles(number, &r);
  if (ok) bug_file = shown_path(r.file[MAPFILE_MZ1]);
  for (const MapProblem &p : mapread_problems(number, r, ok, true))
    send_finding('F', CHECK_MAPS, shown_path(p.file), p.line, p.text);
  if (!ok) return;
  const long long squares = static_cast<long long>(curmap->width) * curmap->height;
  for (long long k = 0; k < squares; k++) name_conversations(curmap->matrix[k], talk_fd);
  if (curmap->anchor) name_conversations(curmap->anchor->next, talk_fd);
}

std::vector<int> project_maps() {
  std::vector<int> maps;
  for (int n = 1; n <= 9999; n++) {
    const char *name = mapfile_name(n, 0, ".map");
    if (name && mapfile_where(name, nullptr) != MAP_NOWHERE) maps.push_back(n);
  }
  return maps;
}

// Each map is loaded in a process of its own, so that one map's objects
// never meet another's and a map that brings the loader down ends only its
// own check. The conversations its objects name come back through a pipe.
void check_maps(std::map<std::string, std::string> *talks) {
  current_check = CHECK_MAPS;
  std::vector<int> maps = project_maps();
  for (size_t i = 0; i < maps.size(); i++) {
    int n = maps[i];
    progress("map " + std::to_string(n) + " (" + std::to_string(i + 1) + " of " + std::to_string(maps.size()) + ")");
    int fds[2];
    if (pipe(fds) != 0) fail(std::string("cannot make a pipe: ") + strerror(errno));
    pid_t pid = fork();
    if (pid < 0) fail(std::string("cannot start a process: ") + strerror(errno));
    if (pid == 0) {
      close(fds[0]);
      check_map(n, fds[1]);
      _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    for (;;) {
      ssize_t k = read(fds[0], buf, sizeof buf);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) break;
      got.append(buf, static_cast<size_t>(k));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      const char *name = mapfile_name(n, 0, ".map");
      send_finding('F', CHECK_MAPS, name ? shown_path(mapfile_savepath(name)) : "", 0,
                   std::string("reading this map stopped the loader (") + strsignal(WTERMSIG(status)) + ")");
    }
    size_t at = 0;
    while (at < got.size()) {
      size_t end = got.find('\n', at);
      if (end == std::string::npos) end = got.size();
      if (got.compare(at, 2, "T\t") == 0) {
        std::vector<std::string> p = split_tabs(got.substr(at, end - at));
        if (p.size() >= 3) talks->emplace(p[1], p[2]);
      }
      at = end + 1;
    }
  }
  send("D\t" + std::to_string(CHECK_MAPS));
}

// ---------------------------------------------------------------- conversations

void check_conversations(const std::map<std::string, std::string> &from_maps) {
  current_check = CHECK_CONVERSATIONS;
  // Each file once, whoever names it; templates first, as the resource
  // script is where most of them are named.
  std::vector<std::pair<std::string, std::string>> files;  // name, who names it
  std::set<std::string> seen;
  auto add = [&](const std::string &name, const std::string &by) {
    std::string key = upper(name);
    if (seen.insert(key).second) files.emplace_back(name, by);
  };
  for (int k = 0; k < CHtot; k++) {
    const FUNCS *f = CHlist[k].funcs;
    if (f && f->tcache == 1 && f->talk[0]) add(f->talk, shown_project_file(resource_file.c_str()));
  }
  for (const auto &[name, by] : from_maps) add(name, by);
  for (size_t i = 0; i < files.size(); i++) {
    const auto &[name, by] = files[i];
    progress("conversation " + name);
    std::string shown = shown_project_file(name.c_str());
    bug_file = shown;
    NPC_Check(name.c_str(), [&](long line, const std::string &message) {
      // A file that is not there is the fault of the line naming it.
      char located[IFILE_PATHMAX];
      if (line < 0 && !by.empty() && (name.size() >= IFILE_PATHMAX || !loadfile(name.c_str(), located))) {
        long named = by == shown_project_file(resource_file.c_str()) ? line_naming(name) : -1;
        send_finding('F', CHECK_CONVERSATIONS, by, named + 1, message);
      } else {
        send_finding('F', CHECK_CONVERSATIONS, shown, line + 1, message);
      }
    });
  }
  send("D\t" + std::to_string(CHECK_CONVERSATIONS));
}

// ---------------------------------------------------------------- sounds

// The line of the resource script's `section` whose first word is `name`.
long resource_line(const char *section, const char *name) {
  long first, last;
  if (!ResourceSection(section, &first, &last)) return 0;
  for (long k = first + 1; k <= last && k < resource_txt.lines; k++) {
    const char *w = strfirst(resource_txt.line[k]);
    if (w != NOTHING && !istricmp(w, name)) return k + 1;
  }
  return 0;
}

bool read_project_file(const char *located, std::vector<unsigned char> *bytes) {
  IHANDLE *h = iopen(located);
  long length = ifilelength(h);
  if (length < 0 || length > (256L << 20)) {
    iclose(h);
    return false;
  }
  bytes->resize(static_cast<size_t>(length));
  long got = length > 0 ? iread(bytes->data(), static_cast<int>(length), h) : 0;
  iclose(h);
  bytes->resize(got > 0 ? static_cast<size_t>(got) : 0);
  return true;
}

// The sound layer's own decoders decide: a file they make nothing of is one
// the game cannot play.
bool decodes(const std::vector<unsigned char> &bytes) {
  auto d = fsound::open_decoder(fsound::memory_source(bytes.data(), bytes.size()));
  if (!d) return false;
  int16_t frames[4096 * 2];
  long total = 0;
  for (long n; (n = d->decode(frames, 4096)) > 0;) total += n;
  return total > 0;
}

void check_sounds() {
  current_check = CHECK_SOUNDS;
  std::string script = shown_project_file(resource_file.c_str());
  bug_file = script;
  char located[IFILE_PATHMAX];
  std::vector<unsigned char> bytes;
  for (int i = 0; i < Waves && wavtab; i++) {
    const WAVEENTRY &w = wavtab[i];
    progress(std::string("sound ") + (w.name ? w.name : ""));
    long line = resource_line("sounds", w.name);
    if (!w.file || !loadfile(w.file, located)) {
      send_finding('F', CHECK_SOUNDS, script, line, std::string("LoadWavs: Cannot open WAV file: ") + (w.file ? w.file : ""));
      continue;
    }
    SAMPLE *s = read_project_file(located, &bytes) ? fsound::decode_sample(bytes.data(), bytes.size()) : nullptr;
    if (!s)
      send_finding('F', CHECK_SOUNDS, shown_project_file(w.file), 0, std::string("LoadWavs: Invalid WAV file: ") + located);
    else
      destroy_sample(s);
  }
  for (int i = 0; i < Songs && mustab; i++) {
    const MUSICENTRY &m = mustab[i];
    if (!m.file || !m.file[0]) continue;
    progress(std::string("song ") + (m.name ? m.name : ""));
    long line = resource_line("music", m.name);
    if (!loadfile(m.file, located)) {
      send_finding('F', CHECK_SOUNDS, script, line, std::string("Could not load music file '") + m.file + "'");
      continue;
    }
    if (!read_project_file(located, &bytes) || !decodes(bytes))
      send_finding('F', CHECK_SOUNDS, shown_project_file(m.file), 0,
                   std::string("S_PlayMusic - could not play song '") + (m.name ? m.name : "") + "'");
  }
  send("D\t" + std::to_string(CHECK_SOUNDS));
}

// ---------------------------------------------------------------- the load

void load_and_check() {
  // A fatal report's frame goes to standard output, which is the findings';
  // the hooks above have told the parent what it said.
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) dup2(null_fd, 1);

  quil_fatalhook = on_fatal;
  quil_bugconsole = on_bug;
  resource_error_hook = on_resource_error;
  resource_lines_hook = blank_resource;
  pe_errorhook = on_compile_error;
  compiler_loadtext = load_script_file;
  pe_reportprintf = quiet_printer;
  pe_quietprintf = quiet_printer;
  pe_waitkey = no_wait;
  pe_stopsound = no_sound;
  pe_setcolour = no_colour;
  ResourceKeyWait = no_key;
  world_function_hook = Init_PE_hook;
  Init_PE_hook = on_function;

  current_check = CHECK_RESOURCES;
  bug_file = shown_project_file(resource_file.c_str());
  progress("resources");
  LoadResources(resource_file.c_str());
  Init_Funcs();
  send("D\t" + std::to_string(CHECK_RESOURCES));

  mapfiles_problem = on_map_problem;
  std::map<std::string, std::string> talks;  // conversation, an object file naming it
  check_maps(&talks);
  mapfiles_problem = nullptr;
  check_conversations(talks);
  check_sounds();
}

// ---------------------------------------------------------------- start-up (as maptool and the editor)

void start(const std::string &gamedir) {
  if (MwStatus in = tool_enter_game_dir(gamedir); !in) fail(in.message);
  shown_dir = tool_shown_dir(gamedir);

  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) fail("cannot start Allegro");
  tool_true_colour_without_display();

  quil_devmode = 1;
  in_editor = 1;  // load as the editor does: no init functions, schedules kept
  curmap = &worldcache;
  ilog_printf = quiet_printer;

  static char home[IFILE_PATHMAX];
  if (MwStatus open = tool_open_project(gamedir, home, resource_file); !open) fail(open.message);

  world_lists_start();
  startup_makepath(imgcachedir, true, "the sprite cache", "%s/cache/%s.%d/", home, projectname, zar_bpp);
}

// ---------------------------------------------------------------- the parent's side

struct Attempt {
  std::vector<Finding> findings;  // of this load only
  std::vector<Finding> stops;     // the faults that stopped it at a line
  bool done[CHECK_COUNT] = {};
  bool new_blank = false;
  int status = 0;
};

void take_record(const std::string &line, Attempt *a) {
  std::vector<std::string> p = split_tabs(line);
  if (p.empty() || p[0].empty()) return;
  char kind = p[0][0];
  if ((kind == 'F' || kind == 'K') && p.size() >= 6) {
    Finding f;
    f.check = std::clamp(atoi(p[1].c_str()), 0, CHECK_COUNT - 1);
    f.severity = p[2];
    f.file = p[3];
    f.line = atol(p[4].c_str());
    f.message = p[5];
    (kind == 'K' ? a->stops : a->findings).push_back(f);
  } else if (kind == 'R' && p.size() >= 2) {
    a->new_blank |= blank_resource_lines.insert(atol(p[1].c_str())).second;
  } else if (kind == 'S' && p.size() >= 3) {
    a->new_blank |= blank_script_lines[p[1]].insert(atol(p[2].c_str())).second;
  } else if (kind == 'D' && p.size() >= 2) {
    int c = atoi(p[1].c_str());
    if (c >= 0 && c < CHECK_COUNT) a->done[c] = true;
  }
}

Attempt run_attempt() {
  Attempt a;
  int fds[2];
  if (pipe(fds) != 0) fail(std::string("cannot make a pipe: ") + strerror(errno));
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) fail(std::string("cannot start a process: ") + strerror(errno));
  if (pid == 0) {
    close(fds[0]);
    out_fd = fds[1];
    load_and_check();
    _exit(0);
  }
  close(fds[1]);
  std::string pending;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      take_record(pending.substr(0, nl), &a);
      pending.erase(0, nl + 1);
    }
  }
  close(fds[0]);
  while (waitpid(pid, &a.status, 0) < 0 && errno == EINTR) {
  }
  return a;
}

std::string json_string(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char esc[8];
          snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void print_text(const std::vector<Finding> &all) {
  for (const Finding &f : all) {
    std::string where = f.file;
    if (f.line > 0) where += ":" + std::to_string(f.line);
    printf("%s: %s: %s\n", where.c_str(), f.severity.c_str(), f.message.c_str());
  }
}

void print_json(const std::vector<Finding> &all) {
  if (all.empty()) {
    printf("[]\n");
    return;
  }
  printf("[\n");
  for (size_t i = 0; i < all.size(); i++) {
    const Finding &f = all[i];
    printf("  {\"check\": %s, \"severity\": %s, \"file\": %s, \"line\": %s, \"message\": %s}%s\n",
           json_string(check_names[f.check]).c_str(), json_string(f.severity).c_str(), json_string(f.file).c_str(),
           f.line > 0 ? std::to_string(f.line).c_str() : "null", json_string(f.message).c_str(),
           i + 1 < all.size() ? "," : "");
  }
  printf("]\n");
}

// Most loads of one run: each further load follows a stop at a new line.
constexpr int MAX_LOADS = 100;

}  // namespace

int main(int argc, char **argv) {
  bool json = false;
  std::vector<std::string> plain;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(help_text, stdout);
      return 0;
    } else if (a == "--json") {
      json = true;
    } else if (a.size() > 1 && a[0] == '-') {
      usage_error("unknown option " + a);
    } else {
      plain.push_back(a);
    }
  }
  if (plain.empty()) usage_error("GAMEDIR is needed");
  if (plain.size() > 1) usage_error("one GAMEDIR only ('" + plain[1] + "' is one too many)");
  show_progress = isatty(2);
  start(plain[0]);

  std::vector<Finding> stops;
  Attempt last;
  for (int load = 1;; load++) {
    last = run_attempt();
    stops.insert(stops.end(), last.stops.begin(), last.stops.end());
    if (!last.new_blank || load >= MAX_LOADS) break;
  }
  if (show_progress) fprintf(stderr, "\r%-70s\r", "");

  std::vector<Finding> all = stops;
  all.insert(all.end(), last.findings.begin(), last.findings.end());
  bool finished = last.done[CHECK_SOUNDS];
  if (!finished && (all.empty() || WIFSIGNALED(last.status))) {
    Finding f;
    f.check = CHECK_RESOURCES;
    f.severity = "error";
    f.file = shown_project_file(resource_file.c_str());
    f.message = WIFSIGNALED(last.status) ? std::string("loading the project stopped the loader (") +
                                               strsignal(WTERMSIG(last.status)) + ")"
                                         : "loading the project stopped without saying why";
    all.push_back(f);
  }
  // By check; within a check each file where it first came up (the order
  // the loader met them), and a file's lines in order.
  std::map<std::pair<int, std::string>, size_t> first_seen;
  for (size_t i = 0; i < all.size(); i++) first_seen.emplace(std::make_pair(all[i].check, all[i].file), i);
  std::stable_sort(all.begin(), all.end(), [&](const Finding &a, const Finding &b) {
    if (a.check != b.check) return a.check < b.check;
    size_t fa = first_seen[{a.check, a.file}], fb = first_seen[{b.check, b.file}];
    if (fa != fb) return fa < fb;
    return a.line < b.line;
  });
  if (!finished) {
    std::string missed;
    for (int c = CHECK_SCRIPTS; c < CHECK_COUNT; c++)
      if (!last.done[c]) missed += std::string(missed.empty() ? "" : ", ") + check_names[c];
    Finding note;
    note.check = CHECK_RESOURCES;
    note.severity = "note";
    note.file = shown_project_file(resource_file.c_str());
    note.message = "not checked because the load stopped at the error above: " + missed;
    all.push_back(note);
  }
  if (json)
    print_json(all);
  else
    print_text(all);
  fflush(stdout);
  bool errors = std::any_of(all.begin(), all.end(), [](const Finding &f) { return f.severity == "error"; });
  _exit(errors ? 1 : 0);
}
END_OF_MAIN()
