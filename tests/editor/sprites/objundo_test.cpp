// Undo and redo of Sprites mode's object edits: every kind applied, undone,
// redone and undone again through the mode's own handlers and pages,
// compared as the object and tile files the save would write (save ids
// included, so MasterList's order is compared too); a seeded random run of
// edits, undos and redos against the files each step must give back; what
// the history holds while objects are out; the bound; the keys of the pages;
// the location list, a Copy as no step of its own, and a template record
// placed on squares, which no edit may touch.
#include <allegro.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/spritesint.h"
#include "editor/undo.h"
#include "mapfiles/mapfiles.h"
#include "spritesfix.h"

namespace {

struct ObjectEdit {
  const char *name;
  std::function<void()> setup;  // earlier edits the case needs (kept, undone at the end)
  std::function<void()> edit;   // the one edit
};

class ObjectUndo : public SpritesTest {
 protected:
  void SetUp() override {
    SpritesTest::SetUp();
    UndoSetLimitMiB(64);
    UndoClear();
    anna = Person("Anna", 1, 1);
    cob = Person("Cob", 6, 1);
    door = At("door", 2, 2);
    OB_Own(door, &OBJECT::stats)->owner = anna;
    chest = At("chest", 3, 3);
    CreateContents(chest);  // key, bag
    At("coin", 3, 3);       // above the chest on its cell
    bush = At("bush", 5, 5);
    ShrinkDecor(bush);
    SCHEDULE *s = OB_Own(anna, &OBJECT::schedule);
    s[0].hour = 8;
    snprintf(s[0].vrm, sizeof s[0].vrm, "wander");
    s[0].target = door;
    cob->target = chest;
    cob->enemy = anna;
    At("key", 12, 12);  // outside the view
    Enter();
  }
  void TearDown() override {
    UndoClear();
    UndoSetLimitMiB(64);
    SpritesTest::TearDown();
  }

  // The files a save writes, and what the designer sees that the object
  // file does not hold: the user strings and the location chooser's list.
  static std::string Files() {
    std::string s = objectfile_text() + tilefile_bytes(curmap);
    for (OBJECT *o : objectfile_objects())  // the objects the file writes, not the holder's
      if (o->funcs) s += std::string("\n") + o->funcs->user1 + "|" + o->funcs->user2;
    return s + "\nlocations:" + Locations();
  }
  static std::string Locations() {
    const char **list = nullptr;
    int count = 0;
    GetLocationList(&list, &count);
    std::string s;
    for (int k = 0; k < count; k++) s += std::string(list[k]) + ";";
    M_free(list);
    return s;
  }

  // The mode's state a case starts from.
  void Fresh() {
    objsel = schsel = OB_highlight = nullptr;
    OB_lasttype[0] = 0;
    OB_lastdir = 1;
    OB_dragx = OB_dragy = 0;
    dragflag = 0;
    mapx = mapy = 0;
    ask = Answers{};
    Enter();
  }

  // The toolkit's pointer on a view cell with the button held.
  void Hover(int col, int row) { Point(CellX(col), CellY(row), 1); }

  std::vector<ObjectEdit> Edits();

  OBJECT *anna = nullptr, *cob = nullptr, *door = nullptr, *chest = nullptr, *bush = nullptr;
};

std::vector<ObjectEdit> ObjectUndo::Edits() {
  auto none = [] {};
  return {
      {"insert of the last type", none,
       [this] {
         snprintf(OB_lasttype, sizeof OB_lasttype, "chest");
         Hover(4, 6);
         OB_QuickInsert();
       }},
      {"insert through the type chooser", none,
       [] {
         ask.picks.push_back("CHEST");
         OB_SlowInsert();
       }},
      {"delete of a container with contents", none,
       [this] {
         objsel = chest;
         OB_Delete();
       }},
      {"delete of an owner and a schedule's target", none,
       [this] {
         objsel = anna;
         OB_Delete();
       }},
      {"delete of an object others refer to", none,
       [this] {
         objsel = door;
         OB_Delete();
       }},
      {"delete of a shared decorative object", none,
       [this] {
         objsel = bush;
         OB_Delete();
       }},
      {"insert of a decorative type", none,
       [this] {
         snprintf(OB_lasttype, sizeof OB_lasttype, "bush");
         Hover(1, 6);
         OB_QuickInsert();
         Hover(2, 6);
         OB_QuickInsert();
       }},
      {"drag of a shared decorative object", none,
       [this] {
         objsel = bush;
         dragflag = 1;
         for (int col : {6, 7, 1}) {
           Hover(col, 4);
           OB_Pick();
         }
         dragflag = 0;
       }},
      {"uproot of a shared decorative object", [] { WriteMap(5, 5, NO_TILE); }, [] { OB_UprootRandom(nullptr); }},
      {"random scatter of a decorative type", [] { for (int x0 = 8; x0 < 14; x0++) WriteMap(x0, 21, NO_TILE); },
       [] {
         snprintf(OB_lasttype, sizeof OB_lasttype, "bush");
         srand(5);
         OB_ScatterRandom(100);
       }},
      {"paste of a copy of a shared decorative object only",
       [] {
         mapx = mapy = 5;  // the bush alone at the view's corner
         OB_CopyView(nullptr);
         UndoCommit();
       },
       [] {
         mapx = mapy = 20;
         OB_PasteView(nullptr);
         mapx = mapy = 21;
         OB_PasteView(nullptr);
       }},
      {"drag over three cells", none,
       [this] {
         objsel = door;
         dragflag = 1;
         for (int col : {3, 4, 7}) {
           Hover(col, 2);
           OB_Pick();
         }
         dragflag = 0;
       }},
      {"move by the position field", none,
       [this] {
         objsel = chest;
         ask.numbers.push_back(20);
         Dispatch(324 + 6, 296 + 6, 1);
       }},
      {"turn", none, [this] { objsel = cob; OB_DirL(); }},
      {"cut", none, [] { OB_CutView(nullptr); }},
      {"paste of a cut", [] { OB_CutView(nullptr); UndoCommit(); },
       [] {
         mapx = 10;
         mapy = 10;
         OB_PasteView(nullptr);
       }},
      {"paste of a copy", [] { OB_CopyView(nullptr); UndoCommit(); },
       [] {
         mapx = 16;
         mapy = 16;
         OB_PasteView(nullptr);
       }},
      {"clear", none, [] { OB_ClearView(); }},
      {"uproot", [] { WriteMap(3, 3, NO_TILE); WriteMap(2, 2, NO_TILE); },
       [] { OB_UprootRandom(nullptr); }},
      {"random scatter", [] { for (int x0 = 8; x0 < 14; x0++) WriteMap(x0, 20, NO_TILE); },
       [] {
         snprintf(OB_lasttype, sizeof OB_lasttype, "chest");
         srand(3);
         OB_ScatterRandom(100);
       }},
      {"pockets: create", [this] { objsel = chest; OB_Pockets(); },
       [this] {
         ask.picks.push_back("COIN");
         Dispatch(384 + 6, 80 + 6, 1);
       }},
      {"pockets: remove", [this] { objsel = chest; OB_Pockets(); Dispatch(150, 88 + 3, 1); },
       [this] { Dispatch(384 + 6, 112 + 6, 1); }},
      {"pockets: move outside", [this] { objsel = chest; OB_Pockets(); Dispatch(150, 88 + 8 + 3, 1); },
       [this] { Dispatch(384 + 6, 144 + 6, 1); }},
      {"pockets: bring inside",
       [this] {
         // The coin lies on the chest's cell above it: put the chest on top.
         objsel = chest;
         UndoNoteObject(chest);
         MoveToTop(chest);
         OB_Pockets();
       },
       [this] {
         ask.confirms.push_back(1);
         Dispatch(384 + 6, 176 + 6, 1);
       }},
      {"individual name", none,
       [this] {
         objsel = door;
         ask.texts.push_back("The Gate");
         OB_PersonalName();
       }},
      {"owner from the list", none,
       [this] {
         objsel = door;
         ask.picks.push_back("COB");
         OB_OwnerList();
       }},
      {"owner picked on the page", [this] { objsel = chest; Press(KEY_P); },
       [this] { Dispatch(CellX(6), CellY(1), 1); }},
      {"owner of the whole screen", none,
       [] {
         ask.confirms.push_back(1);
         ask.picks.push_back("COB");
         OB_OwnerPage();
       }},
      {"make public", [this] { objsel = door; Press(KEY_P); },
       [this] { Dispatch(300 + 6, 300 + 6, 1); }},
      {"location", none,
       [this] {
         objsel = door;
         ask.picks.push_back("+Well");
         OB_Location();
       }},
      {"statistics", [this] { objsel = cob; OB_Statistics(); },
       [this] {
         ask.numbers.push_back(77);
         Dispatch(128 + 6, 152 + 6, 1);
       }},
      {"behaviour", [this] { objsel = door; OB_Behaviour(); },
       [this] {
         ask.picks.push_back("OPEN_DOOR");
         Dispatch(224 + 6, 184 + 6, 1);
       }},
      {"initial behaviour", [this] { objsel = cob; OB_Behaviour(); },
       [this] {
         ask.picks.push_back("WANDER");
         Dispatch(224 + 6, 152 + 6, 1);
       }},
      {"user string", [this] { objsel = door; OB_Behaviour2(); },
       [this] {
         ask.texts.push_back("cheese");
         Dispatch(224 + 6, 216 + 6, 1);
       }},
      {"speech file", [this] { UndoNoteObject(cob); snprintf(OB_Own(cob, &OBJECT::funcs)->talk, FUNCS_TALKLEN, "conv/old.txt"); objsel = cob; OB_Behaviour2(); },
       [this] {
         ask.texts.push_back("conv/nowhere.txt");
         Dispatch(224 + 6, 344 + 6, 1);
       }},
      {"schedule time", [this] { objsel = cob; OB_Schedule(); Dispatch(200, 88 + 12 * 2 + 5, 1); },
       [this] {
         ask.texts.push_back("10:30");
         Dispatch(376 + 6, 208 + 6, 1);
       }},
      {"schedule function", [this] { objsel = anna; OB_Schedule(); Dispatch(200, 88 + 5, 1); },
       [this] {
         ask.picks.push_back("GUARD_DUTY");
         Dispatch(376 + 6, 248 + 6, 1);
       }},
      {"schedule target",
       [this] {
         objsel = anna;
         OB_Schedule();
         Dispatch(200, 88 + 5, 1);
         Dispatch(376 + 6, 288 + 6, 1);  // the target page
       },
       [this] { Dispatch(CellX(3), CellY(3), 1); }},
      {"schedule entry cleared", [this] { objsel = anna; OB_Schedule(); Dispatch(200, 88 + 5, 1); },
       [this] { Dispatch(376 + 6, 168 + 6, 1); }},
      {"RESET", none,
       [this] {
         objsel = door;
         ask.confirms.push_back(1);
         OB_Reset();
       }},
      {"tag", none,
       [this] {
         objsel = chest;
         ask.numbers.push_back(42);
         OB_SetTag();
       }},
      {"type change with contents", none,
       [this] {
         objsel = door;
         ask.picks.push_back("CHEST");
         OB_Edit();
       }},
      {"type change to a decorative type", none,
       [this] {
         objsel = cob;
         ask.picks.push_back("BUSH");
         OB_Edit();
       }},
      {"type change of a decorative object", none,
       [this] {
         objsel = bush;
         ask.picks.push_back("DOOR");
         OB_ChooseType(bush);
       }},
  };
}

TEST_F(ObjectUndo, EveryKindOfObjectEditIsTakenBackAndMadeAgainByteForByte) {
  const std::string initial = Files();
  const int live = Live();
  for (const ObjectEdit &c : Edits()) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.setup();
    UndoCommit();
    const int setup_edits = UndoCount();
    const std::string before = Files();
    c.edit();
    UndoCommit();
    const std::string after = Files();
    ASSERT_NE(before, after) << "the case changes the files";
    ASSERT_EQ(UndoCount(), setup_edits + 1) << "one edit";
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(OB_CheckMap().consistent, 1);
    EXPECT_TRUE(Redo());
    EXPECT_EQ(Files(), after);
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Files(), before);
    while (Undo()) {
    }
    EXPECT_EQ(Files(), initial) << "the setup is taken back too";
    EXPECT_EQ(Live(), live);
    UndoClear();
  }
}

TEST_F(ObjectUndo, ReferencesToADeletedObjectComeBackWithIt) {
  objsel = anna;
  OB_Delete();
  UndoCommit();
  EXPECT_EQ(door->stats->owner, nullptr);
  EXPECT_EQ(cob->enemy, nullptr);
  EXPECT_EQ(UndoHeldObjects(), 1u);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(door->stats->owner, anna);
  EXPECT_EQ(cob->enemy, anna);
  EXPECT_EQ(anna->schedule[0].target, door);
  objsel = door;
  OB_Delete();
  UndoCommit();
  EXPECT_EQ(anna->schedule[0].target, nullptr);
  EXPECT_EQ(anna->schedule[0].hour, 255) << "as the world's clean-up leaves it";
  ASSERT_TRUE(Undo());
  EXPECT_EQ(anna->schedule[0].target, door);
  EXPECT_EQ(anna->schedule[0].hour, 8);
}

TEST_F(ObjectUndo, ADeletedContainerIsHeldWithItsContentsAndFreedWhenItsEditGoes) {
  const int live = Live();
  objsel = chest;
  OB_Delete();
  UndoCommit();
  EXPECT_EQ(Live(), live - 3);
  EXPECT_EQ(UndoHeldObjects(), 3u) << "the chest, its key and its bag";
  // A new edit after an undo drops the redo history: what it held goes.
  ASSERT_TRUE(Undo());
  EXPECT_EQ(UndoHeldObjects(), 0u);
  objsel = chest;
  OB_Delete();
  UndoCommit();
  objsel = door;
  ask.texts.push_back("Gate");
  OB_PersonalName();
  UndoCommit();
  EXPECT_EQ(UndoHeldObjects(), 3u);
  UndoClear();
  EXPECT_EQ(UndoHeldObjects(), 0u);
  EXPECT_EQ(Live(), live - 3);
}

TEST_F(ObjectUndo, ALocationAddedNewLeavesTheChooserWhenUndoneAndComesBackWithRedo) {
  objsel = door;
  ask.picks.push_back("+Market");
  OB_Location();
  UndoCommit();
  objsel = chest;
  ask.picks.push_back("+Well");
  OB_Location();
  UndoCommit();
  objsel = cob;
  ask.picks.push_back("Well");  // listed now: chosen, not added
  OB_Location();
  UndoCommit();
  ASSERT_EQ(Locations(), "-;Market;Well;");
  ASSERT_TRUE(Undo());
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Locations(), "-;Market;");
  EXPECT_EQ(chest->labels->location, nullptr);
  // Added anew while the first is undone: one entry of that name.
  objsel = anna;
  ask.picks.push_back("+Well");
  OB_Location();
  UndoCommit();
  EXPECT_EQ(Locations(), "-;Market;Well;");
  EXPECT_EQ(RedoCount(), 0);
  ASSERT_TRUE(Undo());
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Locations(), "-;");
  ASSERT_TRUE(Redo());
  EXPECT_EQ(Locations(), "-;Market;");
  EXPECT_STREQ(door->labels->location, "Market");
  EXPECT_EQ(door->labels->location, LocList->name) << "the list's own entry";
  // Chosen by its name again, it is the same entry, never a copy.
  objsel = chest;
  ask.picks.push_back("+market");
  OB_Location();
  UndoCommit();
  EXPECT_EQ(chest->labels->location, LocList->name);
  EXPECT_EQ(Locations(), "-;Market;");
}

TEST_F(ObjectUndo, ACopyIsNoUndoStepOfItsOwn) {
  const std::string start = Files();
  objsel = door;
  ask.texts.push_back("Gate");
  OB_PersonalName();
  UndoCommit();
  const std::string named = Files();
  OB_CopyView(nullptr);
  UndoCommit();
  ASSERT_GT(Held(), 0);
  EXPECT_EQ(Files(), named) << "a copy shows nothing on the map";
  key_shifts = KB_CTRL_FLAG;
  Press(KEY_Z);
  key_shifts = 0;
  EXPECT_EQ(Files(), start) << "the first Ctrl+Z takes the name back";
  EXPECT_EQ(Held(), 0) << "and the holder is as it was then";
  ASSERT_TRUE(Redo());
  EXPECT_EQ(Files(), named);
  EXPECT_GT(Held(), 0) << "the copy is made again with the name";
  mapx = mapy = 16;
  OB_PasteView(nullptr);
  UndoCommit();
  const std::string pasted = Files();
  ASSERT_NE(pasted, named);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Files(), named) << "a paste is a step of its own";
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Files(), start);
  EXPECT_FALSE(Undo());
  ASSERT_TRUE(Redo());
  ASSERT_TRUE(Redo());
  EXPECT_EQ(Files(), pasted);
  EXPECT_FALSE(Redo());
  // A copy that replaced a cut's objects: they come back with the cut's
  // undo, and the holder holds again what it held before the cut. (The
  // copy changes the save ids: the cut objects left MasterList with it.)
  UndoClear();
  mapx = mapy = 0;
  const std::string uncut = Files();
  const int live = Live(), held = Held();
  OB_CutView(nullptr);
  UndoCommit();
  mapx = mapy = 8;
  OB_CopyView(nullptr);  // the key at 12, 12
  UndoCommit();
  const std::string copied = Files();
  EXPECT_EQ(Held(), 1);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Files(), uncut);
  EXPECT_EQ(Live(), live);
  EXPECT_EQ(Held(), held);
  ASSERT_TRUE(Redo());
  EXPECT_EQ(Files(), copied);
  EXPECT_EQ(Held(), 1);
  // A copy with no edit before it is taken back alone.
  UndoClear();
  mapx = mapy = 16;  // the first paste
  OB_CopyView(nullptr);
  UndoCommit();
  EXPECT_GT(Held(), 1);
  EXPECT_TRUE(Undo());
  EXPECT_EQ(Files(), copied);
  EXPECT_EQ(Held(), 1);
  EXPECT_FALSE(Undo());
}

TEST_F(ObjectUndo, ACancelledDialogIsNoEdit) {
  objsel = door;
  ask.picks.push_back("");
  OB_OwnerList();
  ask.texts.push_back("");  // the name it has
  OB_PersonalName();
  UndoCommit();
  ask.picks.push_back("");
  OB_Edit();
  UndoCommit();
  objsel = door;
  ask.picks.push_back("-");
  OB_Location();
  UndoCommit();
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ObjectUndo, RecordingOffDestroysForGoodAndTheBoundCountsObjects) {
  UndoSetLimit(0);
  const int live = Live();
  objsel = chest;
  OB_Delete();
  UndoCommit();
  EXPECT_EQ(Live(), live - 3);
  EXPECT_EQ(UndoHeldObjects(), 0u);
  EXPECT_FALSE(Undo());
  // A bound that holds one object edit but not two: the older goes.
  UndoSetLimitMiB(64);
  objsel = door;
  ask.texts.push_back("A");
  OB_PersonalName();
  UndoCommit();
  const size_t one = UndoBytes();
  EXPECT_GT(one, sizeof(OBJECT)) << "an object edit counts its copy";
  UndoSetLimit(one + one / 2);
  objsel = cob;
  OB_Delete();
  UndoCommit();
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_LE(UndoBytes(), UndoLimit());
  ASSERT_TRUE(Undo());
  EXPECT_STREQ(door->personalname, "A") << "the name edit was dropped, the delete kept";
  EXPECT_FALSE(Undo());
}

TEST_F(ObjectUndo, TheKeysWorkOnTheSubPages) {
  objsel = cob;
  OB_Statistics();
  ASSERT_EQ(focus, FOCUS_SUBPAGE);
  ask.numbers.push_back(77);
  Dispatch(128 + 6, 152 + 6, 1);
  UndoCommit();
  ASSERT_EQ(cob->stats->hp, 77);
  key_shifts = KB_CTRL_FLAG;
  Press(KEY_Z);
  EXPECT_EQ(cob->stats->hp, 12);
  EXPECT_EQ(focus, FOCUS_SUBPAGE) << "the page is shown again";
  key_shifts = KB_CTRL_FLAG | KB_SHIFT_FLAG;
  Press(KEY_Z);
  EXPECT_EQ(cob->stats->hp, 77);
  key_shifts = 0;
  // On the pockets page an undo that takes the container away goes back to
  // the mode's screen.
  Fresh();
  ask.picks.push_back("CHEST");
  OB_SlowInsert();
  UndoCommit();
  OBJECT *made = objsel;
  ASSERT_NE(made, nullptr);
  OB_Pockets();
  ASSERT_EQ(focus, FOCUS_SUBPAGE);
  key_shifts = KB_CTRL_FLAG;
  Press(KEY_Z);
  key_shifts = 0;
  EXPECT_EQ(focus, FOCUS_SPRITES);
  EXPECT_EQ(objsel, nullptr);
  for (int page = 0; page < 5; page++) {
    SCOPED_TRACE(page);
    Fresh();
    objsel = anna;
    void (*open[])() = {OB_Statistics, OB_Behaviour, OB_Behaviour2, OB_Schedule, OB_Pockets};
    open[page]();
    bool bound = false;
    for (const ZG_KEY &k : ZGkeys)
      if (k.scancode == KEY_Z && k.func == UndoKey) bound = true;
    EXPECT_TRUE(bound);
  }
}

// A seeded run of object edits, undos and redos, each step checked against
// the files the history says it must give.
TEST_F(ObjectUndo, RandomSequencesMatchTheirSnapshots) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<std::string> states = {Files()};  // states[0..at] done, beyond undone
    size_t at = 0;
    auto some_object = [&]() -> OBJECT * {
      std::vector<OBJECT *> on;
      for (int cy = 0; cy < 32; cy++)
        for (int cx = 0; cx < 32; cx++)
          for (OBJECT *o = GetRawObjectBase(cx, cy); o; o = o->next) on.push_back(o);
      return on.empty() ? nullptr : on[pick(static_cast<int>(on.size()))];
    };
    for (int step = 0; step < 80; step++) {
      SCOPED_TRACE(step);
      int what = pick(13);
      Fresh();
      mapx = pick(3) * 8;
      mapy = pick(3) * 8;
      if (what == 0 && at > 0) {
        ASSERT_TRUE(Undo());
        at--;
      } else if (what == 1 && at + 1 < states.size()) {
        ASSERT_TRUE(Redo());
        at++;
      } else {
        OBJECT *o = some_object();
        switch (what) {
          case 2: {
            static const char *types[] = {"chest", "door", "hero", "bush", "coin"};
            snprintf(OB_lasttype, sizeof OB_lasttype, "%s", types[pick(5)]);
            Hover(pick(8), pick(8));
            OB_QuickInsert();
            break;
          }
          case 3: objsel = o; OB_Delete(); break;
          case 4:
            objsel = o;
            dragflag = 1;
            Hover(pick(8), pick(8));
            OB_Pick();
            dragflag = 0;
            break;
          case 5: objsel = o; if (o) OB_DirR(); break;
          case 6: objsel = o; ask.texts.push_back("N" + std::to_string(step)); OB_PersonalName(); break;
          case 7: objsel = o; ask.numbers.push_back(step); OB_SetTag(); break;
          case 8: OB_CutView(nullptr); break;
          case 9: OB_PasteView(nullptr); break;
          case 10: OB_ClearView(); break;
          case 12: OB_CopyView(nullptr); break;
          default:
            if (o && o->stats && !OB_IsDecorative(o)) {
              objsel = o;
              std::vector<std::string> names = OB_OwnerNames();
              ask.picks.push_back(names[pick(static_cast<int>(names.size()))]);
              OB_OwnerList();
            }
            break;
        }
        int count = UndoCount();
        UndoCommit();
        if (UndoCount() > count) {
          states.resize(at + 1);
          if (what == 12 && at > 0) {
            states[at] = Files();  // a copy is one step with the edit before it
          } else {
            states.push_back(Files());
            at++;
          }
        }
      }
      ASSERT_EQ(Files(), states[at]);
      ASSERT_EQ(OB_CheckMap().consistent, 1);
    }
    while (Undo()) {
    }
    EXPECT_EQ(Files(), states[0]);
    UndoClear();
  }
}

}  // namespace

namespace {

// A template record placed on squares as the game places the types it reads
// as decorative (IS_DECOR): one shared record ends every chain that holds it.
// No Sprites edit may free, move or rewrite it, and every edit around it is
// still taken back and made again byte for byte.
class PlacedTemplate : public ObjectUndo {
 protected:
  void SetUp() override {
    ObjectUndo::SetUp();
    shared = &CHlist[getnum4char("boat")];
    shared->flags |= IS_DECOR;
    OB_Decor("boat");
    for (const Cell &c : kCells) ForceDropObject(c.x, c.y, shared);
    At("coin", kCells[0].x, kCells[0].y);  // before it on its square
    memcpy(image, static_cast<void *>(shared), sizeof image);
  }
  void TearDown() override {
    UndoClear();
    for (const Cell &c : kCells) DelDecor(c.x, c.y, shared);
    shared->flags &= ~IS_DECOR;
    ObjectUndo::TearDown();
  }
  // The record as it was placed, ending both chains, each still its square's.
  void ExpectUntouched() {
    EXPECT_EQ(memcmp(image, static_cast<void *>(shared), sizeof image), 0) << "the shared record is unchanged";
    for (const Cell &c : kCells) {
      OBJECT *last = GetRawObjectBase(c.x, c.y);
      while (last && last->next) last = last->next;
      EXPECT_EQ(last, shared) << c.x << "," << c.y;
    }
    const std::string text = objectfile_text();
    for (const Cell &c : kCells)
      EXPECT_NE(text.find("\tdecorative boat at " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n"),
                std::string::npos);
    EXPECT_EQ(ML_InList(&MasterList, shared), 0);
    EXPECT_EQ(OB_CheckMap().consistent, 1);
  }
  struct Cell {
    int x, y;
  };
  static constexpr Cell kCells[] = {{4, 5}, {6, 5}};
  OBJECT *shared = nullptr;
  alignas(OBJECT) unsigned char image[sizeof(OBJECT)];
};

TEST_F(PlacedTemplate, EveryEditLeavesTheSharedRecordAloneAndIsTakenBack) {
  auto none = [] {};
  int live_at_start = 0;
  const std::vector<ObjectEdit> edits = {
      {"cut", none, [] { OB_CutView(nullptr); }},
      {"copy, then paste", [] { OB_CopyView(nullptr); UndoCommit(); },
       [] { mapx = 1; OB_PasteView(nullptr); }},
      {"cut, then paste back", [] { OB_CutView(nullptr); UndoCommit(); }, [] { OB_PasteView(nullptr); }},
      {"clear", none, [] { OB_ClearView(); }},
      {"uproot", [] { WriteMap(6, 5, NO_TILE); WriteMap(4, 5, NO_TILE); }, [] { OB_UprootRandom(nullptr); }},
      {"pick on its square, then delete", none,
       [this] {
         Hover(6, 5);
         OB_Pick();
         OB_Delete();
         Hover(4, 5);
         OB_Pick();
         OB_Delete();
       }},
      {"pick on its square, then name, tag and turn", none,
       [this] {
         Hover(6, 5);
         OB_Pick();
         EXPECT_EQ(objsel, nullptr) << "the square's record is no object to select";
         ask.texts.push_back("Shared");
         OB_PersonalName();
         ask.numbers.push_back(7);
         OB_SetTag();
         OB_DirL();
         Hover(4, 5);
         OB_Pick();
         ask.numbers.push_back(7);
         OB_SetTag();  // the coin above it
       }},
      {"pick on its square and drag", none,
       [this] {
         Hover(6, 5);
         OB_Pick();
         dragflag = 1;
         Hover(6, 6);
         OB_Pick();
         Hover(4, 5);
         OB_Pick();
         dragflag = 1;
         Hover(4, 6);
         OB_Pick();
         dragflag = 0;
       }},
      {"insert of its type", none,
       [this] {
         snprintf(OB_lasttype, sizeof OB_lasttype, "boat");
         Hover(1, 6);
         OB_QuickInsert();
         EXPECT_EQ(GetRawObjectBase(1, 6), nullptr) << "no object of its type";
         snprintf(OB_lasttype, sizeof OB_lasttype, "coin");
         Hover(2, 6);
         OB_QuickInsert();
       }},
      {"type change to its type", none,
       [this] {
         objsel = door;
         ask.picks.push_back("BOAT");
         OB_Edit();
         EXPECT_TRUE(ask.noticed("This type is a shared decoration:"));
         EXPECT_STREQ(door->name, "door");
         objsel = cob;
         ask.picks.push_back("COIN");
         OB_Edit();
       }},
      {"new item and a pocket's content when the first type is one", none,
       [this, &live_at_start] {
         // The placed type is the first template for this case.
         std::swap(CHlist[0].flags, shared->flags);
         ask.picks.push_back("DOOR");
         OB_SlowInsert();
         objsel = chest;
         OB_Pockets();
         ask.picks.push_back("COIN");
         Dispatch(384 + 6, 80 + 6, 1);
         std::swap(CHlist[0].flags, shared->flags);
         EXPECT_EQ(Live(), live_at_start + 2);
       }},
      {"random scatter of its type", [] { for (int x0 = 8; x0 < 14; x0++) WriteMap(x0, 20, NO_TILE); },
       [] {
         snprintf(OB_lasttype, sizeof OB_lasttype, "boat");
         srand(3);
         OB_ScatterRandom(100);
         snprintf(OB_lasttype, sizeof OB_lasttype, "coin");
         OB_ScatterRandom(100);
       }},
  };
  const std::string initial = Files();
  for (const ObjectEdit &c : edits) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.setup();
    UndoCommit();
    live_at_start = Live();
    const std::string before = Files();
    c.edit();
    UndoCommit();
    ExpectUntouched();
    const std::string after = Files();
    if (after != before) {
      EXPECT_TRUE(Undo());
      EXPECT_EQ(Files(), before);
      EXPECT_TRUE(Redo());
      EXPECT_EQ(Files(), after);
      ExpectUntouched();
    }
    while (Undo()) {
    }
    EXPECT_EQ(Files(), initial);
    ExpectUntouched();
    UndoClear();
  }
  // Without a history the edits destroy for good: the record stays all the
  // same. (Each case on a world of its own: the objects it names are alive.)
  for (const ObjectEdit &c : edits) {
    SCOPED_TRACE(std::string("recording off: ") + c.name);
    TearDown();
    SetUp();
    UndoSetLimit(0);
    Fresh();
    c.setup();
    live_at_start = Live();
    c.edit();
    ExpectUntouched();
  }
}

}  // namespace
