// playsound: hear a project's effect or song by the name its scripts use.
//
//   playsound [--verbose] GAMEDIR NAME
//   playsound --list GAMEDIR
//
// GAMEDIR is a game directory (the one holding editor.ini, which names the
// project) or a project directory (the one holding resource.txt). The
// project's SOUNDS and MUSIC sections are read, sound is started, every
// effect is loaded and checked as the game does it, and the effect or song
// called NAME (effects first, any case) plays to its end. Exit status 0
// after playing, 1 when something is wrong (no such name, sound cannot
// start, a file is missing or does not play), 2 for a usage error.
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/quillib.h"
#include "core/settings.h"
#include "platform/sound/fsound.h"
#include "resources/resources.h"
#include "sound/sound.h"
#include "startup/startup.h"

namespace {

const char *const kUsage =
    "usage: playsound [--verbose] GAMEDIR NAME\n"
    "       playsound --list GAMEDIR\n";

const char *const kHelp =
    "Plays a project's sound effect or song by the name the scripts use.\n"
    "\n"
    "GAMEDIR is the game directory (holding editor.ini, which names the\n"
    "project) or the project directory itself (holding resource.txt). The\n"
    "SOUNDS and MUSIC sections of its resource.txt are read, every effect is\n"
    "loaded as the game loads it, and NAME (an effect first, else a song, in\n"
    "any case) plays to its end. Sound needs an X display (DISPLAY), as the\n"
    "game does.\n"
    "\n"
    "  --list       list the project's effects and songs with their files\n"
    "  --verbose    show the loading log\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 played, 1 failed (message on stderr), 2 usage error.\n";

bool verbose = false;

int quiet_printer(const char *fmt, ...) {
  if (!verbose) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = vprintf(fmt, ap);
  va_end(ap);
  fflush(stdout);
  return n;
}

void bug_to_stderr(const char *message) { fprintf(stderr, "playsound: BUG: %s", message); }

[[noreturn]] void fail(const std::string &message) {
  fprintf(stderr, "playsound: %s\n", message.c_str());
  S_Term();
  exit(1);
}

char project_prefix[PROJECTNAME_MAX + 2];

// Makes the current directory the game directory and ifile_prefix its
// project, as the editor does from editor.ini; a project directory given
// directly is its own prefix.
void enter_project(const char *gamedir) {
  if (chdir(gamedir) != 0) fail(std::string("cannot enter '") + gamedir + "': " + strerror(errno));
  if (access("editor.ini", R_OK) == 0) {
    INI_file("editor.ini");
    if (!projectname[0]) fail(std::string("no project is named in ") + gamedir + "/editor.ini (a -project line)");
    snprintf(project_prefix, sizeof project_prefix, "%s/", projectname);
    ifile_prefix = project_prefix;
  } else if (access("resource.txt", R_OK) != 0) {
    fail(std::string(gamedir) + " holds neither editor.ini nor resource.txt");
  }
  if (!fileexists("resource.txt")) fail(std::string("no resource.txt in the project of ") + gamedir);
}

void load_tables() {
  static const char *const sections[] = {"sounds", "music"};
  LoadResourceSections("resource.txt", sections, 2);
  mountdatafiles();
}

int list_names() {
  char located[IFILE_PATHMAX];
  for (int i = 0; i < Waves; i++)
    printf("sound  %-20s %s%s\n", wavtab[i].name, wavtab[i].file,
           loadfile(wavtab[i].file, located) ? "" : "  (file missing)");
  for (int i = 0; i < Songs; i++)
    printf("song   %-20s %s%s\n", mustab[i].name, mustab[i].file,
           loadfile(mustab[i].file, located) ? "" : "  (file missing)");
  if (Waves + Songs == 0) printf("the project has no sounds or songs\n");
  return 0;
}

void start_sound() {
  if (allegro_init() != 0)
    fail(std::string("cannot start sound: Allegro could not start (") + allegro_error +
         "); its sound drivers need an X display");
  if (!S_Init()) fail(std::string("cannot start sound: ") + fsound_error_text());
}

void wait_while(int (*playing)()) {
  while (playing()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int effect_playing() { return FSOUND_GetChannelsPlaying() > 0; }

}  // namespace

int main(int argc, char **argv) {
  bool list = false;
  const char *args[2];
  int nargs = 0;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
      fputs(kUsage, stdout);
      fputs("\n", stdout);
      fputs(kHelp, stdout);
      return 0;
    }
    if (!strcmp(a, "--list")) {
      list = true;
    } else if (!strcmp(a, "-v") || !strcmp(a, "--verbose")) {
      verbose = true;
    } else if (a[0] == '-' && a[1]) {
      fprintf(stderr, "playsound: unknown option '%s'\n%s", a, kUsage);
      return 2;
    } else if (nargs < 2) {
      args[nargs++] = a;
    } else {
      fprintf(stderr, "playsound: too many arguments\n%s", kUsage);
      return 2;
    }
  }
  if (nargs != (list ? 1 : 2)) {
    fputs(kUsage, stderr);
    return 2;
  }

  ilog_printf = quiet_printer;
  quil_bugconsole = bug_to_stderr;
  quil_userexitfunction = S_Term;
  enter_project(args[0]);
  load_tables();
  if (list) return list_names();

  const char *name = args[1];
  const WAVEENTRY *effect = nullptr;
  const MUSICENTRY *song = nullptr;
  for (int i = 0; i < Waves && !effect; i++)
    if (!istricmp(wavtab[i].name, name)) effect = &wavtab[i];
  for (int i = 0; i < Songs && !effect && !song; i++)
    if (!istricmp(mustab[i].name, name)) song = &mustab[i];
  if (!effect && !song) fail(std::string("the project has no sound or song called '") + name + "' (see --list)");
  // S_Load empties the file name of a song whose file is missing.
  const std::string file = effect ? effect->file : song->file;

  start_sound();
  S_Load();

  if (effect) {
    printf("Playing sound '%s' (%s)\n", effect->name, file.c_str());
    fflush(stdout);
    S_PlaySample(effect->name, 127);
    wait_while(effect_playing);
  } else {
    if (!song->file[0]) fail("the file of song '" + std::string(song->name) + "' was not found: " + file);
    printf("Playing song '%s' (%s)\n", song->name, file.c_str());
    fflush(stdout);
    S_PlayMusic(song->name);
    if (buggy) fail("song '" + std::string(song->name) + "' could not be played: " + file);
    wait_while(S_IsPlaying);
  }
  S_Term();
  return 0;
}
