// The runner driven by keys without a display: which pages it draws, which
// links it offers, what it reports and what it remembers.
#include <allegro.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "convfix.h"
#include "support/celwrite.h"
#include "support/recordbytes.h"
#include "core/settings.h"
#include "media/media.h"

namespace {

class Runner : public ConvTest {};

// Two pages that lead to each other and out.
const char *const kTwoPages = R"([page="start"]
Hello $PLAYER.
[link="Who are you?"]
[linkto="who"]
[link="Goodbye"]
[linkto="exit"]
[endpage]
[page="who"]
I am $NAME.
[link="Back"]
[linkto="start"]
[endpage]
)";

TEST_F(Runner, LinksArePickedByNumberAndLeadToTheirPages) {
  Shown r = Converse(kTwoPages, {KEY_1, KEY_1, KEY_1});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.Pages(), "start who start");
  ASSERT_EQ(r.choices.size(), 3u);
  EXPECT_EQ(r.choices[0], "1 Who are you? -> who");
  EXPECT_EQ(r.choices[1], "1 Back -> start");
  // Back on the start page the chosen "who" link is gone: "Goodbye" is now 1.
  EXPECT_EQ(r.choices[2], "1 Goodbye -> exit") << r.Links();
  EXPECT_EQ(r.texts[0], "Hello Rob.  ");
  EXPECT_EQ(r.texts[1], "I am Mira.  ");
  EXPECT_EQ(NPC_WasRead(speaker, "who"), 1);
  EXPECT_EQ(NPC_WasRead(speaker, "start"), 1);
  EXPECT_TRUE(Bugs().empty()) << Bugs()[0];
}

TEST_F(Runner, KeysWithoutALinkAreIgnored) {
  Shown r = Converse(kTwoPages, {KEY_5, KEY_A, KEY_2});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.Pages(), "start");
  EXPECT_EQ(r.choices[0], "2 Goodbye -> exit");
}

TEST_F(Runner, TheTenthLinkIsNumberedZeroAndTheEleventhIsRefused) {
  std::string text = "[page=\"start\"]\n";
  for (int i = 1; i <= 11; i++)
    text += "[link=\"Link " + std::to_string(i) + "\"]\n[linkto=\"p" + std::to_string(i) + "\"]\n";
  text += "[endpage]\n[page=\"p10\"]\n[right=\"exit\"]\n[endpage]\n";
  Shown r = Converse(text, {KEY_0, KEY_RIGHT});
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(r.links.size(), 10u);
  EXPECT_EQ(r.links[9], "0 Link 10");
  EXPECT_EQ(r.choices[0], "0 Link 10 -> p10");
  EXPECT_EQ(r.Pages(), "start p10");
  EXPECT_TRUE(BugSeen("Too many links in page 'start' in talk/test.txt:22"));
}

TEST_F(Runner, ChosenLinksGoUnlessAlwaysAndOnceDropsReadPages) {
  const char *text = R"([page="start"]
[link="Ask again"]
[linkto="again"]
[always]
[link="Ask once"]
[linkto="onceonly"]
[once]
[link="Leave"]
[linkto="exit"]
[endpage]
[page="again"]
[nextpage="start"]
[endpage]
[page="onceonly"]
[nextpage="start"]
[endpage]
)";
  // "always": picked again and again, far more often than the file has
  // pages; the chosen list takes each name once and never overflows.
  std::vector<int> keys;
  for (int i = 0; i < 40; i++) keys.insert(keys.end(), {KEY_1, KEY_SPACE});
  keys.insert(keys.end(), {KEY_2, KEY_SPACE, KEY_2});
  Shown r = Converse(text, keys);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.choices.back(), "2 Leave -> exit") << "the once link was chosen and went";
  EXPECT_EQ(r.choices[r.choices.size() - 2], "2 Ask once -> onceonly");
  // Next time the once link is not even listed: its page was read.
  r = Converse("", {KEY_2});
  EXPECT_EQ(r.Links(), "1 Ask again | 2 Leave");
}

TEST_F(Runner, AlternativeTextAndPageOnceThePageWasRead) {
  const char *text = R"([page="start"]
[link="Tell me of the well"]
[linkto="well"]
[always]
[alt_link="Tell me of the well again"]
[alt_linkto="well2"]
[link="Bye"]
[linkto="exit"]
[endpage]
[page="well"]
It is deep.
[nextpage="start"]
[endpage]
[page="well2"]
I told you: deep.
[nextpage="start"]
[endpage]
)";
  Shown r = Converse(text, {KEY_1, KEY_SPACE, KEY_1, KEY_SPACE, KEY_2});
  EXPECT_EQ(r.Pages(), "start well start well2 start");
  EXPECT_EQ(r.links[0], "1 Tell me of the well");
  EXPECT_EQ(r.links[2], "1 Tell me of the well again");
  // Another player has not read it.
  OBJECT *stranger = Give(speaker, "hero");
  player = stranger;
  r = Converse("", {KEY_2});
  EXPECT_EQ(r.links[0], "1 Tell me of the well");

  // Without "always": the link goes once its own page was chosen, but not
  // when its alternative page was, since only the page followed counts.
  player = hero;
  std::string once = text;
  once.erase(once.find("[always]\n"), 9);
  r = Converse(once, {KEY_1, KEY_SPACE, KEY_1, KEY_SPACE, KEY_2});
  EXPECT_EQ(r.Pages(), "start well2 start well2 start");
  player = stranger;
  r = Converse("", {KEY_1, KEY_SPACE, KEY_1});
  EXPECT_EQ(r.Pages(), "start well start") << r.Links();
  EXPECT_EQ(r.choices.back(), "1 Bye -> exit");
}

TEST_F(Runner, GotoFollowsAConditionAndChainsOfTests) {
  const char *text = R"([page="start"]
[if met][goto="again"]
[if met][if_not angry]Shown only when met and not angry
First time.
[set met]
[nextpage="exit"]
[endpage]
[page="again"]
Welcome back.
[nextpage="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_SPACE});
  EXPECT_EQ(r.Pages(), "start");
  EXPECT_EQ(Get_tFlag("met"), 1);
  r = Converse("", {KEY_SPACE});
  EXPECT_EQ(r.Pages(), "start again");
  EXPECT_EQ(r.texts[0], "Welcome back.");
  EXPECT_EQ(r.result, 1);
}

TEST_F(Runner, AppendDrawsAnotherPageInPlace) {
  const char *text = R"([page="start"]
Top
[append="common"]
Bottom
[endpage]
[page="common"]
Shared
[link="Bye"]
[linkto="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_1});
  EXPECT_EQ(r.texts.size(), 3u);
  EXPECT_EQ(r.texts[0] + "," + r.texts[1] + "," + r.texts[2], "Top,Shared,Bottom");
  EXPECT_EQ(r.Links(), "1 Bye");
  EXPECT_EQ(r.result, 1);
}

TEST_F(Runner, RandomPageGoesToOneOfTheNumberedPages) {
  const char *text = R"([page="start"]
[random_page="fight" 1 3]
[endpage]
[page="fight00"]
[nextpage="exit"]
[endpage]
[page="fight01"]
[nextpage="exit"]
[endpage]
[page="fight02"]
[nextpage="exit"]
[endpage]
)";
  std::set<std::string> reached;
  for (int i = 0; i < 30; i++) {
    Shown r = Converse(i == 0 ? text : "", {KEY_SPACE});
    ASSERT_EQ(r.pages.size(), 2u);
    reached.insert(r.pages[1]);
  }
  EXPECT_EQ(reached, (std::set<std::string>{"fight00", "fight01", "fight02"}));
}

// Switches that lead back to themselves would never wait for a key.
TEST_F(Runner, PagesThatSwitchForEverEndWithAReport) {
  struct Case {
    const char *text, *bug;
  } cases[] = {
      {"[page=\"start\"]\n[goto=\"start\"]\n[endpage]\n", "More than 64 page switches without input"},
      {"[page=\"start\"]\n[goto=\"b\"]\n[endpage]\n[page=\"b\"]\n[goto=\"start\"]\n[endpage]\n",
       "More than 64 page switches without input"},
      {"[page=\"start\"]\n[random_page=\"start\" 0 1]\n[endpage]\n[page=\"start00\"]\n[goto=\"start\"]\n[endpage]\n",
       "More than 64 page switches without input"},
      {"[page=\"start\"]\nAgain\n[append=\"start\"]\n[endpage]\n", "Pages appended more than 64 deep"},
  };
  for (const Case &c : cases) {
    Shown r = Converse(c.text, {});
    EXPECT_EQ(r.result, 0) << c.text;
    EXPECT_TRUE(BugSeen(c.bug)) << c.text;
  }
}

TEST_F(Runner, APageWithoutLinksSaysSoAndEndsWithAnError) {
  Shown r = Converse("[page=\"start\"]\nJust words.\n[endpage]\n", {KEY_SPACE});
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(BugSeen("No links for page 'start' in 'talk/test.txt:2'"));
  // Its only link was chosen already: the same.
  const char *text = R"([page="start"]
[link="On"]
[linkto="b"]
[endpage]
[page="b"]
[link="Back"]
[linkto="start"]
[endpage]
)";
  r = Converse(text, {KEY_1, KEY_1, KEY_SPACE});
  EXPECT_EQ(r.Pages(), "start b start");
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(BugSeen("No links for page 'start'"));
}

TEST_F(Runner, EscapeFollowsItsTargetOrEndsOrDoesNothing) {
  struct Case {
    const char *text;
    std::vector<int> keys;
    const char *pages;
    int result;
  } cases[] = {
      // No escape target: Escape ends the conversation, normally.
      {"[page=\"start\"]\n[link=\"A\"]\n[linkto=\"start\"]\n[endpage]\n", {KEY_ESC}, "start", 1},
      // An escape target: Escape goes there.
      {"[page=\"start\"]\n[escpage=\"bye\"]\n[link=\"A\"]\n[linkto=\"start\"]\n[endpage]\n"
       "[page=\"bye\"]\n[nextpage=\"exit\"]\n[endpage]\n",
       {KEY_ESC, KEY_SPACE}, "start bye", 1},
      // "disabled": Escape does nothing, the link still works.
      {"[esc=\"disabled\"]\n[page=\"start\"]\n[link=\"Out\"]\n[linkto=\"exit\"]\n[endpage]\n", {KEY_ESC, KEY_1},
       "start", 1},
      // Set before the first page: a default for the whole file.
      {"[escpage=\"bye\"]\n[page=\"start\"]\n[link=\"A\"]\n[linkto=\"exit\"]\n[endpage]\n"
       "[page=\"bye\"]\n[nextpage=\"exit\"]\n[endpage]\n",
       {KEY_ESC, KEY_SPACE}, "start bye", 1},
  };
  for (const Case &c : cases) {
    Shown r = Converse(c.text, c.keys);
    EXPECT_EQ(r.Pages(), c.pages) << c.text;
    EXPECT_EQ(r.result, c.result) << c.text;
  }
  EXPECT_NE(LogText().find("esclink='disabled'"), std::string::npos);
}

TEST_F(Runner, LeftRightAndTheExitTick) {
  const char *text = R"([page="start"]
Page one
[right="two"]
[endpage]
[page="two"]
Page two
[left="start"]
[right="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_RIGHT, KEY_LEFT, KEY_RIGHT, KEY_RIGHT});
  EXPECT_EQ(r.Pages(), "start two start two");
  EXPECT_EQ(r.result, 1);
  // A last page whose only way on is the tick is not a page without links.
  r = Converse("[page=\"start\"]\nThe end.\n[right=\"exit\"]\n[endpage]\n", {KEY_RIGHT});
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(Bugs().empty()) << Bugs()[0];
}

TEST_F(Runner, StartPages) {
  const char *text = R"([page="start"]
[nextpage="exit"]
[endpage]
[page="startname"]
[nextpage="exit"]
[endpage]
[page="start_name"]
[nextpage="exit"]
[endpage]
[page="middle"]
[nextpage="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_SPACE});
  EXPECT_EQ(r.Pages(), "start");
  OB_Own(speaker, &OBJECT::stats)->npcflags |= KNOW_NAME;
  r = Converse("", {KEY_SPACE});
  EXPECT_EQ(r.Pages(), "start_name") << "start_name wins over startname";
  r = Converse("[page=\"start\"]\n[nextpage=\"exit\"]\n[endpage]\n[page=\"startname\"]\n[nextpage=\"exit\"]\n"
               "[endpage]\n",
               {KEY_SPACE});
  EXPECT_EQ(r.Pages(), "startname");
  r = Converse(text, {KEY_SPACE});
  r = Converse("", {KEY_SPACE}, "MIDDLE");
  EXPECT_EQ(r.Pages(), "middle");
  r = Converse("", {}, "nowhere");
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.pages.empty());
  r = Converse("", {}, nullptr, "talk/missing.txt");
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(BugSeen("Conversation file 'talk/missing.txt' not found"));
}

TEST_F(Runner, BrokenLinksAndUnknownPagesAreReported) {
  const char *text = R"([page="start"]
[goto="nowhere"]
[append="nowhere"]
[random_page="nowhere" 1 2]
[random_page="x" 1 0]
[random_page="x" 1]
[link="Broken"]
[linkto="gone"]
[endpage]
)";
  Shown r = Converse(text, {KEY_1});
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(BugSeen("Page not found for [goto=\"nowhere\"] in talk/test.txt:1"));
  EXPECT_TRUE(BugSeen("Page not found for [append=\"nowhere\"] in talk/test.txt:2"));
  EXPECT_TRUE(BugSeen("Random Page \"nowhere0")) << "nowhere00 or nowhere01";
  EXPECT_TRUE(BugSeen("Random Page: invalid range in talk/test.txt:4"));
  EXPECT_TRUE(BugSeen("Conversation: broken link.  Could not find page 'gone' in file 'talk/test.txt'"));
  EXPECT_NE(LogText().find("Parse error in file 'talk/test.txt':\n>>[random_page=\"x\" 1]\n"), std::string::npos);
  // A goto to "exit" ends at once, as an error.
  r = Converse("[page=\"start\"]\n[goto=\"exit\"]\nNever shown\n[endpage]\n", {});
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.texts.empty());
}

TEST_F(Runner, MalformedTagsAreReportedAndSkipped) {
  struct Case {
    const char *line;
    const char *bug;  // null: a quiet parse error in the log
  } cases[] = {
      {"[frobnicate]", nullptr},
      {"[goto=start]", nullptr},
      {"[take 5]", nullptr},
      {"[give]", nullptr},
      {"[delay]", nullptr},
      {"[set]", nullptr},
      {"[am_carrying]", nullptr},
      {"[if met", "Missing ] in talk/test.txt:1"},
      {"[link_colour= ff8000]", "Colour is not specified properly in talk/test.txt:1"},
      {"[links= #ff8000", "Colour is not specified properly in talk/test.txt:1"},
      {"[iftime 1200]yes", "Error in if_time command in talk/test.txt:1"},
      {"[if_time 1300-1200]yes", "Error in if_time command in talk/test.txt:1"},
      {"[ifntime x]yes", "Error in if_not_time command in talk/test.txt:1"},
      {"[alt_link=\"x\"]", "AltLink before LinkTo in page 'start' in talk/test.txt:1"},
      {"[altlinkto=\"x\"]", "AltLinkTo before LinkTo in page 'start' in talk/test.txt:1"},
      {"[once]", "[once] before [link_to] in talk/test.txt:1, should come afterwards"},
      {"[always]", "[always] before [link_to] in talk/test.txt:1, should come afterwards"},
  };
  for (const Case &c : cases) {
    std::string text = std::string("[page=\"start\"]\n") + c.line + "\n[nextpage=\"exit\"]\n[endpage]\n";
    size_t logged = LogText().size();
    Shown r = Converse(text, {KEY_SPACE});
    EXPECT_EQ(r.result, 1) << c.line;
    if (c.bug) {
      EXPECT_TRUE(BugSeen(c.bug)) << c.line;
    } else {
      EXPECT_NE(LogText().find(std::string("Parse error in file 'talk/test.txt':\n>>") + c.line + "\n", logged),
                std::string::npos)
          << c.line;
    }
    EXPECT_TRUE(r.texts.empty()) << c.line;
  }
}

TEST_F(Runner, FlagsTimesAndNames) {
  const char *text = R"([page="start"]
[set_local promised]
[if_local promised]promised
[if_not_local promised]not promised
[iftime 0900-1700]day
[ifntime 0900-1700]night
[ifknowname]knows
[ifnknowname]does not know
[knowname]
[ifknowname]knows now
[ifplayermale]male
[if_female]female
[if_hero]hero
[if_not_hero]not hero
[nextpage="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_SPACE});
  EXPECT_EQ(r.Texts(), "promised;day;does not know;knows now;male;hero;");
  EXPECT_EQ(NPC_get_lFlag(speaker, "promised", hero), 1);
  EXPECT_TRUE(speaker->stats->npcflags & KNOW_NAME);
  game_hour = 20;
  OB_Own(hero, &OBJECT::stats)->npcflags |= IS_FEMALE;
  r = Converse("", {KEY_SPACE});
  EXPECT_EQ(r.Texts(), "promised;night;knows;knows now;female;hero;");
}

TEST_F(Runner, GoodsChangeHandsAndTheAnswerIsInTrueAndFalse) {
  Give(hero, "coin", 10);
  Give(speaker, "key");
  Give(hero, "bag");
  const char *text = R"([page="start"]
[take 3 coin]
[if true]took three
[take 50 coin]
[if false]could not take fifty
[give 1 key]
[if true]got the key
[am_carrying key]
[if true]carrying the key
[are_there 7 coin]
[if true]seven coins left
[remove 2 coin]
[create 4 coin]
[am_carrying coin]
[if true]has coins
[add_karma 5]
[sub_karma 2]
[set_karma 0]
[is_onscreen Mira]
[if true]Mira is in view
[is_onscreen Nobody]
[if false]nobody in view
[nextpage="exit"]
[endpage]
)";
  OB_Own(hero, &OBJECT::stats)->karma = 10;
  Shown r = Converse(text, {KEY_SPACE});
  EXPECT_EQ(r.Texts(), "took three;could not take fifty;got the key;carrying the key;seven coins left;has coins;Mira is in view;"
            "nobody in view;");
  EXPECT_EQ(Holds(hero, "coin"), 9);
  EXPECT_EQ(Holds(speaker, "coin"), 3);
  EXPECT_EQ(Holds(hero, "key"), 1);
  EXPECT_EQ(Holds(speaker, "key"), 0);
  EXPECT_EQ(hero->stats->karma, 13) << "set_karma 0 changes nothing";
  r = Converse("[page=\"start\"]\n[set_karma 4]\n[nextpage=\"exit\"]\n[endpage]\n", {KEY_SPACE});
  EXPECT_EQ(hero->stats->karma, 4);
}

// What a conversation writes (karma, the speaker knowing the player's name,
// personal flags, pages read) lands on the player and the speaker only:
// bystanders of the same templates and the templates keep their records.
TEST_F(Runner, AConversationWritesOnlyThePlayerAndTheSpeaker) {
  auto bystander = [](const OBJECT *like) {
    OBJECT *o = OB_Alloc();
    EXPECT_EQ(OB_Init(o, like->name), 1);
    return o;
  };
  OBJECT *hero_like = bystander(hero), *speaker_like = bystander(speaker);
  OBJECT *ht = &CHlist[getnum4char(hero->name)], *st = &CHlist[getnum4char(speaker->name)];
  const std::string hero_like_before = RecordBytes(hero_like), speaker_like_before = RecordBytes(speaker_like);
  const std::string ht_before = RecordBytes(ht), st_before = RecordBytes(st);
  const int karma = hero->stats->karma;
  Shown r = Converse("[page=\"start\"]\n[add_karma 5]\n[knowname]\n[set_local met]\n[nextpage=\"exit\"]\n[endpage]\n",
                     {KEY_SPACE});
  EXPECT_EQ(hero->stats->karma, karma + 5);
  EXPECT_TRUE(speaker->stats->npcflags & KNOW_NAME);
  EXPECT_TRUE(NPC_get_lFlag(speaker, "met", hero));
  EXPECT_TRUE(RecordBytes(hero_like) == hero_like_before);
  EXPECT_TRUE(RecordBytes(speaker_like) == speaker_like_before);
  EXPECT_TRUE(RecordBytes(ht) == ht_before);
  EXPECT_TRUE(RecordBytes(st) == st_before);
  EXPECT_FALSE(NPC_get_lFlag(speaker_like, "met", hero));
}

// A book has no speaker; a script may run one with no player at all.
TEST_F(Runner, WithoutSpeakerOrPlayerTheWorldTagsAnswerFalseAndDoNothing) {
  Give(hero, "coin", 10);
  const char *text = R"([page="start"]
[take 1 coin]
[if false]no take
[give 1 coin]
[if false]no give
[knowname]
[if false]no name
[is_in_party]
[if false]no party
[create 1 key]
[remove 1 coin]
[add_karma 3]
[set_local x]
[if_local x]never
[link="$NAME"]
[linkto="exit"]
[endpage]
)";
  current_object = nullptr;
  Shown r = Converse(text, {KEY_1});
  EXPECT_EQ(r.Texts(), "no take;no give;no name;no party;");
  EXPECT_EQ(r.Links(), "1 NoName");
  EXPECT_EQ(Holds(hero, "coin"), 9) << "remove acts on the player";
  EXPECT_EQ(Holds(hero, "key"), 1);

  player = nullptr;
  current_object = speaker;
  r = Converse("", {KEY_1});
  EXPECT_EQ(r.Texts(), "no take;no give;no name;no party;");
  EXPECT_EQ(Holds(speaker, "key"), 0);
  EXPECT_EQ(hero->stats->karma, 3);
}

// A sign that stands for its owner: the owner speaks (and remembers), the
// sign is the object the conversation started from.
TEST_F(Runner, AStandInObjectSpeaksForItsOwner) {
  OBJECT *sign = Give(speaker, "villager");
  std::snprintf(sign->personalname, PERSONALNAME_LEN, "Signpost");
  OB_Own(sign, &OBJECT::stats)->npcflags |= IS_SYMLINK;
  OB_Own(sign, &OBJECT::stats)->owner = speaker;
  current_object = sign;
  Shown r = Converse("[page=\"start\"]\n$NAME by $OBJNAME\n[link=\"On\"]\n[linkto=\"exit\"]\n[endpage]\n", {KEY_1});
  EXPECT_EQ(r.Texts(), "Mira by Signpost ;");
  EXPECT_EQ(NPC_WasRead(speaker, "exit"), 1) << "the owner keeps the record";
  EXPECT_EQ(NPC_WasRead(sign, "exit"), 0);
}

TEST_F(Runner, ThePartyChooserPicksAMemberAndGoesOn) {
  OBJECT *friend_ = Give(speaker, "hero");
  std::snprintf(friend_->personalname, PERSONALNAME_LEN, "Ann");
  party[1] = friend_;
  const char *text = R"([page="start"]
[choose_member "chosen"]
[if false]nobody
[nextpage="exit"]
[endpage]
[page="chosen"]
[nextpage="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_2, KEY_SPACE});
  EXPECT_EQ(r.Pages(), "start chosen");
  EXPECT_EQ(r.Texts(), "1 Rob;2 Ann;0 No-one;") << "the members, numbered by slot";
  EXPECT_EQ(victim, friend_);
  victim = nullptr;
  r = Converse("", {KEY_0, KEY_SPACE});
  EXPECT_EQ(r.Pages(), "start");
  EXPECT_EQ(r.Texts(), "1 Rob;2 Ann;0 No-one;nobody;");
  EXPECT_EQ(victim, nullptr);
  party[1] = nullptr;
  party[2] = friend_;
  r = Converse("", {KEY_2, KEY_SPACE});  // an empty slot is nobody
  EXPECT_EQ(r.Texts(), "1 Rob;3 Ann;0 No-one;nobody;");
  // A member was chosen but the page is missing: reported, and the page goes on.
  r = Converse("[page=\"start\"]\n[choose_member \"nowhere\"]\n[if true]chosen\n[nextpage=\"exit\"]\n[endpage]\n",
               {KEY_1, KEY_SPACE});
  EXPECT_EQ(r.Texts(), "1 Rob;3 Ann;0 No-one;chosen;");
  EXPECT_TRUE(BugSeen("Failed switch to page 'nowhere' in page start at 'talk/test.txt:1'"));
  EXPECT_EQ(victim, hero);
}

TEST_F(Runner, ScriptCallsAreLogged) {
  const char *text = R"([page="start"]
[call="open_gate"]
[on_exit_call="farewell"]
[nextpage="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_SPACE});
  EXPECT_EQ(r.result, 1);
  std::string log = LogText();
  size_t call = log.find("Calling open_gate\n");
  size_t at_exit = log.find("Calling farewell at exit:\n");
  EXPECT_NE(call, std::string::npos);
  EXPECT_NE(at_exit, std::string::npos);
  EXPECT_LT(call, at_exit);
}

TEST_F(Runner, MissingPicturesAreShownAndReported) {
  WriteFile("talk/pics/face.cel", std::string());
  const char *text = R"([page="start"]
[image="nobody.cel"]
[backing="nothing.pcx"]
[nextpage="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_SPACE});
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(BugSeen("Could not load image file 'talk/pics/nobody.cel' in talk/test.txt"));
  EXPECT_TRUE(BugSeen("Could not load image file 'talk/pics/nothing.pcx' in talk/test.txt"));
}

TEST_F(Runner, PicturesAndColoursReachTheScreen) {
  // A 64x32 picture of one grey in the pictures directory, and a backing of
  // another grey from "backings/".
  WriteFile("talk/pics/face.cel", testutil::grey_cel(64, 32, 200));
  WriteFile("backings/sky.cel", testutil::grey_cel(64, 32, 100));
  const char *text = R"([page="start"]
[backing="sky.cel"]
[image="face.cel"]
[colour="#ff0000"]Red words
[link_colour="#00ff00"]
[link="Go"]
[linkto="exit"]
[endpage]
)";
  Shown r = Converse(text, {KEY_1});
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(Bugs().empty()) << Bugs()[0];
  ASSERT_EQ(r.texts.size(), 1u);
  EXPECT_EQ(r.texts[0], "Red words");
  // Without a display nothing restores the work screen: the page is still there.
  int red = 0, green = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      int p = getpixel(swapscreen, x, y);
      red += p == makecol(255, 0, 0);
      green += p == makecol(0, 255, 0);
    }
  EXPECT_GT(red, 50) << "the red text row";
  EXPECT_GT(green, 20) << "the link in the link colour";
  int sky = getpixel(swapscreen, 5, 5), face = getpixel(swapscreen, 320, 10);
  EXPECT_NE(sky, makecol(0, 0, 0));
  EXPECT_NE(face, sky);
  EXPECT_NE(face, makecol(0, 0, 0));
  // The backing keeps its own size at (0, 0); the image is centred at the top.
  EXPECT_EQ(getpixel(swapscreen, 64, 5), makecol(0, 0, 0));
  EXPECT_EQ(getpixel(swapscreen, 287, 10), makecol(0, 0, 0));
  EXPECT_EQ(getpixel(swapscreen, 288, 10), face);
}

// The mouse ranges of each page as it went on screen: "id@left,top,width,height"
// (a "*" after the id when the range gives the pointer).
std::vector<std::string> shown_ranges;
void keep_ranges() {
  std::string all;
  for (int i = 0; i <= MouseRanges; i++) {
    const MOUSERANGE &m = MouseRange[i];
    all += (i ? " " : "") + std::to_string(m.id) + (m.pointer ? "*" : "") + "@" + std::to_string(m.left) + "," +
           std::to_string(m.top) + "," + std::to_string(m.right - m.left) + "," + std::to_string(m.bottom - m.top);
  }
  shown_ranges.push_back(all);
}

// A click answers as the key that does the same: links as 1-9 and 0, the
// arrows as the arrow keys, the tick of a right target "exit" as the right
// arrow (so it ends the conversation normally), a continue tick as Space.
TEST_F(Runner, LinkRangesAndButtonsAnswerAsTheirKeys) {
  const char *text = R"([link_offset= 40]
[page="start"]
[link="Ab"]
[linkto="p"]
[link="Third link"]
[linkto="q"]
[left="start"]
[right="exit"]
[endpage]
[page="q"]
[nextpage="exit"]
[endpage]
[page="p"]
[nextpage="q"]
[endpage]
)";
  shown_ranges.clear();
  NPC_ShownHook = keep_ranges;
  Shown r = Converse(text, {KEY_1, KEY_SPACE, KEY_SPACE});
  NPC_ShownHook = nullptr;
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(shown_ranges.size(), 3u);
  // 8-pixel rows: a top margin of 8, then one empty row before the links.
  EXPECT_EQ(shown_ranges[0], "28*@40,16,32,8 29*@40,24,96,8 82@8,440,24,20 83@580,440,28,22");
  EXPECT_EQ(shown_ranges[1], "83@580,440,24,20") << "a continue target: the right arrow";
  EXPECT_EQ(shown_ranges[2], "75@580,440,28,22") << "continue to exit: the tick";

  // The tenth link's range answers as the 0 key.
  std::string ten = "[page=\"start\"]\n";
  for (int i = 1; i <= 10; i++) ten += "[link=\"L\"]\n[linkto=\"exit\"]\n";
  ten += "[endpage]\n";
  shown_ranges.clear();
  NPC_ShownHook = keep_ranges;
  r = Converse(ten, {KEY_0});
  NPC_ShownHook = nullptr;
  ASSERT_EQ(shown_ranges.size(), 1u);
  EXPECT_NE(shown_ranges[0].find("36*@0,80,24,8 27*@0,88,24,8"), std::string::npos) << shown_ranges[0];
}

// Tags met while a page is looked up act as defaults: the link colour, the
// link offset and the font wherever they stand before the page, the escape
// target only when none is set yet.
TEST_F(Runner, TagsMetOnTheWayToAPageAreDefaults) {
  const char *text = R"([page="start"]
[link="On"]
[linkto="third"]
[endpage]
[page="second"]
[escpage="bye"]
[link_offset= 64]
[endpage]
[page="other"]
[escpage="elsewhere"]
[endpage]
[page="third"]
[link="x"]
[linkto="start"]
[endpage]
[page="bye"]
[nextpage="exit"]
[endpage]
)";
  shown_ranges.clear();
  NPC_ShownHook = keep_ranges;
  Shown r = Converse(text, {KEY_1, KEY_ESC, KEY_SPACE});
  NPC_ShownHook = nullptr;
  EXPECT_EQ(r.Pages(), "start third bye");
  EXPECT_EQ(r.result, 1);
  ASSERT_GE(shown_ranges.size(), 2u);
  EXPECT_EQ(shown_ranges[0].substr(0, 8), "28*@0,16") << "nothing before start";
  EXPECT_EQ(shown_ranges[1].substr(0, 9), "28*@64,16") << "the offset of a page passed on the way";
}

TEST_F(Runner, LongLinkTextsAndPageNamesAreCutToTheirFields) {
  std::string name(300, 'p'), words(300, 'w');
  std::string text = "[page=\"start\"]\n[link=\"" + words + "\"]\n[linkto=\"" + name + "\"]\n[endpage]\n" +
                     "[page=\"" + name.substr(0, NPC_NAMELEN) + "\"]\n[nextpage=\"exit\"]\n[endpage]\n";
  Shown r = Converse(text, {KEY_1, KEY_SPACE});
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(r.links.size(), 1u);
  EXPECT_EQ(r.links[0], "1 " + words.substr(0, NPC_NAMELEN));
  EXPECT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(NPC_WasRead(speaker, name.substr(0, NPC_NAMELEN).c_str()), 1);
}

TEST_F(Runner, ADecodeWithoutItsWordIsAParseErrorAndTheLineIsSkipped) {
  Shown r = Converse("[page=\"start\"]\nIt reads: $DECODE\n[colour=\"#ff0000\"]Red $DECODE\nSecret: $DECODE yHWW\n"
                     "[nextpage=\"exit\"]\n[endpage]\n",
                     {KEY_SPACE});
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(r.texts.size(), 1u);
  EXPECT_EQ(r.texts[0], "Secret: Well");
  EXPECT_NE(LogText().find("Parse error in file 'talk/test.txt':\n>>It reads: $DECODE\n"), std::string::npos);
}

// The scrolling picture fills the screen until Escape stops it; a missing
// one is reported.
TEST_F(Runner, ScrollingPictureShowsUntilEscape) {
  clear_to_color(swapscreen, makecol(10, 20, 30));
  NPC_ScrollPic("pics/none.cel", -2, 0, 0, 0, 1);
  EXPECT_TRUE(BugSeen("ScrollPicture: Image file 'pics/none.cel' not found"));

  WriteFile("pics/map.cel", testutil::grey_cel(700, 500, 200));
  size_t bugs_before = Bugs().size();
  FeedKeys({KEY_ESC});
  NPC_ScrollPic("pics/map.cel", -2, 1, 0, 0, 3);
  EXPECT_EQ(KeysRead(), 1u);
  EXPECT_EQ(zarkey, KEY_ESC);
  EXPECT_EQ(Bugs().size(), bugs_before);
  // Without a display nothing saves the screen, so the last window of the
  // picture is still there, over the whole screen.
  int grey = getpixel(swapscreen, 0, 0);
  EXPECT_NE(grey, makecol(10, 20, 30));
  EXPECT_NE(grey, makecol(0, 0, 0));
  EXPECT_EQ(getpixel(swapscreen, 639, 479), grey);
}

TEST_F(Runner, ShiftPauseIsAnEmergencyQuit) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        key_shifts = KB_SHIFT_FLAG;
        Converse(kTwoPages, {KEY_PAUSE});
      },
      testing::ExitedWithCode(1), "User Break(.|\n)*User requested emergency quit");
}

}  // namespace
