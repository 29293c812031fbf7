// Whole maps: the four files of a map, written by hand in the form the
// editor writes, load and save back byte for byte; what loading builds from
// them; where saves go; a save that fails half way.
#include <sys/stat.h>
#include <utime.h>

#include <cstring>

#include "mapfix.h"
#include "support/testutil.h"

namespace {

class RoundTripTest : public MapFilesTest {};

// A 6 x 4 map: a person with most properties set, a rock and a heap of
// coins sharing a square, a chest holding a bag holding a purse holding a
// coin, a guard, a large wagon and decorations.
const char kObjects[] =
    "\tdecorative bush at 1 0\n"
    "\n"
    "\tobject 2\n"
    "\t\ttype person\n"
    "\t\tat 2 0\n"
    "\t\tcurdir 1\n"
    "\t\tz 3\n"
    "\t\tname Anna the Bold\n"
    "\t\ttarget 5\n"
    "\t\ttag 7\n"
    "\t\tactivity wander\n"
    "\t\tlabels->location market square\n"
    "\t\tlight 2\n"
    "\t\tstats->hp 4\n"
    "\t\tstats->owner 6\n"
    "\t\tstats->speed 30\n"
    "\t\tfuncs->use use_fn\n"
    "\t\tfuncs->talk convs/anna talk.txt\n"
    "\t\tfuncs->look \n"
    "\t\tschedule 8 30 dawn 6\n"
    "\t\tschedule 20 0 - 0\n"
    "\n"
    "\tobject 3\n"
    "\t\ttype big rock\n"
    "\t\tat 4 0\n"
    "\t\tcurdir 0\n"
    "\n"
    "\tobject 4\n"
    "\t\ttype coin\n"
    "\t\tat 4 0\n"
    "\t\tcurdir 0\n"
    "\t\tstats->quantity 12\n"
    "\n"
    "\tobject 5\n"
    "\t\ttype bag\n"
    "\t\tinside 8\n"
    "\t\tcurdir 0\n"
    "\n"
    "\tobject 6\n"
    "\t\ttype purse\n"
    "\t\tinside 5\n"
    "\t\tcurdir 0\n"
    "\n"
    "\tobject 7\n"
    "\t\ttype coin\n"
    "\t\tinside 6\n"
    "\t\tcurdir 0\n"
    "\n"
    "\tobject 8\n"
    "\t\ttype chest\n"
    "\t\tat 0 1\n"
    "\t\tcurdir 0\n"
    "\t\ttag 3\n"
    "\t\tstats->weight 25\n"
    "\n"
    "\tobject 9\n"
    "\t\ttype guard\n"
    "\t\tat 3 1\n"
    "\t\tcurdir 3\n"
    "\t\tenemy 2\n"
    "\t\tactivity patrol\n"
    "\n"
    "\tobject 10\n"
    "\t\ttype wagon\n"
    "\t\tat 1 2\n"
    "\t\tcurdir 1\n"
    "\n"
    "\tdecorative tall grass at 5 3\n"
    "\n";

TileFileContent kTiles() {
  TileFileContent s;
  s.w = 6;
  s.h = 4;
  s.tiles = {0, 1, 2, NO_TILE, 0, 0, 1, 1, 1, 0, 2, 2, 0, 0, 0, 0, 0, 0, 2, NO_TILE, 1, 0, 1, 2};
  s.east = 2;
  s.west = 9999;
  s.extra = std::string("\x01\x02\x03 extra", 9);
  return s;
}

std::string grid(const char *bytes) { return std::string(bytes, 24); }
const char kRoofs[] = "\0\1\1\0\0\0\2\2\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\3";
const char kLights[] = "\0\0\0\0\0\0\0\1\0\0\0\0\2\0\0\0\0\0\0\0\0\0\0\xff";

struct Files {
  std::string map, mz1, mz2, mz3;
};
Files demo_files() {
  return {TileFile(kTiles()), ObjectFile(kObjects), LayerFile(MZ2_COOKIE, grid(kRoofs)),
          LayerFile(MZ3_COOKIE, grid(kLights))};
}

OBJECT *only(const char *tmpl) {
  OBJECT *found = nullptr;
  for (OBJECT *o : AllObjects())
    if (!strcmp(o->name, tmpl)) {
      EXPECT_EQ(found, nullptr) << "two " << tmpl;
      found = o;
    }
  EXPECT_NE(found, nullptr) << tmpl;
  return found;
}

TEST_F(RoundTripTest, AllFourFilesSaveBackByteForByte) {
  Files f = demo_files();
  WriteMapFiles(1, "proj", f.map, f.mz1, f.mz2, f.mz3);
  LoadMap(1);
  EXPECT_TRUE(g_bugs.empty()) << g_bugs[0];
  MwStatus s = save_mapfiles(1);
  ASSERT_TRUE(s) << s.message;
  EXPECT_EQ(ReadFile("proj/proj0001.map"), f.map);
  EXPECT_EQ(ReadFile("proj/proj0001.mz1"), f.mz1);
  EXPECT_EQ(ReadFile("proj/proj0001.mz2"), f.mz2);
  EXPECT_EQ(ReadFile("proj/proj0001.mz3"), f.mz3);
  EXPECT_EQ(ReadFile("proj/proj0001.bak"), f.mz1);
  // Nothing stray beside them, and nothing in the working directory.
  for (const char *left : {"proj/proj0001.map.new", "proj/proj0001.mz1.new", "proj/proj0001.mz1.new.tmp",
                           "proj0001.map", "proj0001.mz1"})
    EXPECT_FALSE(FileExists(left)) << left;
  EXPECT_NE(Printed().find("  base\nOpening map: 0001\n  objects: "), std::string::npos) << Printed();
  EXPECT_NE(Printed().find("    Nested Objects\n  roof:   Rooftops\nDone\n  lights: Done\n\nRun Object Inits\n\n"),
            std::string::npos)
      << Printed();
}

TEST_F(RoundTripTest, LoadingBuildsTheWorldTheFilesDescribe) {
  Files f = demo_files();
  WriteMapFiles(1, "proj", f.map, f.mz1, f.mz2, f.mz3);
  LoadMap(1);
  EXPECT_EQ(curmap->east, 2);
  EXPECT_EQ(curmap->roof[23], 3);
  EXPECT_EQ(curmap->light[23], 0xff);

  OBJECT *anna = only("person"), *chest = only("chest"), *bag = only("bag"), *purse = only("purse");
  OBJECT *guard = only("guard");
  EXPECT_STREQ(anna->personalname, "Anna the Bold");
  EXPECT_EQ(anna->target, bag);
  EXPECT_EQ(anna->stats->owner, purse);
  EXPECT_EQ(anna->stats->hp, 4);
  EXPECT_EQ(anna->user->oldhp, 4);
  EXPECT_EQ(anna->maxstats->speed, 30);
  EXPECT_STREQ(anna->labels->location, "market square");
  EXPECT_STREQ(anna->funcs->talk, "convs/anna talk.txt");
  EXPECT_EQ(anna->funcs->tcache, 1);
  EXPECT_STREQ(anna->funcs->look, "");
  EXPECT_EQ(anna->funcs->ucache, getnum4PE("use_fn"));
  EXPECT_EQ(anna->activity, getnum4PE("wander"));
  EXPECT_EQ(ML_InList(&ActiveList, anna), 1);
  EXPECT_EQ(anna->schedule[0].hour, 8);
  EXPECT_EQ(anna->schedule[0].minute, 30);
  EXPECT_STREQ(anna->schedule[0].vrm, "dawn");
  EXPECT_EQ(anna->schedule[0].call, getnum4PE("dawn"));
  EXPECT_EQ(anna->schedule[0].target, purse);
  EXPECT_STREQ(anna->schedule[1].vrm, "");
  EXPECT_EQ(anna->schedule[1].call, -1);
  EXPECT_EQ(anna->schedule[1].target, nullptr);
  EXPECT_EQ(anna->schedule[2].hour, 255);
  EXPECT_EQ(guard->enemy, anna);
  EXPECT_EQ(guard->curdir, 3);

  // Containers three deep, each in the pocket of the one outside it, with
  // its coordinates and IS_FIXED.
  EXPECT_EQ(ChainNames(chest->pocket), "bag");
  EXPECT_EQ(ChainNames(bag->pocket), "purse");
  EXPECT_EQ(ChainNames(purse->pocket), "coin");
  EXPECT_EQ(bag->parent, chest);
  EXPECT_EQ(purse->parent, bag);
  EXPECT_EQ(purse->pocket->parent, purse);
  for (OBJECT *o : {bag, purse, purse->pocket}) {
    EXPECT_TRUE(o->flags & IS_FIXED) << o->name;
    EXPECT_EQ(o->x, 0) << o->name;
    EXPECT_EQ(o->y, 1) << o->name;
  }
  EXPECT_EQ(ChainNames(curmap->matrix[4]), "big rock coin");
  EXPECT_EQ(ChainNames(curmap->matrix[1]), "bush");
  EXPECT_EQ(curmap->anchor->next, nullptr);  // nothing left loose
  // The wagon covers its squares in the window caches, rebuilt once.
  EXPECT_EQ(GetSolidObject(3, 3), only("wagon"));
}

TEST_F(RoundTripTest, ContentsAreWrittenBeforeTheirContainerDepthFirst) {
  NewMap(3, 3);
  OBJECT *chest = Make("chest", 1, 1);
  OBJECT *bag = Make("bag");
  OBJECT *coin = Make("coin");
  OBJECT *purse = Make("purse");
  TransferToPocket(purse, chest);  // the pocket's front: purse, then bag
  TransferToPocket(bag, chest);
  TransferToPocket(coin, bag);
  std::string text = objectfile_text();
  size_t b = text.find("type bag"), c = text.find("type coin"), p = text.find("type purse"),
         ch = text.find("type chest");
  ASSERT_NE(ch, std::string::npos);
  EXPECT_LT(b, c);
  EXPECT_LT(c, p);
  EXPECT_LT(p, ch);
  EXPECT_NE(text.find("\tobject 2\n\t\ttype bag\n\t\tinside 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tobject 3\n\t\ttype coin\n\t\tinside 2\n"), std::string::npos) << text;
}

TEST_F(RoundTripTest, AnObjectLikeItsTemplateIsFourLines) {
  NewMap(3, 3);
  OBJECT *o = Make("person", 2, 1);
  strcpy(o->personalname, "-");  // "-" is no name
  o->activity = 0;               // neither is activity 0
  EXPECT_EQ(objectfile_text(), ObjectFile("\tobject 1\n\t\ttype person\n\t\tat 2 1\n\t\tcurdir 0\n\n"));
}

TEST_F(RoundTripTest, ASavedGameAlsoWritesTheAnimationStateAndFlags) {
  NewMap(3, 3);
  OBJECT *o = Make("person", 0, 0);
  OB_SetDir(o, 2, 1);  // facing left shows "anim", three frames
  o->sptr = 2;
  o->flags |= DID_INIT;
  MZ1_SavingGame = 1;
  std::string text = objectfile_text();
  EXPECT_NE(text.find("\t\tat 0 0\n\t\tform anim\n\t\tsequence 2 3 1\n\t\tcurdir 2\n\t\tflags 0x"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\t\tstats->npcflags 0x0\n"), std::string::npos) << text;
  // Read back with fullrestore, the flags come with it.
  uint32_t flags = o->flags;
  ResetWorld();
  NewMap(3, 3);
  fullrestore = 1;
  ASSERT_TRUE(ReadObjects(text)) << fault_.message;
  ASSERT_EQ(AllObjects().size(), 1u);
  EXPECT_EQ(AllObjects()[0]->flags & ~IS_FIXED, flags & ~IS_FIXED);
  EXPECT_EQ(AllObjects()[0]->sptr, 2);
}

TEST_F(RoundTripTest, AMapWithoutObjectsSavesAndLoadsAgain) {
  NewMap(4, 3);
  ASSERT_TRUE(save_mapfiles(5));
  EXPECT_EQ(ReadFile("proj0005.mz1"), ObjectFile(""));
  EXPECT_FALSE(FileExists("proj0005.bak"));  // there was no object file before
  ResetWorld();
  LoadMap(5);
  EXPECT_TRUE(AllObjects().empty());
  EXPECT_TRUE(g_bugs.empty());
  EXPECT_EQ(curmap->width, 4);
}

// ---------------------------------------------------------------- where the files go

TEST_F(RoundTripTest, ASaveWritesEachFileWhereTheNextReadFindsIt) {
  Files f = demo_files();
  // The tile file in the project directory, the object file in the working
  // directory, the roof file nowhere yet: each goes back where it lies, the
  // new one where new files go.
  WriteFile("proj/proj0001.map", f.map);
  WriteFile("proj0001.mz1", f.mz1);
  WriteFile("proj/proj0001.mz3", f.mz3);
  FeedKeys("y");  // a new, empty roof layer
  LoadMap(1);
  ASSERT_TRUE(save_mapfiles(1));
  EXPECT_EQ(ReadFile("proj/proj0001.map"), f.map);
  EXPECT_FALSE(FileExists("proj0001.map"));
  EXPECT_EQ(ReadFile("proj0001.mz1"), f.mz1);
  EXPECT_EQ(ReadFile("proj0001.bak"), f.mz1);
  EXPECT_FALSE(FileExists("proj/proj0001.mz1"));
  EXPECT_EQ(ReadFile("proj0001.mz2"), LayerFile(MZ2_COOKIE, std::string(24, '\0')));
  EXPECT_EQ(ReadFile("proj/proj0001.mz3"), f.mz3);
  EXPECT_EQ(mapfile_savepath("proj0001.mz2"), "proj0001.mz2");
  EXPECT_EQ(mapfile_savepath("proj0001.map"), "proj/proj0001.map");
}

// A map shipped in a data archive: the save is a loose copy at the member's
// own name, which replaces the member when the archive is mounted again (the
// editor runs in developer mode), so the next start reads the edits.
TEST_F(RoundTripTest, AMapFromAnArchiveIsSavedWhereItReplacesTheMemberNextTime) {
  Files f = demo_files();
  const std::string files[] = {f.map, f.mz1, f.mz2, f.mz3};
  const char *exts[] = {".map", ".mz1", ".mz2", ".mz3"};
  auto mount = [&](const std::string &dir) {
    ifile_clear_index();
    int offset = 0;
    for (int k = 0; k < 4; k++) {
      std::string member = dir + "proj0001" + exts[k];
      ASSERT_EQ(ifile_attach(member.c_str(), "maps.box", static_cast<int>(files[k].size()), offset), 1);
      offset += static_cast<int>(files[k].size());
    }
    ifile_hash();
  };
  for (const std::string dir : {"proj/", ""}) {
    SCOPED_TRACE("members stored as '" + dir + "proj0001...'");
    WriteFile("maps.box", files[0] + files[1] + files[2] + files[3]);
    struct utimbuf made = {1000000000, 1000000000};
    ASSERT_EQ(utime("maps.box", &made), 0);
    mount(dir);
    LoadMap(1);
    EXPECT_EQ(curmap->tiles[0], 0);
    curmap->tiles[0] = 2;
    MwStatus s = save_mapfiles(1);
    ASSERT_TRUE(s) << s.message;
    for (int k = 0; k < 4; k++) EXPECT_TRUE(FileExists(dir + "proj0001" + exts[k])) << exts[k];
    EXPECT_EQ(ReadFile(dir + "proj0001.bak"), f.mz1);
    const std::string other = dir.empty() ? "proj/" : "";
    EXPECT_FALSE(FileExists(other + "proj0001.map")) << "a second copy that one of the reads would prefer";

    ResetWorld();
    mount(dir);
    LoadMap(1);
    EXPECT_EQ(curmap->tiles[0], 2) << "the next start reads the saved map";
    ResetWorld();
    ifile_clear_index();
    for (int k = 0; k < 4; k++) std::filesystem::remove(dir + "proj0001" + exts[k]);
    std::filesystem::remove(dir + "proj0001.bak");
    std::filesystem::remove("maps.box");
  }
}

TEST_F(RoundTripTest, AProjectNamedWithCapitalsReadsAndWritesTheSameFiles) {
  std::strcpy(projectname, "Demo");
  static char prefix[] = "Demo/";
  ifile_prefix = prefix;
  EXPECT_STREQ(mapfile_name(1, 0, ".map"), "demo0001.map");
  Files f = demo_files();
  WriteMapFiles(1, "Demo", f.map, f.mz1, f.mz2, f.mz3);
  LoadMap(1);
  ASSERT_TRUE(save_mapfiles(1));
  EXPECT_EQ(ReadFile("Demo/demo0001.mz1"), f.mz1);
  EXPECT_FALSE(FileExists("Demo0001.map"));
  EXPECT_FALSE(FileExists("Demo/Demo0001.map"));
  std::filesystem::remove_all("Demo");
}

TEST_F(RoundTripTest, ASavedGameSlotKeepsTheCaseOfItsDirectory) {
  std::string home = GameDir() + "/Home Of Someone";
  std::string old = getenv("HOME");
  setenv("HOME", home.c_str(), 1);
  std::filesystem::create_directories(home);
  std::string name = mapfile_name(3, 2, ".lsd");
  EXPECT_EQ(name, home + "/.zarsaves/proj/slot02/proj0003.lsd");
  NewMap(3, 2);
  memset(curmap->lightstate, 5, 6);
  makesavegamedir(2);
  ASSERT_TRUE(save_lightstate(3, 2));
  EXPECT_EQ(ReadFile(name), LayerFile(LSD_COOKIE, std::string(6, '\5')));
  memset(curmap->lightstate, 0, 6);
  load_lightstate(3, 2);
  EXPECT_EQ(curmap->lightstate[5], 5);
  // No file for another slot: every square in its first state.
  load_lightstate(3, 4);
  EXPECT_EQ(curmap->lightstate[5], 0);
  setenv("HOME", old.c_str(), 1);
}

// ---------------------------------------------------------------- failed saves

TEST_F(RoundTripTest, AFailedSaveKeepsEveryOldFileAndSaysWhy) {
  Files f = demo_files();
  WriteMapFiles(1, "proj", f.map, f.mz1, f.mz2, f.mz3);
  WriteFile("proj/proj0001.bak", "an older backup");
  LoadMap(1);
  // Changed in memory (enough coins for an object file of several pieces),
  // then saved onto a disk that fills up half way through that file.
  curmap->tiles[0] = 2;
  only("person")->tag = 99;
  for (int k = 0; k < 2000; k++) Make("coin", k % 6, 3);
  save_atomic_fault = [](SaveStep step, size_t offset) -> int {
    return step == SaveStep::write && offset >= SAVE_ATOMIC_CHUNK ? ENOSPC : 0;
  };
  MwStatus s = save_mapfiles(1);
  save_atomic_fault = nullptr;
  ASSERT_FALSE(s);
  EXPECT_NE(s.message.find("Map 1 was not saved: "), std::string::npos) << s.message;
  EXPECT_NE(s.message.find("No space left on device"), std::string::npos) << s.message;
  EXPECT_NE(s.message.find("No file was changed."), std::string::npos) << s.message;
  EXPECT_EQ(ReadFile("proj/proj0001.map"), f.map);
  EXPECT_EQ(ReadFile("proj/proj0001.mz1"), f.mz1);
  EXPECT_EQ(ReadFile("proj/proj0001.mz2"), f.mz2);
  EXPECT_EQ(ReadFile("proj/proj0001.mz3"), f.mz3);
  EXPECT_EQ(ReadFile("proj/proj0001.bak"), "an older backup");
  for (auto &e : std::filesystem::directory_iterator("proj")) {
    std::string ext = e.path().extension();
    EXPECT_TRUE(ext != ".new" && ext != ".tmp") << e.path();
  }
  // The next save, with room on the disk, writes everything.
  ASSERT_TRUE(save_mapfiles(1));
  EXPECT_EQ(ReadFile("proj/proj0001.bak"), f.mz1);
  EXPECT_NE(ReadFile("proj/proj0001.mz1").find("\t\ttag 99\n"), std::string::npos);
}

TEST_F(RoundTripTest, AReadOnlyDirectoryLosesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  Files f = demo_files();
  WriteMapFiles(1, "proj", f.map, f.mz1, f.mz2, f.mz3);
  LoadMap(1);
  chmod("proj", 0555);
  MwStatus s = save_mapfiles(1);
  chmod("proj", 0755);
  ASSERT_FALSE(s);
  EXPECT_NE(s.message.find("proj/proj0001.map"), std::string::npos) << s.message;
  EXPECT_EQ(ReadFile("proj/proj0001.mz1"), f.mz1);
}

}  // namespace
