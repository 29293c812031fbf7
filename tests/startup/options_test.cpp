// The option table: each option applied to its setting, the order in which
// the table is applied, missing values and every usage error.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/quillib.h"
#include "core/settings.h"
#include "media/media.h"
#include "startup/startup.h"
#include "startup_support.h"
#include "support/logcapture.h"

using startup_test::apply;
using startup_test::int_settings;
using startup_test::reset_settings;
using testutil::stdout_to_stderr;

namespace {

// The options write to global settings, which would otherwise carry over from one test to the
// next.
class Options : public testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
};

// The settings as they were before main() and before any test ran.
struct Snapshot {
  std::vector<int> ints;
  std::string project, area;
  unsigned char pic0;
  signed char video;
  // Stores the values in the order of int_settings(), so that the default test can pair them up by
  // index. The names are copied into strings, since the buffers behind them change as soon as a
  // test applies an option.
  Snapshot() {
    for (const auto &s : int_settings()) ints.push_back(*s.value);
    project = projectname;
    area = editarea;
    pic0 = static_cast<unsigned char>(loadingpic[0]);
    video = VideoMode;
  }
};
// Built during static initialisation, before the first test runs. A later reading would show what
// reset_settings() writes, not what the program itself starts with.
const Snapshot at_start;

TEST(OptionDefaults, EverySettingStartsAtItsDefault) {
  for (size_t i = 0; i < int_settings().size(); i++)
    EXPECT_EQ(at_start.ints[i], int_settings()[i].initial) << int_settings()[i].name;
  EXPECT_EQ(at_start.project, "");
  EXPECT_EQ(at_start.area, "");
  // The first byte was read as unsigned char. With a signed plain char, the same byte would come
  // out as -1 and not as 255.
  EXPECT_EQ(at_start.pic0, 255);
  // This start value means that no mode has been chosen yet, which is what lets the first
  // -videomode take effect.
  EXPECT_EQ(at_start.video, -1);
}

// One row per option with a plain setting: the words after the program name,
// the setting and the value it must hold afterwards.
struct OptionCase {
  std::vector<std::string> words;
  int *setting;
  int expected;
};

const std::vector<OptionCase> &option_cases() {
  static const std::vector<OptionCase> cases = {
      {{"-map", "7"}, &default_mapnumber, 7},
      {{"-edit", "3"}, &default_mapnumber, 3},
      {{"-nopanic"}, &no_panic, 1},
      {{"-skipunknowns"}, &skip_unk, 1},
      {{"-debugvrm"}, &show_vrm_calls, 1},
      {{"-debugvrms"}, &show_vrm_calls, 1},
      {{"-debugvm"}, &DebugVM, 1},
      {{"-debugact"}, &debug_act, 1},
      {{"-nolight"}, &use_light, 0},
      {{"-noblanking"}, &vis_blanking, 0},
      {{"-nofixwalls"}, &fixwalls, 0},
      {{"-nosound"}, &debug_nosound, 1},
      {{"-break"}, &allow_breakout, 1},
      {{"-reset_stats"}, &reset_stats, 1},
      {{"-reset_funcs"}, &reset_funcs, 1},
      {{"-censorware"}, &enable_censorware, 1},
      {{"-hardware_video"}, &use_hw_video, 1},
      {{"-showranges"}, &ShowRanges, 1},
      {{"-console_x", "5"}, &conx, 5},
      {{"-console_y", "6"}, &cony, 6},
      {{"-console_w", "40"}, &conwid, 40},
      {{"-console_w", "2"}, &conwid, 2},
      {{"-console_w", "80"}, &conwid, 80},
      {{"-console_h", "30"}, &conlen, 29},
      {{"-console_h", "2"}, &conlen, 1},
      {{"-console_h", "60"}, &conlen, 59},
      {{"-speechfont", "3"}, &speechfont, 3},
      {{"-driftlevel", "7"}, &driftlevel, 7},
      {{"-map_width", "64"}, &map_W, 64},
      {{"-map_height", "32"}, &map_H, 32},
      {{"-view_w", "10"}, &VSW, 10},
      {{"-view_h", "12"}, &VSH, 12},
      {{"-quickstart"}, &quickstart, 1},
      {{"-notimer"}, &zar_notimer, 1},
      {{"-showfuncs"}, &zar_showfuncs, 1},
      {{"-show_imap"}, &show_imap, 1},
      {{"-probe_ivo"}, &probeInvalidObject, 1},
      {{"-destroy_hp", "-5"}, &destroyhp, -5},
      {{"-vcpu_memory", "9"}, &vcpu_memory, 9},
      {{"-max_sprites", "11"}, &spr_alloc, 11},
      {{"-max_sequences", "12"}, &seq_alloc, 12},
      {{"-max_vrms", "13"}, &vrm_alloc, 13},
      {{"-max_characters", "14"}, &chr_alloc, 14},
      {{"-max_tiles", "15"}, &til_alloc, 15},
      {{"-max_wavs", "16"}, &wav_alloc, 16},
      {{"-max_music", "17"}, &mus_alloc, 17},
      {{"-max_mods", "18"}, &mus_alloc, 18},
      {{"-max_pe_files", "19"}, &pef_alloc, 19},
      {{"-max_tables", "20"}, &tab_alloc, 20},
      {{"-max_tilelinks", "21"}, &tli_alloc, 21},
      {{"-start_minute", "1"}, &start_minute, 1},
      {{"-start_hour", "2"}, &start_hour, 2},
      {{"-start_day", "3"}, &start_day, 3},
      {{"-start_month", "4"}, &start_month, 4},
      {{"-start_year", "1999"}, &start_year, 1999},
      {{"-start_day_of_month", "6"}, &start_day_of_month, 6},
      {{"-turns_per_minute", "7"}, &turns_min, 7},
      {{"-minutes_per_hour", "50"}, &min_hour, 50},
      {{"-hours_per_day", "20"}, &hour_day, 20},
      {{"-days_per_week", "5"}, &day_week, 5},
      {{"-days_per_month", "28"}, &day_month, 28},
      {{"-months_per_year", "10"}, &month_year, 10},
      {{"-egglockout", "3"}, &EggLockout, 3},
      {{"-eggdistance", "4"}, &EggDistance, 4},
      {{"-undo_mb", "0"}, &undo_mb, 0},
      {{"-undo_mb", "200"}, &undo_mb, 200},
      {{"-dev"}, &quil_devmode, 1},
      {{"-dev"}, &devpaths, 1},
  };
  return cases;
}

// Joins the words into one line, so that a failure inside a loop tells which case it was.
std::string describe(const std::vector<std::string> &words) {
  std::string out;
  for (const auto &w : words) out += w + " ";
  return out;
}

// Every option reaches its setting in each of its spellings, touches no
// other setting, and a missing value leaves the setting alone.
TEST_F(Options, EachOptionSetsItsSetting) {
  for (const OptionCase &c : option_cases()) {
    // The prefix goes in front of a name that already has one dash, so "-map" is tried as "-map"
    // and as "--map".
    for (const char *dashes : {"", "-"}) {
      // Without a reset in each turn, a value left by the turn before could make this one pass, or
      // make the check for side effects fail.
      reset_settings();
      std::vector<std::string> words = {"mapwright"};
      for (const auto &w : c.words) words.push_back(w);
      // Index 1 is the option's name, because the program name was put in front of it.
      words[1] = dashes + words[1];
      apply(words);
      EXPECT_EQ(*c.setting, c.expected) << describe(words);
      for (const auto &s : int_settings()) {
        // -dev switches on two settings at once. Each of its rows checks one of them, so the other
        // must be exempt from the rule that nothing else changes.
        bool same_option = std::string(c.words[0]) == "-dev" &&
                           (s.value == &quil_devmode || s.value == &devpaths);
        if (s.value != c.setting && !same_option) {
          EXPECT_EQ(*s.value, s.initial) << describe(words) << s.name;
        }
      }
    }
  }
}

TEST_F(Options, NamesIgnoreCase) {
  apply({"mapwright", "-VIEW_W", "4", "--EggDistance", "5", "-DEBUGvm"});
  EXPECT_EQ(VSW, 4);
  EXPECT_EQ(EggDistance, 5);
  EXPECT_EQ(DebugVM, 1);
}

TEST_F(Options, MissingValueLeavesNumberUnchanged) {
  for (const OptionCase &c : option_cases()) {
    // Options without a value have nothing to leave out.
    if (c.words.size() < 2) continue;
    std::string name = c.words[0];
    // These two treat a missing value as a usage error and would end the test process;
    // OptionsDeath covers them.
    if (name == "-console_w" || name == "-console_h") continue;  // fatal instead
    reset_settings();
    int before = *c.setting;
    apply({"mapwright", name});
    EXPECT_EQ(*c.setting, before) << name;
  }
}

TEST_F(Options, ValueThatIsNotANumberGivesZero) {
  // An empty word is a value that is present and reads as 0, unlike a missing one, which leaves
  // the setting alone. Reading stops at the first character that is not a digit, so "12abc" gives
  // 12.
  apply({"mapwright", "-view_w", "abc", "-view_h", "", "-driftlevel", "12abc"});
  EXPECT_EQ(VSW, 0);
  EXPECT_EQ(VSH, 0);
  EXPECT_EQ(driftlevel, 12);
}

TEST_F(Options, HugeNumbersAreHeldAtTheEdgesOfInt) {
  // Numbers too large for int are clamped, neither wrapped nor refused.
  apply({"mapwright", "-view_w", "99999999999999", "-view_h", "-99999999999999"});
  EXPECT_EQ(VSW, INT_MAX);
  EXPECT_EQ(VSH, INT_MIN);
}

TEST_F(Options, OnlyTheFirstOccurrenceInAListCounts) {
  // Once the single-dash spelling is found, the double-dash one is not looked at, so the 5 is
  // ignored as well as the 4.
  apply({"mapwright", "-view_w", "3", "-view_w", "4", "--view_w", "5"});
  EXPECT_EQ(VSW, 3);
}

TEST_F(Options, SingleDashIsLookedForBeforeDoubleDash) {
  // The double-dash word stands first here and still loses: the whole list is searched for one
  // spelling before the other is tried.
  apply({"mapwright", "--view_w", "5", "-view_w", "3"});
  EXPECT_EQ(VSW, 3);
}

TEST_F(Options, TheFirstWordIsSearchedToo) {
  // The search does not take the first word for a program name. The lines of an INI file depend on
  // this, since their option is usually the first word.
  apply({"-view_w", "6"});
  EXPECT_EQ(VSW, 6);
}

TEST_F(Options, MapKeepsTheFirstValueEditAlwaysOverwrites) {
  apply({"mapwright", "-map", "5"});
  // The first value is kept across separate calls too, so an INI file read later cannot change a
  // map number that is already set by -map.
  apply({"mapwright", "-map", "9"});
  EXPECT_EQ(default_mapnumber, 5);
  apply({"mapwright", "-edit", "9"});
  EXPECT_EQ(default_mapnumber, 9);
  // The table applies map before edit, whatever the order of the words.
  reset_settings();
  // Map stores 5 first, then edit overwrites it with 3.
  apply({"mapwright", "-edit", "3", "-map", "5"});
  EXPECT_EQ(default_mapnumber, 3);
}

TEST_F(Options, VideoModeKeepsTheFirstValueButV0AndVxOverwrite) {
  apply({"mapwright", "-videomode", "16"});
  EXPECT_EQ(VideoMode, 16);
  // The first mode stays, so 32 is ignored. Only -v0 and -vx, used below, replace a mode that is
  // already set.
  apply({"mapwright", "-VideoMode", "32"});
  EXPECT_EQ(VideoMode, 16);
  apply({"mapwright", "-v0"});
  EXPECT_EQ(VideoMode, 0);
  apply({"mapwright", "-vx"});
  EXPECT_EQ(VideoMode, -2);
  // vx comes after v0 in the table.
  reset_settings();
  // Both options overwrite, so the one applied last decides, and that is -vx although it was
  // written first.
  apply({"mapwright", "-vx", "-v0"});
  EXPECT_EQ(VideoMode, -2);
}

TEST_F(Options, VideoModeOutsideASignedByteAsksTheUser) {
  // 272 would otherwise wrap to 16 and silently pick a depth.
  apply({"mapwright", "-videomode", "272"});
  EXPECT_EQ(VideoMode, 0);
  reset_settings();
  // A negative number that fits a signed byte is stored as it is; this one equals what -vx sets.
  apply({"mapwright", "-videomode", "-2"});
  EXPECT_EQ(VideoMode, -2);
}

TEST_F(Options, ProjectIsOverwrittenEachTime) {
  apply({"mapwright", "--PROJECT", "foo"});
  EXPECT_STREQ(projectname, "foo");
  // Unlike -map, the latest project wins. An INI file applied after the command line relies on
  // this to replace the name given there.
  apply({"mapwright", "-project", "bar"});
  EXPECT_STREQ(projectname, "bar");
}

TEST_F(Options, TextsFillTheirBuffersUpToTheLimit) {
  // These are the longest values allowed. The texts must come back whole, so each buffer also
  // needs room for the terminating zero; one character more is refused, as OptionsDeath shows.
  std::string project(PROJECTNAME_MAX, 'p');
  std::string pic(LOADINGPIC_MAX, 'q');
  std::string area(EDITAREA_MAX, 'r');
  apply({"mapwright", "-project", project, "-loadingpic", pic, "-area", area});
  EXPECT_EQ(projectname, project);
  EXPECT_EQ(loadingpic, pic);
  EXPECT_EQ(editarea, area);
}

TEST_F(Options, LoadingPicConsoleStoresAndCorrects) {
  struct Case {
    std::vector<std::string> values;
    int x, y, len;
  };
  // A line is 8 pixels high and the screen 480, so 30 lines at 300 reach 540 and y falls back to
  // 4. In the row with 200, 100 and 70, y is judged while the length is still 70: 100 + 560 is too
  // much, so y becomes 4, and only then is the length cut to 8. With the length corrected first,
  // 100 + 64 would fit and y would stay 100. Missing values keep their defaults of 0, 0 and 60.
  const Case cases[] = {
      {{"10", "20", "30"}, 10, 20, 30},
      {{"200", "100", "70"}, 4, 4, 8},   // every correction, in order
      {{"10", "300", "30"}, 10, 4, 30},  // 300 + 240 runs off the screen
      {{"10", "0", "60"}, 10, 0, 60},    // exactly 480 still fits
      {{"129"}, 4, 0, 60},
      {{}, 0, 0, 60},
  };
  for (const Case &c : cases) {
    reset_settings();
    std::vector<std::string> words = {"mapwright", "-loadingpic_console"};
    for (const auto &v : c.values) words.push_back(v);
    apply(words);
    EXPECT_EQ(logx, c.x) << describe(words);
    EXPECT_EQ(logy, c.y) << describe(words);
    EXPECT_EQ(loglen, c.len) << describe(words);
  }
}

TEST_F(Options, ImapxyStoresEachPresentValue) {
  apply({"mapwright", "-imapxy", "1", "2"});
  EXPECT_EQ(imapx, 1);
  EXPECT_EQ(imapy, 2);
  reset_settings();
  // With one value given, only x changes; 240 is the default of imapy.
  apply({"mapwright", "-imapxy", "7"});
  EXPECT_EQ(imapx, 7);
  EXPECT_EQ(imapy, 240);
}

TEST_F(Options, MaxMusicIsPreferredOverMaxMods) {
  // The order of the words does not matter: -max_mods stands first and its 4 is still dropped in
  // favour of -max_music.
  apply({"mapwright", "-max_mods", "4", "-max_music", "6"});
  EXPECT_EQ(mus_alloc, 6);
}

TEST_F(Options, UnknownWordsAreIgnored) {
  // The value of an unknown option is just another stray word, so neither it nor "stray" disturbs
  // the search for -view_w.
  apply({"mapwright", "-nosuchoption", "7", "stray", "-view_w", "5"});
  EXPECT_EQ(VSW, 5);
}

// Datafiles registered by -file are reported by checkdatafiles through the
// printer; the statement runs in a child so the list starts empty.

TEST_F(Options, FileTakesEveryFollowingWordAndTheTableStillSeesThem) {
  EXPECT_EXIT(
      {
        apply({"mapwright", "-file", "a.rar", "-project", "x"});
        testutil::LogCapture capture;
        checkdatafiles();
        fprintf(stderr, "project=%s\n%s", projectname, capture.text().c_str());
        exit(0);
      },
      testing::ExitedWithCode(0),
      "project=x\nChecking datafiles:\n  x - Warning: could not find datafile\n"
      "  -project - Warning: could not find datafile\n  a.rar - Warning: could not find datafile\n");
}

// loadfont registers FILE as console font N; the console lists what was
// registered when it loads its fonts. Each case runs in a child, so that the
// font table starts empty.
TEST(OptionsFonts, LoadfontRegistersTheFileUnderItsNumber) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-loadfont", "3", "f.dat"}, "^Font 3: f\\.dat\n.*end\n$"},
      {{"-loadfont", "3"}, "^end\n$"},  // without a file there is nothing to register
      {{"-loadfont"}, "^end\n$"},
  };
  for (const auto &[words, report] : cases) {
    std::vector<std::string> all = {"mapwright"};
    all.insert(all.end(), words.begin(), words.end());
    testutil::TempDir dir;
    EXPECT_EXIT(
        {
          if (chdir(dir.path().c_str()) != 0) exit(2);
          install_allegro(SYSTEM_NONE, &errno, atexit);  // the font loader reads through Allegro
          testutil::write_file(dir.file("f.dat"), "not a font");
          apply(all);
          ilog_printf = testutil::print_to_stderr;
          zarcon_loadfonts();
          fprintf(stderr, "end\n");
          exit(0);
        },
        testing::ExitedWithCode(0), report)
        << describe(all);
  }
}

// ---------------------------------------------------------------- fatal options

struct FatalCase {
  std::vector<std::string> words;
  const char *message;  // a regular expression over the whole report
};

TEST(OptionsDeath, UsageErrorsStopWithTheirReport) {
  // The console options stop with the PANIC frame, while -loadingpic and -area use the SAFEPANIC
  // one, so the patterns check the kind of frame as well as the text.
  const std::string w_report =
      "\\* PANIC: \\*+\n.*\\* Usage: -console_w <width>\n.*\\* Width must be in characters, 2 to 80\\.  It is NOT in "
      "pixels\\.\n\\*{79}\n";
  const std::string h_report =
      "\\* PANIC: \\*+\n.*\\* Usage: -console_h <height>\n.*\\* Height must be in lines, 2 to 60\\.  It is NOT in "
      "pixels\\.\n\\*{79}\n";
  const std::string pic_report =
      "\\* SAFEPANIC: \\*+\n.*\\* Usage: -loadingpic MYFILE\\.PCX\n.*\\* The picture can be PCX, or JPEG\n\\*{79}\n";
  const std::string area_report =
      "\\* SAFEPANIC: \\*+\n.*\\* Usage: -area object\n.*\\* The object must be an entry in Section: "
      "Characters\n\\*{79}\n";
  // 81, 1 and 61 lie just outside the ranges of 2 to 80 and 2 to 60. The word "wide" is no number
  // and reads as 0, so it fails the same range check.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-console_w", "81"}, w_report},
      {{"-console_w", "1"}, w_report},
      {{"-console_w"}, w_report},
      {{"-console_w", "wide"}, w_report},
      {{"-console_h", "61"}, h_report},
      {{"-console_h", "1"}, h_report},
      {{"-console_h"}, h_report},
      {{"-loadingpic"}, pic_report},
      {{"-area"}, area_report},
  };
  for (const auto &[words, report] : cases) {
    std::vector<std::string> all = {"mapwright"};
    all.insert(all.end(), words.begin(), words.end());
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          apply(all);
        },
        testing::ExitedWithCode(1), report)
        << describe(all);
  }
}

TEST(OptionsDeath, OverlongTextsAreRefusedNamingTheOption) {
  // Each value is one character over its limit: 52, 36 and 256. The reports share their wording
  // and differ in the option and the number, so both are part of the pattern.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-project", std::string(PROJECTNAME_MAX + 1, 'p')},
       "\\* Option -project: value too long\n.*\\* At most 51 characters are allowed\\."},
      {{"-loadingpic", std::string(LOADINGPIC_MAX + 1, 'q')},
       "\\* Option -loadingpic: value too long\n.*\\* At most 35 characters are allowed\\."},
      {{"-area", std::string(EDITAREA_MAX + 1, 'r')},
       "\\* Option -area: value too long\n.*\\* At most 255 characters are allowed\\."},
  };
  for (const auto &[words, report] : cases) {
    std::vector<std::string> all = {"mapwright"};
    all.insert(all.end(), words.begin(), words.end());
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          apply(all);
        },
        testing::ExitedWithCode(1), report)
        << words[0];
  }
}

TEST(OptionsDeath, HelpPrintsTheHelpAndExitsOne) {
  // Case and a second dash are accepted here as for other options. The pattern begins with the
  // first line of the help, so nothing may be printed before it.
  for (const char *word : {"-?", "-h", "-help", "--HELP", "--?"}) {
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          apply({"mapwright", "-view_w", "3", word});
        },
        testing::ExitedWithCode(1), "^\n-list \\[listfile\\] .*\n-\\?                  This screen\n")
        << word;
  }
}

TEST(OptionsDeath, HelpComesBeforeEveryOtherOption) {
  // The usage error of console_w would stop first if the words' order counted.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        apply({"mapwright", "-console_w", "0", "-?"});
      },
      testing::ExitedWithCode(1), "This screen");
}

}  // namespace
