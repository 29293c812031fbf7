// The conversation grammar line by line: reading tags, words, the text
// substitutions and the censor option.
#include <cstring>
#include <set>

#include "convfix.h"
#include "core/settings.h"

namespace {

TEST(Grammar, TagLinesReadApart) {
  struct Case {
    const char *line, *name;
    NPC_TAGID id;
    const char *arg;
  } cases[] = {
      {"[page=\"start\"]", "page=", NPC_TAG_PAGE, "start"},
      {"[page start]", "page", NPC_TAG_PAGE, "start"},
      {"[page= \"start\"]", "page=", NPC_TAG_PAGE, "start"},
      // Without quote or space the name is part of the first word.
      {"[page=start]", "page=start", NPC_TAG_NONE, ""},
      {"[goto=\"the far hill\"]", "goto=", NPC_TAG_GOTO, "the far hill"},
      {"[IF met]Hello", "IF", NPC_TAG_IF, "met Hello"},
      {"[if met][goto=\"x\"]", "if", NPC_TAG_IF, "met  goto= x"},
      {"  [endpage]  ", "endpage", NPC_TAG_ENDPAGE, ""},
      {"[link=\"Who are you?\"]\r", "link=", NPC_TAG_LINK, "Who are you?"},
      {"[take 5 coin]", "take", NPC_TAG_TAKE, "5 coin"},
      {"[Link_Colour=#ff8000]", "Link_Colour=#ff8000", NPC_TAG_NONE, ""},
      {"[link_colour= #ff8000]", "link_colour=", NPC_TAG_LINKCOLOUR, "#ff8000"},
      {"[]", "", NPC_TAG_NONE, ""},
      {"[frobnicate now]", "frobnicate", NPC_TAG_NONE, "now"},
  };
  for (const Case &c : cases) {
    NPC_TAGLINE t;
    NPC_ReadTag(c.line, &t);
    EXPECT_STREQ(t.name, c.name) << c.line;
    EXPECT_EQ(t.id, c.id) << c.line;
    EXPECT_STREQ(t.arg, c.arg) << c.line;
  }
}

TEST(Grammar, EverySpellingNamesItsTagWhateverTheCase) {
  std::set<std::string> seen;
  for (int i = 0; i < npc_tagnames_count; i++) {
    const NPC_TAGNAME &t = npc_tagnames[i];
    EXPECT_TRUE(seen.insert(t.name).second) << "listed twice: " << t.name;
    EXPECT_EQ(NPC_TagId(t.name), t.id) << t.name;
    std::string upper = t.name;
    for (char &c : upper) c = static_cast<char>(toupper(c));
    EXPECT_EQ(NPC_TagId(upper.c_str()), t.id) << upper;
  }
  // Every tag can be written some way.
  for (int id = 0; id < NPC_TAG_COUNT; id++) {
    bool named = false;
    for (int i = 0; i < npc_tagnames_count; i++) named |= npc_tagnames[i].id == id;
    EXPECT_TRUE(named) << "tag " << id << " has no spelling";
  }
  EXPECT_EQ(NPC_TagId("pages"), NPC_TAG_NONE);
  EXPECT_EQ(NPC_TagId(nullptr), NPC_TAG_NONE);
  EXPECT_TRUE(NPC_IsConditional(NPC_TagId("ifnotpersonalflag")));
  EXPECT_TRUE(NPC_IsConditional(NPC_TagId("if_time_is")));
  EXPECT_FALSE(NPC_IsConditional(NPC_TagId("is_in_party?")));
  EXPECT_FALSE(NPC_IsConditional(NPC_TagId("am_carrying")));
}

TEST(Grammar, WordsOfTheLineAsWritten) {
  struct Case {
    const char *line;
    int n;
    int found;
    const char *word;
  } cases[] = {
      {"[take 5 coin]", 1, 1, "[take"},
      {"[take 5 coin]", 2, 1, "5"},
      {"[take 5 coin]", 3, 1, "coin"},
      {"[take 5 coin]", 4, 0, ""},
      {"[are_there  \"3\"   \"gold\"]", 3, 1, "gold"},
      {"[delay 2]", 2, 1, "2"},
      {"[delay]", 2, 0, ""},
      {"[take 5 \"gold coin\"]", 3, 1, "gold"},
  };
  for (const Case &c : cases) {
    char w[NPC_LINEMAX + 1];
    EXPECT_EQ(NPC_Word(c.line, c.n, w), c.found) << c.line << " " << c.n;
    EXPECT_STREQ(w, c.word) << c.line << " " << c.n;
  }
}

class Substitution : public ConvTest {};

TEST_F(Substitution, TokensBecomeTheirValues) {
  pe_usernum1 = -7;
  pe_usernum3 = 42;
  pe_usernum5 = 5;
  struct Case {
    const char *line;
    int female;
    const char *expected;
  } cases[] = {
      {"Hello $PLAYER.", 0, "Hello Rob.  "},
      {"$PLAYER's horse", 0, "Rob's horse"},
      {"It costs $5 gold", 0, "It costs "},
      {"Well, $PLAYER, well", 0, "Well, Rob, well"},
      {"Who? $PLAYER? Yes", 0, "Who? Rob?  Yes"},
      {"I am $NAME and you are $PLAYER", 0, "I am Mira and you are Rob "},
      {"{CHARNAME} waves", 0, "Mira waves"},
      {"Made by $OBJNAME", 0, "Made by Mira "},
      {"You have $USERNUM3 days", 0, "You have 42 days"},
      {"$USERNUM1 and {USERNUM5}", 0, "-7 and 5 "},
      {"$USERNUM6 is none", 0, ""},
      {"Good day, $sir!", 0, "Good day, Sir!  "},
      {"Good day, $sir!", 1, "Good day, Madam!  "},
      {"Come here, $lad", 1, "Come here, lass "},
      {"Case counts: $Sir here", 0, "Case counts: "},
      {"Nothing to do", 0, "Nothing to do"},
      {"[link=\"Hello $PLAYER\"]", 0, "[link=\"Hello Rob\"]"},
      {"[link=\"Hello $PLAYER.\"]", 0, "[link=\"Hello Rob.\"]"},
      {"[link=\"Tell $PLAYER about it\"]", 0, "[link=\"Tell Rob about it\"]"},
      {"A $ sign", 0, "A "},
      {"It reads: $DECODE yHWW now", 0, "It reads: Well now"},
  };
  for (const Case &c : cases) {
    char line[NPC_LINEMAX + 1];
    std::strcpy(line, c.line);
    NPC_SUBSTCTX ctx = {"Rob", "Mira", "Mira", c.female};
    EXPECT_EQ(NPC_Substitute(line, &ctx), 1) << c.line;
    EXPECT_STREQ(line, c.expected) << c.line;
  }
}

// "DECODE" takes the word after it; without one the line is malformed.
TEST_F(Substitution, DecodeWithoutItsWordIsMalformed) {
  const char *lines[] = {"It reads: $DECODE", "It reads: {DECODE}", "$DECODE   "};
  for (const char *l : lines) {
    char line[NPC_LINEMAX + 1];
    std::strcpy(line, l);
    NPC_SUBSTCTX ctx = {"Rob", "Mira", "Mira", 0};
    EXPECT_EQ(NPC_Substitute(line, &ctx), -1) << l;
  }
}

TEST_F(Substitution, MissingNamesReadAsNoName) {
  char line[NPC_LINEMAX + 1] = "By $OBJNAME";
  NPC_SUBSTCTX ctx = {"Rob", nullptr, nullptr, 0};
  NPC_Substitute(line, &ctx);
  EXPECT_STREQ(line, "By NoName ");
}

// A player named "$PLAYER" or a word whose value holds its own token would
// substitute for ever, each pass making the line longer.
TEST_F(Substitution, TokensThatNeverSettleStopAfterTheLastPass) {
  struct Case {
    const char *player;
    const char *line;
  } cases[] = {
      {"$PLAYER", "Hi $PLAYER"},
      {"Rob", "Round and $loop"},
      {"{PLAYER}", "Say $echo"},
  };
  for (const Case &c : cases) {
    char line[NPC_LINEMAX + 1];
    std::strcpy(line, c.line);
    NPC_SUBSTCTX ctx = {c.player, "Mira", "Mira", 0};
    EXPECT_EQ(NPC_Substitute(line, &ctx), 0) << c.line;
    EXPECT_LE(std::strlen(line), static_cast<size_t>(NPC_LINEMAX)) << c.line;
  }
  // A line already near the limit is cut rather than grown past it.
  std::string longline(NPC_LINEMAX - 10, 'x');
  longline += "$PLAYER";
  char line[NPC_LINEMAX + 1];
  std::snprintf(line, sizeof line, "%s", longline.c_str());
  NPC_SUBSTCTX ctx = {"Robert the Long", "Mira", "Mira", 0};
  EXPECT_EQ(NPC_Substitute(line, &ctx), 0);
  EXPECT_EQ(std::strlen(line), static_cast<size_t>(NPC_LINEMAX));
}

TEST_F(Substitution, CensorMasksEveryOccurrenceWhenOn) {
  struct Case {
    int on;
    const char *line, *expected;
  } cases[] = {
      {1, "Shit! Oh shit, shit.", "S***! Oh s***, s***."},
      {1, "Bastards and buggers", "B******s and b*****s"},
      {1, "What the fuck, Fuck it", "What the f***, F*** it"},
      {1, "scunthorpe", "sc***horpe"},
      {1, "SHIT stays", "SHIT stays"},
      {0, "Shit stays", "Shit stays"},
      {1, "Bugger off, $PLAYER", "B***** off, Rob "},
  };
  for (const Case &c : cases) {
    enable_censorware = c.on;
    char line[NPC_LINEMAX + 1];
    std::strcpy(line, c.line);
    NPC_SUBSTCTX ctx = {"Rob", "Mira", "Mira", 0};
    NPC_Substitute(line, &ctx);
    EXPECT_STREQ(line, c.expected) << c.line;
  }
  enable_censorware = 0;
}

TEST(Cipher, EncipheringAndDecipheringUndoEachOther) {
  std::set<char> plain(npc_plain_alphabet, npc_plain_alphabet + NPC_ALPHABET);
  std::set<char> cipher(npc_cipher_alphabet, npc_cipher_alphabet + NPC_ALPHABET);
  EXPECT_EQ(plain.size(), static_cast<size_t>(NPC_ALPHABET));
  EXPECT_EQ(plain, cipher);
  const char *texts[] = {"hello", "The Quick Brown Fox 1998", "", "a-b,c!?", "ZZZ 000"};
  for (const char *t : texts) {
    std::string enc = get_time(t);
    EXPECT_EQ(enc.size(), std::strlen(t));
    EXPECT_STREQ(put_time(enc.c_str()), t);
    EXPECT_STREQ(get_time(put_time(t)), t);
  }
  EXPECT_STREQ(get_time("a-b,c!?"), "u-Q,v!?");  // only alphabet letters change
  EXPECT_STREQ(put_time("yHWW"), "Well");
  std::string longtext(QUIL_BUFSIZE + 100, 'a');
  EXPECT_EQ(std::strlen(get_time(longtext.c_str())), static_cast<size_t>(QUIL_BUFSIZE - 1));
}

TEST(ScrollPicture, StartAndStepsStayInsideThePicture) {
  int x, y;
  NPC_ScrollStart(2000, 600, -2, 0, &x, &y);
  EXPECT_EQ(x, 1360);
  EXPECT_EQ(y, 0);
  NPC_ScrollStart(2000, 600, 3, -1, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 120);
  // A picture smaller than the screen starts at 0, never at a negative offset.
  NPC_ScrollStart(320, 200, -2, -2, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // dx = -2 from the right edge: it reaches 0 and stops there.
  NPC_ScrollStart(646, 480, -2, 0, &x, &y);
  int steps = 0;
  while (NPC_ScrollStep(646, 480, -2, 0, &x, &y)) steps++;
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(x, 0);
  // Moving past the far edge clamps to it.
  x = 5;
  y = 0;
  EXPECT_EQ(NPC_ScrollStep(646, 480, 4, 0, &x, &y), 0);
  EXPECT_EQ(x, 6);
  x = y = 0;
  EXPECT_EQ(NPC_ScrollStep(320, 200, 1, 0, &x, &y), 0);
  EXPECT_EQ(x, 0);
}

}  // namespace
