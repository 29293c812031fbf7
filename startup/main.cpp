// The editor's main function: brings the kernel up in a fixed order, hands
// control to the GUI dispatcher and, when the user quits, saves the map and
// shuts everything down. It holds no logic beyond that order and the checks
// between the steps; every failure on the way stops with a framed report, so
// there is no partial start.
//
// Until the boot log is started (step 12) the checks use quil_safepanic;
// from then on quil_panic, which also copies the report to the log.
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/interrupt.h"
#include "core/quillib.h"
#include "core/settings.h"
#include "editor/area.h"
#include "editor/editor.h"
#include "gui/zgui/zgui.h"
#include "mapfiles/mapfiles.h"
#include "media/media.h"
#include "resources/resources.h"
#include "startup/startup.h"
#include "world/world.h"

namespace {

// Allegro's normal system driver needs an X display. Without one, the
// display-less driver still lets the whole option stage run (help, licence,
// usage errors, INI files, the missing-project reports, the boot log); the
// first step that needs the display, the keyboard, reports its own failure.
// Nothing may install the timer under that driver.
// Allegro's X driver leaves no reason of its own; the one set here is what
// the keyboard's failure report prints, so that a designer sees why.
void start_allegro() {
  if (allegro_init() == 0) return;
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
    quil_safepanic("Could not start Allegro", allegro_error);
  const char *display = getenv("DISPLAY");
  if (display && *display)
    snprintf(allegro_error, ALLEGRO_ERROR_SIZE, "Cannot open the X display '%s'", display);
  else
    snprintf(allegro_error, ALLEGRO_ERROR_SIZE, "No X display: DISPLAY is not set");
}

char newbootlog[STARTUP_PATH_MAX + 1];
char oldbootlog[STARTUP_PATH_MAX + 1];

// ifile_prefix points here: the project directory followed by "/".
char project_prefix[PROJECTNAME_MAX + 2];

}  // namespace

int main(int argc, char **argv) {
  startup_connect();

  // 1
  editarea[0] = 0;
  start_allegro();

  // 2
  quil_devmode = 1;
  in_editor = 1;
  curmap = &worldcache;
  projectname[0] = 0;

  // 3
  M_init();

  // 4
  char home[STARTUP_PATH_MAX + 1];
  ihome(home);

  // 5: the system-wide configuration becomes the user's own, once.
  cpfile(home, startup_sysconfdir, "editor.ini");

  // 6
  startup_makepath(newbootlog, false, "the boot log", "%s%s", home, "bootlog.txt");
  startup_makepath(oldbootlog, false, "the previous boot log", "%s%s", home, "bootlog.prv");

  // 7: the command line goes first, so options that keep their first value
  // (map, game, VideoMode) let it win over the INI files.
  if (argc > 1) OSCLI(argc, argv);

  // 8
  if (!TryINI("editor.ini")) quil_safepanic("Could not open editor.ini file", nullptr);

  // 9: the current directory's file once more (applied twice when present).
  INI_file("editor.ini");

  // 10
  if (projectname[0] == 0)
    quil_safepanic("No project was specified.",
                   "There should be a -project <projectname> line in one of the INI files.");

  // 11
  snprintf(project_prefix, sizeof project_prefix, "%s/", projectname);
  ifile_prefix = project_prefix;

  // 12
  ilog_start(newbootlog, oldbootlog);

  // 13
  ilog_printf("mapwright - the ZAR World Editor\n");
  ilog_printf("=============================================\n");
  ilog_printf("\n");
  ilog_printf("ZAR Kernel version %s\n", startup_kernel_version);
  ilog_printf("\n");
  ilog_printf("Loading project: %s\n", projectname);
  ilog_printf("\n");

  // 14
  if (editarea[0] == 0) sleep(1);

  // 15
  ilog_quiet("objsize = %d bytes\n", static_cast<int>(sizeof(OBJECT)));

  // 16: pointer-sized slots (a 4-byte slot cannot hold an address here).
  party = static_cast<OBJECT **>(M_get(MAX_PARTY, sizeof(OBJECT *)));
  partyname = static_cast<char **>(M_get(MAX_PARTY, sizeof(char *)));

  // 17
  LLcache_register(&MasterList);
  LLcache_register(&ActiveList);

  // 18: no sound in the editor.
  init_media(0);

  // 19: one sprite cache per project and colour depth.
  static_assert(sizeof imgcachedir == STARTUP_PATH_MAX + 1, "startup_makepath fills the whole buffer");
  startup_makepath(imgcachedir, true, "the sprite cache", "%s/cache/%s.%d/", home, projectname, zar_bpp);

  // 20
  gamewin = startup_require_bitmap(create_bitmap_ex(zar_bpp, 256, 256), "Could not create game window");
  lightsmap = startup_require_bitmap(create_bitmap_ex(zar_bpp, 256, 256), "Could not create light window");
  darkmap = startup_require_bitmap(create_bitmap_ex(8, 256, 256), "Create darkmap failed");

  // 21
  darken_init(zar_bpp);

  // 22
  eyesore = startup_load_picture("eyesore.cel", iload_bitmap);
  warning = startup_load_picture("warning.cel", iload_bitmap);

  // 23
  ilog_printf("Console started\n");

  // 24
  startup_check_resource_file();

  // 25
  ilog_printf("Load Resources\n");
  LoadResources("resource.txt");

  // 26: the area editor never comes back.
  if (editarea[0] != 0) EditArea(editarea);

  // 27
  startup_check_tiles(TItot);

  // 28
  ilog_printf("VRM fixups\n");
  Init_Funcs();

  // 29
  for (int k = 0; k < MAX_PARTY; k++) partyname[k] = static_cast<char *>(M_get(1, 128));

  // 30
  ilog_printf("Load Map\n");
  mapnumber = default_mapnumber != 0 ? default_mapnumber : 1;
  LoadMap(mapnumber);

  // 31
  limbo.flags |= IS_ON;
  cutbag = &limbo;
  limbo.name = const_cast<char *>("Cut and Paste buffer");

  // 32
  ilog_printf("Init Random Number Generator\n");
  srand(static_cast<unsigned>(time(nullptr)));

  // 33
  zarcon_term();
  ilog_break = 0;

  // 34
  ZG_Init(128);

  // 35: the editor's view is 8 x 8 whatever view_w and view_h asked for.
  EditorInit();
  Toolbar();

  // 36
  zarcon_mouse(0);
  AB_GoFocal();
  zarcon_mouse(1);

  // 37
  EdUpdateFunc = nullptr;

  // 38: dispatch, the mode's update, and a rest while nothing happens.
  // Ctrl-C, kill and a closed terminal leave the loop as Quit does, so the
  // map is offered for saving.
  interrupt_catch("mapwright: interrupted again, quitting without saving\n");
  do {
    EditorPass();
  } while (running && !interrupt_seen);
  if (interrupt_seen) {
    fprintf(stderr, "mapwright: interrupted; the map is offered for saving before quitting\n");
    ilog_printf("Interrupted\n");
  }

  // 39: the map is saved whatever the user did (unless the designer cancels
  // the question, or gives up after a failed save).
  SaveMap();
  ZG_Term();
  ilog_printf("Stop Editor\n");
  term_media();

  // 40
  if (buggy) {
    printf("There were bugs!\n");
    printf("Check 'bootlog.txt' and search for 'BUG:'\n");
  }

  // 41
  printf("Thankyou for using the ZAR World Editor.\n");
  return interrupt_seen ? 1 : 0;
}
END_OF_MAIN()
