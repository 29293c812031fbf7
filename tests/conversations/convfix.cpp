#include "convfix.h"

#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/settings.h"
#include "media/media.h"
#include "support/celwrite.h"

namespace {

std::vector<std::string> bugs;
std::string projdir;
std::string logfile;

// ---------------------------------------------------------------- keys

// A patient typist: the next key is pressed only once the program has asked
// several times in a row and found nothing, that is, once it sits in a key
// wait. A key queue being emptied asks once, so it never swallows a key that
// a person would only press after seeing the page.
constexpr int kPatience = 6;
std::vector<int> script;
size_t next_key = 0;
int idle_asks = 0;
int extra_escapes = 0;

int typist_keypressed() {
  if (idle_asks < kPatience) {
    idle_asks++;
    return 0;
  }
  return 1;
}

int typist_readkey() {
  idle_asks = 0;
  if (next_key < script.size()) return script[next_key++];
  // Out of keys: Escape ends most conversations; one that will not end is a
  // fault of the test itself.
  if (++extra_escapes > 20) {
    std::fprintf(stderr, "conversation did not end after its keys ran out\n");
    std::abort();
  }
  return KEY_ESC << 8;
}

// ---------------------------------------------------------------- observers

Shown *current = nullptr;

void on_page(const char *p) { current->pages.push_back(p); }
void on_text(const char *t) { current->texts.push_back(t); }
void on_link(int n, const char *t) { current->links.push_back(std::to_string(n) + " " + t); }
void on_choice(int n, const char *t, const char *p) {
  current->choices.push_back(std::to_string(n) + " " + t + " -> " + p);
}

// ---------------------------------------------------------------- the project


const char *const kResources = R"(section: sprites
person gfx/person.cel
section: sequences
quickname person person
section: tables
name MaleWords
  key=string
  data=string
  list:
    sir    Sir
    lad    lad
    loop   $loop
    echo   {PLAYER}
end
name FemaleWords
  key=string
  data=string
  list:
    sir    Madam
    lad    lass
end
section: characters
name hero
  down person
  person
  is_hero
name villager
  down person
  person
  female
name coin
  down person
  quantity
name key
  down person
name bag
  down person
  container
)";

int remove_one(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

class ProjectEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    set_color_depth(16);
    zar_bpp = 16;
    zar_transparent = makecol_depth(16, 255, 0, 255);
    swapscreen = create_bitmap(640, 480);
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mwconv.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    projdir = tmpl;
    ASSERT_EQ(chdir(projdir.c_str()), 0);
    ifile_prefix = nullptr;
    std::snprintf(imgcachedir, sizeof imgcachedir, "%s/home/cache/", projdir.c_str());
    logfile = projdir + "/home/bootlog.txt";
    makepath(logfile.c_str());
    ilog_start(logfile.c_str(), (projdir + "/home/bootlog.prv").c_str());
    ilog_printf = ilog_quiet;
    quil_bugconsole = [](const char *m) { bugs.push_back(m); };
    ResourceKeyWait = [] { return 0; };
    in_editor = 1;
    WriteFile("gfx/person.cel", testutil::grey_cel(32, 32, 7));
    // The runner's buttons, loaded once when the first conversation starts.
    WriteFile("left.cel", testutil::grey_cel(24, 20, 40));
    WriteFile("right.cel", testutil::grey_cel(24, 20, 41));
    WriteFile("tick.cel", testutil::grey_cel(28, 22, 42));
    WriteFile("resource.txt", kResources);
    LoadResources("resource.txt");
    world_lists_start();
    curmap = &worldcache;
    media_install_key_hooks(typist_keypressed, typist_readkey);
  }
  void TearDown() override {
    ilog_stop();
    if (chdir("/") != 0) perror("chdir");
    nftw(projdir.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
  }
};

testing::Environment *const project_env = testing::AddGlobalTestEnvironment(new ProjectEnvironment);

OBJECT *make(const char *tmpl, const char *name, int x, int y) {
  OBJECT *o = OB_Alloc();
  EXPECT_EQ(OB_Init(o, tmpl), 1) << tmpl;
  std::snprintf(o->personalname, PERSONALNAME_LEN, "%s", name);
  MoveToMap(x, y, o);
  return o;
}

std::string join(const std::vector<std::string> &v, const char *sep) {
  std::string s;
  for (size_t i = 0; i < v.size(); i++) s += (i ? sep : "") + v[i];
  return s;
}

}  // namespace

const std::vector<std::string> &Bugs() { return bugs; }

bool BugSeen(const std::string &fragment) {
  for (const std::string &b : bugs)
    if (b.find(fragment) != std::string::npos) return true;
  return false;
}

std::string LogText() {
  std::ifstream in(logfile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string &rel, const std::string &bytes) {
  std::string full = projdir + "/" + rel;
  makepath(full.c_str());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void FeedKeys(const std::vector<int> &keys) {
  script.clear();
  for (int k : keys) script.push_back(Key(k));
  next_key = 0;
  idle_asks = 0;
  extra_escapes = 0;
}

size_t KeysRead() { return next_key; }

std::string Shown::Pages() const { return join(pages, " "); }
std::string Shown::Links() const { return join(links, " | "); }
std::string Shown::Texts() const {
  std::string all;
  for (const std::string &t : texts) all += t + ";";
  return all;
}

void ConvTest::SetUp() {
  bugs.clear();
  Wipe_tFlags();
  MAP_Alloc(curmap, 16, 16);
  hero = make("hero", "Rob", 2, 2);
  speaker = make("villager", "Mira", 3, 2);
  player = hero;
  current_object = speaker;
  victim = nullptr;
  for (int k = 0; k < MAX_PARTY; k++) party[k] = nullptr;
  party[0] = hero;
  enable_censorware = 0;
  speechfont = 0;
  game_hour = 12;
  game_minute = 0;
  key_shifts = 0;
}

void ConvTest::TearDown() {
  std::vector<OBJECT *> all;
  for (OBJLIST *p = MasterList; p; p = p->next) all.push_back(p->ptr);
  for (OBJECT *o : all) {
    NPC_ReadWipe(o, 1);
    o->next = o->pocket = o->parent = nullptr;
  }
  if (curmap->anchor) curmap->anchor->next = nullptr;
  std::memset(curmap->matrix, 0, sizeof(OBJECT *) * curmap->width * curmap->height);
  NoDeps = 1;
  for (OBJECT *o : all) LL_Kill(o);
  NoDeps = 0;
  MAP_Free(curmap);
  player = current_object = victim = nullptr;
  for (int k = 0; k < MAX_PARTY; k++) party[k] = nullptr;
}

Shown ConvTest::Converse(const std::string &text, const std::vector<int> &keys, const char *page,
                       const std::string &name) {
  if (!text.empty()) WriteFile(name, text);
  FeedKeys(keys);
  Shown run;
  current = &run;
  NPC_PageHook = on_page;
  NPC_TextHook = on_text;
  NPC_LinkHook = on_link;
  NPC_ChoiceHook = on_choice;
  run.result = NPC_Converse(name.c_str(), page);
  NPC_PageHook = nullptr;
  NPC_TextHook = nullptr;
  NPC_LinkHook = nullptr;
  NPC_ChoiceHook = nullptr;
  current = nullptr;
  EXPECT_EQ(next_key, script.size()) << "not every key was read";
  return run;
}

OBJECT *ConvTest::Give(OBJECT *to, const char *tmpl, int quantity) {
  OBJECT *o = OB_Alloc();
  EXPECT_EQ(OB_Init(o, tmpl), 1) << tmpl;
  if (quantity) OB_Own(o, &OBJECT::stats)->quantity = quantity;
  MoveToPocket(o, to);
  return o;
}

int ConvTest::Holds(OBJECT *o, const char *tmpl) { return SumObjects(o->pocket, tmpl, 0); }
