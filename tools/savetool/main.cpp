// savetool: saved games on the command line, with no window and no game.
//
//   savetool info SLOTDIR                      what a saved game holds, and whether it is sound
//   savetool save GAMEDIR MAP SLOTDIR TITLE    a saved game of map MAP as play would start on it
//
// info needs nothing but the slot: it reads the header, the state file and
// the object file of the map the header names, and checks every save id the
// state file uses against the objects the object file holds. save starts
// like the editor (GAMEDIR holds editor.ini), loads the project's resources
// and map MAP, makes the map's hero the player and the party's only member,
// and writes the slot as the game does. Exit status 0 when all is well, 1
// for a save that is damaged or inconsistent (or could not be made), 2 for
// a wrong command line.
#include <allegro.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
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
#include "resources/resources.h"
#include "savegame/savegame.h"
#include "startup/startup.h"
#include "tools/common/headless.h"
#include "tools/common/project.h"
#include "world/world.h"

namespace {

const char *const usage_line =
    "usage: savetool info SLOTDIR\n"
    "       savetool save GAMEDIR MAP SLOTDIR TITLE [--player NAME]\n";

const char *const help_text =
    "usage: savetool info SLOTDIR\n"
    "       savetool save GAMEDIR MAP SLOTDIR TITLE [--player NAME]\n"
    "\n"
    "Makes and inspects the game's saved games without the game. A saved game is\n"
    "a slot directory (the game keeps them in ~/.zarsaves/PROJECT/slotNN/) holding\n"
    "the header PROJECT0000.sav, the state file PROJECT0000.msd, and the object\n"
    "file and light state of the map being played (PROJECTnnnn.mz1, .lsd).\n"
    "\n"
    "commands:\n"
    "  info SLOTDIR            the save's title, map number, player, party, game\n"
    "                          time, the t-flags that are set and the size of each\n"
    "                          block of the state file; then checks that every\n"
    "                          object the state file names is in the object file\n"
    "  save GAMEDIR MAP SLOTDIR TITLE\n"
    "                          loads map MAP of the game in GAMEDIR (the directory\n"
    "                          holding editor.ini) and writes a saved game of it as\n"
    "                          play would start: the map's hero (an object whose\n"
    "                          template says is_hero) is the player and the party;\n"
    "                          TITLE has at most 39 characters. An old save in\n"
    "                          SLOTDIR is replaced only once the new one is complete\n"
    "\n"
    "options:\n"
    "  --player NAME           save: the player is the object with this personal\n"
    "                          name (or, failing that, the first of this template)\n"
    "  --help                  this text\n"
    "\n"
    "Exit status: 0 when all is well, 1 when the save is damaged or inconsistent\n"
    "(the reason is printed on standard error) or could not be made, 2 for a\n"
    "wrong command line.\n";

[[noreturn]] void usage_error(const std::string &what) { tool_usage_error("savetool", what, usage_line); }
[[noreturn]] void fail(const std::string &what) { tool_fail("savetool", what); }

struct Options {
  std::string command, gamedir, slotdir, title, player;
  int map = 0;
};

int map_number(const std::string &text) {
  int n;
  if (!tool_map_number(text, &n)) usage_error("'" + text + "' is not a map number (1 to 9999)");
  return n;
}

Options parse(int argc, char **argv) {
  Options o;
  std::vector<std::string> plain;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(help_text, stdout);
      exit(0);
    } else if (a == "--player") {
      if (i + 1 >= argc) usage_error("--player needs a NAME");
      o.player = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      usage_error("unknown option " + a);
    } else {
      plain.push_back(a);
    }
  }
  if (plain.empty()) usage_error("a command is needed");
  o.command = plain[0];
  if (o.command == "info") {
    if (plain.size() != 2) usage_error("info takes one SLOTDIR");
    if (!o.player.empty()) usage_error("--player belongs to save");
    o.slotdir = plain[1];
  } else if (o.command == "save") {
    if (plain.size() != 5) usage_error("save takes GAMEDIR, MAP, SLOTDIR and TITLE");
    o.gamedir = plain[1];
    o.map = map_number(plain[2]);
    o.slotdir = plain[3];
    o.title = plain[4];
    if (o.title.size() > static_cast<size_t>(SG_TITLELEN - 1))
      usage_error("the title has " + std::to_string(o.title.size()) + " characters; a save's title holds at most 39");
  } else {
    usage_error("unknown command '" + o.command + "'");
  }
  return o;
}

std::string read_all(const std::string &path, bool *ok) {
  std::string data;
  *ok = false;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return data;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    data.append(buf, n);
    if (data.size() > 512u * 1024 * 1024) break;  // no saved game is this large
  }
  *ok = !ferror(f);
  fclose(f);
  return data;
}

std::string plural(long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---------------------------------------------------------------- info

// What the object file says of one object.
struct Saved {
  std::string type, name;
};

// The objects of an object file by save id, read line by line without the
// game's templates; false and *why when it is no object file.
bool read_objects(const std::string &text, std::map<int, Saved> *out, std::string *why) {
  size_t end = text.find('\n');
  std::string first = text.substr(0, end == std::string::npos ? text.size() : end);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (first != MZ1_COOKIE) {
    *why = "it is not an object file: its first line is not the object file's cookie";
    return false;
  }
  Saved *current = nullptr;
  size_t at = end == std::string::npos ? text.size() : end + 1;
  while (at < text.size()) {
    size_t e = text.find('\n', at);
    std::string line = text.substr(at, e == std::string::npos ? std::string::npos : e - at);
    at = e == std::string::npos ? text.size() : e + 1;
    size_t k = line.find_first_not_of(" \t");
    if (k == std::string::npos) continue;
    line.erase(0, k);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "object") {
      int id = atoi(rest.c_str());
      current = id > 0 && !out->count(id) ? &(*out)[id] : nullptr;
    } else if (key == "decorative") {
      current = nullptr;
    } else if (current && key == "type") {
      current->type = rest;
    } else if (current && key == "name") {
      current->name = rest.substr(0, PERSONALNAME_LEN - 1);
    }
  }
  return true;
}

// The project name of a slot: the one header "<project>0000.sav" in it.
std::string find_project(const std::string &dir) {
  DIR *d = opendir(dir.c_str());
  if (!d) fail("cannot open the slot directory '" + dir + "': " + strerror(errno));
  std::vector<std::string> found;
  while (struct dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 8 && n.compare(n.size() - 8, 8, "0000.sav") == 0) found.push_back(n.substr(0, n.size() - 8));
  }
  closedir(d);
  if (found.empty()) fail("'" + dir + "' holds no saved game: there is no header (PROJECT0000.sav) in it");
  if (found.size() > 1) fail("'" + dir + "' holds the headers of more than one project");
  return found[0];
}

int info(const Options &opt) {
  std::string dir = opt.slotdir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string project = find_project(dir);
  auto file = [&](int number, const char *ext) {
    char tail[32];
    snprintf(tail, sizeof tail, "%04d%s", number, ext);
    return dir + "/" + project + tail;
  };
  bool ok;
  const std::string header_path = file(0, ".sav");
  std::string bytes = read_all(header_path, &ok);
  if (!ok) fail(header_path + ": cannot be read: " + strerror(errno));
  std::string title, why;
  int number = 0;
  if (!parse_sgheader(bytes, &title, &number, &why)) fail(header_path + ": " + why);

  const std::string state_path = file(0, ".msd");
  bytes = read_all(state_path, &ok);
  if (!ok) fail(state_path + ": cannot be read: " + strerror(errno));
  MsState s;
  MsFault fault;
  if (!ms_parse(bytes, &s, &fault)) fail(state_path + ": " + fault.message);

  if (number < 1 || number > 9999)
    fail(header_path + ": the header's map number is " + std::to_string(number) + ", not a map (1 to 9999)");
  const std::string objects_path = file(number, ".mz1");
  std::string text = read_all(objects_path, &ok);
  if (!ok) fail(objects_path + ": the object file of map " + std::to_string(number) + " cannot be read: " + strerror(errno));
  std::map<int, Saved> objects;
  if (!read_objects(text, &objects, &why)) fail(objects_path + ": " + why);
  const std::string lights_path = file(number, ".lsd");
  std::string lights = read_all(lights_path, &ok);
  if (!ok) fail(lights_path + ": the light state of map " + std::to_string(number) + " cannot be read");
  if (lights.size() < 40 || memcmp(lights.data(), LSD_COOKIE, 40) != 0)
    fail(lights_path + ": it is not a light-state file: it does not start with the right cookie");

  auto who = [&](int id) {
    auto it = objects.find(id);
    if (it == objects.end()) return std::string("?");
    const Saved &o = it->second;
    std::string shown = o.name.empty() ? o.type : o.name + " (" + o.type + ")";
    return shown + ", object " + std::to_string(id);
  };

  printf("title: %s\n", title.c_str());
  printf("number: %d (map %d: %s)\n", number, number, objects_path.c_str());
  printf("objects: %zu\n", objects.size());
  printf("player: %s\n", s.player ? who(s.player).c_str() : "none");
  int members = 0;
  for (int k = 0; k < MAX_PARTY; k++) members += s.party[k] != 0;
  printf("party: %s\n", plural(members, "member", "members").c_str());
  for (int k = 0; k < MAX_PARTY; k++)
    if (s.party[k]) printf("  %3d  %s\n", k, who(s.party[k]).c_str());
  printf("game time: %02d:%02d, day %d, month %d, year %d (%d days passed, day %d of the week)\n", s.clock[1],
         s.clock[0], s.clock[2], s.clock[3], s.clock[4], s.clock[5], s.clock[6]);
  printf("t-flags set: %zu\n", s.flags.size());
  for (const std::string &f : s.flags) printf("  %s\n", f.c_str());
  long talks = 0, lflags = 0;
  for (const MsSpeaker &sp : s.talks) talks += static_cast<long>(sp.records.size());
  for (const MsSpeaker &sp : s.lflags) lflags += static_cast<long>(sp.records.size());
  printf("blocks:\n");
  printf("  PARTYBLK  player and %s\n", plural(members, "party member", "party members").c_str());
  printf("  FLAGSBLK  %s\n", plural(static_cast<long>(s.flags.size()), "t-flag", "t-flags").c_str());
  printf("  TIMEDATE  the clock\n");
  printf("  GOALDATA  %s\n", plural(static_cast<long>(s.goals.size()), "activity", "activities").c_str());
  printf("  USEDATA   %s of %d bytes\n", plural(static_cast<long>(s.users.size()), "user record", "user records").c_str(),
         s.usersize);
  printf("  SUBTASKS  %s\n", plural(static_cast<long>(s.subtasks.size()), "object with sub-tasks", "objects with sub-tasks").c_str());
  printf("  NPCTALKS  %s, %s\n", plural(static_cast<long>(s.talks.size()), "speaker", "speakers").c_str(),
         plural(talks, "read record", "read records").c_str());
  printf("  NPCLFLAG  %s, %s\n", plural(static_cast<long>(s.lflags.size()), "speaker", "speakers").c_str(),
         plural(lflags, "personal flag", "personal flags").c_str());
  printf("  NPCWIELD  %s of %d slots\n", plural(static_cast<long>(s.wields.size()), "wield table", "wield tables").c_str(),
         s.wieldslots);

  // Every save id the state names must be an object of the object file.
  std::vector<std::string> problems;
  auto need = [&](int id, const std::string &what) {
    if (!objects.count(id))
      problems.push_back(what + " is object " + std::to_string(id) + ", which the object file does not hold");
  };
  if (!s.player) problems.push_back("the save has no player");
  else need(s.player, "the player");
  for (int k = 0; k < MAX_PARTY; k++)
    if (s.party[k]) need(s.party[k], "party member " + std::to_string(k));
  for (const MsGoal &g : s.goals) {
    need(g.id, "the object of activity '" + g.activity + "'");
    if (g.target >= 1) need(g.target, "the target of activity '" + g.activity + "'");
    if (g.activity.empty()) problems.push_back("an activity of object " + std::to_string(g.id) + " has no name");
  }
  for (const MsUser &u : s.users) need(u.id, "a user record's object");
  for (const MsSubtask &t : s.subtasks) {
    need(t.id, "an object with sub-tasks");
    for (int k = 0; k < 8; k++)
      if (t.action[k] > 0 && t.target[k] >= 0) need(t.target[k], "a sub-task's target");
  }
  for (const auto *list : {&s.talks, &s.lflags}) {
    const char *what = list == &s.talks ? "read record" : "personal flag";
    for (const MsSpeaker &sp : *list) {
      need(sp.id, std::string("a speaker with a ") + what);
      for (const MsRecord &r : sp.records) need(r.player, std::string("the player of ") + what + " '" + r.name + "'");
    }
  }
  for (const MsWield &w : s.wields) {
    need(w.id, "an object with a wield table");
    for (int32_t id : w.slots)
      if (id != -1) need(id, "a wielded object");
  }
  std::set<std::string> told;
  for (const std::string &p : problems)
    if (told.insert(p).second) fprintf(stderr, "savetool: %s: error: %s\n", state_path.c_str(), p.c_str());
  if (!problems.empty()) {
    fflush(stdout);
    fprintf(stderr, "savetool: the save in '%s' is inconsistent: %s\n", dir.c_str(),
            plural(static_cast<long>(told.size()), "problem", "problems").c_str());
    return 1;
  }
  printf("check: every object the state names is in the object file\n");
  return 0;
}

// ---------------------------------------------------------------- save

int bugs;

void on_bug(const char *message) {
  bugs++;
  std::string m = message;
  while (!m.empty() && m.back() == '\n') m.pop_back();
  fprintf(stderr, "savetool: BUG: %s\n", m.c_str());
}

void on_problem(const char *file, int line, const char *text) {
  if (line > 0)
    fprintf(stderr, "%s:%d: error: %s\n", file, line, text);
  else
    fprintf(stderr, "%s: error: %s\n", file, text);
}

std::string absolute(const std::string &path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (!getcwd(here, sizeof here)) fail("cannot tell the working directory");
  return std::string(here) + "/" + path;
}

// The player: the object named --player (personal name, then template), or
// the first hero of the object file.
OBJECT *choose_player(const std::vector<OBJECT *> &objects, const std::string &name) {
  if (!name.empty()) {
    for (OBJECT *o : objects)
      if (o->personalname && !istricmp(o->personalname, name.c_str())) return o;
    for (OBJECT *o : objects)
      if (o->name && !istricmp(o->name, name.c_str())) return o;
    return nullptr;
  }
  for (OBJECT *o : objects)
    if (o->stats && (o->stats->npcflags & IS_HERO) && (o->flags & IS_PERSON)) return o;
  for (OBJECT *o : objects)
    if (o->stats && (o->stats->npcflags & IS_HERO)) return o;
  return nullptr;
}

int save(const Options &opt) {
  const std::string slotdir = absolute(opt.slotdir);
  if (MwStatus in = tool_enter_game_dir(opt.gamedir); !in) fail(in.message);
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) fail("cannot start Allegro");
  set_color_depth(16);
  zar_bpp = 16;
  zar_transparent = makecol_depth(16, 255, 0, 255);
  quil_devmode = 1;
  in_editor = 1;  // no script machine here: objects are loaded as the editor loads them
  curmap = &worldcache;
  ilog_printf = tool_keep_progress;
  quil_userexitfunction = tool_fatal_to_stderr;
  static char home[IFILE_PATHMAX];
  if (MwStatus open = tool_open_project(opt.gamedir, home); !open) fail(open.message);
  world_lists_start();
  limbo.flags |= IS_ON;
  startup_makepath(imgcachedir, true, "the sprite cache", "%s/cache/%s.%d/", home, projectname, zar_bpp);
  tool_load_resources("savetool", "the game could not be loaded");
  quil_bugconsole = on_bug;
  mapfiles_problem = on_problem;

  MapRead r;
  if (!read_mapfiles(opt.map, &r)) {
    if (r.missing[MAPFILE_MAP]) fail("map " + std::to_string(opt.map) + " does not exist (" + r.file[MAPFILE_MAP] + ")");
    fail(r.fault.file + ": " + r.fault.message + (r.fault.detail.empty() ? "" : ": " + r.fault.detail));
  }
  std::vector<OBJECT *> objects = objectfile_objects();
  OBJECT *hero = choose_player(objects, opt.player);
  if (!hero) {
    if (!opt.player.empty()) fail("map " + std::to_string(opt.map) + " has no object called '" + opt.player + "'");
    fail("map " + std::to_string(opt.map) +
         " has no hero (an object whose template says is_hero); name the player with --player NAME");
  }
  player = hero;
  int slot = AddToParty(hero);
  ChooseLeader(slot);
  MwStatus st = save_game_dir(slotdir, opt.map, opt.title.c_str());
  if (!st) fail(st.message);
  printf("saved map %d of %s in %s: \"%s\", player %s, %zu objects\n", opt.map, projectname, slotdir.c_str(),
         opt.title.c_str(), BestName(hero), objectfile_objects().size());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  Options opt = parse(argc, argv);
  int status = opt.command == "info" ? info(opt) : save(opt);
  fflush(stdout);
  fflush(stderr);
  _exit(status);
}
END_OF_MAIN()
