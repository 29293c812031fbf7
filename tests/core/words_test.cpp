/*
 * Checks the text helpers, the number parsing and the allocator, mostly by looping over small
 * tables whose failing row is named by SCOPED_TRACE. NOTHING is a particular pointer, told from an
 * ordinary empty string by address, so word results pass through show() and the expected values
 * through want() before they are compared as text. Fatal paths run under EXPECT_EXIT in a child
 * process, with stdout sent to stderr first because the matcher reads stderr alone.
 */
#include "core/quillib.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Expected word results: nullptr stands for NOTHING.
std::string show(const char *s) { return s == NOTHING ? "<NOTHING>" : std::string(s); }
std::string want(const char *s) { return s ? std::string(s) : "<NOTHING>"; }

struct WordCase {
  const char *text;
  const char *first;  // strfirst
  const char *rest;   // strrest
  int count;          // strcount
};

// The helpers disagree on blanks, and the rows pin that down. strfirst does not skip leading
// blanks, so " abc" gives NOTHING although strcount finds one word. It also keeps an inner tab,
// while strrest and strcount split there. strrest drops the blanks before the second word but
// keeps trailing ones: "  abc  def " leaves "def ".
const WordCase word_cases[] = {
    {"abc def", "abc", "def", 2},
    {" abc", nullptr, nullptr, 1},
    {"abc\tdef", "abc\tdef", "def", 2},
    {"abc", "abc", nullptr, 1},
    {"abc   ", "abc", nullptr, 1},
    {"  abc  def ", nullptr, "def ", 2},
    {"", nullptr, nullptr, 0},
    {"   ", nullptr, nullptr, 0},
    {" a  b c ", nullptr, "b c ", 3},
    {"\nabc", nullptr, nullptr, 1},
    {"caf\xe9 bar", "caf\xe9", "bar", 2},  // high bytes are not blanks
};

TEST(Words, FirstRestCount) {
  for (const WordCase &c : word_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(show(strfirst(c.text)), want(c.first));
    EXPECT_EQ(show(strrest(c.text)), want(c.rest));
    EXPECT_EQ(strcount(c.text), c.count);
  }
}

TEST(Words, RestPointsIntoTheArgument) {
  const char text[] = "  abc  def ";
  // Two blanks, three letters and two blanks make 7. The result is no copy, so it lasts as long as
  // the argument does.
  EXPECT_EQ(strrest(text), text + 7);
}

TEST(Words, NullAndNothingGiveNothing) {
  EXPECT_EQ(strfirst(nullptr), NOTHING);
  EXPECT_EQ(strfirst(NOTHING), NOTHING);
  EXPECT_EQ(strrest(nullptr), NOTHING);
  EXPECT_EQ(strgetword(nullptr, 2), NOTHING);
  // An ordinary empty text is not NOTHING.
  char empty[1] = "";
  EXPECT_NE(empty, NOTHING);
}

// Words count from 1; 0 or a number past the last word gives NOTHING. A tab separates words here,
// unlike in strfirst.
TEST(Words, GetWordAndLast) {
  struct {
    const char *text;
    int n;
    const char *word;
  } cases[] = {
      {"a b c", 3, "c"}, {"a b", 3, nullptr}, {"a b c", 1, "a"}, {"one  two", 2, "two"},
      {"a b", 0, nullptr}, {"x\ty z", 2, "y"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
    EXPECT_EQ(show(strgetword(c.text, c.n)), want(c.word));
  }
  EXPECT_EQ(show(strlast("alpha beta gamma")), "gamma");
  EXPECT_EQ(strlast(""), NOTHING);
}

TEST(Words, LongTextIsCutNotOverflowed) {
  // Must be longer than QUIL_BUFSIZE, or " tail" would fall within the copy and the checks below
  // would fail.
  std::string big(10000, 'x');
  big += " tail";
  char *first = strfirst(big.c_str());
  EXPECT_EQ(strlen(first), static_cast<size_t>(QUIL_BUFSIZE - 1));
  EXPECT_EQ(strgetword(big.c_str(), 2), NOTHING);  // beyond the working copy
  EXPECT_EQ(strcount(big.c_str()), 1);
}

TEST(Words, StripAndHardFirst) {
  struct {
    const char *in, *out;
  } strips[] = {{" ", " "}, {"   ", "   "}, {"  a b  ", "a b"}, {"x", "x"}, {"\tab\r\n", "ab"}};
  for (auto &c : strips) {
    char buf[32];
    strcpy(buf, c.in);
    strstrip(buf);
    EXPECT_STREQ(buf, c.out) << "[" << c.in << "]";
  }
  char line[] = "  Hero.cel  extra words";
  // Skips the leading blanks, where strfirst would give NOTHING.
  EXPECT_STREQ(hardfirst(line), "Hero.cel");
  char one[] = "single";
  EXPECT_STREQ(hardfirst(one), "single");
}

// After QUIL_NBUFS calls the next one hands out the first buffer again, emptied. A result kept
// across that many calls is therefore lost unless copied.
TEST(Words, RotatingBuffersCycleAfter25) {
  char *first = strLocalBuf();
  strcpy(first, "kept");
  for (int i = 1; i < QUIL_NBUFS; i++) EXPECT_NE(strLocalBuf(), first);
  char *again = strLocalBuf();
  EXPECT_EQ(again, first);
  EXPECT_STREQ(again, "");
}

// strdeck swaps each separator for one space, so the empty field in "a,b,,c" leaves two. The blank
// tests look at the whole int: 288 and -224 both have the low byte 32, yet neither is a blank.
TEST(Words, DeckAndBlanks) {
  char t[] = "a,b,,c";
  strdeck(t, ',');
  EXPECT_STREQ(t, "a b  c");
  struct {
    int ch, blank;
  } blanks[] = {{' ', 1}, {1, 1}, {'\t', 1}, {0, 0}, {33, 0}, {static_cast<char>(200), 0},
                {200, 0}, {256 + 32, 0}, {256 + 1, 0}, {-224, 0}, {-1, 0}};
  for (const auto &c : blanks) {
    EXPECT_EQ(isxspace(c.ch), c.blank) << c.ch;
    EXPECT_EQ(iisxspace(c.ch), c.blank) << c.ch;
  }
}

// strisnumber accepts digits and signs in odd places, so "1-2" and "+" pass although strgetnumber
// reads 1 and 0 from them. The reverse also holds: "  42" fails the check but still yields 42.
TEST(Numbers, IsNumberAndGetNumber) {
  struct {
    const char *text;
    int isnum;
    long value;
  } cases[] = {{"123", 1, 123}, {"-5", 1, -5}, {"1-2", 1, 1}, {"", 0, 0}, {"12a", 0, 12},
               {"  42", 0, 42}, {"+", 1, 0}, {"abc", 0, 0}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(strisnumber(c.text), c.isnum);
    EXPECT_EQ(strgetnumber(c.text), c.value);
  }
}

TEST(Numbers, Itoa) {
  char buf[32];
  EXPECT_STREQ(itoa(-42, buf, 10), "-42");
  EXPECT_STREQ(itoa(255, buf, 16), "ff");
  EXPECT_EXIT((testutil::stdout_to_stderr(), itoa(1, buf, 8)), testing::ExitedWithCode(1), "itoa\\(\\) - unsupported radix\n.*\\* 8\n");
}

// Each call changes t in place and the next expects that result, so the order matters.
TEST(Case, ConversionsAndSlashes) {
  char t[] = "Gfx\\Hero.CEL";
  EXPECT_STREQ(strlwr(t), "gfx\\hero.cel");
  EXPECT_STREQ(strslash(t), "gfx/hero.cel");
  EXPECT_STREQ(strwinslash(t), "gfx\\hero.cel");
  EXPECT_STREQ(strupr(t), "GFX\\HERO.CEL");
}

// In the fuzzy compare a star ending the first text matches whatever follows in the second, even
// nothing.
TEST(Case, Compare) {
  struct {
    const char *a, *b;
    int plain, fuzzy;  // sign only, except 666
  } cases[] = {
      {"Tile", "TILE", 0, 0},      {"door*", "DOORWAY", -1, 0}, {"door*", "door", 1, 0},
      {"a*c", "a*c", 0, 0},        {"abc", "abd", -1, -1},     {"ab", "abc", -1, -1},
      {nullptr, "x", 666, 666},    {"x", nullptr, 666, 666},
  };
  // 666 marks a null argument; folding it to 1 would make it look like an ordinary "greater".
  auto sign = [](int v) { return v == 666 ? 666 : (v > 0) - (v < 0); };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "null") + " vs " + (c.b ? c.b : "null"));
    EXPECT_EQ(sign(istricmp(c.a, c.b)), c.plain);
    EXPECT_EQ(sign(istricmp_fuzzy(c.a, c.b)), c.fuzzy);
  }
}

TEST(Memory, GetIsZeroedWithSpareElement) {
  // One element more than asked for is allocated and zeroed: (3 + 1) * 4 = 16 bytes.
  unsigned char *p = static_cast<unsigned char *>(M_get(3, 4));
  for (int i = 0; i < 16; i++) EXPECT_EQ(p[i], 0);
  M_free(p);
  char *text = static_cast<char *>(M_get(1, 8));
  memset(text, 'x', 8);
  EXPECT_EQ(strlen(text), 8u);  // the spare element still ends it
  M_free(text);
}

// The count is raised by one before the report, so 1 << 62 shows as 4611686018427387905 and
// LONG_MAX as a value beyond long.
TEST(Memory, FatalRequests) {
  struct {
    long count, size;
    const char *report;
  } cases[] = {
      {0, 4, "M_get\\(\\) - Silly quantity requested: \n.*\\* 0 bytes\n"},
      {-5, 4, "M_get\\(\\) - Silly quantity requested: \n.*\\* -5 bytes\n"},
      {2, -3, "M_get\\(\\) - Silly amount requested: \n.*\\* -3 bytes\n"},
      {2, 0, "M_get\\(\\) - Silly amount requested: \n.*\\* 0 bytes\n"},
      // Totals beyond a long are named by their factors, the spare element included.
      {1L << 62, 1L << 10, "M_get\\(\\) - Out of memory requesting: \n.*\\* 4611686018427387905 \\* 1024 bytes\n"},
      {LONG_MAX, 1, "M_get\\(\\) - Out of memory requesting: \n.*\\* 9223372036854775808 \\* 1 bytes\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
    EXPECT_EXIT((testutil::stdout_to_stderr(), M_get(c.count, c.size)), testing::ExitedWithCode(1), c.report);
  }
  EXPECT_EXIT((testutil::stdout_to_stderr(), M_free(nullptr)), testing::ExitedWithCode(1), "Attempting to free a NULL pointer");
}

TEST(Memory, FixedSlotRefusesOverlongText) {
  // Seven characters and the terminator fill the slot exactly; an eighth is fatal.
  char slot[8];
  EXPECT_STREQ(quil_strlcpy_or_die(slot, "1234567", sizeof slot, "name"), "1234567");
  EXPECT_EXIT((testutil::stdout_to_stderr(), quil_strlcpy_or_die(slot, "12345678", sizeof slot, "projectname")), testing::ExitedWithCode(1),
              "projectname is too long \\(at most 7 characters\\):");
}

}  // namespace
