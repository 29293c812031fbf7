// Per-user directories, copies, map names and saved-game slots, on real
// directories with HOME pointed into the test's own directory.
#include "core/quillib.h"
#include "core/settings.h"
#include "core/workdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support/testutil.h"

using testutil::stdout_to_stderr;

namespace {

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class EnvVar {
 public:
  // The old value is copied at once, because setenv may invalidate the pointer that getenv
  // returned. An empty old_ records that the variable was unset, so the destructor removes it
  // again. The name is kept as a pointer and has to outlive the object.
  EnvVar(const char *name, std::optional<std::string> value) : name_(name) {
    if (const char *old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char *name_;
  std::optional<std::string> old_;
};

// Sets the global project name for one scope and clears it again, so path functions in later tests
// don't pick it up.
class Project {
 public:
  explicit Project(const char *name) { strcpy(projectname, name); }
  ~Project() { projectname[0] = 0; }
};

// Gives the permission bits without the file type, or 0 if the path can't be examined.
mode_t mode_of(const std::string &path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

bool isdir(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(PathsHome, HomeDirectoryIsMadePrivateAndEndsInASlash) {
  WorkDir dir;
  char buf[IFILE_PATHMAX];
  {
    EnvVar home("HOME", dir.path() + "/user");
    mkdir((dir.path() + "/user").c_str(), 0755);
    EXPECT_EQ(ihome(buf), buf);
    EXPECT_EQ(std::string(buf), dir.path() + "/user/.zar/");
    // The new directory is open to its owner alone, though its parent was made with 0755.
    EXPECT_EQ(mode_of(dir.path() + "/user/.zar"), 0700u);
    EXPECT_STREQ(ihome(buf), (dir.path() + "/user/.zar/").c_str());  // existing is fine
  }
  {
    // Without HOME the directory is placed under the current one, which is the test's own
    // directory.
    EnvVar home("HOME", std::nullopt);
    EXPECT_STREQ(ihome(buf), "./.zar/");
    EXPECT_TRUE(isdir(dir.path() + "/.zar"));
  }
}

TEST(PathsHomeDeathTest, OverlongHomeIsRefused) {
  WorkDir dir;
  EnvVar home("HOME", "/" + std::string(1100, 'h'));
  char buf[IFILE_PATHMAX];
  EXPECT_EXIT((stdout_to_stderr(), ihome(buf)), testing::ExitedWithCode(1),
              "ihome: home directory path too long \\(over 1023 characters\\):[^\n]*\n[^\n]*/hhhh");
}

TEST(PathsCpfile, CopiesOnlyWhenTheDestinationIsMissing) {
  WorkDir dir;
  // The odd byte in the middle makes a lost or misplaced part of the copy show, which a run of
  // equal bytes would hide.
  std::string big(10000, 'x');
  big[5000] = 'y';
  dir.write("sys/editor.ini", big);
  dir.write("user/keep.ini", "mine");
  dir.write("sys/keep.ini", "system");
  mkdir("empty", 0755);
  EXPECT_EQ(cpfile("user/", "sys/", "editor.ini"), 0);
  EXPECT_EQ(slurp("user/editor.ini"), big);
  // A file that is already there counts as success and keeps its contents; the result says that
  // the destination exists, not that anything was copied.
  EXPECT_EQ(cpfile("user/", "sys/", "keep.ini"), 0);
  EXPECT_EQ(slurp("user/keep.ini"), "mine");
  EXPECT_NE(cpfile("user/", "sys/", "absent.ini"), 0);
  // A failed copy must not leave an empty destination behind, or the next call would take it for a
  // finished one.
  EXPECT_EQ(slurp("user/absent.ini"), "<missing>");
  EXPECT_NE(cpfile("user/", "", "empty"), 0);  // a directory is not a readable file
  // The destination existing is enough, whatever the source.
  EXPECT_EQ(cpfile("user/", "nowhere/", "keep.ini"), 0);
}

TEST(PathsMakepath, CreatesEveryDirectoryButNotTheFile) {
  WorkDir dir;
  // Backslashes separate directories just as slashes do. The part after the last separator is
  // taken as the file name and is not created.
  makepath("a/b\\c/file.txt");
  EXPECT_TRUE(isdir("a"));
  EXPECT_TRUE(isdir("a/b"));
  EXPECT_TRUE(isdir("a/b/c"));
  EXPECT_EQ(mode_of("a/b/c"), 0700u);
  EXPECT_EQ(slurp("a/b/c/file.txt"), "<missing>");
  std::string abs = dir.path() + "/x/y/z.bin";
  makepath(abs.c_str());
  EXPECT_TRUE(isdir(dir.path() + "/x/y"));
  makepath(abs.c_str());  // again: errors are ignored
}

struct CleanCase {
  const char *project;
  const char *path;
  const char *expect;  // null: not found, path unchanged
};

void PrintTo(const CleanCase &c, std::ostream *os) { *os << c.project << " " << c.path; }

class PathsClean : public testing::TestWithParam<CleanCase> {};

TEST_P(PathsClean, StripsEverythingUpToTheProjectDirectory) {
  // The project name must be a whole path component, compared without regard to case, and a
  // separator must follow it. So "/home/demodemo/x" and "/a/demo" don't match, while
  // "C:\Games\DEMO\Gfx\A.cel" becomes "Gfx\A.cel" with its own case and separators kept.
  Project p(GetParam().project);
  char buf[256];
  // clean_path shortens the text in place, so it needs a writable copy of the case's literal.
  strcpy(buf, GetParam().path);
  char *r = clean_path(buf);
  if (GetParam().expect) {
    EXPECT_EQ(r, buf);
    EXPECT_STREQ(buf, GetParam().expect);
  } else {
    EXPECT_EQ(r, nullptr);
    EXPECT_STREQ(buf, GetParam().path);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathsClean,
    testing::Values(CleanCase{"demo", "/home/u/games/demo/gfx/Hero.cel", "gfx/Hero.cel"},
                    CleanCase{"demo", "C:\\Games\\DEMO\\Gfx\\A.cel", "Gfx\\A.cel"},
                    CleanCase{"Demo", "demo/x.txt", "x.txt"},
                    CleanCase{"demo", "/home/demodemo/x", nullptr}, CleanCase{"demo", "/a/demo", nullptr},
                    CleanCase{"", "/a//b", nullptr}));

TEST(PathsMapname, ProjectNameMapNumberAndExtension) {
  WorkDir dir;
  Project p("demo");
  // The number is padded to at least four digits and never cut: 7 gives 0007, and 12345 keeps all
  // five. Slot 0 yields a bare name without a directory.
  EXPECT_STREQ(makemapname(7, 0, ".map"), "demo0007.map");
  EXPECT_STREQ(makemapname(12, 0, ".mz1"), "demo0012.mz1");
  EXPECT_STREQ(makemapname(12345, 0, ".rof"), "demo12345.rof");
  {
    // The backslash shows a difference between the two: getsavegamedir leaves HOME as it is, while
    // makemapname turns every backslash of the finished path into a slash.
    EnvVar home("HOME", "/h\\ome");
    EXPECT_STREQ(getsavegamedir(5), "/h\\ome/.zarsaves/demo/slot05/");
    EXPECT_STREQ(makemapname(3, 2, ".sav"), "/h/ome/.zarsaves/demo/slot02/demo0003.sav");
  }
  {
    EnvVar home("HOME", std::nullopt);
    // Saved games have no fallback directory, unlike ihome: without HOME the names are null and
    // making a slot reports 0, so callers must test the result.
    EXPECT_EQ(getsavegamedir(1), nullptr);
    EXPECT_EQ(makemapname(3, 2, ".sav"), nullptr);
    EXPECT_EQ(makesavegamedir(1), 0);
  }
}

TEST(PathsMapnameDeathTest, OverlongHomeIsRefused) {
  Project p("demo");
  EnvVar home("HOME", "/" + std::string(5000, 'h'));
  EXPECT_EXIT((stdout_to_stderr(), getsavegamedir(1)), testing::ExitedWithCode(1), "getsavegamedir: name too long:");
}

TEST(PathsSaves, MakeEmptiesTheSlotAndCopyCopiesEveryFile) {
  WorkDir dir;
  Project p("demo");
  EnvVar home("HOME", dir.path());
  // The log may still be running from an earlier test, and starting it twice is fatal.
  ilog_stop();
  ilog_start((dir.path() + "/bootlog.txt").c_str(), (dir.path() + "/bootlog.prv").c_str());

  std::string slot1 = dir.path() + "/.zarsaves/demo/slot01/";
  std::string slot2 = dir.path() + "/.zarsaves/demo/slot02/";
  ASSERT_EQ(makesavegamedir(1), 1);
  EXPECT_EQ(mode_of(dir.path() + "/.zarsaves"), 0700u);
  EXPECT_TRUE(isdir(slot1));
  std::string big(9000, 'b');
  dir.write(".zarsaves/demo/slot01/demo0000.sav", big);
  dir.write(".zarsaves/demo/slot01/other.txt", "o");
  dir.write(".zarsaves/demo/slot01/sub/inner", "i");  // not a regular file of the slot

  ASSERT_EQ(makesavegamedir(2), 1);
  dir.write(".zarsaves/demo/slot02/stale.txt", "stale");
  // A directory in the way makes this one file fail. The copy must log that and carry on, so the
  // other file still arrives.
  mkdir((slot2 + "other.txt").c_str(), 0700);  // cannot be created as a file
  copysavegamedir(1, 2);
  EXPECT_EQ(slurp(slot2 + "demo0000.sav"), big);
  // Subdirectories are left out of a copy, and files already in the target slot stay, because
  // emptying is done by makesavegamedir and not here.
  EXPECT_FALSE(isdir(slot2 + "sub"));
  EXPECT_EQ(slurp(slot2 + "stale.txt"), "stale");

  std::string log = slurp(dir.path() + "/bootlog.txt");
  EXPECT_NE(log.find("Try to copy: " + slot1 + "* " + slot2 + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("COPY: destname: can't create '" + slot2 + "other.txt'\n"), std::string::npos) << log;

  // Copying a slot onto itself leaves it whole.
  copysavegamedir(1, 1);
  // Opening the target for writing before noticing that it is the source would have emptied this
  // file.
  EXPECT_EQ(slurp(slot1 + "demo0000.sav"), big);

  // Making a slot again empties it of files and links; directories stay,
  // and what a link pointed at is not touched.
  dir.write("outside.sav", "keep");
  // A link to a file outside the slot shows whether emptying removes the link itself or follows
  // it.
  ASSERT_EQ(symlink((dir.path() + "/outside.sav").c_str(), (slot1 + "linked.sav").c_str()), 0);
  ASSERT_EQ(makesavegamedir(1), 1);
  EXPECT_EQ(slurp(slot1 + "demo0000.sav"), "<missing>");
  EXPECT_EQ(slurp(slot1 + "other.txt"), "<missing>");
  EXPECT_EQ(slurp(slot1 + "sub/inner"), "i");
  struct stat st {};
  // lstat looks at the link itself, so its failure proves that the link is gone; stat would follow
  // it to the file outside.
  EXPECT_NE(lstat((slot1 + "linked.sav").c_str(), &st), 0);
  EXPECT_EQ(slurp(dir.path() + "/outside.sav"), "keep");
  ilog_stop();
}

}  // namespace
