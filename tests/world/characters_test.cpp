// The CHARACTERS section: every keyword's effect and every error text.
#include <functional>

#include "worldfix.h"

namespace {

class CharactersTest : public WorldTest {
 protected:
  // Loads one template "t" whose body is `body` (after the standard ones).
  OBJECT *One(const std::string &body) {
    // The sequences must exist before the section is loaded, because the facing keywords look them
    // up by name and a template without any takes the first one.
    ResetWorld();
    BuildSequences();
    LoadCharacters(std::string("SECTION: CHARACTERS\nname t\n") + body + "\n");
    Map(8, 8);
    return &CHlist[0];
  }
};

// A row pairs the body of a template, which may be several lines, with a test of the template it
// produces. The body is also what a failure prints.
struct Effect {
  const char *body;
  std::function<bool(OBJECT *)> check;
};

// Flags are mostly compared with == rather than masked, so a keyword that set an extra flag would
// fail as well. Some rows fix how bad or repeated input is taken: "quantity lots" gives 1 and
// "light bright" gives 0 without stopping the load, the second IfUsed replaces the first, and male
// clears what female set.
TEST_F(CharactersTest, KeywordEffects) {
  // Order matters where a body has more than one line. The contains row fills the list to its
  // limit of eight and looks at the last slot, index 7; a ninth item is an error, covered in
  // ErrorTexts. The row with an empty body shows that resurrect defaults to the template's own
  // name, while no_resurrect stores "-".
  const Effect effects[] = {
      {"hp 7", [](OBJECT *t) { return t->stats->hp == 7; }},
      {"max_hp 9", [](OBJECT *t) { return t->maxstats->hp == 9; }},
      {"dexterity 3", [](OBJECT *t) { return t->stats->dex == 3; }},
      {"max_dexterity 4", [](OBJECT *t) { return t->maxstats->dex == 4; }},
      {"strength 5", [](OBJECT *t) { return t->stats->str == 5; }},
      {"max_strength 6", [](OBJECT *t) { return t->maxstats->str == 6; }},
      {"intelligence 8", [](OBJECT *t) { return t->stats->intel == 8; }},
      {"max_intelligence 2", [](OBJECT *t) { return t->maxstats->intel == 2; }},
      {"weight 40", [](OBJECT *t) { return t->stats->weight == 40; }},
      {"damage 3", [](OBJECT *t) { return t->stats->damage == 3; }},
      {"armour 2", [](OBJECT *t) { return t->stats->armour == 2; }},
      {"ARMOR 3", [](OBJECT *t) { return t->stats->armour == 3; }},
      {"max_damage 4", [](OBJECT *t) { return t->maxstats->damage == 4; }},
      {"max_armour 5", [](OBJECT *t) { return t->maxstats->armour == 5; }},
      {"max_armor 6", [](OBJECT *t) { return t->maxstats->armour == 6; }},
      {"karma -2", [](OBJECT *t) { return t->stats->karma == -2; }},
      {"bulk 11", [](OBJECT *t) { return t->stats->bulk == 11; }},
      {"max_bulk 12", [](OBJECT *t) { return t->maxstats->bulk == 12; }},
      {"range 13", [](OBJECT *t) { return t->stats->range == 13; }},
      {"max_range 14", [](OBJECT *t) { return t->maxstats->range == 14; }},
      {"speed 15", [](OBJECT *t) { return t->maxstats->speed == 15 && t->stats->speed == 0; }},
      {"level 16", [](OBJECT *t) { return t->stats->level == 16; }},
      {"proximity", [](OBJECT *t) { return t->stats->radius == EggDistance; }},
      {"radius 4", [](OBJECT *t) { return t->stats->radius == 4; }},
      {"left anim\nright wide\nup long\ndown tallseq",
       [](OBJECT *t) {
         // The facings are stored as 0 up, 1 down, 2 left and 3 right, which is not the order of
         // the keywords in this body. Four different sequences are used so that a swapped pair
         // shows up.
         return t->dir[2] == SEQ_ANIM && t->dir[3] == SEQ_WIDE && t->dir[0] == SEQ_LONG &&
                t->dir[1] == SEQ_TALL;
       }},
      {"description \"A \"fine\" sword\"",
       [](OBJECT *t) { return !strcmp(t->desc, "A \"fine\" sword"); }},
      {"short \"runs to the end", [](OBJECT *t) { return !strcmp(t->shortdesc, "runs to the end"); }},
      {"race \"elf kind\"", [](OBJECT *t) { return !strcmp(t->labels->race, "elf kind"); }},
      {"rank town guard", [](OBJECT *t) { return !strcmp(t->labels->rank, "town guard"); }},
      {"party rebels", [](OBJECT *t) { return !strcmp(t->labels->party, "rebels"); }},
      {"IfUsed first\nIfUsed second", [](OBJECT *t) { return !strcmp(t->funcs->use, "second"); }},
      {"IfTriggered trap",
       [](OBJECT *t) { return !strcmp(t->funcs->stand, "trap") && (t->flags & IS_TRIGGER); }},
      {"IfKilled a", [](OBJECT *t) { return !strcmp(t->funcs->kill, "a"); }},
      {"IfDead b", [](OBJECT *t) { return !strcmp(t->funcs->kill, "b"); }},
      {"IfLooked c", [](OBJECT *t) { return !strcmp(t->funcs->look, "c"); }},
      {"IfLookedAt d", [](OBJECT *t) { return !strcmp(t->funcs->look, "d"); }},
      {"IfLook e", [](OBJECT *t) { return !strcmp(t->funcs->look, "e"); }},
      {"IfHurt f", [](OBJECT *t) { return !strcmp(t->funcs->hurt, "f"); }},
      {"IfDamaged g", [](OBJECT *t) { return !strcmp(t->funcs->hurt, "g"); }},
      {"Init h", [](OBJECT *t) { return !strcmp(t->funcs->init, "h"); }},
      {"OnInit i", [](OBJECT *t) { return !strcmp(t->funcs->init, "i"); }},
      {"IfWield j", [](OBJECT *t) { return !strcmp(t->funcs->wield, "j"); }},
      {"IfWielded k", [](OBJECT *t) { return !strcmp(t->funcs->wield, "k"); }},
      {"IfHorrified l", [](OBJECT *t) { return !strcmp(t->funcs->horror, "l"); }},
      {"", [](OBJECT *t) { return !strcmp(t->funcs->resurrect, "t"); }},
      {"resurrect_as ghost", [](OBJECT *t) { return !strcmp(t->funcs->resurrect, "ghost"); }},
      {"resurrect_to m", [](OBJECT *t) { return !strcmp(t->funcs->resurrect, "m"); }},
      {"no_resurrect", [](OBJECT *t) { return !strcmp(t->funcs->resurrect, "-"); }},
      {"Attack n", [](OBJECT *t) { return !strcmp(t->funcs->attack, "n"); }},
      {"user1 o\nuser2 p",
       [](OBJECT *t) { return !strcmp(t->funcs->user1, "o") && !strcmp(t->funcs->user2, "p"); }},
      {"light 3", [](OBJECT *t) { return t->light == 3; }},
      {"light bright", [](OBJECT *t) { return t->light == 0; }},
      {"setsolid h 1 2 3 4",
       [](OBJECT *t) {
         // The four numbers are x, y, width and height in that order; all differ here, so an
         // exchange of two would be seen. The polarity letter picks the entry and may be in either
         // case, as the rows with h and V show.
         const AREARECT &r = t->solid[AREA_H];
         return r.x == 1 && r.y == 2 && r.w == 3 && r.h == 4;
       }},
      {"subsolid V 0 0 2 1", [](OBJECT *t) { return t->solid[AREA_V].w == 2; }},
      {"setarea v 0 1 2 2", [](OBJECT *t) { return t->active[AREA_V].y == 1; }},
      {"setactive h 0 0 5 1", [](OBJECT *t) { return t->active[AREA_H].w == 5; }},
      {"SetActiveArea H 0 0 6 1", [](OBJECT *t) { return t->active[AREA_H].w == 6; }},
      {"schedule 10 00 sleep", [](OBJECT *t) { return t->schedule == nullptr; }},
      {"solid", [](OBJECT *t) { return t->flags == IS_SOLID; }},
      {"will_open", [](OBJECT *t) { return t->flags == CAN_OPEN; }},
      {"blocklight", [](OBJECT *t) { return t->flags == DOES_BLOCKLIGHT; }},
      {"blockslight", [](OBJECT *t) { return t->flags == DOES_BLOCKLIGHT; }},
      {"invisible", [](OBJECT *t) { return t->flags == IS_INVISIBLE; }},
      {"system", [](OBJECT *t) { return t->flags == IS_SYSTEM; }},
      {"hidden", [](OBJECT *t) { return t->flags == (IS_SHADOW | IS_INVISIBLE); }},
      {"translucent", [](OBJECT *t) { return t->flags == IS_TRANSLUCENT; }},
      {"window", [](OBJECT *t) { return t->flags == (IS_OVERLAY | DOES_BLOCKLIGHT); }},
      {"fixed", [](OBJECT *t) { return t->flags == IS_FIXED; }},
      {"container", [](OBJECT *t) { return t->flags == IS_CONTAINER; }},
      {"wielded", [](OBJECT *t) { return t->flags == CAN_WIELD; }},
      {"tabletop", [](OBJECT *t) { return t->flags == (IS_TABLETOP | IS_SOLID); }},
      {"spikeproof", [](OBJECT *t) { return t->flags == IS_SPIKEPROOF; }},
      {"person", [](OBJECT *t) { return t->flags == IS_PERSON; }},
      {"quantity", [](OBJECT *t) { return t->flags == IS_QUANTITY && t->stats->quantity == 1; }},
      {"quantity 50", [](OBJECT *t) { return t->stats->quantity == 50; }},
      {"quantity lots", [](OBJECT *t) { return t->stats->quantity == 1; }},
      {"boat", [](OBJECT *t) { return t->flags == IS_BOAT; }},
      {"shadow", [](OBJECT *t) { return t->flags == IS_SHADOW; }},
      {"decorative", [](OBJECT *t) { return t->flags == 0 && t->user->decorstate == 1; }},
      {"horrific", [](OBJECT *t) { return t->flags == IS_HORRIBLE; }},
      {"Conversation talk/guard.txt",
       [](OBJECT *t) { return !strcmp(t->funcs->talk, "talk/guard.txt") && t->funcs->tcache == 1; }},
      {"contains a\ncontains b\ncontains c\ncontains d\ncontains e\ncontains f\ncontains g\n"
       "contains h",
       [](OBJECT *t) { return t->funcs->ncontents == 8 && !strcmp(t->funcs->contents[7], "h"); }},
      {"fragile", [](OBJECT *t) { return t->flags == IS_FRAGILE; }},
      {"female\nmale", [](OBJECT *t) { return t->stats->npcflags == 0; }},
      {"female", [](OBJECT *t) { return t->stats->npcflags == IS_FEMALE; }},
      {"know_name", [](OBJECT *t) { return t->stats->npcflags == KNOW_NAME; }},
      {"is_hero", [](OBJECT *t) { return t->stats->npcflags == IS_HERO; }},
      {"cant_eat", [](OBJECT *t) { return t->stats->npcflags == CANT_EAT; }},
      {"cant_drink", [](OBJECT *t) { return t->stats->npcflags == CANT_DRINK; }},
      {"wont_shut_doors", [](OBJECT *t) { return t->stats->npcflags == NOT_CLOSE_DOOR; }},
      {"wont_open_doors", [](OBJECT *t) { return t->stats->npcflags == NOT_OPEN_DOOR; }},
      {"link_to_npc", [](OBJECT *t) { return t->stats->npcflags == IS_SYMLINK; }},
      {"link_to_other_npc", [](OBJECT *t) { return t->stats->npcflags == IS_SYMLINK; }},
      {"link_to_another_npc", [](OBJECT *t) { return t->stats->npcflags == IS_SYMLINK; }},
      {"symlink", [](OBJECT *t) { return t->stats->npcflags == IS_SYMLINK; }},
      {"biological", [](OBJECT *t) { return t->stats->npcflags == IS_BIOLOGICAL; }},
      {"guard", [](OBJECT *t) { return t->stats->npcflags == IS_GUARD; }},
      {"spawned", [](OBJECT *t) { return t->stats->npcflags == 0x200; }},
  };
  for (const Effect &e : effects) {
    // The world is reset and loaded again for each row, so nothing set by one keyword can satisfy
    // the check of the next. The pointer is fetched anew each time and not kept past its row.
    OBJECT *t = One(e.body);
    EXPECT_TRUE(e.check(t)) << "body: " << e.body;
  }
}

// A template with only a name must still have usable fields: placeholder texts, -1 for the
// activity and the function caches checked here, and null for the schedule and the wielded object.
TEST_F(CharactersTest, Defaults) {
  OBJECT *t = One("");
  EXPECT_STREQ(t->name, "t");
  EXPECT_STREQ(t->personalname, "-");
  EXPECT_STREQ(t->desc, "No description");
  EXPECT_STREQ(t->shortdesc, "No description");
  // EXPECT_EQ on character pointers compares addresses, so race must be the shared NOTHING pointer
  // itself, not a string with equal text.
  EXPECT_EQ(t->labels->race, NOTHING);
  EXPECT_EQ(t->labels->location, nullptr);
  EXPECT_EQ(t->activity, -1);
  EXPECT_EQ(t->funcs->ucache, -1);
  EXPECT_EQ(t->funcs->hrcache, -1);
  // Again an address comparison: suse has to point at the use slot of the same template, so that a
  // change to one is seen through the other.
  EXPECT_EQ(t->funcs->suse, t->funcs->use);
  EXPECT_EQ(t->dir[0], 0);  // the project's first sequence in every facing
  EXPECT_EQ(t->dir[3], 0);
  EXPECT_EQ(t->schedule, nullptr);
  EXPECT_EQ(t->wield, nullptr);
}

// The whole rest of the line is the name, inner blanks included, while blanks around it are
// dropped: "name  lamp " gives "lamp". Templates take indexes in the order of their name lines,
// and an empty line between them adds none.
TEST_F(CharactersTest, NamesMayHoldBlanksAndTemplatesFillInOrder) {
  ResetWorld();
  BuildSequences();
  LoadCharacters("SECTION: characters\nNAME big red door\nsolid\nname key\n\nname  lamp \nlight 2\n");
  // An assertion rather than an expectation, since the checks below index CHlist up to 2.
  ASSERT_EQ(CHtot, 3);
  EXPECT_STREQ(CHlist[0].name, "big red door");
  EXPECT_TRUE(CHlist[0].flags & IS_SOLID);
  EXPECT_STREQ(CHlist[2].name, "lamp");
  EXPECT_EQ(CHlist[2].light, 2);
  // Both lookups ignore case and answer -1 when there is no such name; the slow one is also given
  // a null pointer.
  EXPECT_EQ(getnum4char("BIG RED DOOR"), 0);
  EXPECT_EQ(getnum4char("Lamp"), 2);
  EXPECT_EQ(getnum4char("nothing"), -1);
  EXPECT_EQ(getnum4char_slow("KEY"), 1);
  EXPECT_EQ(getnum4char_slow(nullptr), -1);
  Map(8, 8);
}

// With skip_unk set, loading goes on past a keyword that would otherwise end the program, and the
// lines after it still take effect.
TEST_F(CharactersTest, UnknownKeywordsCanBeSkipped) {
  skip_unk = 1;
  OBJECT *t = One("sparkle\nhp 3");
  // The flag is global, so it is put back before anything is checked; left set, it would make the
  // unknown keyword case in ErrorTexts load without an error.
  skip_unk = 0;
  EXPECT_EQ(t->stats->hp, 3);
}

// Message and hint are joined into a regular expression, so characters special there need a
// backslash, as in the \\[H or V\\] row.
struct ErrorCase {
  const char *text;  // the whole section
  int line;
  const char *message;
  const char *hint;  // or null
};

TEST_F(CharactersTest, ErrorTexts) {
  const ErrorCase cases[] = {
      {"SECTION: CHARACTERS\nname\n", 1, "NA: This character has no name", nullptr},
      {"SECTION: CHARACTERS\nhp 3\nname a\n", 1, "NA: The character's name must come first", nullptr},
      {"SECTION: CHARACTERS\nname abcdefghijklmnopqrstuvwxyz0123456\n", 1,
       "This name exceeds 31 letters", "abcdefghijklmnopqrstuvwxyz0123456"},
      {"SECTION: CHARACTERS\nname a\nhp lots\n", 2, "The character's health must be a number.", nullptr},
      {"SECTION: CHARACTERS\nname a\nmax_hp\n", 2, "The character's maximum health must be a number.",
       nullptr},
      {"SECTION: CHARACTERS\nname a\nweight x\n", 2, "The character's weight must be a number.", nullptr},
      {"SECTION: CHARACTERS\nname a\nkarma x\n", 2, "The karma it adds/subtracts must be a number.",
       nullptr},
      {"SECTION: CHARACTERS\nname a\nmax_bulk x\n", 2, "The object's bulk capacity must be a number.",
       nullptr},
      {"SECTION: CHARACTERS\nname a\nspeed x\n", 2, "The object's speed must be a number.", nullptr},
      {"SECTION: CHARACTERS\nname a\nradius x\n", 2, "The object's radius must be a number.", nullptr},
      {"SECTION: CHARACTERS\nname a\nleft nosuch\n", 2, "Could not find sequence:", "nosuch"},
      {"SECTION: CHARACTERS\nname a\ndescription plain\n", 2, "Invalid string", "plain"},
      {"SECTION: CHARACTERS\nname a\nshort plain\n", 2, "Invalid string", "plain"},
      {"SECTION: CHARACTERS\nname a\nbehave x\nbehaviour y\n", 2, "Cannot find script function", "x"},
      {"SECTION: CHARACTERS\nname a\nsetsolid x 0 0 2 1\n", 2,
       "Partly-solid objects must be declared with a polarity and four numbers:", "x"},
      {"SECTION: CHARACTERS\nname a\nsetsolid h 0 0 two 1\n", 2,
       "Partly-solid objects must be declared with a polarity and four numbers:\r\nSETSOLID \\[H or V\\] <x offset> <y offset> <width> <height>", "two"},
      {"SECTION: CHARACTERS\nname a\nsetsolid h 0 0 300 1\n", 2,
       "Partly-solid objects must be declared", "300"},
      {"SECTION: CHARACTERS\nname a\nsetarea q 0 0 2 1\n", 2,
       "Objects with Active Areas must be declared with a polarity and four numbers:", "q"},
      {"SECTION: CHARACTERS\nname a\npost_overlay\n", 2, "Post Overlay is moved to Section: Sequences",
       "post_overlay"},
      {"SECTION: CHARACTERS\nname a\nchimney\n", 2, "OnRoof/Chimney is moved to Section: Sequences",
       "chimney"},
      {"SECTION: CHARACTERS\nname a\non_roof\n", 2, "OnRoof/Chimney is moved to Section: Sequences",
       "on_roof"},
      {"SECTION: CHARACTERS\nname a\ncontains 1\ncontains 2\ncontains 3\ncontains 4\ncontains 5\n"
       "contains 6\ncontains 7\ncontains 8\ncontains 9\n",
       10, "This character has more than 8 initial items", "9"},
      {"SECTION: CHARACTERS\nname a\nsparkle\n", 2, "Unknown keyword:", "sparkle"},
      {"SECTION: CHARACTERS\nname a\nIfUsed abcdefghijklmnopqrstuvwxyz0123456\n", 2,
       "This function name exceeds 31 letters", "abcdefghijklmnopqrstuvwxyz0123456"},
  };
  for (const ErrorCase &c : cases) {
    std::string want = "at line " + std::to_string(c.line) + ": [\r\n]*" + c.message;
    if (c.hint) want = want + "(.|\n)*" + c.hint;
    // The block runs in a child process, so the exit, the changed ilog_printf and the reloaded
    // world do not reach later cases. EXPECT_EXIT matches what the child writes to standard error,
    // hence StdoutToStderr before anything is printed.
    EXPECT_EXIT(
        {
          StdoutToStderr();
          ilog_printf = ilog_text;
          ResetWorld();
          BuildSequences();
          LoadCharacters(c.text);
        },
        testing::ExitedWithCode(1), want)
        << c.text;
  }
}

// One pass counts the templates, the other fills them in. The second name is written NAME to show
// that counting ignores case too.
TEST_F(CharactersTest, BothPassesReportOnTheConsole) {
  ResetWorld();
  BuildSequences();
  // The capture has to be in place before the load, which prints while it works.
  PrinterCapture cap;
  LoadCharacters("SECTION: CHARACTERS\nname a\nNAME b\n");
  // The size is that of three objects for two characters: room is made for one entry more than the
  // count.
  const std::string head = "    Creating 2 characters using " +
                           std::to_string(3 * sizeof(OBJECT)) + " bytes\n    Setting up characters";
  // Stops the test on a mismatch, because substr below throws when the text is shorter than the
  // expected head.
  ASSERT_EQ(cap.text().compare(0, head.size(), head), 0) << cap.text();
  std::string rest = cap.text().substr(head.size());
  // The first character that is not a dot must be the last one, the line feed checked next: for
  // "..\n" both sides are 2. The number of dots is left open.
  EXPECT_EQ(rest.find_first_not_of('.'), rest.size() - 1) << rest;  // progress dots only
  EXPECT_EQ(rest.back(), '\n');
}

// Every keyword that takes a number names its own field when the value is
// not one.
TEST_F(CharactersTest, EveryNumberKeywordHasItsOwnErrorText) {
  // The two spellings of armour and their max forms share one text, as do range and max_range, so
  // those rows cannot tell the keywords apart by message alone.
  const struct {
    const char *keyword, *message;
  } rows[] = {
      {"hp", "The character's health must be a number."},
      {"max_hp", "The character's maximum health must be a number."},
      {"dexterity", "The character's dexterity must be a number."},
      {"max_dexterity", "The character's maximum dexterity must be a number."},
      {"strength", "The character's strength must be a number."},
      {"max_strength", "The character's maximum strength must be a number."},
      {"intelligence", "The character's intelligence must be a number."},
      {"max_intelligence", "The character's maximum intelligence must be a number."},
      {"weight", "The character's weight must be a number."},
      {"damage", "The damage it causes must be a number."},
      {"armour", "The armour value must be a number."},
      {"armor", "The armour value must be a number."},
      {"max_damage", "The maximum damage it causes must be a number."},
      {"max_armour", "The armour value must be a number."},
      {"max_armor", "The armour value must be a number."},
      {"karma", "The karma it adds/subtracts must be a number."},
      {"bulk", "The object's bulk must be a number."},
      {"max_bulk", "The object's bulk capacity must be a number."},
      {"range", "The weapon's range must be a number."},
      {"max_range", "The weapon's range must be a number."},
      {"speed", "The object's speed must be a number."},
      {"level", "The object's level must be a number."},
      {"radius", "The object's radius must be a number."},
  };
  for (const auto &r : rows) {
    std::string text = std::string("SECTION: CHARACTERS\nname a\n") + r.keyword + " many\n";
    // Each row ends the program at its error, so each needs a child process of its own.
    EXPECT_EXIT(
        {
          StdoutToStderr();
          ilog_printf = ilog_text;
          ResetWorld();
          BuildSequences();
          LoadCharacters(text);
        },
        testing::ExitedWithCode(1), std::string("at line 2: [\r\n]*") + r.message)
        << r.keyword;
  }
}

TEST_F(CharactersTest, ASecondBehaviourIsRefused) {
  // Behaviour names resolve through the area editor's rule here (every name
  // is function 0), so only the duplicate can fail.
  strcpy(editarea, "t");
  EXPECT_EXIT(
      {
        StdoutToStderr();
        ilog_printf = ilog_text;
        One("behave walk\nbehaviour run");
      },
      testing::ExitedWithCode(1), "at line 3: Multiple initial behaviours not supported");
  // The same first line alone loads, which shows that the error above came from the second one.
  OBJECT *t = One("behave walk");
  // The area name is global and is cleared as soon as the load is done; otherwise later function
  // lookups would go on answering 0 for any name.
  editarea[0] = 0;
  EXPECT_EQ(t->activity, 0);
}

}  // namespace

namespace {

// Compares the index with the plain walk on 300 templates whose names mix digits and letter case.
TEST_F(CharactersTest, IndexedLookupAgreesWithTheWalk) {
  std::string text = "SECTION: CHARACTERS\n";
  std::vector<std::string> names;
  for (int k = 0; k < 300; k++) {
    // 7919 and 1000 have no common factor, so the remainders for k below 300 are all different and
    // no name occurs twice. They also come unsorted: k = 0, 1, 2, 3 give T0Y, T919x, T838x and
    // T757Y.
    std::string n = "T" + std::to_string((k * 7919) % 1000) + (k % 3 ? "x" : "Y");
    names.push_back(n);
    text += "name " + n + "\n";
  }
  ResetWorld();
  BuildSequences();
  LoadCharacters(text);
  Map(8, 8);
  for (const std::string &n : names) {
    // The index is asked in capitals and the walk with the name as written, so both must ignore
    // case to agree.
    std::string upper = n;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char &c : upper) c = (char)toupper((unsigned char)c);
    int fast = getnum4char(upper.c_str());
    // Guards the array access below, which would read before CHlist if the name were not found.
    ASSERT_GE(fast, 0) << n;
    EXPECT_EQ(istricmp(CHlist[fast].name, n.c_str()), 0);
    EXPECT_EQ(fast, getnum4char_slow(n.c_str()));
  }
  // T5 is only the beginning of a name such as T514Y, from k = 6, so a lookup that accepted a
  // prefix would fail here.
  EXPECT_EQ(getnum4char("T5"), -1);
  EXPECT_EQ(getnum4char(nullptr), -1);
}

// Building the lookups with no templates ends the program with status 1, and the message names the
// function that refused. CHtot is set to zero in the child only, so the count in the test process
// does not change.
TEST_F(CharactersTest, LookupsNeedTemplates) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        CHtot = 0;
        Init_Lookups();
      },
      testing::ExitedWithCode(1), "No characters(.|\n)*Init_Lookups");
}

}  // namespace
