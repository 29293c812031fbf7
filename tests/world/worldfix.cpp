#include "worldfix.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::vector<std::string> g_bugs;

void ClearBugs() { g_bugs.clear(); }

bool BugSeen(const std::string &fragment) {
  for (auto &b : g_bugs)
    if (b.find(fragment) != std::string::npos) return true;
  return false;
}

namespace {

class LogEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/mw_world_XXXXXX";
    // mkdtemp writes the final name into its argument, so tmpl has to be a writable array and not
    // a literal.
    dir_ = mkdtemp(tmpl);
    std::string txt = dir_ + "/bootlog.txt", prv = dir_ + "/bootlog.prv";
    ilog_start(txt.c_str(), prv.c_str());
    ilog_printf = ilog_quiet;  // keep progress off the test output
    // A lambda without captures converts to a plain function pointer; push_back copies the text
    // into a string of its own.
    quil_bugconsole = [](const char *m) { g_bugs.push_back(m); };
    LLcache_register(&MasterList);
    LLcache_register(&ActiveList);
  }
  void TearDown() override {
    ilog_stop();
    std::string cmd = "rm -rf " + dir_;
    if (system(cmd.c_str())) {
    }
  }

 private:
  std::string dir_;
};

// Registered during static initialisation, before main; googletest owns the environment and
// deletes it.
testing::Environment *const log_env = testing::AddGlobalTestEnvironment(new LogEnvironment);

std::vector<char *> owned_lines;
char *text_buffer;

SPRITE sprites[5];
SPRITE *frames[SEQ_COUNT][4];
SEQUENCE sequences[SEQ_COUNT + 1];

}  // namespace

long SetResourceText(const std::string &text) {
  // The line pointers refer into text_buffer, so buffer and table are replaced together.
  if (text_buffer) free(text_buffer);
  if (resource_txt.line) free(resource_txt.line);
  text_buffer = strdup(text.c_str());
  // One more than the newlines: "a\nb\n" gives 3 lines, the last one empty.
  long n = 1;
  for (char *p = text_buffer; *p; p++)
    if (*p == '\n') n++;
  resource_txt.line = (char **)calloc(n + 1, sizeof(char *));
  resource_txt.lines = n;
  char *p = text_buffer;
  for (long k = 0; k < n; k++) {
    resource_txt.line[k] = p;
    char *nl = strchr(p, '\n');
    if (nl) *nl = 0;
    // The newline is already cut, so this search cannot run on into a later line's comment.
    char *hash = strchr(p, '#');
    if (hash) *hash = 0;
    // Tabs and other control characters become spaces; the unsigned cast keeps bytes above 127
    // from counting as negative.
    for (char *q = p; *q; q++)
      if ((unsigned char)*q <= 32) *q = ' ';
    strstrip(p);
    p = nl ? nl + 1 : p + strlen(p);
  }
  return n;
}

void LoadCharacters(const std::string &text) {
  long n = SetResourceText(text);
  PreScan_Characters(0, n - 1);
  Init_CharLookups();
  Parse_Characters(0, n - 1);
}

void BuildSequences() {
  static const struct {
    const char *name;
    // The sizes test rounding up to 32-pixel squares: 33 wide takes 2 squares, and 48 x 80 takes 2
    // x 3.
    int w, h;
  } spr[5] = {{"s32", 32, 32}, {"s33", 33, 32}, {"big", 96, 64}, {"tall", 48, 80}, {"w64", 64, 32}};
  for (int k = 0; k < 5; k++) {
    sprites[k].name = (char *)spr[k].name;
    sprites[k].w = spr[k].w;
    sprites[k].h = spr[k].h;
    sprites[k].area = spr[k].w * spr[k].h;
  }
  // Rows must stay in the order of the SEQ_ enum. Only "anim" has several frames and an offset,
  // which the facing tests look for.
  static const struct {
    const char *name;
    int sprite, frames, x, y;
  } seq[SEQ_COUNT] = {{"plain", 0, 1, 0, 0}, {"wide", 1, 1, 0, 0}, {"bigseq", 2, 1, 0, 0},
                      {"tallseq", 3, 1, 0, 0}, {"anim", 0, 3, 5, 7}, {"long", 4, 1, 0, 0}};
  for (int k = 0; k < SEQ_COUNT; k++) {
    for (int f = 0; f < seq[k].frames; f++) frames[k][f] = &sprites[seq[k].sprite];
    sequences[k].name = (char *)seq[k].name;
    sequences[k].frame = frames[k];
    sequences[k].frames = seq[k].frames;
    sequences[k].x = seq[k].x;
    sequences[k].y = seq[k].y;
  }
  SPlist = sprites;
  SPtot = 5;
  SQlist = sequences;
  SQtot = SEQ_COUNT;
}

// The wagon's solid areas match its pictures: bigseq is 96 x 64 pixels, so 3 x 2 squares, and long
// is 64 x 32, so 2 x 1.
const char *const kTemplates = R"(SECTION: CHARACTERS
name hero
  person
  hp 12
  short "the hero"
  know_name
  speed 30
name coin
  quantity
  weight 1
name chest
  container
  solid
  weight 20
  contains bag
  contains key
name bag
  container
  weight 2
name key
  weight 1
name door
  solid
  will_open
name bush
  decorative
name wagon
  down bigseq
  right bigseq
  up bigseq
  left long
  solid
  setsolid v 0 0 3 2
  setsolid h 0 0 2 1
name boat
  boat
name table
  tabletop
name marker
  system
)";

static void free_template(OBJECT *t) {
  if (t->personalname) M_free(t->personalname);
  OB_DropAll(t);
}

void ResetWorld() {
  // Collected first, so that the release loop does not depend on a list that may change under it.
  std::vector<OBJECT *> all;
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr) all.push_back(p->ptr);
  for (OBJECT *o : all) {
    // Object links are cut here, then the squares, the anchor and limbo, so that releasing one
    // object cannot lead to another through a chain.
    o->next = o->pocket = o->parent = nullptr;
  }
  if (curmap->matrix) memset(curmap->matrix, 0, sizeof(OBJECT *) * curmap->width * curmap->height);
  if (curmap->anchor) curmap->anchor->next = nullptr;
  limbo.pocket = nullptr;
  NoDeps = 1;
  for (OBJECT *o : all) LL_Kill(o);
  NoDeps = 0;
  while (MasterList) ML_Del(&MasterList, MasterList->ptr);
  while (ActiveList) ML_Del(&ActiveList, ActiveList->ptr);
  // Templates go after the objects, because a shrunk decorative object still points at its
  // template's records.
  if (CHlist) {
    for (int k = 0; k < CHtot; k++) free_template(&CHlist[k]);
    M_free(CHlist);
  }
  CHlist = nullptr;
  CHtot = 0;
  MAP_Free(curmap);
  while (LocList) {
    LOCATION *n = LocList->next;
    M_free(LocList);
    LocList = n;
  }
  // The entries refer to objects already released, so only the table is freed; partyname below
  // owns its strings too.
  if (party) {
    M_free(party);
    party = nullptr;
  }
  if (partyname) {
    for (int k = 0; k < MAX_PARTY; k++)
      if (partyname[k]) M_free(partyname[k]);
    M_free(partyname);
    partyname = nullptr;
  }
  player = person = current_object = victim = nullptr;
  pending_delete = 0;
  fullrestore = 0;
  mapx = mapy = 0;
}

void WorldTest::SetUp() {
  ClearBugs();
  // Set before the templates are parsed: outside the editor a decorative template is loaded with
  // IS_DECOR and shared.
  in_editor = 1;
  BuildSequences();
  BuildTiles();
  LoadCharacters(kTemplates);
  Map(32, 32);
  AllocParty();
}

void AllocParty() {
  party = (OBJECT **)M_get(MAX_PARTY, sizeof(OBJECT *));
  partyname = (char **)M_get(MAX_PARTY, sizeof(char *));
  for (int k = 0; k < MAX_PARTY; k++) partyname[k] = (char *)M_get(1, 128);
}

void WorldTest::TearDown() { ResetWorld(); }

// Also called in the middle of a test to change the size, hence the release first and the view
// rebuilt last.
void WorldTest::Map(int w, int h) {
  MAP_Free(curmap);
  MAP_Alloc(curmap, w, h);
  mapx = mapy = 0;
  gen_largemap();
}

OBJECT *WorldTest::Make(const char *tmpl, int x, int y) {
  OBJECT *o = OB_Alloc();
  // EXPECT records a failure without stopping, so the object is returned even when its template
  // was not found.
  EXPECT_EQ(OB_Init(o, tmpl), 1) << tmpl;
  if (x >= 0) {
    EXPECT_EQ(MoveToMap(x, y, o), 1);
  }
  return o;
}

// Death tests match standard error only. Called inside the dying statement, this changes the child
// process and not the test run.
void StdoutToStderr() { dup2(2, 1); }

std::string ChainNames(OBJECT *first) {
  std::string s;
  for (OBJECT *o = first; o; o = o->next) {
    if (!s.empty()) s += ' ';
    s += o->personalname && o->personalname[0] ? o->personalname : o->name;
  }
  return s;
}

namespace {
TILE tiles[TILE_COUNT + 1];
}

void BuildTiles() {
  // Rows follow the TILE_ enum. Water can be entered, while deep water is solid as well.
  static const struct {
    const char *name;
    uint32_t flags;
    int cost;
  } t[TILE_COUNT] = {{"grass", 0, 1},
                     {"wall", IS_SOLID, 1},
                     {"water", IS_WATER, 4},
                     {"deep", IS_WATER | IS_SOLID, 9},
                     {"dark", DOES_BLOCKLIGHT, 2}};
  for (int k = 0; k < TILE_COUNT; k++) {
    tiles[k].name = (char *)t[k].name;
    tiles[k].flags = (int)t[k].flags;
    tiles[k].cost = t[k].cost;
  }
  TIlist = tiles;
  TItot = TILE_COUNT;
}

void SetTile(int x, int y, int tile) { curmap->tiles[ytab[y] + x] = (uint16_t)tile; }

std::string LogText() {
  std::string s;
  FILE *f = fopen(ilog_path(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

