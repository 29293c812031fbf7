// SOUNDS, MUSIC, TABLES and the name lookups.

#include "fixture.h"

namespace {

using TablesTest = ResourcesTest;

// Checks the sound and music lists, the user lookup tables and the functions that turn a name into
// an index or an item. The scripts hold names that differ only in case, since the index lookups
// ignore case and must settle on the first entry. Lookups that find nothing return -1 or null, and
// some also leave a Bug() message, so the tests check Bugs() as well as the result. Wrong tables
// are fatal and are tried in death tests.
TEST_F(TablesTest, SoundsAndMusic) {
  Script(basic_sprites() +
         "section: sounds\n"
         "door door.wav nodrift\n"
         "lonely\n"
         "bell sfx/Bell.WAV NODRIFT extra\n"
         "hum hum.wav drift\n"
         "section: music\n"
         "Theme MUSIC/Theme.MOD loop\n"
         "quiet quiet.mod\n");
  Load();
  // "lonely" has no file and makes no entry, which moves "bell" up to index 1.
  ASSERT_EQ(Waves, 3);
  EXPECT_STREQ(wavtab[0].name, "door");
  EXPECT_STREQ(wavtab[0].file, "door.wav");
  EXPECT_EQ(wavtab[0].nodrift, 1);
  EXPECT_STREQ(wavtab[1].file, "sfx/Bell.WAV");  // sounds keep their case
  EXPECT_EQ(wavtab[1].nodrift, 1);
  // Only the word nodrift, in any case, sets the flag. Another third word is ignored without an
  // error.
  EXPECT_EQ(wavtab[2].nodrift, 0);
  // None of the wave files exists here. The load only records their names and leaves the samples
  // unset.
  EXPECT_EQ(wavtab[0].sample, nullptr);
  ASSERT_EQ(Songs, 2);
  EXPECT_STREQ(mustab[0].name, "Theme");
  // The path of a song is turned to lower case, but its name above keeps its capitals.
  EXPECT_STREQ(mustab[0].file, "music/theme.mod");
  EXPECT_EQ(mustab[0].loop, 1);
  EXPECT_EQ(mustab[1].loop, 0);
  EXPECT_EQ(getnum4sound("BELL"), 1);
  EXPECT_EQ(getnum4music("theme"), 0);
  // Sounds and music are separate lists: "door" is a sound and is not found among the songs.
  EXPECT_EQ(getnum4music("door"), -1);
}

// Three tables for the lookup test. The items are out of order on purpose, one list holds an empty
// line, and "Alpha" and "alpha" are both present to tell the case-blind lookups from the exact
// one.
const char *tables =
    "section: tables\n"
    "name numbers\n"
    "key=integer\n"
    "data=string\n"
    "key=string\n"  // the first key= wins
    "list:\n"
    "10 ten\n"
    "2 two words\n"
    "\n"
    "-5 minus\n"
    "end\n"
    "name Colours\n"
    "data=integer\n"
    "key=string\n"
    "list:\n"
    "red 1\n"
    "Alpha 2\n"
    "alpha 3\n"
    "blue 4\n"
    "end\n"
    "name words\n"
    "key=string\n"
    "data=string\n"
    "list:\n"
    "Alpha upper\n"
    "alpha lower\n"
    "end\n";

TEST_F(TablesTest, TablesAreSortedAndLookedUp) {
  Script(basic_sprites() + tables);
  Load();
  ASSERT_EQ(DTtot, 3);
  const DATATABLE &n = DTlist[0];
  EXPECT_STREQ(n.name, "numbers");
  EXPECT_EQ(n.keytype, 'i');
  EXPECT_EQ(n.datatype, 's');
  // The empty line in the list is not counted as an item.
  ASSERT_EQ(n.count, 3);
  // The script gives 10, 2, -5 and the table holds -5, 2, 10: integer keys are sorted by value.
  EXPECT_EQ(n.item[0].ikey, -5);
  EXPECT_EQ(n.item[1].ikey, 2);
  // The value is one word, so "two words" keeps only "two".
  EXPECT_STREQ(n.item[1].sdata, "two");
  EXPECT_EQ(n.item[2].ikey, 10);

  ASSERT_NE(GetTableName_i("NUMBERS", 10), nullptr);
  EXPECT_STREQ(GetTableName_i("numbers", 10)->sdata, "ten");
  EXPECT_EQ(GetTableName_i("numbers", 3), nullptr);
  EXPECT_EQ(GetTableName_i("nosuch", 3), nullptr);
  // GetTableName_i gives null for an unknown key and for an unknown table without a message,
  // unlike the two string lookups at the end of this test.
  EXPECT_TRUE(Bugs().empty());

  EXPECT_EQ(getnum4table("colours"), 1);
  ASSERT_NE(GetTableNum_s(1, "BLUE"), nullptr);
  EXPECT_EQ(GetTableNum_s(1, "BLUE")->idata, 4);
  EXPECT_EQ(GetTableNum_s(1, "green"), nullptr);
  // A table number outside the list, too high here and negative in the next line, gives null.
  EXPECT_EQ(GetTableNum_s(7, "blue"), nullptr);
  EXPECT_EQ(GetTableNum_i(-1, 2), nullptr);
  // Compares addresses, not text: the lookup leads to the table's own item.
  EXPECT_EQ(GetTableNum_i(0, 2)->sdata, n.item[1].sdata);

  // 'Alpha' and 'alpha' are one key to the case-blind lookups, two to
  // GetTableCase.
  DATAITEM *a = GetTableName_s("words", "ALPHA");
  // Which of the two twins is returned is left open here; only GetTableCase can choose between
  // them.
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(GetTableCase("words", "Alpha")->sdata, "upper");
  EXPECT_STREQ(GetTableCase("words", "alpha")->sdata, "lower");
  // No key is spelled exactly like this, so the exact lookup finds nothing although the case-blind
  // one above does.
  EXPECT_EQ(GetTableCase("words", "ALPHA"), nullptr);
  EXPECT_EQ(GetTableCase("colours", "red"), nullptr);  // integer values

  EXPECT_EQ(GetTableName_s("missing", "x"), nullptr);
  EXPECT_EQ(GetTableCase("missing", "x"), nullptr);
  // One message for each of the two lookups in the missing table. The earlier misses, on keys and
  // on table numbers, added none.
  ASSERT_EQ(Bugs().size(), 2u);
  EXPECT_EQ(Bugs()[0], "Get_Data: Cannot find table called 'missing' in section: tables\n");
}

TEST_F(TablesTest, NoTablesMeansNoLookups) {
  Script(basic_sprites());
  Load();
  EXPECT_EQ(getnum4table("anything"), -1);
  // Table number 0 is out of range too when there are no tables.
  EXPECT_EQ(GetTableNum_s(0, "x"), nullptr);
  EXPECT_EQ(GetTableNum_i(0, 1), nullptr);
}

TEST_F(TablesTest, ErrorTexts) {
  struct Case {
    const char *body;
    long line;  // from the first body line (line 10)
    const char *message;
    // Null means that the hint is not checked.
    const char *hint;
  } cases[] = {
      {"name\n", 0, "NA: This table has no name", nullptr},
      {"name t\nkey=string\ndata=string\nend\n", 0, "NA: This table has no LIST: entry!", "t"},
      {"name t\nkey=string\ndata=string\nlist:\na b\n", 0, "NA: This table has no END entry!",
       "t"},
      {"name t\ndata=string\nlist:\na b\nend\n", 0, "NA: Key type not set for this list", "t"},
      {"name t\nkey=string\nlist:\na b\nend\n", 0, "NA: List type not set for this list", "t"},
      {"name t\nkey=string\ndata=string\nend\nlist:\na b\n", 0,
       "NA: This table has no items at all!", "t"},
      {"list:\nname t\nkey=string\ndata=string\nlist:\na b\nend\n", 0,
       "LI: This table has no name", nullptr},
      {"name t\nkey=string\ndata=string\nlist:\na b\nend\nlist:\nc d\n", 6,
       "LI: This table has no name", nullptr},
      // Item errors point at the "list:" line.
      {"name t\nkey=string\ndata=string\nlist:\na b\nlonely\nend\n", 3,
       "LI: No item.  Tables must be <key> <item>", "t"},
      {"name t\nkey=string\ndata=string\nlist:\na b\nend\nend\n", 6,
       "EN: This END has no table NAME before it", nullptr},
  };
  for (const Case &c : cases) {
    Script(basic_sprites() + "section: tables\n" + c.body);
    std::string re = error_re(10 + c.line, c.message);
    if (c.hint) re += ".*\r\n" + re_quote(c.hint) + "\r\n";
    EXPECT_FATAL(Load(), re) << c.body;
  }
}

TEST_F(TablesTest, LookupsIgnoreCaseAndFindTheFirstOfTwins) {
  Script("section: sprites\n"
         "Hero gfx/s1.cel\n"
         "twin gfx/s2.cel\n"
         "TWIN gfx/s3.cel\n"
         "section: sequences\n"
         "quickname walk Hero\n"
         "quickname b twin\n"
         "quickname c TWIN\n"
         "quickname WALK twin\n");
  Load();
  // Entry 3 is spelled exactly "WALK", yet entry 0 wins because case is ignored and the first twin
  // counts.
  EXPECT_EQ(getnum4sequence("WALK"), 0);
  // The quick lookup and the plain walk of the list must agree, also where there are twins.
  EXPECT_EQ(getnum4sequence("Walk"), getnum4sequence_slow("walk"));
  EXPECT_EQ(getnum4sprite("twin"), 1);
  EXPECT_EQ(getnum4sprite_slow("TwIn"), 1);
  EXPECT_EQ(getnum4sprite("hero"), 0);
  // An empty or null name is a normal miss and gives -1.
  EXPECT_EQ(getnum4sprite(""), -1);
  EXPECT_EQ(getnum4sprite(nullptr), -1);
  EXPECT_EQ(getnum4sequence("zzz"), -1);
  EXPECT_EQ(SQlist[2].frame[0], &SPlist[1]);  // "TWIN" finds the first twin
  EXPECT_EQ(getnum4table_slow("x"), -1);
}

}  // namespace

namespace {

using TwinsTest = ResourcesTest;

// Every table's lookup ignores case and, of two entries with one name, gives
// the first, as a walk of the table would; an absent name gives -1.
TEST_F(TwinsTest, EveryLookupFindsTheFirstOfTwins) {
  Write("roof/r.cel", make_cel(4, 4));
  Script(basic_sprites() +
         "section: tiles\nname Mud\nname mud\nname MUD\n"
         "section: tilelink\nname Edge\nname EDGE\n"
         "section: rooftiles\nroof/r.cel\nROOF/R.CEL\n"
         "section: sounds\nBell a.wav\nbell b.wav\n"
         "section: music\nTune a.mod\nTUNE b.mod\n"
         "section: tables\n"
         "name Same\nkey=string\ndata=string\nlist:\na b\nend\n"
         "name same\nkey=string\ndata=string\nlist:\na c\nend\n");
  Load();
  struct Case {
    const char *what;
    // The lookups share one signature, so a single table of cases can drive them all.
    int (*lookup)(const char *);
    const char *name;
    int want;
  } cases[] = {
      {"tile", getnum4tile, "mUd", 0},          {"tile", getnum4tile, "clay", -1},
      {"tilelink", getnum4tilelink, "edge", 1}, {"tilelink", getnum4tilelink, "", -1},
      {"rooftile", getnum4rooftile, "Roof/R.cel", 1},
      {"rooftile", getnum4rooftile, "roof/none.cel", -1},
      {"sound", getnum4sound, "BELL", 0},       {"sound", getnum4sound, "gong", -1},
      {"music", getnum4music, "tune", 0},       {"music", getnum4music, nullptr, -1},
      {"table", getnum4table, "SAME", 0},       {"table", getnum4table_slow, "same", 0},
      {"table", getnum4table, "other", -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.lookup(c.name), c.want) << c.what << " " << (c.name ? c.name : "(null)");
  // Both tables hold the key "a". The value "b" shows that the first table was searched, since the
  // second would give "c".
  EXPECT_STREQ(GetTableName_s("same", "A")->sdata, "b");
}

TEST_F(TwinsTest, UnknownTableWithoutANameIsReportedSafely) {
  Script(basic_sprites() + "section: tables\nname t\nkey=string\ndata=string\nlist:\na b\nend\n");
  Load();
  EXPECT_EQ(GetTableName_s(nullptr, "a"), nullptr);
  EXPECT_EQ(GetTableCase(nullptr, "a"), nullptr);
  // Each call reports the unknown table once, and a null name is printed as "(null)".
  ASSERT_EQ(Bugs().size(), 2u);
  EXPECT_EQ(Bugs()[0], "Get_Data: Cannot find table called '(null)' in section: tables\n");
}

}  // namespace
