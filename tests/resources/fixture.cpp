#include "fixture.h"

#include <ftw.h>
#include <sys/stat.h>
#include <sys/time.h>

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
std::string logfile;

void collect_bug(const char *message) { bugs.push_back(message); }

// Answers the loader's key wait at once, so an error report cannot block a test.
int no_key() { return 0; }

// A non-zero result from remove stops the nftw walk.
int remove_one(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

}  // namespace

void ResourcesTest::SetUp() {
  if (!system_driver) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  }
  // This style runs the test again from the start in a new process, so a death test's child goes
  // through this set-up too and gets its own directory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set_color_depth(16);
  zar_bpp = 16;
  zar_transparent = makecol_depth(16, 255, 0, 255);

  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  oldcwd_ = buf;
  const char *tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mwres.XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir = tmpl;
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ifile_reset();
  ifile_prefix = nullptr;

  cachedir = dir + "/home/cache/demo.16/";
  // Guards the strcpy below; strictly less leaves room for the terminating zero.
  ASSERT_LT(cachedir.size(), sizeof imgcachedir);
  std::strcpy(imgcachedir, cachedir.c_str());

  logfile = dir + "/home/bootlog.txt";
  // The home directory does not exist yet, so it has to be made before the log is opened in it.
  makepath(logfile.c_str());
  ilog_start(logfile.c_str(), (dir + "/home/bootlog.prv").c_str());
  bugs.clear();
  quil_bugconsole = collect_bug;
  ResourceKeyWait = no_key;
  skip_unk = 0;
  fixwalls = 1;
  for (int i = 1; i <= 3; i++) Write("gfx/s" + std::to_string(i) + ".cel", make_cel(8, 8, i));
}

void ResourcesTest::TearDown() {
  ilog_stop();
  quil_bugconsole = nullptr;
  ifile_reset();
  if (chdir(oldcwd_.c_str()) != 0) perror("chdir");
  // FTW_DEPTH visits contents before their directory, which must be empty to be removed; FTW_PHYS
  // keeps the walk from following links out of the tree.
  nftw(dir.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

void ResourcesTest::Write(const std::string &rel, const std::string &bytes) const {
  std::string full = dir + "/" + rel;
  makepath(full.c_str());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Sets access and modification time alike. Unlike Write, it also takes an absolute path, such as
// that of a cache file.
void ResourcesTest::Touch(const std::string &rel, long when) const {
  struct timeval tv[2] = {{when, 0}, {when, 0}};
  utimes(rel[0] == '/' ? rel.c_str() : (dir + "/" + rel).c_str(), tv);
}

std::string ResourcesTest::Log() const {
  std::ifstream in(logfile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::vector<std::string> &ResourcesTest::Bugs() const { return bugs; }

std::string make_cel(int w, int h, int index, int corner) {
  std::string pixels(static_cast<size_t>(w) * h, static_cast<char>(index));
  if (corner >= 0 && !pixels.empty()) pixels[0] = static_cast<char>(corner);
  return testutil::cel_file(w, h, pixels, testutil::distinct_entry);
}

std::string basic_sprites() {
  return "section: sprites\n"
         "s1 gfx/s1.cel\n"
         "s2 gfx/s2.cel\n"
         "s3 gfx/s3.cel\n"
         "section: sequences\n"
         "name base\n"
         "framelist:\n"
         "s1\n"
         "end\n";
}

std::string re_quote(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::strchr(".[]{}()\\*+?|^$", c)) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// The whole message is quoted, so the dot in the file name and any brackets match literally.
std::string error_re(long line, const std::string &message) {
  return re_quote("Error in resource.txt at line " + std::to_string(line) + ": " + message);
}
