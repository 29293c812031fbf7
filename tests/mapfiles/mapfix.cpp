#include "mapfix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings.h"
#include "media/media.h"
#include "resources/resources.h"
#include "support/celwrite.h"

std::vector<std::string> g_bugs;
std::vector<Problem> g_problems;

namespace {

std::string game_dir;
std::string printed;

const char kScript[] =
    "section: sprites\n"
    "s1 gfx/s1.cel\n"
    "s2 gfx/s2.cel\n"
    "s3 gfx/s3.cel\n"
    "w1 gfx/w1.cel\n"
    "section: sequences\n"
    "name base\n"
    "framelist:\n"
    "s1\n"
    "end\n"
    "name anim\n"
    "loop\n"
    "framelist:\n"
    "s1\n"
    "s2\n"
    "s3\n"
    "end\n"
    "name wide\n"
    "framelist:\n"
    "w1\n"
    "end\n"
    "section: tiles\n"
    "name grass\n"
    "sequence base\n"
    "name wall\n"
    "sequence base\n"
    "solid\n"
    "name water\n"
    "sequence base\n"
    "water\n"
    "section: scripts\n"
    "scripts/t.pe\n"
    "section: characters\n"
    "name person\n"
    "up base\n"
    "down base\n"
    "left anim\n"
    "right anim\n"
    "person\n"
    "hp 10\n"
    "max_hp 12\n"
    "speed 20\n"
    "rank villager\n"
    "IfLooked look_fn\n"
    "name guard\n"
    "up base\n"
    "down base\n"
    "left base\n"
    "right base\n"
    "person\n"
    "hp 20\n"
    "behave patrol\n"
    "IfHurt hurt_fn\n"
    "name chest\n"
    "up base\n"
    "down base\n"
    "left base\n"
    "right base\n"
    "container\n"
    "solid\n"
    "weight 20\n"
    "name bag\n"
    "up base\n"
    "down base\n"
    "left base\n"
    "right base\n"
    "container\n"
    "weight 2\n"
    "name purse\n"
    "up base\n"
    "down base\n"
    "left base\n"
    "right base\n"
    "container\n"
    "name coin\n"
    "up base\n"
    "down base\n"
    "left base\n"
    "right base\n"
    "quantity 5\n"
    "name bush\n"
    "up base\n"
    "down base\n"
    "left base\n"
    "right base\n"
    "decorative\n"
    "name tall grass\n"
    "up base\n"
    "down base\n"
    "left base\n"
    "right base\n"
    "decorative\n"
    "name big rock\n"
    "up base\n"
    "down base\n"
    "left base\n"
    "right base\n"
    "solid\n"
    "name wagon\n"
    "up wide\n"
    "down wide\n"
    "left wide\n"
    "right wide\n"
    "solid\n"
    "setsolid v 0 0 3 2\n"
    "setsolid h 0 0 3 2\n";

const char kFunctions[] =
    "function trackstop\nend\n"
    "function update_life\nend\n"
    "function erase\nend\n"
    "function wakeup\nend\n"
    "function follower\n activity\nend\n"
    "function scheduler\nend\n"
    "function status\nend\n"
    "function splash\nend\n"
    "function patrol\n activity\nend\n"
    "function wander\n activity\nend\n"
    "function look_fn\nend\n"
    "function hurt_fn\nend\n"
    "function use_fn\nend\n"
    "function init_fn\nend\n"
    "function dawn\nend\n"
    "function dusk\nend\n";

void put16(std::string &b, unsigned v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

std::string cel(int w, int h, int index) {
  return testutil::cel_file(w, h, std::string(static_cast<size_t>(w) * h, static_cast<char>(index)),
                            testutil::distinct_entry);
}

int capture(const char *fmt, ...) {
  char buf[8192];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  printed += buf;
  ilog_quiet("%s", buf);
  return static_cast<int>(strlen(buf));
}

std::vector<int> keys;
size_t key_pos;
bool key_taken;

// One key per wait: a key is offered, read, and the next only after a
// pause, as a person types.
int fed_keypressed() {
  if (key_taken) {
    key_taken = false;
    return 0;
  }
  return key_pos < keys.size();
}
int fed_readkey() {
  if (key_pos >= keys.size()) return 0;
  key_taken = true;
  return keys[key_pos++];
}

class GameEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    set_color_depth(16);
    zar_bpp = 16;
    zar_transparent = makecol_depth(16, 255, 0, 255);
    char tmpl[] = "/tmp/mwmaps.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    game_dir = tmpl;
    ASSERT_EQ(chdir(game_dir.c_str()), 0);
    WriteFile("proj/resource.txt", kScript);
    WriteFile("proj/scripts/t.pe", kFunctions);
    for (int i = 1; i <= 3; i++) WriteFile("proj/gfx/s" + std::to_string(i) + ".cel", cel(32, 32, i));
    WriteFile("proj/gfx/w1.cel", cel(96, 64, 4));
    std::strcpy(projectname, "proj");
    static char prefix[] = "proj/";
    ifile_prefix = prefix;
    std::string cache = game_dir + "/home/cache/proj.16/";
    std::strcpy(imgcachedir, cache.c_str());
    std::string log = game_dir + "/home/bootlog.txt";
    makepath(log.c_str());
    ilog_start(log.c_str(), (game_dir + "/home/bootlog.prv").c_str());
    ilog_printf = ilog_quiet;
    quil_bugconsole = [](const char *m) { g_bugs.push_back(m); };
    mapfiles_problem = [](const char *file, int line, const char *text) {
      g_problems.push_back({file, line, text});
    };
    ResourceKeyWait = [] { return 0; };
    in_editor = 1;
    quil_devmode = 1;
    curmap = &worldcache;
    world_lists_start();
    LoadResources("resource.txt");
    ASSERT_EQ(TItot, 3);
    Init_Funcs();
    media_install_key_hooks(fed_keypressed, fed_readkey);
  }
  void TearDown() override {
    ResetWorld();
    ilog_stop();
    std::error_code ec;
    std::filesystem::remove_all(game_dir, ec);
  }
};

testing::Environment *const game_env = testing::AddGlobalTestEnvironment(new GameEnvironment);

}  // namespace

const std::string &GameDir() { return game_dir; }
std::string ProjectDir() { return game_dir + "/proj"; }
const std::string &Printed() { return printed; }

bool BugSeen(const std::string &fragment) {
  for (auto &b : g_bugs)
    if (b.find(fragment) != std::string::npos) return true;
  return false;
}

bool ProblemSeen(const std::string &fragment, int line) {
  for (auto &p : g_problems)
    if (p.text.find(fragment) != std::string::npos && (line < 0 || p.line == line)) return true;
  return false;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string TileFile(const TileFileContent &s) {
  std::string b(MAP_COOKIE, 40);
  auto be32 = [&](uint32_t v) {
    for (int i = 3; i >= 0; i--) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  be32(s.version);
  le32(static_cast<uint32_t>(s.w));
  le32(static_cast<uint32_t>(s.h));
  for (int i = 0; i < 6; i++) le32(0);
  le32(static_cast<uint32_t>(s.north));
  le32(static_cast<uint32_t>(s.south));
  le32(static_cast<uint32_t>(s.east));
  le32(static_cast<uint32_t>(s.west));
  std::string extra = s.extra;
  extra.resize(100, '\0');
  b += extra;
  long n = static_cast<long>(s.w) * s.h;
  for (long k = 0; k < n; k++) put16(b, s.tiles.empty() ? 0 : s.tiles[static_cast<size_t>(k)]);
  return b;
}

std::string LayerFile(const char cookie[40], const std::string &grid) { return std::string(cookie, 40) + grid; }

std::string ObjectFile(const std::string &body) { return std::string(MZ1_COOKIE) + "\n\n" + body; }

void FeedKeys(const std::string &ascii) {
  keys.clear();
  for (char c : ascii) {
    int scan = c == '\r' ? KEY_ENTER : c == 27 ? KEY_ESC : 0;
    keys.push_back((scan << 8) | static_cast<unsigned char>(c));
  }
  key_pos = 0;
  key_taken = false;
}

int KeysLeft() { return static_cast<int>(keys.size() - key_pos); }

void ResetWorld() {
  std::vector<OBJECT *> all = AllObjects();
  for (OBJECT *o : all) o->next = o->pocket = o->parent = nullptr;
  if (curmap->matrix) memset(curmap->matrix, 0, sizeof(OBJECT *) * curmap->width * curmap->height);
  if (curmap->anchor) curmap->anchor->next = nullptr;
  NoDeps = 1;
  for (OBJECT *o : all) LL_Kill(o);
  NoDeps = 0;
  while (MasterList) ML_Del(&MasterList, MasterList->ptr);
  while (ActiveList) ML_Del(&ActiveList, ActiveList->ptr);
  // Decorative templates shared by shrunk objects keep the state 2 they got.
  for (int k = 0; k < CHtot; k++)
    if (CHlist[k].user && CHlist[k].user->decorstate == 2) OB_Own(&CHlist[k], &OBJECT::user)->decorstate = 1;
  MAP_Free(curmap);
  memset(curmap, 0, sizeof *curmap);
  while (LocList) {
    LOCATION *n = LocList->next;
    M_free(LocList);
    LocList = n;
  }
  player = person = current_object = victim = nullptr;
  pending_delete = 0;
  fullrestore = 0;
  MZ1_SavingGame = 0;
  mapx = mapy = 0;
}

std::vector<OBJECT *> AllObjects() {
  std::vector<OBJECT *> out;
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr) out.push_back(p->ptr);
  return out;
}

std::string ChainNames(OBJECT *first) {
  std::string out;
  for (OBJECT *o = first; o; o = o->next) out += (out.empty() ? "" : " ") + std::string(o->name ? o->name : "?");
  return out;
}

void MapFilesTest::SetUp() {
  ASSERT_EQ(chdir(game_dir.c_str()), 0);
  ResetWorld();
  g_bugs.clear();
  g_problems.clear();
  printed.clear();
  ilog_printf = capture;
  in_editor = 1;
  std::strcpy(projectname, "proj");
  static char prefix[] = "proj/";
  ifile_prefix = prefix;
  map_W = 0;
  map_H = 0;
  FeedKeys("");
  save_atomic_fault = nullptr;
  // No map files from an earlier test.
  for (const std::string &dir : {game_dir, ProjectDir()})
    for (auto &e : std::filesystem::directory_iterator(dir)) {
      std::string ext = e.path().extension();
      if (ext == ".map" || ext == ".mz1" || ext == ".mz2" || ext == ".mz3" || ext == ".bak" ||
          ext == ".new" || ext == ".tmp" || ext == ".lsd")
        std::filesystem::remove(e.path());
    }
}

void MapFilesTest::TearDown() {
  ResetWorld();
  save_atomic_fault = nullptr;
  ilog_printf = ilog_quiet;
}

void MapFilesTest::NewMap(int w, int h) {
  MAP_Alloc(curmap, w, h);
  curmap->version = MAP_VERSION;
  gen_largemap();
}

OBJECT *MapFilesTest::Make(const char *tmpl, int x, int y) {
  OBJECT *o = OB_Alloc();
  EXPECT_EQ(OB_Init(o, tmpl), 1) << tmpl;
  if (x >= 0) {
    EXPECT_EQ(MoveToMap(x, y, o), 1);
  }
  return o;
}

OBJECT *MapFilesTest::MakeIn(const char *tmpl, OBJECT *container) {
  OBJECT *o = Make(tmpl);
  TransferToPocket(o, container);
  return o;
}

void MapFilesTest::WriteMapFiles(int number, const std::string &dir, const std::string &map,
                                 const std::string &mz1, const std::string &mz2, const std::string &mz3) {
  std::string base = (dir.empty() ? "" : dir + "/") + mapfile_name(number, 0, "");
  WriteFile(base + ".map", map);
  WriteFile(base + ".mz1", mz1);
  WriteFile(base + ".mz2", mz2);
  WriteFile(base + ".mz3", mz3);
}

bool MapFilesTest::ReadObjects(const std::string &text) {
  WriteFile("proj/objects.mz1", text);
  return read_objectfile("objects.mz1", &fault_);
}
