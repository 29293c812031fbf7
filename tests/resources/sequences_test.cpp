// SPRITES and SEQUENCES: keywords, flags, error texts and the aftertouches.

#include "fixture.h"

namespace {

using SequencesTest = ResourcesTest;

const char *sprites3 =
    "section: sprites\n"
    "s1 gfx/s1.cel\n"
    "s2 gfx/s2.cel\n"
    "wall gfx/s3.cel\n"
    "lonely\n"
    "section: sequences\n";  // sequences start on line 6

TEST_F(SequencesTest, SpritesTakeNameAndRestOfLine) {
  Write("gfx/with space.cel", make_cel(3, 5));
  Script("section: sprites\n"
         "odd   gfx/with space.cel  \n"
         "lonely\n"
         "s1 gfx/s1.cel\n"
         "section: sequences\n"
         "quickname a odd\n");
  // The sequence "a" is needed only because a load without any sequence is fatal.
  Load();
  ASSERT_EQ(SPtot, 2);  // the one-word line is no entry
  EXPECT_STREQ(SPlist[0].name, "odd");
  // The file is the rest of the line with the blanks on both sides removed. The blank inside the
  // path stays.
  EXPECT_STREQ(SPlist[0].file, "gfx/with space.cel");
  EXPECT_EQ(SPlist[0].w, 3);
  EXPECT_EQ(SPlist[0].h, 5);
  EXPECT_EQ(SPlist[0].area, 15);
  EXPECT_EQ(find_spr("ODD"), &SPlist[0]);
  EXPECT_EQ(find_spr("nobody"), nullptr);
}

TEST_F(SequencesTest, KeywordsSetFieldsAndFlags) {
  Script(std::string(sprites3) +
         "name walk north\n"
         "pingpong\n"
         "loop\n"
         "stepped\n"
         "random\n"
         "chimney\n"
         "on_top\n"
         "x -3\n"
         "y 7\n"
         "speed 300\n"
         "overlay s2\n"
         "translucency 0\n"
         "framelist:\n"
         "s1 ignored words\n"
         "\n"
         "s2\n"
         "end\n"
         "name plain\n"
         "framelist:\n"
         "wall\n"
         "end\n");
  Load();
  ASSERT_EQ(SQtot, 2);
  const SEQUENCE &w = SQlist[0];
  EXPECT_STREQ(w.name, "walk north");
  EXPECT_EQ(w.flags, SEQ_PINGPONG | SEQ_LOOP | SEQ_STEPPED | SEQ_RANDOM | SEQ_ONROOF |
                         SEQ_POSTOVERLAY);
  EXPECT_EQ(w.x, -3);
  EXPECT_EQ(w.y, 7);
  // The speed is kept in one byte: 300 - 256 leaves 44, and no error is raised.
  EXPECT_EQ(w.speed, 300 & 0xFF);
  EXPECT_EQ(w.overlay, &SPlist[1]);
  EXPECT_EQ(w.translucency, 0);
  // The words after "s1" and the empty line add no frames.
  ASSERT_EQ(w.frames, 2);
  EXPECT_EQ(w.frame[0], &SPlist[0]);
  EXPECT_EQ(w.frame[1], &SPlist[1]);
  // The frame array ends with a null pointer after the last frame, so it needs room for one more
  // than the count.
  EXPECT_EQ(w.frame[2], nullptr);
  // A frame whose sprite is called like a keyword applies the keyword too.
  const SEQUENCE &p = SQlist[1];
  EXPECT_EQ(p.flags, SEQ_WALL);
  // 128 is the value without a translucency line. The first sequence shows that an explicit 0 is
  // kept and not taken for "not set".
  EXPECT_EQ(p.translucency, 128);
  EXPECT_EQ(p.overlay, nullptr);
  EXPECT_EQ(p.frames, 1);
}

TEST_F(SequencesTest, FlagKeywordsAndTheirSynonyms) {
  struct Case {
    const char *keyword;
    int flag;
  } cases[] = {
      {"loop", SEQ_LOOP},         {"LOOPED", SEQ_LOOP},          {"loops", SEQ_LOOP},
      {"stepped", SEQ_STEPPED},   {"random", SEQ_RANDOM},        {"onroof", SEQ_ONROOF},
      {"chimney", SEQ_ONROOF},    {"post_overlay", SEQ_POSTOVERLAY},
      {"on_top", SEQ_POSTOVERLAY}, {"wall", SEQ_WALL},          {"jump_to base", SEQ_JUMPTO},
  };
  for (const Case &c : cases) {
    Script(basic_sprites() + "name t\n" + c.keyword + "\nframelist:\ns1\nend\n");
    Load();
    // Entry 0 is "base", so "t" is entry 1. The whole flags value is compared, so a keyword that
    // set a second bit would fail too.
    EXPECT_EQ(SQlist[1].flags, c.flag) << c.keyword;
  }
}

TEST_F(SequencesTest, OtherWordsAndKeywordsAfterTheLastEntryAreIgnored) {
  Script(std::string(sprites3) +
         "name a\n"
         "glow 3\n"
         "LOOP\n"
         "framelist:\n"
         "s1\n"
         "end\n"
         "x 5\n"
         "sparkle\n");
  Load();
  ASSERT_EQ(SQtot, 1);
  EXPECT_EQ(SQlist[0].flags, SEQ_LOOP);
  EXPECT_EQ(SQlist[0].x, 0);
  EXPECT_EQ(SQlist[0].frames, 1);
}

TEST_F(SequencesTest, QuicknameTakesTheNextEntry) {
  Script(std::string(sprites3) +
         "quickname walk_n s2\n"
         "name run\n"
         "framelist:\n"
         "s1\n"
         "end\n");
  Load();
  // QUICKNAME makes a complete entry of one frame and needs no END. The NAME after it has to open
  // entry 1 and leave entry 0 as it is.
  ASSERT_EQ(SQtot, 2);
  EXPECT_STREQ(SQlist[0].name, "walk_n");
  EXPECT_EQ(SQlist[0].frames, 1);
  EXPECT_EQ(SQlist[0].frame[0], &SPlist[1]);
  EXPECT_EQ(SQlist[0].translucency, 128);
  EXPECT_STREQ(SQlist[1].name, "run");
  EXPECT_EQ(SQlist[1].frame[0], &SPlist[0]);
}

TEST_F(SequencesTest, JumpToMayNameALaterSequence) {
  Script(std::string(sprites3) +
         "name first\n"
         "jump_to LATER one\n"
         "framelist:\n"
         "s1\n"
         "end\n"
         "name later one\n"  // the name may hold blanks; the target is one word
         "framelist:\n"
         "s2\n"
         "end\n"
         "name later\n"
         "framelist:\n"
         "s2\n"
         "end\n");
  Load();
  EXPECT_EQ(SQlist[0].flags, SEQ_JUMPTO);
  // Only "LATER" is read as the target, and it matches "later" in entry 2, not "later one" in
  // entry 1. The target stands further down, so it can be resolved only once the later names are
  // known.
  EXPECT_EQ(SQlist[0].jumpto, &SQlist[2]);
  EXPECT_EQ(SQlist[1].jumpto, nullptr);
}

TEST_F(SequencesTest, TranslucencyBounds) {
  struct Case {
    const char *value;
    int ok;
  } cases[] = {{"0", 1}, {"255", 1}, {"128", 1}, {"256", 0}, {"-1", 0}, {"abc", 0}, {"", 0}};
  for (const Case &c : cases) {
    Script(std::string(sprites3) + "name t\ntranslucency " + c.value + "\nframelist:\ns1\nend\n");
    if (c.ok) {
      Load();
      EXPECT_EQ(SQlist[0].translucency, atoi(c.value));
    } else {
      EXPECT_FATAL(Load(), error_re(7, "The translucency should be a number between 0 and 255"))
          << c.value;
    }
  }
}

// Each case: the sequences body (starting at line 6), the faulty line and
// the message (and the hint where there is one).
struct ErrorCase {
  const char *body;
  // The 0-based line in the whole script, not in the body: the first body line is 6.
  long line;
  const char *message;
  // Null leaves the hint unchecked; it does not demand that the report has none.
  const char *hint;
};

const ErrorCase sequence_errors[] = {
    {"name\n", 6, "NA: This sequence has no name", nullptr},
    {"name a\ns1\nend\n", 6, "NA: This sequence has no FRAMELIST: entry!", "a"},
    {"name a\nframelist:\ns1\nname b\nframelist:\ns1\nend\n", 6,
     "NA: This sequence has no END entry!", "a"},
    {"name a\nend\nframelist:\ns1\n", 6, "NA: This sequence has no frames at all!", "a"},
    {"name a\nframelist:\nend\n", 6, "NA: This sequence has no frames at all!", "a"},
    {"framelist:\nname a\nframelist:\ns1\nend\n", 6, "FL: This sequence has no name", nullptr},
    // After an END no sequence is open: its frames would land in the next
    // entry, which has no frame array yet.
    {"name a\nframelist:\ns1\nend\nframelist:\ns2\nname b\nframelist:\ns1\nend\n", 10,
     "FL: This sequence has no name", nullptr},
    // Frame errors point at the "framelist:" line; the hint names the sprite.
    {"name a\nframelist:\ns1\nnobody\nend\n", 7, "FL: Could not find this sprite", "nobody"},
    {"quickname q\n", 6,
     "QN: QuickName sequences must be defined as:\r\n QUICKNAME sequence_name sprite_name",
     nullptr},
    {"quickname q nobody\n", 6, "QN: Could not find this sprite", "nobody"},
    {"name a\npingpong\nframelist:\ns1\nend\n", 7,
     "You must not have a pingpong sequence with only one frame!", nullptr},
    {"name a\nx 1.5\nframelist:\ns1\nend\n", 7, "The X offset should be a number.", nullptr},
    {"name a\ny\nframelist:\ns1\nend\n", 7, "The Y offset should be a number.", nullptr},
    {"name a\nspeed fast\nframelist:\ns1\nend\n", 7, "The speed should be a number.", nullptr},
    {"name a\noverlay nobody\nframelist:\ns1\nend\n", 7, "OV: Could not find this sprite",
     "nobody"},
    {"name a\njump_to nowhere\nframelist:\ns1\nend\n", 7, "SQJT: Could not find sequence:",
     "nowhere"},
    // A stray END would shift every later sequence onto the wrong entry.
    {"name a\nframelist:\ns1\nend\nend\nname b\nframelist:\ns1\nend\n", 10,
     "EN: This END has no sequence NAME before it", nullptr},
    {"name a\nquickname q s1\nframelist:\ns1\nend\n", 7,
     "QN: QUICKNAME must not stand inside a NAME..END block", "a"},
};

TEST_F(SequencesTest, ErrorTexts) {
  for (const ErrorCase &c : sequence_errors) {
    Script(std::string(sprites3) + c.body);
    std::string re = error_re(c.line, c.message);
    // The listed script lines stand between the message and the hint, and ".*" skips them. The
    // hint has to end its line.
    if (c.hint) re += ".*\r\n" + re_quote(c.hint) + "\r\n";
    // The fatal load ends only the death test's child process, so the loop can go on to the next
    // body.
    EXPECT_FATAL(Load(), re) << c.body;
  }
}

}  // namespace
