// The conversation runner walking a file as it draws it: NPC_Converse on a
// memory work screen (no display), with the demo game's project around the
// input (its templates, word tables and pictures), a player holding a key and
// a speaker, and the answers picked by the input itself.
//
// Input: byte 0 is how many answers follow (modulo 64), byte 1 sets the
// scene (bit 0: the speaker knows the player's name, bit 1: the censor
// option, bit 2: night, bit 3: a book, read from books/ with no speaker),
// then the answers, one byte each (its value modulo the table below picks
// the key), then the file. When the answers run out the user presses Escape
// a few times; a conversation that still does not end (one with Escape
// disabled) is left there, as a person would close it.
#include <allegro.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conversations/conversations.h"
#include "core/settings.h"
#include "fuzz/support/forget_objects.h"
#include "fuzz/support/fuzz_support.h"
#include "media/media.h"
#include "resources/resources.h"

namespace {

// Found as written (in the working directory, before the project); the
// pictures are the project's, in talk/pics/ and books/pics/.
constexpr const char *kTalk = "talk/fuzztalk.txt";
constexpr const char *kBook = "books/fuzzbook.txt";
constexpr uint8_t kKnowsName = 1, kCensor = 2, kNight = 4, kBookScene = 8;

// What a user can answer with: the link keys, Escape, the arrows and other
// keys (which continue where a page has a continue target).
const int kAnswers[] = {KEY_1, KEY_2, KEY_3, KEY_4,   KEY_5,    KEY_6,     KEY_7,   KEY_8,
                        KEY_9, KEY_0, KEY_ESC, KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_ENTER, KEY_A};
constexpr int kAnswerCount = sizeof kAnswers / sizeof kAnswers[0];
constexpr int kEscapesAtTheEnd = 4;

const char *file = nullptr;  // the input's name
const uint8_t *answers = nullptr;
size_t answer_count = 0, next_answer = 0;
int escapes = 0;
// A key is there only once the runner waits for one (it says so through
// NPC_ShownHook), since emptying the key queue reads whatever is there.
bool armed = false;
int unarmed_asks = 0;

void on_shown() { armed = true; }

int scripted_keypressed() {
  // A wait that did not announce itself still gets its key.
  if (!armed && ++unarmed_asks < 1000) return 0;
  return 1;
}

int scripted_readkey() {
  armed = false;
  unarmed_asks = 0;
  if (next_answer < answer_count) return kAnswers[answers[next_answer++] % kAnswerCount] << 8;
  if (escapes++ < kEscapesAtTheEnd) return KEY_ESC << 8;
  fuzz::end_input_if_inside(0);
  return KEY_ESC << 8;
}

std::string prefix;

OBJECT *stand_in(const char *tmpl, const char *name, int x) {
  OBJECT *o = OB_Alloc();
  OB_Init(o, tmpl);
  std::snprintf(o->personalname, PERSONALNAME_LEN, "%s", name);
  MoveToMap(x, 2, o);
  return o;
}

// The world of one input: the player (in the party, holding a key) and the
// speaker on an empty map, no t-flags.
void make_world(uint8_t scene) {
  Wipe_tFlags();
  OBJECT *hero = stand_in("hero", "Rob", 2);
  hero->flags |= IS_PARTY;
  OBJECT *key = OB_Alloc();
  OB_Init(key, "key");
  MoveToPocket(key, hero);
  OBJECT *speaker = stand_in("villager", "Mira", 3);
  if ((scene & kKnowsName) && speaker->stats) OB_Own(speaker, &OBJECT::stats)->npcflags |= KNOW_NAME;
  player = hero;
  current_object = (scene & kBookScene) ? nullptr : speaker;
  victim = nullptr;
  for (int k = 0; k < MAX_PARTY; k++) party[k] = nullptr;
  party[0] = hero;
  enable_censorware = (scene & kCensor) ? 1 : 0;
  game_hour = (scene & kNight) ? 23 : 12;
  game_minute = 0;
}

// Every object the input made or moved leaves the world with the stand-ins.
void forget_world() {
  fuzz::forget_objects();
  player = current_object = victim = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::setup();
  fuzz::use_depth(16);
  ilog_printf = fuzz::quiet_printf;
  quil_bugconsole = [](const char *) {};
  ResourceKeyWait = [] { return 0; };
  in_editor = 1;
  prefix = MW_SOURCE_DIR "/demo/demo/";
  ifile_prefix = prefix.data();
  std::string cache = fuzz::workdir() + "/cache/";
  std::snprintf(imgcachedir, sizeof imgcachedir, "%s", cache.c_str());
  mkdir("talk", 0700);
  mkdir("books", 0700);
  swapscreen = create_bitmap(640, 480);
  world_lists_start();
  curmap = &worldcache;
  fuzz::warm_up([] {
    LoadResources("resource.txt");
    Init_Funcs();
  });
  MAP_Alloc(curmap, 16, 16);
  media_install_key_hooks(scripted_keypressed, scripted_readkey);
  NPC_ShownHook = on_shown;
  // MW_FUZZ_VERBOSE: the walk on standard error, to see what an input does.
  if (getenv("MW_FUZZ_VERBOSE")) {
    NPC_PageHook = [](const char *page) { fprintf(stderr, "page: %s\n", page); };
    NPC_LinkHook = [](int number, const char *text) { fprintf(stderr, "  %d. %s\n", number, text); };
    NPC_ChoiceHook = [](int number, const char *, const char *page) { fprintf(stderr, "chose %d -> %s\n", number, page); };
    quil_bugconsole = [](const char *message) { fprintf(stderr, "bug: %s", message); };
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  size_t n = data[0] % 64;
  uint8_t scene = data[1];
  if (n > size - 2) n = size - 2;
  answers = data + 2;
  answer_count = n;
  next_answer = 0;
  escapes = 0;
  armed = false;
  unarmed_asks = 0;
  file = (scene & kBookScene) ? kBook : kTalk;
  fuzz::write_input(file, data + 2 + n, size - 2 - n);
  make_world(scene);
  srand(data[0]);  // random pages: the same input walks the same way
  fuzz::run([] { NPC_Converse(file, nullptr); }, forget_world, fuzz::Reclaim::kAlways);
  return 0;
}

// The runner's [delay] waits whole seconds as the file says; the harness's
// user does not wait (nor does the key wait's idle pause).
extern "C" int __wrap_nanosleep(const struct timespec *, struct timespec *) { return 0; }
