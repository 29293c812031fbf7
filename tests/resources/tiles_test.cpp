// TILES, TILELINK, ROOFTILES and LIGHTMAPS.

#include <cstring>

#include "core/settings.h"
#include "fixture.h"

namespace {

using TilesTest = ResourcesTest;

// basic_sprites() is lines 0-8; these add sequences "corner3" and a long
// name, then open the TILES section on line 16.
std::string tile_script(const std::string &tiles) {
  return basic_sprites() +
         "quickname corner3 s2\n"
         "quickname " + std::string(32, 'q') + " s3\n"
         "quickname " + std::string(31, 'r') + " s3\n"
         "section: code\n"
         "whatever\n"
         "section: sounds\n"
         "section: music\n"
         "section: tiles\n" + tiles;
}

// Line of the first tile keyword in a tile_script, just after the header on 16.
constexpr long TILES_BODY = 17;

TEST_F(TilesTest, KeywordsFillTheTile) {
  Script(tile_script("name grass one\n"
                     "sequence BASE\n"
                     "description \"Soft \"green\" grass\"  \n"
                     "solid\n"
                     "blockslight\n"
                     "water\n"
                     "cost 4\n"
                     "scroll -2 3\n"
                     "name mud\n"
                     "description \"open ended\n"
                     "blocklight\n"));
  Load();
  ASSERT_EQ(TItot, 2);
  const TILE &g = TIlist[0];
  EXPECT_STREQ(g.name, "grass one");
  EXPECT_EQ(g.form, &SQlist[0]);
  // The tile keeps the sequence name as the script spells it, while form points at the entry found
  // without regard to case.
  EXPECT_STREQ(g.seqname, "BASE");
  EXPECT_EQ(g.step, 1);
  // The text runs from the first quote to the last one on the line, so the inner quotes stay and
  // the blanks behind it are dropped.
  EXPECT_STREQ(g.desc, "Soft \"green\" grass");
  EXPECT_EQ(g.flags, 0x8 | 0x10000 | 0x800000);
  EXPECT_EQ(g.cost, 4);
  EXPECT_EQ(g.sdx, -2);
  EXPECT_EQ(g.sdy, 3);
  // -1 stands for no script function. 0 would be the first one.
  EXPECT_EQ(g.function, -1);
  EXPECT_EQ(g.blank, nullptr);
  const TILE &m = TIlist[1];
  // Without a closing quote the rest of the line is taken, and that is no error.
  EXPECT_STREQ(m.desc, "open ended");
  // "blocklight" sets the same bit as "blockslight" does in the first tile.
  EXPECT_EQ(m.flags, 0x10000);
  // A tile without a cost line costs 1.
  EXPECT_EQ(m.cost, 1);
  EXPECT_EQ(m.form, nullptr);
  EXPECT_EQ(getnum4tile("GRASS ONE"), 0);
  EXPECT_EQ(getnum4tile("mud"), 1);
  EXPECT_EQ(getnum4tile("sand"), -1);
}

TEST_F(TilesTest, NameOf31LettersFitsAnd32AreRefused) {
  Script(tile_script("name " + std::string(31, 'n') + "\nsequence " + std::string(31, 'r') + "\n"));
  Load();
  // With its final zero a name of 31 letters fills 32 bytes.
  EXPECT_EQ(std::strlen(TIlist[0].name), 31u);
  EXPECT_EQ(std::strlen(TIlist[0].seqname), 31u);
  Script(tile_script("name " + std::string(32, 'n') + "\n"));
  EXPECT_FATAL(Load(), error_re(TILES_BODY, "This name exceeds 31 letters") + ".*" +
                           std::string(32, 'n'));
  // The tile keeps a 32-byte copy of its sequence's name: a longer one is
  // refused rather than cut.
  Script(tile_script("name t\nsequence " + std::string(32, 'q') + "\n"));
  // tile_script does define a sequence with this name, so the refusal is due to its length and not
  // to a failed lookup.
  EXPECT_FATAL(Load(), error_re(TILES_BODY + 1, "This sequence name exceeds 31 letters"));
}

TEST_F(TilesTest, BlankTableBySides) {
  Script(tile_script("name wall\n"
                     "blank D base\n"
                     "sequence corner3\n"
                     "blank lu corner3\n"
                     "blank UL base\n"
                     "blank rd corner3\n"));
  Load();
  const TILE &t = TIlist[0];
  // The table has 16 entries, one for each combination of four directions, and is made at the
  // first BLANK line. Before that the pointer is null.
  ASSERT_NE(t.blank, nullptr);
  // Made before the tile had a sequence: every other entry is none.
  for (int i = 0; i < 16; i++) {
    // The index is the sum of the direction bits: D alone is 8, L and U together are 5, R and D
    // together are 10. The order and the case of the letters do not matter.
    if (i == 8 || i == 5 || i == 10) continue;
    EXPECT_EQ(t.blank[i], nullptr) << i;
  }
  EXPECT_EQ(t.blank[8], &SQlist[0]);
  EXPECT_EQ(t.blank[5], &SQlist[0]);  // lu, then UL: the same entry, last wins
  EXPECT_EQ(t.blank[10], &SQlist[1]);
}

TEST_F(TilesTest, NoFixWallsIgnoresBlankLinesEvenMalformed) {
  // With fixwalls off, BLANK lines are passed over before they are checked. Otherwise the bare
  // "blank" would give the usage error and "nowhere" an unknown sequence.
  fixwalls = 0;
  Script(tile_script("name wall\nblank\nblank lu nowhere\n"));
  Load();
  EXPECT_EQ(TIlist[0].blank, nullptr);
}

TEST_F(TilesTest, SkipUnknownsIgnoresUnknownKeywords) {
  Script(tile_script("name t\nglitter 3\n"));
  // The fatal load happens in the death test's child process, so the same script can be loaded
  // again here after skip_unk is set.
  EXPECT_FATAL(Load(), error_re(TILES_BODY + 1, "Unknown keyword:") + ".*glitter");
  skip_unk = 1;
  Load();
  EXPECT_EQ(TItot, 1);
}

struct ErrorCase {
  const char *body;
  long line;  // from the section's first body line
  // Start of the report's first line, matched literally.
  const char *message;
  // Null means that the hint is not checked.
  const char *hint;
};

// A sequence name is the rest of the line, so the last case looks for "no where" as one name and
// gives it whole in the hint.
const ErrorCase tile_errors[] = {
    {"name\n", 0, "NA: This tile has no name", nullptr},
    {"solid\nname t\n", 0, "NA: The tile's name must come first", nullptr},
    {"name t\nsequence nowhere\n", 1, "Could not find sequence:", "nowhere"},
    {"name t\ndescription plain\n", 1, "Invalid string", "plain"},
    {"name t\ncost many\n", 1, "The movement cost must be a number.", nullptr},
    {"name t\nscroll x 1\n", 1, "The scrolling X coordinate must be a number.", nullptr},
    {"name t\nscroll 1\n", 1, "The scrolling Y coordinate must be a number.", nullptr},
    {"name t\nfunction nothing_here\n", 1, "Cannot find script function", "nothing_here"},
    {"name t\nblank lu\n", 1, "Usage: BLANK [directions that are blanked] [sequence name]",
     "e.g. BLANK LU corner3"},
    {"name t\nblank lu no where\n", 1, "Could not find sequence:", "no where"},
};

TEST_F(TilesTest, ErrorTexts) {
  for (const ErrorCase &c : tile_errors) {
    Script(tile_script(c.body));
    // A fault on the second body line, such as a bad cost, is therefore reported at 17 + 1 = 18.
    std::string re = error_re(TILES_BODY + c.line, c.message);
    if (c.hint) re += ".*\r\n" + re_quote(c.hint) + "\r\n";
    EXPECT_FATAL(Load(), re) << c.body;
  }
}

TEST_F(TilesTest, FunctionNamesAScriptFunction) {
  Write("main.pe", "function start\nend\nfunction Other\nend\n");
  Write("more.pe", "local\nfunction helper\nend\nendlocal\n");
  // The section stands after the tiles in the script, yet its functions have to be known when the
  // tiles are filled in. This again shows an order of work that does not depend on the order of
  // sections.
  const std::string scripts = "section: scripts\nmain.pe\nmore.pe\n";
  Script(tile_script("name a\nfunction OTHER\nname b\n") + scripts);
  Load();
  // Functions are numbered from 0 in the order they are met and compared without regard to case:
  // "start" is 0 and "Other" is 1.
  EXPECT_EQ(TIlist[0].function, 1);
  EXPECT_EQ(TIlist[1].function, -1);
  // A function local to its file cannot be named from outside.
  Script(tile_script("name a\nfunction helper\n") + scripts);
  EXPECT_FATAL(Load(), error_re(TILES_BODY + 1, "Cannot find script function") + ".*helper");
  // The area editor compiles no scripts; every name gives function 0.
  std::strcpy(editarea, "big_cart");
  Script(tile_script("name a\nfunction anything\n"));
  Load();
  // editarea is a global that outlives this load. It is emptied again so that later loads compile
  // their scripts.
  editarea[0] = 0;
  EXPECT_EQ(TIlist[0].function, 0);
}

TEST_F(TilesTest, RoofTileFlagsAndLightMaps) {
  Write("roof/roof1.cel", make_cel(32, 32, 5));
  Write("roof/roof2.cel", make_cel(64, 32, 6));
  Write("roof/roof3.cel", make_cel(16, 16, 7));
  Write("light/glow.cel", make_cel(4, 2, 200));
  Script(basic_sprites() +
         "section: rooftiles\n"
         "roof/roof1.cel dark\n"
         "\n"
         "roof/roof2.cel stand_under\n"
         "ROOF/Roof3.CEL\n"
         "section: lightmaps\n"
         "light/glow.cel\n");
  Load();
  // Three pictures and the reserved entry 0, which has no image. The empty line adds nothing.
  ASSERT_EQ(RTtot, 4);
  EXPECT_EQ(RTlist[0].image, nullptr);
  // A roof tile without a keyword has flags 1. "dark" adds 2 and gives 3, and "stand_under" takes
  // the 1 away and gives 0.
  EXPECT_EQ(RTlist[1].flags, 3);
  EXPECT_EQ(RTlist[2].flags, 0);
  EXPECT_EQ(RTlist[3].flags, 1);
  EXPECT_EQ(RTlist[2].w, 64);
  EXPECT_EQ(RTlist[2].area, 64 * 32);
  // The script spells this path with capitals while the file was written in lower case, and the
  // picture is still found.
  ASSERT_NE(RTlist[3].image, nullptr);
  EXPECT_EQ(getnum4rooftile("roof/roof2.cel"), 2);
  ASSERT_EQ(LTtot, 2);
  ASSERT_NE(LTlist[1].bitmap, nullptr);
  // Light maps stay at 8 bits although the tests run Allegro at 16. The raw value counts, so pixel
  // (3,1), the last of the 4 x 2 picture, must still be 200.
  EXPECT_EQ(bitmap_color_depth(LTlist[1].bitmap), 8);
  EXPECT_EQ(getpixel(LTlist[1].bitmap, 3, 1), 200);
  EXPECT_EQ(getnum4lightmap("light/glow.cel"), 1);
}

// A map square holds a roof or a light number in one byte: a table with
// entries past 255 loads, and says which of its entries cannot be placed.
TEST_F(TilesTest, TablesPastWhatASquareHoldsAreNamedAtLoad) {
  Write("roof/roof1.cel", make_cel(32, 32, 5));
  Write("light/glow.cel", make_cel(4, 2, 200));
  const struct {
    int lines;
    bool warned;
  } cases[] = {{255, false}, {256, true}, {300, true}};
  for (auto &c : cases) {
    std::string roofs, lights;
    for (int k = 0; k < c.lines; k++) {
      roofs += "roof/roof1.cel\n";
      lights += "light/glow.cel\n";
    }
    Script(basic_sprites() + "section: rooftiles\n" + roofs + "section: lightmaps\n" + lights);
    Load();
    ASSERT_EQ(RTtot, c.lines + 1);
    ASSERT_EQ(LTtot, c.lines + 1);
    const std::string log = Log();
    const std::string roof_line = "WARNING: " + std::to_string(c.lines + 1) +
                                  " roof tiles, but a map square holds numbers up to 255 only: entries 256 to " +
                                  std::to_string(c.lines) + " cannot be placed";
    const std::string light_line = "WARNING: " + std::to_string(c.lines + 1) + " light maps, but a map square";
    EXPECT_EQ(log.find(roof_line) != std::string::npos, c.warned) << c.lines << " lines\n" << log;
    EXPECT_EQ(log.find(light_line) != std::string::npos, c.warned) << c.lines << " lines";
  }
}

TEST_F(TilesTest, MissingPicturesAreFatal) {
  Script(basic_sprites() + "section: lightmaps\nlight/none.cel\n");
  // The brackets are escaped because the expected text is a regular expression.
  EXPECT_FATAL(Load(), "Could not load lightmap image: \\(file not found\\).*light/none.cel");
  Script(basic_sprites() + "section: rooftiles\nroof/none.cel\n");
  EXPECT_FATAL(Load(), "Could not load image: \\(file not found\\).*roof/none.cel");
}

// ---------------------------------------------------------------- tile links

std::string link_script(const std::string &links) {
  // The two tiles give the links something to name: mud03 is tile 0 and grass is tile 1.
  return tile_script("name mud03\nname grass\n") + "section: tilelink\n" + links;
}

constexpr long LINKS_BODY = TILES_BODY + 3;

TEST_F(TilesTest, LinksAndTheirRepair) {
  Script(link_script("name a\n"
                     "tile mud03\n"
                     "N b\n"
                     "ne b\n"
                     "E b\n"
                     "E b\n"
                     "name b\n"
                     "tile GRASS\n"
                     "W a\n"
                     "name c\n"));
  Load();
  // Three named links and the reserved entry 0, so a, b and c are entries 1, 2 and 3.
  ASSERT_EQ(TLtot, 4);
  const TILELINK &a = TLlist[1], &b = TLlist[2];
  EXPECT_EQ(a.tile, 0);
  EXPECT_EQ(b.tile, 1);
  // "c" names no tile and gets 0, the same number as the first tile.
  EXPECT_EQ(TLlist[3].tile, 0);
  // The same neighbour written twice is listed twice.
  ASSERT_EQ(a.links[TL_E], 2);
  EXPECT_EQ(a.link[TL_E][0], 2);
  EXPECT_EQ(a.link[TL_E][1], 2);
  // b lacked S a and SW a: both reported and repaired; W a was there.
  ASSERT_EQ(b.links[TL_S], 1);
  // The repair adds the opposite direction: "N b" in a needs "S a" in b, and "NE b" needs "SW a".
  EXPECT_EQ(b.link[TL_S][0], 1);
  ASSERT_EQ(b.links[TL_SW], 1);
  EXPECT_EQ(b.link[TL_SW][0], 1);
  // This link was in the script and already answers both "E b" lines of a, so it is not added a
  // second time.
  EXPECT_EQ(b.links[TL_W], 1);
  ASSERT_EQ(Bugs().size(), 2u);
  // The texts are compared exactly, and only the diagonal message ends with a full stop.
  EXPECT_EQ(Bugs()[0], "TileLink 'a' has 'b' to North, but not vice-versa\n");
  EXPECT_EQ(Bugs()[1], "TileLink 'a' has 'b' to NorthEast, but not vice-versa.\n");
  EXPECT_EQ(getnum4tilelink("B"), 2);
}

TEST_F(TilesTest, LinkErrorTexts) {
  const ErrorCase cases[] = {
      {"name\n", 0, "NA: This tilelink has no name", nullptr},
      {"tile mud03\nname a\n", 0, "NA: The tilelink's name must come first", nullptr},
      {"name a\ntile\n", 1, "Usage: tile [tile name]", "e.g. tile mud03"},
      {"name a\ntile rock\n", 1, "Could not find tile in section tiles:", "rock"},
      {"name a\nS nobody\n", 1, "Could not find tilelink:", "nobody"},
      {"name a\nN\n", 1, "Usage: N [north tile]", "e.g. n mud03"},
      {"name a\ns\n", 1, "Usage: S [south tile]", "e.g. s mud03"},
      {"name a\nE\n", 1, "Usage: E [east tile]", "e.g. e mud03"},
      {"name a\nW\n", 1, "Usage: W [west tile]", "e.g. w mud03"},
      {"name a\nNE\n", 1, "Usage: NE [northeast tile]", "e.g. ne mud03"},
      {"name a\nNW\n", 1, "Usage: NW [northwest tile]", "e.g. nw mud03"},
      {"name a\nSE\n", 1, "Usage: SE [southeast tile]", "e.g. se mud03"},
      {"name a\nsw\n", 1, "Usage: SW [southwest tile]", "e.g. sw mud03"},
      // Lists have room for as many entries as there are links (here 2).
      {"name a\nN a\nN a\nN a\n", 3, "Too many neighbours in one direction for this tilelink",
       "a"},
  };
  for (const ErrorCase &c : cases) {
    Script(link_script(c.body));
    // LINKS_BODY is 20. In the last case entry 0 and "a" leave room for two neighbours, so the
    // third N line, at 20 + 3 = 23, is the one refused.
    std::string re = error_re(LINKS_BODY + c.line, c.message);
    if (c.hint) re += ".*\r\n" + re_quote(c.hint) + "\r\n";
    EXPECT_FATAL(Load(), re) << c.body;
  }
}

}  // namespace
