// A save killed at any moment: 100 children each start a save of a large
// map and are killed with SIGKILL at a random moment of it (while any of the
// four files or the ".bak" copy is written, or while they are renamed into
// place). After every kill each file is whole, the old one or the new one,
// the map loads, and the next save goes through whatever the killed one
// left behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mapfix.h"

namespace {

constexpr int kKills = 100;
const char *const kExts[] = {".map", ".mz1", ".mz2", ".mz3"};

class KillSaveTest : public MapFilesTest {
 protected:
  // A 256 x 256 map in the shape of the map-files benchmark's, smaller:
  // groups of a chest holding a bag holding a purse holding a coin, and a
  // person; tiles, roof and light in patterns of seed.
  void Fill(int seed) {
    NewMap(256, 256);
    const int w = curmap->width, h = curmap->height;
    for (int i = 0; i < w * h; i++) {
      curmap->tiles[i] = static_cast<uint16_t>((i * 7 + seed) % 3);
      curmap->roof[i] = static_cast<uint8_t>((i + seed) % 5);
      curmap->light[i] = static_cast<uint8_t>((i / w + seed) % 4);
    }
    for (int k = 0; k < 1500; k++) {
      int x = (k * 37 + seed) % w, y = (k * 11) % h;
      OBJECT *chest = Make("chest", x, y);
      MakeIn("coin", MakeIn("purse", MakeIn("bag", chest)));
      Make("person", (x + 1) % w, y);
    }
  }
};

std::string Path(const char *ext) { return mapfile_savepath(mapfile_name(1, 0, ext)); }

// The directory the map's files are saved in.
std::filesystem::path MapDir() {
  std::filesystem::path dir = std::filesystem::path(Path(".map")).parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

struct Version {
  std::string file[4];
};

Version OnDisk() {
  Version v;
  for (int k = 0; k < 4; k++) v.file[k] = FileExists(Path(kExts[k])) ? ReadFile(Path(kExts[k])) : "<missing>";
  return v;
}

// Runs a save of the map in memory in a child; with kill_after, kills it
// that many nanoseconds after it starts. The child's exit status.
int SaveInChild(long kill_after) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(save_mapfiles(1) ? 0 : 3);
  if (kill_after >= 0) {
    timespec ts{kill_after / 1000000000, kill_after % 1000000000};
    nanosleep(&ts, nullptr);
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Whether map 1 loads, in a child so that the world in memory stays.
bool LoadsInChild() {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    ResetWorld();
    MapRead r;
    _exit(read_mapfiles(1, &r) && count_invalid_tiles(curmap) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a save may leave beside the map files: its temporary files.
bool IsTemporary(const std::string &name) {
  auto ends = [&](const char *s) {
    std::string e(s);
    return name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
  };
  return ends(".new") || ends(".new.tmp");
}

TEST_F(KillSaveTest, AHundredKillsLoseNoMapAndMixNoFile) {
  Fill(0);
  ASSERT_TRUE(save_mapfiles(1));
  const Version old_map = OnDisk();
  // The map changes in memory: every file differs from the saved one.
  ResetWorld();
  Fill(1);
  Make("coin", 5, 5);

  // One whole save, timed, gives the new files and the span to kill in.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SaveInChild(-1), 0);
  long span = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  const Version new_map = OnDisk();
  for (int k = 0; k < 4; k++) ASSERT_NE(old_map.file[k], new_map.file[k]) << kExts[k];

  std::mt19937 rng(24);
  int lost = 0, mixed = 0, before = 0, partway = 0, after = 0;
  for (int kill_no = 0; kill_no < kKills; kill_no++) {
    for (int k = 0; k < 4; k++) WriteFile(Path(kExts[k]), old_map.file[k]);
    // Half the moments anywhere in the save, half in its last fifth, where
    // the files are renamed into place (a short moment at the end).
    unsigned long whole_span = static_cast<unsigned long>(span + span / 10 + 1);
    long at = kill_no % 2 ? static_cast<long>(rng() % whole_span)
                          : static_cast<long>(span * 4 / 5 + rng() % (whole_span / 5 + 1));
    SaveInChild(at);
    Version now = OnDisk();
    int replaced = 0;
    bool whole = true;
    for (int k = 0; k < 4; k++) {
      if (now.file[k] == new_map.file[k])
        replaced++;
      else if (now.file[k] != old_map.file[k])
        whole = false;
    }
    // The backup is the object file the save found, or not made yet.
    if (FileExists(Path(".bak")) && ReadFile(Path(".bak")) != old_map.file[1]) whole = false;
    if (!whole) {
      mixed++;
      ADD_FAILURE() << "kill " << kill_no << " at " << at << " ns left a file that is neither map";
    }
    if (!LoadsInChild()) {
      lost++;
      ADD_FAILURE() << "kill " << kill_no << " at " << at << " ns: the map no longer loads";
    }
    (replaced == 0 ? before : replaced == 4 ? after : partway)++;
    for (auto &e : std::filesystem::directory_iterator(MapDir())) {
      std::string name = e.path().filename();
      if (name.rfind(std::filesystem::path(Path(".map")).stem().string(), 0) != 0) continue;
      bool known = IsTemporary(name);
      for (const char *ext : {".map", ".mz1", ".mz2", ".mz3", ".bak"})
        known = known || name == std::filesystem::path(Path(ext)).filename().string();
      EXPECT_TRUE(known) << "kill " << kill_no << " left " << name;
    }
  }
  printf("Kill test: %d kills (%d before any file was replaced, %d part way through the replacements, "
         "%d after), %d maps lost or mixed\n",
         kKills, before, partway, after, lost + mixed);
  EXPECT_EQ(lost + mixed, 0);

  // Whatever the last kill left, the next save goes through and leaves no
  // temporary file.
  const std::string objects_before = ReadFile(Path(".mz1"));
  ASSERT_TRUE(save_mapfiles(1));
  Version saved = OnDisk();
  for (int k = 0; k < 4; k++) EXPECT_EQ(saved.file[k], new_map.file[k]) << kExts[k];
  EXPECT_EQ(ReadFile(Path(".bak")), objects_before);
  for (auto &e : std::filesystem::directory_iterator(MapDir()))
    EXPECT_FALSE(IsTemporary(e.path().filename())) << e.path();
}

// ---------------------------------------------------------------- a full disk

// The map's files as they are on disk.
std::vector<std::string> Bytes() {
  std::vector<std::string> out;
  for (const char *ext : {".map", ".mz1", ".mz2", ".mz3", ".bak"}) out.push_back(ReadFile(Path(ext)));
  return out;
}

// A save onto a disk too small for it reports the failure and keeps every
// old file as it was: first with the file size limit (writes past it fail
// with EFBIG, for any user), then, when the test may mount one, on a tmpfs
// of 64 KiB (writes fail with ENOSPC).
TEST_F(KillSaveTest, AFullDiskKeepsTheOldFiles) {
  Fill(0);
  ASSERT_TRUE(save_mapfiles(1));
  ASSERT_TRUE(save_mapfiles(1));  // so that there is a backup too
  const std::vector<std::string> old_files = Bytes();
  ResetWorld();
  Fill(1);

  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    MwStatus s = save_mapfiles(1);
    fprintf(stderr, "%s\n", s.message.c_str());
    _exit(s ? 0 : s.message.find("File too large") != std::string::npos ? 4 : 5);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4) << "the save should fail with EFBIG and say so";
  EXPECT_EQ(Bytes(), old_files);
  for (auto &e : std::filesystem::directory_iterator(MapDir())) EXPECT_FALSE(IsTemporary(e.path().filename()));

  if (geteuid() != 0) return;
  // The same onto a tiny filesystem made for the test.
  char tmpl[] = "/tmp/mwfulldiskXXXXXX";
  std::string mnt = mkdtemp(tmpl);
  std::string cmd = "mount -t tmpfs -o size=64k mwfulldisk " + mnt + " 2>/dev/null";
  if (system(cmd.c_str()) != 0) {
    rmdir(mnt.c_str());
    GTEST_SKIP() << "no tmpfs could be mounted here; the file size limit case ran";
  }
  std::string here = std::filesystem::current_path();
  ASSERT_EQ(chdir(mnt.c_str()), 0);
  // Old files small enough for the disk: a 16 x 16 map.
  ResetWorld();
  NewMap(16, 16);
  Make("chest", 1, 1);
  MwStatus first = save_mapfiles(1);
  std::vector<std::string> small_files;
  if (first) {
    ASSERT_TRUE(save_mapfiles(1));
    small_files = Bytes();
    ResetWorld();
    Fill(1);
    MwStatus s = save_mapfiles(1);
    EXPECT_FALSE(s);
    EXPECT_NE(s.message.find("No space left on device"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("No file was changed."), std::string::npos) << s.message;
    EXPECT_EQ(Bytes(), small_files);
    for (auto &e : std::filesystem::directory_iterator(".")) EXPECT_FALSE(IsTemporary(e.path().filename()));
  }
  ASSERT_EQ(chdir(here.c_str()), 0);
  system(("umount " + mnt).c_str());
  rmdir(mnt.c_str());
  EXPECT_TRUE(first) << first.message;
}

}  // namespace
