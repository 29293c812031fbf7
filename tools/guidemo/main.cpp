// guidemo: every control kind and every dialog of the editor's toolkit in
// one 640x480 window, for designers to try and for the end-to-end tests to
// drive. Each handler and dialog prints what it returned on standard output,
// one line each; messages go to standard error.
//
//   guidemo [--depth BITS] [--project NAME]
//
// F1..F12 open the twelve dialogs, Esc (or the Quit button) ends. Exit
// status 0 after quitting, 1 when the screen cannot be opened, 2 on a usage
// error.
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/interrupt.h"
#include "core/quillib.h"
#include "core/settings.h"
#include "gui/gui.h"
#include "media/media.h"

namespace {

const char *const usage =
    "usage: guidemo [--depth BITS] [--project NAME]\n"
    "  --depth BITS    colour depth: 8, 15, 16, 24 or 32 (Allegro may then take the\n"
    "                  whole screen; default: a window at the desktop's depth)\n"
    "  --project NAME  project directory under the current one, where the file\n"
    "                  selector starts (default: demo)\n"
    "  --help          this text\n"
    "Opens a window with one control of each kind and a button per dialog\n"
    "(F1-F12 open them too; Esc quits). Every handler and dialog prints what it\n"
    "returned on standard output, one line each.\n";

// The log only: the window is the demo's face, standard output its record.
int quiet_printer(const char *fmt, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  ilog_quiet("%s", buf);
  return n;
}

// The last line said, shown at the foot of the window as well for a
// designer who started guidemo without a terminal.
char last_said[256] = "";
constexpr int SAID_X = 8, SAID_Y = 452, SAID_CHARS = 67;  // clear of the Quit button

void show_said() {
  gui_pointer_off();
  SetColor(QLG_DARKGRAY);
  DrawScreenBox(SAID_X, SAID_Y - 2, SAID_X + 8 * SAID_CHARS, SAID_Y + 9);
  SetColor(QLG_YELLOW);
  DrawScreenText(SAID_X, SAID_Y, "%.*s", SAID_CHARS, last_said);
  gui_pointer_on();
  Show();
}

void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(last_said, sizeof last_said, fmt, ap);
  va_end(ap);
  printf("%s\n", last_said);
  fflush(stdout);
  show_said();
}

// ---------------------------------------------------------------- what the dialogs work on

const char *const monsters[] = {"BAT", "GHOST", "GOBLIN", "GRASS_SNAKE", "GRAVE_ROBBER", "ORC",
                                "RAT", "SKELETON", "SPIDER", "TROLL",
                                "WANDERING_MERCHANT_OF_THE_NORTHERN_ROAD", "WOLF"};
constexpr int MONSTERS = sizeof monsters / sizeof monsters[0];
const char *const places[] = {"Castle", "Crossroads", "Harbour", "Inn", "Mill"};
constexpr int PLACES = sizeof places / sizeof places[0];

char list_name[32] = "GOBLIN";
char list32_name[33] = "goblin";  // preselects GOBLIN: names match ignoring case
char location[32] = "";
char preview_name[32] = "GOBLIN";
char talk_file[128] = "";
char name_string[32] = "GOBLIN";
char user_string[32] = "Old Name";
int integer_value = 5;
int value_value = 0;
int valuep_value = 0;
int input_value = 5;
int grid = 0;
int current_tab = 1;  // 1: the lists are full, 2: they are empty
int monster_count() { return current_tab == 2 ? 0 : MONSTERS; }

int input_field = -1;  // the input button, relabelled with its value
void build_screen();

// ---------------------------------------------------------------- controls

void button_left() { say("button left"); }
void button_right() { say("button right"); }
void button_both() { say("button both"); }
void toggle_left() { say("toggle %d", grid); }

void tab(int n) {
  say("tab %d", n);
  current_tab = n;
  // A tab switches screens: the table is rebuilt inside the dispatch.
  build_screen();
}
void tab_one() { tab(1); }
void tab_two() { tab(2); }

void input_left() {
  input_value = InputIntegerValue(-1, -1, 0, 100, input_value);
  char label[16];
  snprintf(label, sizeof label, "Value: %d", input_value);
  ZG_UpdateText(input_field, label);
  say("input button %d", input_value);
}

// The paint area: regions repeat, so holding the button paints a line.
constexpr int AREA_X = 392, AREA_Y = 56, AREA_W = 232, AREA_H = 152;
void paint(int colour, const char *which) {
  if (x > AREA_X && x < AREA_X + AREA_W && y > AREA_Y && y < AREA_Y + AREA_H) {
    gui_pointer_off();
    rectfill(swapscreen, x - 1, y - 1, x + 1, y + 1, colour);
    gui_pointer_on();
  }
  say("region %s %d %d", which, x, y);
}
void region_left() { paint(QLG_YELLOW, "left"); }
void region_right() { paint(QLG_BLACK, "right"); }
void region_both() { paint(QLG_RED, "both"); }

// ---------------------------------------------------------------- dialogs

void do_confirm() { say("Confirm %d", Confirm(-1, -1, "This will copy the current object", "over all the random tiles on the map.")); }
void do_notify() {
  Notify(-1, -1, "You need to select an object to do this", "(press Enter)");
  say("Notify done");
}
void do_list() {
  InputNameFromList(-1, -1, "Choose a monster:", monster_count(), monsters, list_name, sizeof list_name);
  say("InputNameFromList %s", list_name);
}
void do_list32() {
  InputNameFromList32(-1, -1, "Choose an object", monster_count(), monsters, list32_name, sizeof list32_name);
  say("InputNameFromList32 %s", list32_name);
}
void do_list_add() {
  if (current_tab == 2) {
    InputNameFromListWithAdd(-1, -1, "Enter a location name", 0, nullptr, location, sizeof location);
  } else {
    InputNameFromListWithAdd(-1, -1, "Enter a location name", PLACES, places, location, sizeof location);
  }
  say("InputNameFromListWithAdd %s", location);
}

// A made-up picture for each name, so that the preview visibly follows the
// typing: a colour from the letters, a frame when the name is exact.
void preview(int px, int py, const char *text, int exact) {
  unsigned h = 5381;
  for (const char *c = text; *c; c++) h = h * 33 + static_cast<unsigned char>(*c);
  int colour = makecol(64 + (h & 127), 64 + ((h >> 8) & 127), 64 + ((h >> 16) & 127));
  circlefill(swapscreen, px + 48, py + 44, 30, colour);
  if (exact) rect(swapscreen, px + 2, py + 2, px + 93, py + 93, QLG_WHITE);
  SetColor(exact ? QLG_WHITE : QLG_DARKRED);
  DrawScreenText(px + 4, py + 82, "%s", exact ? "exact" : "no match");
}
void do_preview() {
  InputNameFromListWithFunc(-1, -1, "Choose a character:", monster_count() - 1, monsters, 5, preview_name,
                            sizeof preview_name, 96, 96, preview);
  say("InputNameFromListWithFunc %s", preview_name);
}
void do_filename() {
  InputFileName(-1, -1, "Pick a conversation file", sizeof talk_file, talk_file);
  say("InputFileName %s", talk_file);
}
void do_string() {
  InputString(-1, -1, "Enter a name:", sizeof name_string, name_string);
  say("InputString %s", name_string);
}
void do_istring() {
  InputIString(-1, -1, "Enter the user string:", sizeof user_string, user_string);
  say("InputIString %s", user_string);
}
void do_integer() {
  // The bare number field, drawn in place on the demo's own screen.
  int key = InputInteger(240, 420, &integer_value, 0, 100);
  say("InputInteger key %d value %d", key, integer_value);
  if (integer_value == INPUT_CANCELLED) integer_value = 5;
  // An empty field again: the field shows a number only while it is open.
  ZG_BlackPanel(240, 420, 121, 13);
  Show();
}
void do_value() {
  value_value = InputIntegerValue(-1, -1, 0, 100, 5);
  say("InputIntegerValue %d", value_value);
}
void do_valuep() {
  valuep_value = InputIntegerValueP(-1, -1, -10, 100, 5, "Enter Density");
  say("InputIntegerValueP %d", valuep_value);
}
void quit() {
  say("quit");
  running = 0;
}

struct DialogButton {
  const char *label;  // padded to one width
  ZG_FUNC func;
  int key;
};
// ORDER DIALOGS: the buttons top to bottom, F1 to F12.
const DialogButton dialogs[] = {
    {"F1  Confirm                  ", do_confirm, KEY_F1},
    {"F2  Notify                   ", do_notify, KEY_F2},
    {"F3  InputNameFromList        ", do_list, KEY_F3},
    {"F4  InputNameFromList32      ", do_list32, KEY_F4},
    {"F5  InputNameFromListWithAdd ", do_list_add, KEY_F5},
    {"F6  InputNameFromListWithFunc", do_preview, KEY_F6},
    {"F7  InputFileName            ", do_filename, KEY_F7},
    {"F8  InputString              ", do_string, KEY_F8},
    {"F9  InputIString             ", do_istring, KEY_F9},
    {"F10 InputInteger             ", do_integer, KEY_F10},
    {"F11 InputIntegerValue        ", do_value, KEY_F11},
    {"F12 InputIntegerValueP       ", do_valuep, KEY_F12},
};

void build_screen() {
  ZG_KillAll();
  gui_pointer_off();
  SetColor(QLG_DARKGRAY);
  DrawScreenBox(0, 0, 639, 479);
  ZG_Panel(0, 0, 639, 30);
  ZG_Text(8, 11, "guidemo - the editor's controls and dialogs", QLG_BLACK);

  // The controls, one of each kind.
  int t1 = ZG_Tab(8, 40, "Tab one", tab_one, nullptr, nullptr);
  int t2 = ZG_Tab(80, 40, "Tab two", tab_two, nullptr, nullptr);
  ZG_SetFocus(current_tab == 2 ? t2 : t1);
  ZG_Text(160, 48, current_tab == 2 ? "(empty lists)" : "(full lists)", QLG_WHITE);
  ZG_TextButton(8, 72, "Button", button_left, button_both, button_right);
  int g = ZG_ToggleButton(8, 104, "Grid: off", toggle_left, nullptr, nullptr, &grid);
  ZG_SetInText(g, "Grid: on");
  char label[16];
  snprintf(label, sizeof label, "Value: %-5d", input_value);
  input_field = ZG_InputButton(8, 136, label, input_left, nullptr, nullptr);
  ZG_InputButton(8, 168, "Read-only", nullptr, nullptr, nullptr);
  ZG_Text(AREA_X, 40, "Region: paint by dragging", QLG_WHITE);
  ZG_BlackPanel(AREA_X, AREA_Y, AREA_W, AREA_H);
  ZG_Region(AREA_X, AREA_Y, AREA_W, AREA_H, region_left, region_both, region_right);
  ZG_Text(AREA_X, AREA_Y + AREA_H + 6, "left: yellow  right: erase", QLG_LIGHTGRAY);

  // One button per dialog.
  int row = 0;
  for (const DialogButton &d : dialogs) {
    int col = row < 6 ? 0 : 1;
    ZG_TextButton(8 + col * 252, 232 + (row % 6) * 28, d.label, d.func, nullptr, nullptr);
    ZG_AddKey(d.key, d.func);
    row++;
  }
  ZG_TextButton(560, 440, "Quit", quit, nullptr, nullptr);
  ZG_AddKey(KEY_ESC, quit);
  ZG_Text(8, 404, "InputInteger's field:", QLG_WHITE);
  show_said();
  ZG_BlackPanel(240, 420, 121, 13);
  gui_pointer_on();
  Show();
}

}  // namespace

int main(int argc, char **argv) {
  int depth = 0;
  const char *project = "demo";
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
      fputs(usage, stdout);
      return 0;
    }
    if (!strcmp(argv[i], "--depth") && i + 1 < argc) {
      depth = atoi(argv[++i]);
      if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        fprintf(stderr, "guidemo: --depth must be 8, 15, 16, 24 or 32, not '%s'\n", argv[i]);
        return 2;
      }
      continue;
    }
    if (!strcmp(argv[i], "--project") && i + 1 < argc) {
      project = argv[++i];
      if (!*project || strlen(project) > PROJECTNAME_MAX || strchr(project, '/')) {
        fprintf(stderr, "guidemo: --project needs a directory name of 1 to %d characters without '/'\n",
                PROJECTNAME_MAX);
        return 2;
      }
      continue;
    }
    if (!strcmp(argv[i], "--depth") || !strcmp(argv[i], "--project")) {
      fprintf(stderr, "guidemo: %s needs a value\n%s", argv[i], usage);
      return 2;
    }
    fprintf(stderr, "guidemo: unknown argument '%s'\n%s", argv[i], usage);
    return 2;
  }

  if (allegro_init() != 0) {
    fprintf(stderr, "guidemo: cannot open the display%s%s%s; is DISPLAY set to a running X server?\n",
            *allegro_error ? " (" : "", allegro_error, *allegro_error ? ")" : "");
    return 1;
  }
  char home[1024];
  ihome(home);
  std::string log = std::string(home) + "guidemo.txt", old = std::string(home) + "guidemo.prv";
  ilog_start(log.c_str(), old.c_str());
  ilog_printf = quiet_printer;
  snprintf(projectname, sizeof projectname, "%s", project);
  static char prefix[PROJECTNAME_MAX + 2];
  snprintf(prefix, sizeof prefix, "%s/", project);
  ifile_prefix = prefix;
  VideoMode = static_cast<signed char>(depth ? depth : -2);

  init_media(0);
  zarcon_term();
  ilog_printf = quiet_printer;
  ilog_break = 0;
  set_window_title("guidemo");

  ZG_Init(128);
  build_screen();
  interrupt_catch("guidemo: interrupted\n");
  while (running && !interrupt_seen) ZG_Dispatch();
  ZG_Term();
  term_media();
  if (interrupt_seen) {
    fprintf(stderr, "guidemo: interrupted\n");
    return 1;
  }
  return 0;
}
END_OF_MAIN()
