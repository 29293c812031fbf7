/*
 * Checks how a text file becomes lines and then words, all kept in one TEXTFILE record. TF_init
 * must come first, TF_load fills the buffer and the line table, TF_splitwords adds the word tables
 * and TF_term releases everything and resets the record. The helpers copy the results into
 * standard containers so that they can be compared as a whole.
 */
#include "core/quillib.h"
#include "core/workdir.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const TEXTFILE &tf) {
  std::vector<std::string> out;
  for (long k = 0; k < tf.lines; k++) out.emplace_back(tf.line[k]);
  return out;
}

// Valid only after TF_splitwords, since the word tables are null before it. A line without words
// has a null entry, which the zero count keeps from being touched.
std::vector<std::string> words_of(const TEXTFILE &tf, long k) {
  std::vector<std::string> out;
  for (int i = 0; i < tf.wordcount[k]; i++) out.emplace_back(tf.words[k][i]);
  return out;
}

struct LineCase {
  const char *what;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.what; }

class TfLines : public testing::TestWithParam<LineCase> {};

TEST_P(TfLines, SplitsAtNewlinesAndDropsCarriageReturns) {
  WorkDir dir;
  dir.write("t.txt", GetParam().bytes);
  TEXTFILE tf;
  TF_init(&tf);
  TF_load(&tf, "t.txt");
  // The length counts the raw bytes, dropped carriage returns included: the crlf case has 10 bytes
  // but lines of 3, 3 and 0 characters.
  EXPECT_EQ(tf.length, static_cast<long>(GetParam().bytes.size()));
  EXPECT_EQ(lines_of(tf), GetParam().lines);
  EXPECT_EQ(tf.wordcount, nullptr);
  EXPECT_EQ(tf.words, nullptr);
  TF_term(&tf);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TfLines,
    testing::Values(LineCase{"no final newline", "a\nb", {"a", "b"}},
                    LineCase{"final newline gives an empty last line", "a\nb\n", {"a", "b", ""}},
                    LineCase{"empty file is one empty line", "", {""}},
                    LineCase{"crlf", "one\r\ntwo\r\n", {"one", "two", ""}},
                    LineCase{"lone cr stays", "x\ry\n", {"x\ry", ""}},
                    LineCase{"empty lines kept", "\n\n", {"", "", ""}}),
    [](const testing::TestParamInfo<LineCase> &i) { return "case" + std::to_string(i.index); });

// Both copies exist, so the text shows which one was taken. After TF_term the record is back to
// its empty state, with no pointer left to freed memory.
TEST(TfLoad, NameIsCaseBlindAndPrefersTheProjectCopy) {
  WorkDir dir;
  dir.write("demo/scripts/main.pe", "project\n");
  dir.write("scripts/main.pe", "local\n");
  ifile_prefix = const_cast<char *>("demo/");
  TEXTFILE tf;
  TF_init(&tf);
  TF_load(&tf, "Scripts\\MAIN.pe");
  ASSERT_GE(tf.lines, 1);
  EXPECT_STREQ(tf.line[0], "project");
  TF_term(&tf);
  EXPECT_EQ(tf.buffer, nullptr);
  EXPECT_EQ(tf.lines, 0);
  EXPECT_EQ(tf.length, 0);
}

TEST(TfLoadDeathTest, MissingFileIsFatal) {
  WorkDir dir;
  TEXTFILE tf;
  TF_init(&tf);
  EXPECT_EXIT((testutil::stdout_to_stderr(), TF_load(&tf, "nothere.txt")), testing::ExitedWithCode(1),
              "Could not open text file:[^\n]*\n[^\n]*nothere.txt");
}

// Both calls must accept null and do nothing; the test passes by not crashing.
TEST(TfInit, NullRecordIsIgnored) {
  TF_init(nullptr);
  TF_term(nullptr);
}

// Splitting a record that holds no file gives no words; TF_term then frees
// what the split allocated (the leak checker sees it otherwise).
TEST(TfSplitwords, AnEmptyRecordSplitsToNothing) {
  TEXTFILE tf;
  TF_init(&tf);
  TF_splitwords(&tf, '#');
  EXPECT_EQ(tf.lines, 0);
  TF_term(&tf);
  EXPECT_EQ(tf.words, nullptr);
  EXPECT_EQ(tf.wordcount, nullptr);
}

// Quote marks stay part of the word, and a quote that is never closed runs to the end of the line.
// Six newlines give seven lines, the last one empty. A line without words gets a count of 0 and a
// null entry, not an empty array.
TEST(TfSplitwords, QuotesCommentsAndEmptyLines) {
  WorkDir dir;
  dir.write("s.pe",
            "print \"a  b\" now\n"       // quoted text with two spaces is one word
            "x = 1 # trailing comment\n"  // cut at the comment character
            "# only a comment\n"
            "\n"
            "   spaced    out   \n"
            "say \"unterminated quote here\n");
  TEXTFILE tf;
  TF_init(&tf);
  TF_load(&tf, "s.pe");
  TF_splitwords(&tf, '#');
  ASSERT_EQ(tf.lines, 7);
  EXPECT_EQ(words_of(tf, 0), (std::vector<std::string>{"print", "\"a  b\"", "now"}));
  EXPECT_EQ(words_of(tf, 1), (std::vector<std::string>{"x", "=", "1"}));
  EXPECT_EQ(tf.wordcount[2], 0);
  EXPECT_EQ(tf.words[2], nullptr);
  EXPECT_EQ(tf.wordcount[3], 0);
  EXPECT_EQ(tf.words[3], nullptr);
  EXPECT_EQ(words_of(tf, 4), (std::vector<std::string>{"spaced", "out"}));
  EXPECT_EQ(words_of(tf, 5), (std::vector<std::string>{"say", "\"unterminated quote here"}));
  EXPECT_EQ(tf.wordcount[6], 0);

  // A second call leaves the arrays as they are.
  char ***before = tf.words;
  TF_splitwords(&tf, '#');
  EXPECT_EQ(tf.words, before);
  TF_term(&tf);
}

// The second line cuts into 7 pieces, a, tab, b, tab, c, tab and d. Counting words with tabs as
// blanks would give only 4, so the count that sizes the array must follow the same rule as the
// cut.
TEST(TfSplitwords, ManyWordsAndOtherBlanksAllGetSlots) {
  WorkDir dir;
  std::string line;
  for (int i = 0; i < 40; i++) line += "w" + std::to_string(i) + " ";
  // A tab standing alone between spaces is a word to the space-only cut.
  dir.write("m.pe", line + "\n" + "a \t b \t c \t d\n");
  TEXTFILE tf;
  TF_init(&tf);
  TF_load(&tf, "m.pe");
  TF_splitwords(&tf, '#');
  // The blank at the end of the line does not add a 41st word.
  ASSERT_EQ(tf.wordcount[0], 40);
  EXPECT_STREQ(tf.words[0][39], "w39");
  ASSERT_EQ(tf.wordcount[1], 7);
  for (int i = 0; i < tf.wordcount[1]; i++) EXPECT_NE(tf.words[1][i], nullptr);
  EXPECT_STREQ(tf.words[1][6], "d");
  TF_term(&tf);
}

}  // namespace
