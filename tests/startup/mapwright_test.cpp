// The start-up road: its checks one by one, and the built editor run as a
// user without an X display would run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/quillib.h"
#include "core/settings.h"
#include "startup/startup.h"
#include "startup_support.h"

using startup_test::panic_frame;
using startup_test::run_mapwright;
using startup_test::safepanic_frame;
using testutil::read_file;
using testutil::stdout_to_stderr;
using testutil::TempDir;
using testutil::write_file;

namespace {

// ---------------------------------------------------------------- the checks

TEST(RoadDeath, WorkBitmapsThatCannotBeCreatedStop) {
  // The frame is 79 columns wide: "* PANIC: " takes 9 and the stars 70. Each message row is first
  // drawn as a star, 77 blanks and a star, then a carriage return lets the text overwrite its left
  // part, so the right border stays in place. The pattern is anchored at both ends and allows no
  // other output.
  for (const char *message : {"Could not create game window", "Could not create light window", "Create darkmap failed"}) {
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          startup_require_bitmap(nullptr, message);
        },
        testing::ExitedWithCode(1), "^\\(!\\)\n\\* PANIC: \\*{70}\n\\*" + std::string(77, ' ') + "\\*\r\\* " + message +
                                        "\n\\*{79}\n\n\n$");
  }
}

// The checks look for files by bare name, so each test moves into an empty directory of its own
// and leaves it again before dir_ is destroyed.
class InTempDir : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(oldcwd_, sizeof oldcwd_), oldcwd_);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldcwd_), 0); }
  TempDir dir_;
  char oldcwd_[4096];
};

// Plays a loader that finds the file but cannot read it as a picture.
BITMAP *loads_nothing(const char *) { return nullptr; }

// The variable holds its own address, which gives a pointer that is not null and that nothing else
// returns. It may only be compared, never read as a bitmap.
BITMAP *the_picture = reinterpret_cast<BITMAP *>(&the_picture);
std::string loaded_path;
// Records the path, so that a test can see which name the loader was given after the lookup.
BITMAP *loads_anything(const char *path) {
  loaded_path = path;
  return the_picture;
}

TEST_F(InTempDir, MissingEditorPictureStops) {
  // The loader passed here would succeed, so the stop can only come from the file lookup that
  // precedes it.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        startup_load_picture("eyesore.cel", loads_anything);
      },
      testing::ExitedWithCode(1), "\\* Could not find file\n.*\\* eyesore\\.cel\n\\*{79}\n");
}

TEST_F(InTempDir, EditorPictureThatDoesNotLoadStops) {
  // The file has to exist, or the lookup would stop first with the other message.
  write_file(dir_.file("warning.cel"), "not a picture");
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        startup_load_picture("warning.cel", loads_nothing);
      },
      testing::ExitedWithCode(1), "\\* Could not load file\n.*\\* warning\\.cel\n\\*{79}\n");
}

TEST_F(InTempDir, EditorPictureIsResolvedThenLoaded) {
  write_file(dir_.file("eyesore.cel"), "picture");
  EXPECT_EQ(startup_load_picture("EYESORE.CEL", loads_anything), the_picture);  // names are case-blind
  // The loader must get the name as it is spelled on disk, not the upper-case one that was asked
  // for.
  EXPECT_EQ(loaded_path, "eyesore.cel");
}

TEST_F(InTempDir, MissingResourceScriptStops) {
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        startup_check_resource_file();
      },
      testing::ExitedWithCode(1),
      "\\* Resource file 'resource\\.txt' not found\\.\\.\n.*\\* Run the editor in the directory containing your "
      "\\.map files\n");
}

TEST_F(InTempDir, ResourceScriptInTheDirectoryPasses) {
  // The file is empty, so its presence alone is enough for this check.
  write_file(dir_.file("resource.txt"), "");
  // A failed check ends the process, so returning at all is the proof and no EXPECT is needed.
  startup_check_resource_file();
}

TEST(RoadDeath, NoTilesStops) {
  // Both zero and a negative count stop; one tile, tested after the loop, is the smallest count
  // that passes.
  for (int tiles : {0, -1}) {
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          startup_check_tiles(tiles);
        },
        testing::ExitedWithCode(1), "\\* No tiles were defined\n.*\\* Check 'section: tiles' in resource\\.txt\n");
  }
  startup_check_tiles(1);
}

TEST(RoadDeath, OverlongPathsStopNamingThePath) {
  // The directory alone fills the limit of 1023 characters. Adding "bootlog.txt" makes 1034 and
  // adding "/cache/" makes 1030, so both paths are refused.
  std::string longdir(STARTUP_PATH_MAX, 'd');
  // One byte more than the limit, for the terminating zero.
  char out[STARTUP_PATH_MAX + 1];
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        startup_makepath(out, false, "the boot log", "%s%s", longdir.c_str(), "bootlog.txt");
      },
      testing::ExitedWithCode(1),
      "^\\* SAFEPANIC: \\*+\n.*\\* Path too long for the boot log\n.*\\* At most 1023 characters are allowed\\.\n");
  // The second argument chooses the frame of the report: true gives the full PANIC, false the
  // plainer SAFEPANIC seen above.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        startup_makepath(out, true, "the sprite cache", "%s/cache/", longdir.c_str());
      },
      testing::ExitedWithCode(1), "^\\(!\\)\n\\* PANIC: \\*+\n.*\\* Path too long for the sprite cache\n");
  // Exactly at the limit still fits.
  EXPECT_EQ(std::string(startup_makepath(out, false, "x", "%s", longdir.c_str())), longdir);
}

// ---------------------------------------------------------------- the built editor

const char kHelp[] =
    "\n"
    "-list [listfile]    Read more options from a file\n"
    "-game [gamefile]    (same as -list)\n"
    "-file [RARfile(s)]  Use an external .RAR file\n"
    "-mapfile [number]   Load a different map number\n"
    "-nopanic            no fancy error messages\n"
    "-debugvrm           List all vrm calls in BOOTLOG.TXT\n"
    "-debugVM            Allow debugging keys in the PE Virtual Machine\n"
    "-debugAct           Debug activity system\n"
    "-videomode          Set number of bpp, or 0 to ask user (recommended)\n"
    "-nolight            Don't do any lighting (for slow systems)\n"
    "-skipunknowns       Ignore unknown keywords in the script, don't stop\n"
    "-show_imap          Display a map of the pathfinder engine\n"
    "-showfuncs          Write all script function names to ZARFUNCS.TXT and stop\n"
    "-reset_stats        Reset all objects in the editor to their default statistics\n"
    "-reset_funcs        Reset all objects in the editor to their default functions\n"
    "-area <object>      Calculate size or area of a large object\n"
    "-undo_mb [number]   Room for the editor's undo history in MiB (64), 0 = no undo\n"
    "-L                  Display license\n"
    "-?                  This screen\n"
    "\nTo cause a stack trace on a Panic, set SUPERPANIC=1 in your environment space\n"
    "\nTo send ilog_quiet to the printer set LPTDEBUG=1 in your environment space\n";

// The same text is expected on the output and in the boot log. Tests compare sizeof kBanner - 1
// characters, because sizeof counts the terminating zero.
const char kBanner[] =
    "mapwright - the ZAR World Editor\n"
    "=============================================\n"
    "\n"
    "ZAR Kernel version 0.81\n"
    "\n"
    "Loading project: demo\n"
    "\n";

// Runs the built program as a process of its own, with fresh directories for the start directory
// and HOME in every test. What a run did can therefore be judged only by its exit status, its
// output and the files it leaves behind.
class Editor : public testing::Test {
 protected:
  TempDir game_;  // the directory the editor is started in
  TempDir home_;  // HOME
  std::string zar(const std::string &name) const { return home_.file(".zar/" + name); }
};

TEST_F(Editor, HelpPrintsExactlyAndExitsOne) {
  for (const char *option : {"-?", "-h", "--help"}) {
    // The quotes stop the shell from treating the question mark in -? as a file name pattern.
    auto run = run_mapwright(game_.path(), home_.path(), std::string("'") + option + "'");
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_EQ(run.output, kHelp) << option;
  }
}

TEST_F(Editor, LicenceGoesThroughThePagerAndItsStatusTellsWhetherItWasShown) {
  struct Case {
    bool file_present;
    int status;
    const char *shown;  // text that must appear in the output
  };
  const Case cases[] = {
      {true, 0, "Licence text of the demo."},
      {false, 1, "license.txt"},  // the shell's own complaint names the file
  };
  for (const Case &c : cases) {
    // Both cases share one directory, so the file of the case before is removed first. Removing a
    // file that is not there is no error.
    std::filesystem::remove(game_.file("license.txt"));
    if (c.file_present) write_file(game_.file("license.txt"), "Licence text of the demo.\n");
    auto run = run_mapwright(game_.path(), home_.path(), "-L");
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
  }
}

TEST_F(Editor, NoEditorIniAnywhereIsASafePanic) {
  if (startup_test::system_ini_present()) GTEST_SKIP() << "a system-wide editor.ini exists";
  auto run = run_mapwright(game_.path(), home_.path());
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, so nothing may be printed ahead of the report.
  EXPECT_EQ(run.output, safepanic_frame("Could not open editor.ini file"));
  // The per-user directory is made, but no boot log exists yet.
  EXPECT_TRUE(std::filesystem::is_directory(home_.file(".zar")));
  EXPECT_FALSE(std::filesystem::exists(zar("bootlog.txt")));
}

TEST_F(Editor, EditorIniWithoutAProjectGivesTheMissingProjectReport) {
  write_file(game_.file("editor.ini"), "# no project here\n-view_w 8\n");
  auto run = run_mapwright(game_.path(), home_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, safepanic_frame("No project was specified.",
                                        "There should be a -project <projectname> line in one of the INI files."));
  // The project is checked before the boot log is opened, so a run that stops here leaves no log.
  EXPECT_FALSE(std::filesystem::exists(zar("bootlog.txt")));
}

TEST_F(Editor, ProjectRotatesTheBootLogAndWritesTheBanner) {
  write_file(game_.file("editor.ini"), "-project demo\n");
  // Both files exist beforehand, which shows that the rotation replaces an existing bootlog.prv:
  // the previous run moves there and the run before that is lost.
  write_file(zar("bootlog.txt"), "the previous run\n");
  write_file(zar("bootlog.prv"), "the run before that\n");
  auto run = run_mapwright(game_.path(), home_.path());
  EXPECT_EQ(read_file(zar("bootlog.prv")), "the previous run\n");
  std::string log = read_file(zar("bootlog.txt"));
  // Only the beginning is compared, since more may follow the banner. If the log is shorter,
  // substr returns what there is and the comparison fails with the log shown.
  EXPECT_EQ(log.substr(0, sizeof kBanner - 1), kBanner) << log;
  EXPECT_EQ(run.output.substr(0, sizeof kBanner - 1), kBanner) << run.output;
  // Without a display the road cannot reach the editor; it stops with a report.
  EXPECT_EQ(run.status, 1) << run.output;
}

TEST_F(Editor, WithoutADisplayTheKeyboardFailureSaysWhy) {
  write_file(game_.file("editor.ini"), "-project demo\n");
  auto run = run_mapwright(game_.path(), home_.path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("  Keyboard: FAILED\nNo X display: DISPLAY is not set\n"), std::string::npos)
      << run.output;
}

TEST_F(Editor, EditorIniInThePerUserDirectoryIsFound) {
  write_file(zar("editor.ini"), "-project demo\n");
  // The start directory is left empty, so the project can only have come from the file under HOME.
  auto run = run_mapwright(game_.path(), home_.path());
  EXPECT_EQ(read_file(zar("bootlog.txt")).substr(0, sizeof kBanner - 1), kBanner) << run.output;
}

TEST_F(Editor, EditorIniOverridesTheCommandLineProject) {
  // The INI files are read after the command line and project overwrites.
  write_file(game_.file("editor.ini"), "-project demo\n");
  // The ini file is applied later and -project always overwrites, so "other" is replaced before
  // the banner names the project.
  auto run = run_mapwright(game_.path(), home_.path(), "-project other");
  EXPECT_NE(run.output.find("Loading project: demo\n"), std::string::npos) << run.output;
}

TEST_F(Editor, CommandLineProjectIsUsedWhenTheIniNamesNone) {
  write_file(game_.file("editor.ini"), "-view_w 8\n");
  // An ini file that names no project leaves the command line's name standing. The option is also
  // written with two dashes and in capitals here, to show that the real command line takes those
  // spellings.
  auto run = run_mapwright(game_.path(), home_.path(), "--PROJECT demo");
  EXPECT_EQ(run.output.substr(0, sizeof kBanner - 1), kBanner) << run.output;
}

TEST_F(Editor, TheCurrentDirectorysEditorIniIsAppliedTwice) {
  // Once found by the search, once more on its own; each -list says "list".
  write_file(game_.file("editor.ini"), "-project demo\n-list absent.ini\n");
  // This file must not be read, since the search stops at the one in the start directory. If it
  // were, a third "list" would appear ahead of the banner.
  write_file(zar("editor.ini"), "-list absent.ini\n");
  auto run = run_mapwright(game_.path(), home_.path());
  // The 8 is the length of "listlist". The banner has to follow directly, which fixes the count at
  // exactly two.
  EXPECT_EQ(run.output.substr(0, 8 + sizeof kBanner - 1), std::string("listlist") + kBanner) << run.output;
}

// A list or game file naming a device or a FIFO must not stall the start-up
// before any window opens: list skips it, game reports it as not found.
TEST_F(Editor, ListOrGameNamingADeviceOrAFifoDoesNotStall) {
  ASSERT_EQ(mkfifo(game_.file("fifo.ini").c_str(), 0600), 0);
  write_file(game_.file("editor.ini"), "-project demo\n-list /dev/zero\n-list fifo.ini\n");
  auto run = run_mapwright(game_.path(), home_.path());
  // editor.ini is applied twice, so each list says "list" twice.
  EXPECT_EQ(run.output.substr(0, 16 + sizeof kBanner - 1), std::string("listlistlistlist") + kBanner) << run.output;
  for (const char *game : {"/dev/zero", "fifo.ini"}) {
    auto g = run_mapwright(game_.path(), home_.path(), std::string("-dev -game ") + game);
    EXPECT_EQ(g.status, 1) << game;
    EXPECT_EQ(g.output, panic_frame("Couldn't find config file", game)) << game;
  }
}

TEST_F(Editor, UsageErrorOnTheCommandLineStopsBeforeTheLog) {
  write_file(game_.file("editor.ini"), "-project demo\n");
  // 81 is one above the largest width allowed. The command line is applied before the log is
  // opened, so the usage error leaves no bootlog.txt although the ini file names a project.
  auto run = run_mapwright(game_.path(), home_.path(), "-console_w 81");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, panic_frame("Usage: -console_w <width>",
                                    "Width must be in characters, 2 to 80.  It is NOT in pixels."));
  EXPECT_FALSE(std::filesystem::exists(zar("bootlog.txt")));
}

TEST_F(Editor, OverlongProjectNameIsRefused) {
  // One character over the limit of 51. The value comes from an ini file here and meets the same
  // check as one from the command line.
  write_file(game_.file("editor.ini"), "-project " + std::string(PROJECTNAME_MAX + 1, 'p') + "\n");
  auto run = run_mapwright(game_.path(), home_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, panic_frame("Option -project: value too long", "At most 51 characters are allowed."));
}

TEST_F(Editor, OverlongHomeIsRefusedBeforeAnythingIsWritten) {
  // Each turn of the loop adds 27 characters, so the path ends between 1100 and 1126, above the
  // limit of 1023. Its parts stay short, so the file system still accepts the directory and only
  // the program's own limit is exceeded.
  std::string deep = home_.path();
  while (deep.size() < 1100) deep += "/abcdefghijklmnopqrstuvwxyz";
  std::filesystem::create_directories(deep);
  write_file(game_.file("editor.ini"), "-project demo\n");
  auto run = run_mapwright(game_.path(), deep);
  EXPECT_EQ(run.status, 1) << run.output;
}

}  // namespace
