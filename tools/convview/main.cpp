// convview: plays a conversation file through the kernel's own runner, in
// the editor's window on the project's resources, so that a designer can
// read and click through a conversation before the game exists.
//
//   convview GAMEDIR FILE [--speaker TEMPLATE] [--player NAME] [--flags NAME=1,...]
//
// The player and the speaker are stand-ins made from templates on a small
// empty map. Standard output gets each page drawn, its text and links, and
// each link chosen; the runner's reports (broken links, malformed tags) go to
// standard error as well as to the boot log.
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "conversations/conversations.h"
#include "core/quillib.h"
#include "core/settings.h"
#include "media/media.h"
#include "resources/resources.h"
#include "startup/startup.h"
#include "tools/common/project.h"
#include "world/world.h"

namespace {

const char *const usage_text =
    "usage: convview GAMEDIR FILE [options]\n"
    "\n"
    "Plays the conversation or book FILE of the game in GAMEDIR (the directory\n"
    "holding editor.ini) in a 640x480 window, through the game's own runner.\n"
    "FILE is the name the game uses, inside the project directory (for example\n"
    "talk/villager.txt), or a path to a file inside it.\n"
    "\n"
    "options:\n"
    "  --speaker TEMPLATE         the person spoken to (none: a book)\n"
    "  --speaker-name NAME        the speaker's personal name (default: the template's name)\n"
    "  --player NAME              the player's personal name (default: Player)\n"
    "  --player-template TEMPLATE the player's template (default: the first hero, else\n"
    "                             the first person, else the first template)\n"
    "  --flags NAME[=VALUE],...   t-flags set before it starts (VALUE defaults to 1)\n"
    "  --page PAGE                start at PAGE instead of the start page\n"
    "  --censor                   mask the censor table's words, as the game's\n"
    "                             censorware option does (also -censorware in editor.ini)\n"
    "  --time HHMM                the game's time of day (default: the start time\n"
    "                             of the game's calendar options)\n"
    "  --help                     this text\n"
    "\n"
    "Keys: 1-9 and 0 pick a link, left/right arrows follow the arrows, any key\n"
    "continues, Escape leaves (unless the file says otherwise), F10 saves a\n"
    "screenshot. Standard output lists each page, its text and links, and each\n"
    "choice. Exit status: 0 when the conversation ended normally, 1 when it\n"
    "ended on an error (broken link, page without links, missing start page) or\n"
    "could not start, 2 for a wrong command line. Reports of faults in the file\n"
    "go to standard error and, with the quiet ones, to $HOME/.zar/convview.txt.\n"
    "\n"
    "example: convview demo talk/villager.txt --speaker villager --player Rob\n";

struct Options {
  std::string gamedir, file;
  std::string speaker, speaker_name, player_name = "Player", player_template;
  std::vector<std::pair<std::string, int>> flags;
  std::string page;
  int hour = -1, minute = 0;
  bool censor = false;
};

[[noreturn]] void usage_error(const std::string &what) {
  tool_usage_error("convview", what,
                   "usage: convview GAMEDIR FILE [--speaker TEMPLATE] [--player NAME] [--flags NAME=1,...]\n");
}
[[noreturn]] void fail(const std::string &what) { tool_fail("convview", what); }

bool parse_flags(const std::string &list, Options *o) {
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? list.size() + 1 : comma + 1;
    if (item.empty()) return false;
    size_t eq = item.find('=');
    std::string name = item.substr(0, eq);
    int value = 1;
    if (eq != std::string::npos) {
      std::string v = item.substr(eq + 1);
      char *end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end) return false;
      value = static_cast<int>(n);
    }
    if (name.empty()) return false;
    o->flags.emplace_back(name, value);
  }
  return true;
}

Options parse(int argc, char **argv) {
  Options o;
  std::vector<std::string> plain;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&](const char *what) {
      if (i + 1 >= argc) usage_error(std::string(what) + " needs a value");
      return std::string(argv[++i]);
    };
    if (a == "--help" || a == "-h") {
      std::fputs(usage_text, stdout);
      std::exit(0);
    } else if (a == "--speaker") {
      o.speaker = value("--speaker");
    } else if (a == "--speaker-name") {
      o.speaker_name = value("--speaker-name");
    } else if (a == "--player") {
      o.player_name = value("--player");
    } else if (a == "--player-template") {
      o.player_template = value("--player-template");
    } else if (a == "--flags") {
      if (!parse_flags(value("--flags"), &o)) usage_error("--flags wants NAME or NAME=NUMBER, separated by commas");
    } else if (a == "--censor") {
      o.censor = true;
    } else if (a == "--page") {
      o.page = value("--page");
    } else if (a == "--time") {
      std::string t = value("--time");
      if (t.size() != 4 || t.find_first_not_of("0123456789") != std::string::npos || std::stoi(t) / 100 > 23 ||
          std::stoi(t) % 100 > 59)
        usage_error("--time wants HHMM, for example 0930");
      o.hour = std::stoi(t) / 100;
      o.minute = std::stoi(t) % 100;
    } else if (a.size() > 1 && a[0] == '-') {
      usage_error("unknown option " + a);
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) usage_error(plain.size() < 2 ? "GAMEDIR and FILE are needed" : "too many arguments");
  o.gamedir = plain[0];
  o.file = plain[1];
  if (o.player_name.size() >= PERSONALNAME_LEN) usage_error("--player: at most 31 characters");
  if (o.speaker_name.size() >= PERSONALNAME_LEN) usage_error("--speaker-name: at most 31 characters");
  return o;
}

std::string real(const std::string &path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The project file name of FILE: as given when the project has it, else the
// part of a path (from where convview was started) inside the project.
std::string project_name_of(const std::string &file, const std::string &startdir, const std::string &projectdir) {
  char buf[IFILE_PATHMAX];
  if (file.size() < IFILE_PATHMAX && loadfile(file.c_str(), buf)) return file;
  std::string full = real(file[0] == '/' ? file : startdir + "/" + file);
  std::string root = real(projectdir);
  if (full.empty() || root.empty() || full.compare(0, root.size() + 1, root + "/") != 0) return std::string();
  return full.substr(root.size() + 1);
}

// A stand-in made from a template, standing on the little map.
OBJECT *stand_in(int tmpl, const std::string &name, int x) {
  OBJECT *o = OB_Alloc();
  OB_Init(o, CHlist[tmpl].name);
  std::snprintf(o->personalname, PERSONALNAME_LEN, "%s", name.c_str());
  MoveToMap(x, 2, o);
  CreateContents(o);
  return o;
}

int player_template(const Options &o) {
  if (!o.player_template.empty()) {
    int t = getnum4char(o.player_template.c_str());
    if (t < 0) fail("no template '" + o.player_template + "' in the project (--player-template)");
    return t;
  }
  for (int k = 0; k < CHtot; k++)
    if (CHlist[k].stats && (CHlist[k].stats->npcflags & IS_HERO)) return k;
  for (int k = 0; k < CHtot; k++)
    if (CHlist[k].flags & IS_PERSON) return k;
  return 0;
}

// ---------------------------------------------------------------- what is shown

void on_page(const char *page) { std::printf("page: %s\n", page); }
void on_text(const char *text) { std::printf("  %s\n", text); }
void on_link(int number, const char *text) { std::printf("  %d. %s\n", number, text); }
void on_shown() { std::printf("(waiting for a key or a click)\n"); }
void on_choice(int number, const char *text, const char *page) {
  std::printf("chose: %d. %s -> %s\n", number, text, page);
}

void on_bug(const char *message) {
  std::fprintf(stderr, "convview: BUG: %s", message);
  if (zarcon_active()) zarcon_bug(message);
}

}  // namespace

int main(int argc, char **argv) {
  Options opt = parse(argc, argv);
  setvbuf(stdout, nullptr, _IOLBF, 0);

  char startdir[PATH_MAX];
  if (!getcwd(startdir, sizeof startdir)) fail("cannot tell the current directory");
  if (MwStatus in = tool_enter_game_dir(opt.gamedir); !in) fail(in.message);
  if (allegro_init() != 0) fail("cannot start the display (is DISPLAY set?)");

  quil_devmode = 1;
  in_editor = 1;
  curmap = &worldcache;
  M_init();
  char home[IFILE_PATHMAX];
  if (MwStatus open = tool_open_project(opt.gamedir, home); !open) fail(open.message);

  std::string file = project_name_of(opt.file, startdir, projectname);
  if (file.empty()) fail("'" + opt.file + "' is not a file of the project '" + projectname + "'");

  // A log of its own, so that the editor's boot log is left alone.
  static char logpath[STARTUP_PATH_MAX + 1], oldlog[STARTUP_PATH_MAX + 1];
  startup_makepath(logpath, false, "the log", "%s%s", home, "convview.txt");
  startup_makepath(oldlog, false, "the previous log", "%s%s", home, "convview.prv");
  ilog_start(logpath, oldlog);
  ilog_printf = ilog_quiet;  // standard output is the conversation's

  world_lists_start();

  init_media(0);
  tool_end_on_signals("convview");
  // The fonts the game's options register (-loadfont N FILE): the speech
  // font (-speechfont N) is one of them.
  zarcon_loadfonts();
  quil_bugconsole = on_bug;
  startup_makepath(imgcachedir, true, "the sprite cache", "%s/cache/%s.%d/", home, projectname, zar_bpp);
  // A fault in the resource script is reported on standard error and ends
  // the run, with no key to wait for in a window nobody may be watching.
  ilog_printf = tool_keep_progress;
  tool_load_resources("convview", "the project's resources could not be loaded");
  zarcon_term();
  ilog_printf = ilog_quiet;
  ilog_break = 0;
  srand(static_cast<unsigned>(time(nullptr)));

  MAP_Alloc(curmap, 16, 16);
  OBJECT *hero = stand_in(player_template(opt), opt.player_name, 2);
  hero->flags |= IS_PARTY;
  party[0] = hero;
  player = hero;
  current_object = nullptr;
  if (!opt.speaker.empty()) {
    int t = getnum4char(opt.speaker.c_str());
    if (t < 0) fail("no template '" + opt.speaker + "' in the project (--speaker)");
    current_object = stand_in(t, opt.speaker_name.empty() ? CHlist[t].name : opt.speaker_name, 3);
  }
  for (const auto &f : opt.flags) Set_tFlag(f.first.c_str(), f.second);
  if (opt.censor) enable_censorware = 1;
  game_hour = opt.hour >= 0 ? opt.hour : start_hour;
  game_minute = opt.hour >= 0 ? opt.minute : start_minute;
  game_day = start_day;
  game_month = start_month;
  game_year = start_year;

  NPC_PageHook = on_page;
  NPC_TextHook = on_text;
  NPC_LinkHook = on_link;
  NPC_ChoiceHook = on_choice;
  NPC_ShownHook = on_shown;
  int result = NPC_Converse(file.c_str(), opt.page.empty() ? nullptr : opt.page.c_str());
  std::printf("end: %s\n", result ? "normal" : "error");

  term_media();
  return result ? 0 : 1;
}
END_OF_MAIN()
