// The text console's line records, wrap rules, printer, colours, input and
// fonts, on a memory work screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/quillib.h"
#include "media/media.h"
#include "core/settings.h"
#include "media_fixtures.h"

// The script call trace, normally kept by the object model and the
// interpreter (start-up connects the real ones).
const char *lastvrmcall = nullptr;
const char *blametrace = nullptr;

namespace {

// Text of the console line k places above the last one (0 = the last line).
std::string above(int k) {
  // After a text that ends in a newline the last record is empty, so above(1) is the newest
  // finished line. A null record gets a text of its own, so it cannot pass for an empty line.
  const ZARCON_LINE *l = zarcon_line(zarcon_linecount() - 1 - k);
  return l ? l->text : "<none>";
}

class MediaConsole : public ::testing::Test {
 protected:
  // media_headless has to come first, since it makes the swapscreen that the console draws on and
  // takes its background from. The assertion leaves only this function, not a test that calls it
  // directly.
  void start(int width, int lines) {
    media_headless();
    zarcon_init(0, 0, width, lines);
    ASSERT_TRUE(zarcon_active());
  }
  void SetUp() override { start(80, 10); }
  // Console, key hooks and key buffer are global, so whatever a test leaves in them would reach
  // the next one.
  void TearDown() override {
    zarcon_term();
    media_no_keyboard();
    FlushKeys();
  }
};

TEST_F(MediaConsole, TwoPrintsShareALineUntilItsNewline) {
  zarcon_print("abc");
  EXPECT_EQ(above(0), "abc");
  EXPECT_EQ(zarcon_column(), 3);
  zarcon_print("def\n");
  EXPECT_EQ(above(1), "abcdef");
  EXPECT_EQ(above(0), "");
  EXPECT_EQ(zarcon_column(), 0);
}

TEST_F(MediaConsole, EveryNewlineEndsALineAndCarriageReturnsVanish) {
  zarcon_print("first\r\nsecond\nthird");
  EXPECT_EQ(above(2), "first");
  EXPECT_EQ(above(1), "second");
  EXPECT_EQ(above(0), "third");
  zarcon_print("");  // an empty text ends the line
  EXPECT_EQ(above(1), "third");
  EXPECT_EQ(above(0), "");
}

TEST_F(MediaConsole, LinesScrollOffTheTop) {
  for (int i = 0; i < 15; i++) zarcon_print(("line " + std::to_string(i) + "\n").c_str());
  EXPECT_EQ(above(1), "line 14");
  EXPECT_EQ(zarcon_line(0)->text, std::string("line 6"));
}

TEST_F(MediaConsole, OverlongPrintIsHeldToTheLineLength) {
  std::string big(1000, 'x');
  zarcon_print(big.c_str());
  zarcon_print(big.c_str());
  // Neither text has a newline, so both go to one record; its last place is kept for the
  // terminating zero.
  EXPECT_EQ(above(0).size(), static_cast<size_t>(ZARCON_LINELEN - 1));
}

TEST_F(MediaConsole, PrintfBarsBreakLinesAndTildesBecomeQuotes) {
  zarcon_printf("one|two");
  EXPECT_EQ(above(1), "one");
  EXPECT_EQ(above(0), "two");
  zarcon_print("\n");
  zarcon_printf("say ~%s~ now\n", "hello");
  EXPECT_EQ(above(1), "say \"hello\" now");
}

TEST_F(MediaConsole, ClearLineAndClsEmptyTheRecords) {
  zarcon_print("keep\nlast");
  zarcon_clearline();
  EXPECT_EQ(above(0), "");
  EXPECT_EQ(zarcon_column(), 0);
  EXPECT_EQ(above(1), "keep");
  zarcon_cls();
  for (int i = 0; i < zarcon_linecount(); i++) EXPECT_STREQ(zarcon_line(i)->text, "");
}

struct WrapCase {
  const char *name;
  const char *before;  // already on the line
  const char *text;
  std::vector<std::string> lines;  // resulting lines, oldest first, ending with the last line
};

class MediaConsoleWrap : public MediaConsole, public ::testing::WithParamInterface<WrapCase> {
 protected:
  void SetUp() override { start(10, 12); }
};

TEST_P(MediaConsoleWrap, WrapsAtTheWidth) {
  const WrapCase &c = GetParam();
  // An empty before ends a line, as the newline test shows, and leaves a blank record above. That
  // does no harm, because only the last n records are compared.
  zarcon_print(c.before);
  zarcon_printf("%s", c.text);
  int n = static_cast<int>(c.lines.size());
  for (int i = 0; i < n; i++) EXPECT_EQ(above(n - 1 - i), c.lines[i]) << "line " << i;
}

// The space at a break is dropped. In RestOfLineCounts five columns are taken, 678 fills up to
// eight, and 90abc after its space would reach 14, so it moves down. A word longer than the width
// is cut at ten letters, but first leaves a line that already has text; the ab line keeps its
// space, which was printed before the wrapping began.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaConsoleWrap,
    ::testing::Values(
        WrapCase{"Fits", "", "0123456789", {"0123456789"}},
        WrapCase{"BreaksAtLastFittingSpace", "", "hello world again", {"hello", "world", "again"}},
        WrapCase{"SpaceRightAtTheWidth", "", "0123456789 x", {"0123456789", "x"}},
        WrapCase{"LongWordOnEmptyLineIsCut", "", "abcdefghijklmno", {"abcdefghij", "klmno"}},
        WrapCase{"LongWordAfterTextStartsAFreshLine", "ab ", "abcdefghijkl", {"ab ", "abcdefghij", "kl"}},
        WrapCase{"RestOfLineCounts", "12345", "678 90abc", {"12345678", "90abc"}},
        WrapCase{"NewlinesInsideWrappedText", "", "aa bb\ncc dd ee ff", {"aa bb", "cc dd ee", "ff"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MediaConsole, ConsoleOf200LinesHas128) {
  // SetUp has already started a ten-line console, which is closed before one of another size is
  // opened.
  zarcon_term();
  start(80, 200);
  EXPECT_EQ(zarcon_linecount(), ZARCON_MAXLINES);
}

TEST_F(MediaConsole, LinesKeepTheColourTheyWerePrintedIn) {
  zarcon_colour(0, 200, 0);
  zarcon_print("green\n");
  zarcon_colour(200, 200, 200);
  zarcon_print("grey\n");
  EXPECT_EQ(zarcon_line(zarcon_linecount() - 3)->colour, makecol(0, 200, 0));
  EXPECT_EQ(zarcon_line(zarcon_linecount() - 2)->colour, makecol(200, 200, 200));
  zarcon_savecol();
  zarcon_colour(1, 2, 3);
  zarcon_loadcol();
  EXPECT_EQ(zarcon_curcolour(), makecol(200, 200, 200));
}

TEST_F(MediaConsole, IsTheBootLogPrinterWhileOn) {
  EXPECT_EQ(ilog_printf, zarcon_logprinter);
  ilog_printf("Load %s %d\n", "Resources", 7);
  EXPECT_EQ(above(1), "Load Resources 7");
  EXPECT_NE(media_bootlog().find("Load Resources 7\n"), std::string::npos);
  zarcon_term();
  EXPECT_EQ(ilog_printf, ilog_text);
  EXPECT_FALSE(zarcon_active());
  // Printing with the console off must do nothing; zarcon_line then gives null even for index 0.
  zarcon_print("ignored\n");
  EXPECT_EQ(zarcon_line(0), nullptr);
}

TEST_F(MediaConsole, RedrawPaintsTextOverTheCapturedBackground) {
  // The background is taken by zarcon_init, so the running console is closed and the screen filled
  // with the back colour before a new one starts.
  zarcon_term();
  media_headless();
  int back = makecol(0, 0, 90);
  clear_to_color(swapscreen, back);
  // Twenty columns and four lines of 8 x 8 cells give a window of 160 x 32 pixels from (16, 8),
  // the area scanned below.
  zarcon_init(16, 8, 20, 4);
  zarcon_colour(255, 255, 0);
  zarcon_print("WWWW\n");
  int yellow = 0, other = 0;
  for (int y = 8; y < 8 + 32; y++)
    for (int x = 16; x < 16 + 160; x++) {
      int p = getpixel(swapscreen, x, y);
      if (p == makecol(255, 255, 0)) yellow++;
      else if (p != back) other++;
    }
  EXPECT_GT(yellow, 20);
  EXPECT_EQ(other, 0);
  // Outside the window nothing changed.
  EXPECT_EQ(getpixel(swapscreen, 15, 8), back);
  EXPECT_EQ(getpixel(swapscreen, 16 + 160, 8), back);
  // Scrolling the text away repaints the background.
  for (int i = 0; i < 4; i++) zarcon_print("\n");
  // Four line breaks push WWWW out of a four-line window from whatever row it had.
  zarcon_update();
  for (int y = 8; y < 40; y++)
    for (int x = 16; x < 176; x++) ASSERT_EQ(getpixel(swapscreen, x, y), back);
}

TEST_F(MediaConsole, BugShowsInDarkRedAndRestoresTheColour) {
  ASSERT_EQ(quil_bugconsole, zarcon_bug);
  zarcon_colour(10, 20, 30);
  buggy = 0;
  Bug("table %d is odd\n", 3);
  EXPECT_EQ(buggy, 1);
  EXPECT_EQ(above(1), "BUG: table 3 is odd");
  EXPECT_EQ(zarcon_line(zarcon_linecount() - 2)->colour, makecol(200, 0, 0));
  EXPECT_EQ(zarcon_curcolour(), makecol(10, 20, 30));
  EXPECT_NE(media_bootlog().find("BUG: table 3 is odd\n"), std::string::npos);
}

TEST_F(MediaConsole, GetInputEditsTheInitialText) {
  char buf[32] = "ab";
  // Dripped keys reach the editor one per pass. The text goes ab, abc, ab, a, ax: the first
  // backspace removes the new c and the second a character that was there from the start.
  media_feed_keys({keyval(KEY_C, 'c'), keyval(KEY_BACKSPACE, 8), keyval(KEY_BACKSPACE, 8),
                   keyval(KEY_X, 'x'), keyval(KEY_ENTER, 13)},
                  true);
  EXPECT_EQ(zarcon_getinput(buf, 15), 1);
  EXPECT_STREQ(buf, "ax");
  EXPECT_EQ(above(1), "ax");  // shown without the cursor, then a line break
}

TEST_F(MediaConsole, GetInputEscapeLeavesTheBuffer) {
  char buf[32] = "old";
  // A letter is typed before Escape, so the test would fail if the editor wrote each key straight
  // into the caller's buffer without putting the old text back.
  media_feed_keys({keyval(KEY_N, 'n'), keyval(KEY_ESC, 27)}, true);
  EXPECT_EQ(zarcon_getinput(buf, 15), 0);
  EXPECT_STREQ(buf, "old");
}

// Each pass of the line editor reprints the text with its cursor; an empty
// text must not end the line on every pass and push the lines above away.
TEST_F(MediaConsole, InputFromAnEmptyTextKeepsTheLinesAbove) {
  struct Case {
    bool console_editor;  // zarcon_getinput, else GetStringInput
    std::vector<int> keys;
    int result;
    // What is left on the input line, which for the Escape case is nothing, since the a was rubbed
    // out first.
    const char *typed;
  };
  const Case cases[] = {
      {true, {keyval(KEY_ENTER, 13)}, 1, ""},
      {true, {keyval(KEY_A, 'a'), keyval(KEY_BACKSPACE, 8), keyval(KEY_ESC, 27)}, 0, ""},
      {false, {keyval(KEY_ENTER, 13)}, 1, ""},
      {false, {keyval(KEY_B, 'b'), keyval(KEY_ENTER, 13)}, 1, "b"},
  };
  for (const Case &c : cases) {
    zarcon_cls();
    zarcon_print("Question?\n");
    char buf[16] = "";
    media_feed_keys(c.keys, true);
    int r = c.console_editor ? zarcon_getinput(buf, 10) : GetStringInput(buf, 10);
    EXPECT_EQ(r, c.result);
    // Enter and Escape both end the input line: below the question comes the typed text, then the
    // empty current line.
    EXPECT_EQ(above(0), "");
    EXPECT_EQ(above(1), c.typed);
    EXPECT_EQ(above(2), "Question?") << "keys " << c.keys.size() << ", console editor " << c.console_editor;
    FlushKeys();
  }
}

TEST_F(MediaConsole, GetInputStopsAtTheMaximum) {
  char buf[32] = "";
  media_feed_keys({keyval(KEY_1, '1'), keyval(KEY_2, '2'), keyval(KEY_3, '3'), keyval(KEY_4, '4'),
                   keyval(KEY_ENTER, 13)},
                  true);
  EXPECT_EQ(zarcon_getinput(buf, 3), 1);
  EXPECT_STREQ(buf, "123");
}

TEST_F(MediaConsole, StringInputLimits) {
  struct Case {
    const char *start;
    int len;
    // Goes into conwid, a second limit beside len: with abc on a console three wide, d is refused
    // although len allows 40.
    int width;
    std::vector<int> keys;
    const char *expected;
  };
  // The brace, bar and tilde are refused as typed characters; zarcon_printf gives the last two a
  // meaning of their own. DEL removes the last character as Backspace does.
  const Case cases[] = {
      {"", 1, 80, {keyval(KEY_A, 'a'), keyval(KEY_B, 'b')}, "a"},
      {"abc", 3, 80, {keyval(KEY_D, 'd')}, "abc"},
      {"abc", 40, 3, {keyval(KEY_D, 'd')}, "abc"},
      {"", 10, 80, {keyval(KEY_OPENBRACE, '{'), keyval(KEY_BACKSLASH, '|'), keyval(KEY_TILDE, '~'),
                     keyval(KEY_Z, 'z'), keyval(KEY_SPACE, ' ')}, "z "},
      {"xy", 10, 80, {keyval(KEY_DEL, 0)}, "x"},
  };
  for (const Case &c : cases) {
    conwid = c.width;
    char buf[64];
    snprintf(buf, sizeof buf, "%s", c.start);
    std::vector<int> keys = c.keys;
    keys.push_back(keyval(KEY_ENTER, 13));
    media_feed_keys(keys, true);
    EXPECT_EQ(GetStringInput(buf, c.len), 1);
    EXPECT_STREQ(buf, c.expected) << "start '" << c.start << "' len " << c.len;
    FlushKeys();
  }
  conwid = 80;
}

TEST_F(MediaConsole, StringInputTakesScreenshotsWithF10) {
  // Screenshots land in the current directory, so the test moves to an empty one, which also makes
  // the numbers start at 00000. Checks up to the way back use EXPECT, since a failed ASSERT would
  // leave the process there.
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(media_tempdir("f10"));
  char buf[16] = "";
  media_feed_keys({keyval(KEY_F10), keyval(KEY_A, 'a'), keyval(KEY_F10), keyval(KEY_ENTER, 13)}, true);
  EXPECT_EQ(GetStringInput(buf, 10), 1);
  EXPECT_STREQ(buf, "a");
  EXPECT_TRUE(std::filesystem::exists("zar00000.bmp"));
  EXPECT_TRUE(std::filesystem::exists("zar00001.bmp"));
  std::filesystem::current_path(old);
}

TEST_F(MediaConsole, FontNumbersWithoutFilesFallBackToTheBuiltInFont) {
  media_capture();
  // Number 5 is valid but has no font and 20 is past the last number; both choose Allegro's own
  // font and return its height.
  EXPECT_EQ(zarcon_font(5), text_height(font));
  EXPECT_EQ(curfont, font);
  EXPECT_EQ(zarcon_font(20), text_height(font));
  EXPECT_EQ(zarcon_loadfont("x.dat", 0), 0);
  EXPECT_EQ(zarcon_loadfont("x.dat", 17), 0);
  EXPECT_EQ(zarcon_loadfont("x.dat", 9), 0);
  std::string out = media_captured();
  media_uncapture();
  EXPECT_NE(out.find("Font 5: doesn't really exist\n"), std::string::npos);
  EXPECT_NE(out.find("Font 5: fname = "), std::string::npos);
  EXPECT_NE(out.find("Font 20: doesn't exist\n"), std::string::npos);
  EXPECT_NE(out.find("Error loading font 0 - font 0 is reserved\n"), std::string::npos);
  EXPECT_NE(out.find("Error loading font 17 - max font no is 16\n"), std::string::npos);
  EXPECT_NE(out.find("Error loading font 9 - internal error\n"), std::string::npos);
}

// An Allegro data file holding an 8x16 fixed font (all glyphs solid) and,
// when asked, a palette.
std::string font_datafile(const std::string &dir, const char *name, bool with_palette) {
  // Data file numbers are stored high byte first, whatever the byte order of the machine.
  auto be32 = [](std::string &s, unsigned v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift);
  };
  std::string glyphs;
  glyphs += '\0';
  glyphs += '\x10';  // 16: the fixed 8x16 layout, 95 glyphs from the space on
  // One byte is a row of eight pixels, so 95 glyphs of 16 rows take 1520 bytes, or 1522 with the
  // two-byte height before them.
  glyphs.append(95 * 16, '\xff');
  // Allegro's mark for a packfile whose content is not compressed, which is why each object's two
  // size fields below are equal.
  std::string f = "slh.";
  be32(f, DAT_MAGIC);
  be32(f, with_palette ? 2 : 1);
  be32(f, DAT_FONT);
  be32(f, static_cast<unsigned>(glyphs.size()));
  be32(f, static_cast<unsigned>(glyphs.size()));
  f += glyphs;
  if (with_palette) {
    std::string pal(256 * 3, '\x20');
    be32(f, DAT_PALETTE);
    be32(f, static_cast<unsigned>(pal.size()));
    be32(f, static_cast<unsigned>(pal.size()));
    f += pal;
  }
  std::string path = dir + "/" + name;
  FILE *out = fopen(path.c_str(), "wb");
  fwrite(f.data(), 1, f.size(), out);
  fclose(out);
  return path;
}

TEST_F(MediaConsole, FontsFromDataFiles) {
  std::string dir = media_tempdir("fonts");
  std::string plain = font_datafile(dir, "plain.dat", false);
  std::string coloured = font_datafile(dir, "coloured.dat", true);
  media_capture();
  zarcon_registerfont(plain.c_str(), 3);
  EXPECT_EQ(zarcon_loadfont(plain.c_str(), 3), 1);
  EXPECT_EQ(zarcon_font(3), 16);
  EXPECT_NE(curfont, font);
  // The console's lines stay in the 8x8 font their cells are made for.
  zarcon_print("in font three\n");
  EXPECT_EQ(zarcon_line(zarcon_linecount() - 2)->font, font);
  EXPECT_EQ(zarcon_line(zarcon_linecount() - 1)->font, font);
  EXPECT_EQ(zarcon_loadfont(plain.c_str(), 3), 0);

  // The last number, 16, is loaded by the loader of every registered font.
  zarcon_registerfont(coloured.c_str(), 16);
  zarcon_loadfonts();
  ASSERT_NE(zar_font[16], nullptr);
  // An ordinary colour is set first so that the -1 below must come from choosing the font.
  zarcon_colour(1, 2, 3);
  EXPECT_EQ(zarcon_font(16), 16);
  EXPECT_EQ(zarcon_curcolour(), -1) << "a font with a palette draws in its own colours";
  EXPECT_EQ(zarcon_font(0), text_height(font));
  EXPECT_EQ(curfont, font);
  std::string out = media_captured();
  media_uncapture();
  EXPECT_NE(out.find("Error loading font 3:" + plain + " - already loaded\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Font 16: " + coloured + "\n"), std::string::npos) << out;

  testing::internal::CaptureStdout();
  zarcon_registerfont(plain.c_str(), 17);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error loading font 17 - max font no is \n");
}

TEST_F(MediaConsole, PrintXYDrawsOutsideTheLineRecords) {
  zarcon_colour(255, 0, 0);
  // The place is in pixels: A and B take 16 x 8 pixels from (300, 300), and the newline does not
  // touch the console's records.
  zarcon_printxy(300, 300, "A\nB\r");
  int red = 0;
  for (int y = 300; y < 308; y++)
    for (int x = 300; x < 316; x++) red += getpixel(swapscreen, x, y) == makecol(255, 0, 0);
  EXPECT_GT(red, 10);
  EXPECT_EQ(above(0), "");
}

// One-shot operations run in a child process each.

TEST(MediaConsoleDeathTest, KillGFXActsOnce) {
  // This selects the threadsafe style, in which the child runs the test again from its start up to
  // the EXPECT_EXIT, so set-up done before it holds in the child too.
  media_headless();
  // Capture starts after zarcon_init, so out holds just the closing messages. Code 0 needs them
  // exactly once from two calls and the console off; 2 marks a failure.
  EXPECT_EXIT(
      {
        zarcon_init(0, 0, 80, 10);
        media_capture();
        KillGFX();
        KillGFX();
        std::string out = media_captured();
        bool once = out == "Kill GFX:\nZarcon-Term\n";
        fprintf(stderr, "%s", out.c_str());
        exit(once && !zarcon_active() ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(MediaConsoleDeathTest, UserExitRunsOnceAndThePanicFollows) {
  media_headless();
  EXPECT_EXIT(
      {
        zarcon_init(0, 0, 80, 10);
        quil_panic("Something broke", nullptr);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        media_capture();
        zarcon_userexit();
        zarcon_userexit();
        std::string out = media_captured();
        fprintf(stderr, "[%s]", out.c_str());
        exit(0);
      },
      ::testing::ExitedWithCode(0), "iUser Exit\n.*iUser Exit: already done\n");
}

TEST(MediaConsoleDeathTest, UserExitNamesTheScriptFunctionThatWasRunning) {
  media_headless();
  EXPECT_EXIT(
      {
        zarcon_lastvrmcall = &lastvrmcall;
        zarcon_blametrace = &blametrace;
        lastvrmcall = "AI_WALK";
        blametrace = "AI_MAIN";
        media_capture();
        zarcon_userexit();
        fprintf(stderr, "[%s]", media_captured().c_str());
        exit(0);
      },
      ::testing::ExitedWithCode(0), "Crashed in VRM AI_WALK\nAI_WALK was called by AI_MAIN\n");
}

TEST(MediaConsoleDeathTest, HoldingEscapeAbortsWhileBreakIsAllowed) {
  media_headless();
  // No keyboard driver runs here, so the key is held by writing Allegro's key table; the print
  // itself then notices it and exits with 1 after the hook.
  EXPECT_EXIT(
      {
        zarcon_init(0, 0, 80, 10);
        // Whatever exit hook is installed is the one that runs.
        quil_userexitfunction = [] { fputs("hook ran\n", stderr); };
        ilog_break = 1;
        key[KEY_ESC] = 1;
        ilog_printf("working\n");
        exit(0);
      },
      ::testing::ExitedWithCode(1), "hook ran\n");
  // With ilog_break 0 the held key is ignored and the child reaches its own exit(0).
  EXPECT_EXIT(
      {
        zarcon_init(0, 0, 80, 10);
        ilog_break = 0;
        key[KEY_ESC] = 1;
        ilog_printf("working\n");
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
