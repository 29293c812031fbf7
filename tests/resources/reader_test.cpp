// The resource script reader: cleaning, sections, the fixed order and the
// error report.

#include <cstdio>
#include <cstring>

#include "fixture.h"

namespace {

using ReaderTest = ResourcesTest;

// Loads small scripts from the scratch project and checks how their text is cleaned, cut into
// sections and worked through, and what the boot log and error report say. A test usually writes
// its script with Script, calls Load and then reads the global tables or Log. A fatal fault ends
// the process, so such loads stand inside EXPECT_FATAL, which runs them in a child process and
// matches the report. Expected line numbers are 0-based and include the nine lines of
// basic_sprites where a script starts with it.
TEST_F(ReaderTest, SectionNamesInAnyCaseAndCommentsCut) {
  Script("section: Sprites\n"
         "s1 gfx/s1.cel   # the first\n"
         "# a whole comment line\n"
         "\ts2\tgfx/s2.cel\r\n"
         "SECTION: SEQUENCES\n"
         "name hero # the player\n"
         "framelist:\n"
         "s2\n"
         "END\n");
  Load();
  ASSERT_EQ(SPtot, 2);
  EXPECT_STREQ(SPlist[0].name, "s1");
  EXPECT_STREQ(SPlist[0].file, "gfx/s1.cel");
  EXPECT_STREQ(SPlist[1].name, "s2");
  ASSERT_EQ(SQtot, 1);
  EXPECT_STREQ(SQlist[0].name, "hero");
  EXPECT_EQ(SQlist[0].frame[0], &SPlist[1]);
  EXPECT_EQ(resource_txt.lines, 13);  // with the characters; the final newline leaves an empty line
  EXPECT_STREQ(resource_txt.line[12], "");
  EXPECT_STREQ(resource_txt.line[1], "s1");  // cut to its name in place
}

TEST_F(ReaderTest, LastOfTwoSameNamedSectionsWins) {
  Script(basic_sprites() +
         "section: tiles\n"
         "name first\n"
         "section: code\n"
         "name ignored\n"
         "section: TILES\n"
         "name second\n"
         "name third\n");
  Load();
  // Only the later section's two tiles count. Joining both sections would give 3.
  ASSERT_EQ(TItot, 2);
  EXPECT_STREQ(TIlist[0].name, "second");
  EXPECT_STREQ(TIlist[1].name, "third");
  long first = -1, last = -1;
  ASSERT_TRUE(ResourceSection("Tiles", &first, &last));
  EXPECT_EQ(first, 13);
  EXPECT_EQ(last, 16);
  EXPECT_FALSE(ResourceSection("scripts", nullptr, nullptr));
  // "code" is not "scripts": nothing is handed to the compiler.
  EXPECT_EQ(Log().find("scripts"), std::string::npos);
  EXPECT_EQ(Log().find("Game scripts"), std::string::npos);
}

TEST_F(ReaderTest, MissingFirstPassSectionsAreNotedQuietly) {
  Script(basic_sprites());
  Load();
  std::string log = Log();
  EXPECT_NE(log.find("PreScan didn't find 'tables'\n"), std::string::npos);
  EXPECT_NE(log.find("PreScan didn't find 'tilelink'\n"), std::string::npos);
  EXPECT_EQ(log.find("PreScan didn't find 'sprites'"), std::string::npos);
  // The three are sprites and sequences from basic_sprites and the characters section that Script
  // appends.
  EXPECT_NE(log.find("  Searching sections.. done.  3 sections\n"), std::string::npos);
  EXPECT_NE(log.find("  Compilation finished.\n"), std::string::npos);
  EXPECT_EQ(TItot, 0);
  EXPECT_EQ(TLtot, 0);
  EXPECT_EQ(DTtot, 0);
}

TEST_F(ReaderTest, SecondLoadStartsFromEmptyTables) {
  Script(basic_sprites() + "section: tiles\nname a\n");
  Load();
  ASSERT_EQ(TItot, 1);
  Script(basic_sprites());
  Load();
  // The first load left one tile. Both the count and the name lookup have to forget it, or "a"
  // would still give 0.
  EXPECT_EQ(TItot, 0);
  EXPECT_EQ(getnum4tile("a"), -1);
}

TEST_F(ReaderTest, ErrorReportListsTheLineAndFourMore) {
  // Line 9 (0-based) is the faulty one; it and the four after it are listed.
  // The templates come first so that the faulty line stays near the end.
  Script("section: characters\n"
         "name thing\n"
         "section: sprites\n"
         "s1 gfx/s1.cel\n"
         "section: sequences\n"
         "name a\n"
         "framelist:\n"
         "s1\n"
         "end\n"
         "quickname q\n"
         "tail1\n"
         "tail2\n",
         false);
  EXPECT_FATAL(Load(), error_re(9, "QN: QuickName sequences must be defined as:\r\n QUICKNAME "
                                   "sequence_name sprite_name") +
                           "\r\n" + re_quote("     9: quickname q\r\n    10: tail1\r\n    11: "
                                                 "tail2\r\n    12: \r\n\nPress a key to exit\n") +
                           "$");
}

TEST_F(ReaderTest, ErrorOnTheThirdLineListsLinesTwoToSix) {
  // One letter more than the limit, the shortest name that is refused.
  const std::string name(128, 'x');
  Script("section: sprites\ns1 gfx/s1.cel\nSECTION:\t" + name + "  # long\na\nb\n\nd\ne\n", false);
  EXPECT_FATAL(Load(), error_re(2, "This section name exceeds 127 letters") +
                           re_quote("\r\n     2: SECTION: " + name + "\r\n     3: a\r\n     4: b\r\n"
                                    "     5: \r\n     6: d\r\n\r\n" + name + "\r\n\n") +
                           "Press a key to exit\n$");
}

TEST_F(ReaderTest, ErrorOnTheLastLineListsOnlyIt) {
  std::string script =
      basic_sprites() + "section: characters\nname thing\nsection: tiles\nname t\nsequence nowhere";
  Script(script, false);
  // The whole report, from the blank lines that set it off to the key prompt.
  EXPECT_FATAL(Load(), re_quote("    Loading tiles..\n\n") + error_re(13, "Could not find sequence:") +
                           re_quote("\r\n    13: sequence nowhere\r\n\r\nnowhere\r\n\n"
                                    "Press a key to exit\n") +
                           "$");
}

// Stands in for the key press. It leaves a mark on standard error, so the test can see when the
// wait took place and need not block for input.
int say_key() {
  fprintf(stderr, "<key waited for>");
  return 0;
}

TEST_F(ReaderTest, ErrorWaitsForAKeyBeforeExiting) {
  Script(basic_sprites() + "section: tiles\nsolid\n");
  ResourceKeyWait = say_key;
  // Standard error is unbuffered, while the report goes through standard output. The mark comes
  // after the prompt only if the report was flushed before the wait.
  EXPECT_FATAL(Load(), "Press a key to exit\n<key waited for>$");
}

TEST_F(ReaderTest, OverlongSectionNameIsRefused) {
  Script(basic_sprites() + "section: " + std::string(128, 'x') + "\n");
  EXPECT_FATAL(Load(), error_re(9, "This section name exceeds 127 letters"));
  Script(basic_sprites() + "section: " + std::string(127, 'x') + "\n");
  Load();
  // The capitals show that section names are compared without regard to case, and the null
  // pointers that a caller may ask only whether a section exists.
  EXPECT_TRUE(ResourceSection(std::string(127, 'X').c_str(), nullptr, nullptr));
}

TEST_F(ReaderTest, LookupTablesAreRequired) {
  Script("section: sequences\nname a\nframelist:\nend\n");
  // The sequence has no frames, which is an error of its own. Expecting the sprite message shows
  // that the lookups are built before the frames are checked.
  EXPECT_FATAL(Load(), "No sprites.*Init_Lookups");
  Script("section: sprites\ns1 gfx/s1.cel\n");
  EXPECT_FATAL(Load(), "No sequences.*Init_Lookups");
}

TEST_F(ReaderTest, MissingScriptIsFatal) {
  EXPECT_FATAL(LoadResources("nothere.txt"), "Could not open text file:");
}

}  // namespace

namespace {

using LogTest = ResourcesTest;

// The whole boot log of a load touching every section this reader owns,
// byte for byte (the template section's own lines left out: they belong to
// the template loader).
TEST_F(LogTest, EveryProgressLineWithItsSpacing) {
  // Roof and light pictures are read during the load and a missing one is fatal, so both must
  // exist beforehand.
  Write("roof/r.cel", make_cel(4, 4));
  Write("light/l.cel", make_cel(4, 4));
  Script(basic_sprites() +
         "section: tiles\nname t\nsequence base\n"
         "section: tilelink\nname a\ntile t\nN a\n"
         "section: rooftiles\nroof/r.cel\n"
         "section: lightmaps\nlight/l.cel\n"
         "section: sounds\nding ding.wav\n"
         "section: music\ntune tune.mod\n"
         "section: tables\nname x\nkey=string\ndata=string\nlist:\na b\nend\n");
  Load();
  std::string kept;
  std::string log = Log();
  for (size_t at = 0; at < log.size();) {
    size_t nl = log.find('\n', at);
    // Cuts out one line together with its newline, so that kept can be compared byte for byte. A
    // last line without a newline is taken up to the end of the log.
    std::string line = log.substr(at, nl == std::string::npos ? std::string::npos : nl + 1 - at);
    at = nl == std::string::npos ? log.size() : nl + 1;
    if (line.find("characters") == std::string::npos) kept += line;
  }
  auto bytes = [](size_t n) { return std::to_string(n); };
  // The image sizes are taken from the loaded sprites and the entry sizes below from sizeof, so
  // the expected text follows the structures when they change.
  const int imagebytes = SPlist[0].image->size + SPlist[1].image->size + SPlist[2].image->size;
  // The 35 lines are 9 from basic_sprites, 22 from the sections added here and 4 from Script. The
  // order is the reader's own, not the script's: tables are written last but created third. Two
  // tilelinks are created for one name because entry 0 is reserved. The link "a" names itself to
  // the north without a matching south, which brings the BUG line.
  EXPECT_EQ(kept,
            "Reading game resource file..\n"
            "  Loading.. done.  35 lines\n"
            "  Purifying.. done.\n"
            "  Searching sections.. done.  10 sections\n"
            "  Parsing.. \n"
            "    Creating 3 sprite entries using " + bytes(3 * sizeof(SPRITE)) + " bytes\n"
            "    Creating 1 animation entries using " + bytes(sizeof(SEQUENCE)) + " bytes\n"
            "    Creating 1 lookup tables using " + bytes(sizeof(DATATABLE)) + " bytes\n"
            "    Creating 2 tilelinks using " + bytes(2 * sizeof(TILELINK)) + " bytes\n"
            "    Creating 1 sound entries " + bytes(sizeof(WAVEENTRY)) + " bytes allocated\n"
            "    Creating 1 music entries using " + bytes(sizeof(MUSICENTRY)) + " bytes\n"
            "    Rooftops..Finished\n"
            "\n"
            "    Lightmaps..\n"
            "Init lookups\n"
            "    Load sprites...\n"
            "    Done.  " + bytes(imagebytes) + " bytes of image data allocated\n"
            "    Animation sequences\n"
            "      Aftertouches...\n"
            "    Creating 1 tiles using " + bytes(sizeof(TILE)) + " bytes\n"
            "    Loading tiles..\n"
            "    User Lookup Tables\n"
            "    TileLinks\n"
            "BUG: TileLink 'a' has 'a' to North, but not vice-versa\n"
            "  Compilation finished.\n");
}

}  // namespace
