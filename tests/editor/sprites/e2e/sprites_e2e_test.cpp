// Sprites mode as a designer uses it: the real mapwright on a copy of the
// demo game under a private X server, driven with real key presses and
// clicks (xdotool). Objects of every kind are made and configured (name,
// owner, tag, statistics, behaviour, a schedule entry with a target, a
// chest's contents), one is dragged, one turned, one deleted, a screen is
// cut and pasted elsewhere and a decorative object edited; then the map is
// saved and the object file is read back block by block, and a restarted
// editor saves the same file again.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/e2e/editorsession.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// A point a few pixels into a control's corner hits it.
constexpr int INTO = 6;
// The middle of view cell (col, row).
int cell_x(int col) { return 32 + 32 * col + 16; }
int cell_y(int row) { return 72 + 32 * row + 16; }

// One block of an object file: its "object N" number and its property lines
// (key, rest), or a decorative line's type and square.
struct Block {
  int id = 0;
  bool decorative = false;
  std::string type;
  int x = -1, y = -1;
  int inside = 0;
  std::multimap<std::string, std::string> props;
  std::string get(const std::string &key) const {
    auto it = props.find(key);
    return it == props.end() ? "" : it->second;
  }
  bool at(int cx, int cy) const { return x == cx && y == cy && !inside; }
};

std::vector<Block> parse_objects(const std::string &text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  std::string line;
  Block *cur = nullptr;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) {
      cur = nullptr;
      continue;
    }
    if (key == "decorative") {
      Block b;
      std::string at;
      b.decorative = true;
      words >> b.type >> at >> b.x >> b.y;
      blocks.push_back(b);
      cur = nullptr;
    } else if (key == "object") {
      blocks.push_back(Block());
      cur = &blocks.back();
      words >> cur->id;
    } else if (cur) {
      std::string rest;
      std::getline(words >> std::ws, rest);
      if (key == "type") cur->type = rest;
      if (key == "at") sscanf(rest.c_str(), "%d %d", &cur->x, &cur->y);
      if (key == "inside") cur->inside = atoi(rest.c_str());
      cur->props.emplace(key, rest);
    }
  }
  return blocks;
}

// An object file with every save id replaced by the block's place in the
// file, so that two saves of the same objects compare equal.
std::string normalised(const std::string &text) {
  std::vector<Block> bs = parse_objects(text);
  std::map<std::string, std::string> place;
  for (size_t k = 0; k < bs.size(); k++)
    if (bs[k].id) place[std::to_string(bs[k].id)] = "#" + std::to_string(k);
  auto ref = [&](const std::string &id) { return place.count(id) ? place[id] : id == "0" ? id : "?" + id; };
  std::string out;
  for (const Block &b : bs) {
    out += b.decorative ? "decorative " + b.type + " " + std::to_string(b.x) + " " + std::to_string(b.y) + "\n"
                        : "object\n";
    for (const auto &[key, value] : b.props) {
      std::string v = value;
      if (key == "inside" || key == "stats->owner" || key == "target" || key == "enemy") v = ref(value);
      if (key == "schedule") {
        size_t sp = v.rfind(' ');
        v = v.substr(0, sp + 1) + ref(v.substr(sp + 1));
      }
      out += "  " + key + " " + v + "\n";
    }
  }
  return out;
}

class SpritesE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!ed_.tools()) GTEST_SKIP() << "Xvfb, xdotool and imagemagick are needed";
    ASSERT_TRUE(ed_.x().ok()) << "the X server did not start";
    if (!fs::exists(project("demo0001.mz1"))) GTEST_SKIP() << "the demo game has no map 1";
    original_ = ed_.project_file("demo0001.mz1");
  }

  std::string project(const std::string &name) const { return ed_.project_path(name); }

  // Every step that had to show did.
  void TearDown() override {
    for (const std::string &step : ed_.stuck()) ADD_FAILURE() << "the screen did not answer: " << step;
  }
  void start() { ASSERT_TRUE(ed_.start()) << ed_.why(); }
  // A key press; `shows` is false for one that may leave the screen as it is.
  void key(const std::string &name, bool shows = true) { ed_.key(name, shows); }
  void type(const std::string &text) { ed_.type(text); }
  // A click on the control whose corner is at toolkit pixel (sx, sy).
  void click(int sx, int sy, int button = 1) {
    ed_.press(sx + INTO, sy + INTO, button);
    ed_.park();
    ed_.settle();
  }
  // A click in the middle of view cell (col, row).
  void cell(int col, int row, int button = 1) {
    ed_.press(cell_x(col), cell_y(row), button);
    ed_.park();
    ed_.settle();
  }
  // Holds the left button on one cell, moves over to another, lets go.
  void drag(int c0, int r0, int c1, int r1) {
    std::vector<std::pair<int, int>> path = {{cell_x(c0), cell_y(r0)}};
    for (int step = 1; step <= 4; step++)
      path.emplace_back(cell_x(c0 + (c1 - c0) * step / 4), cell_y(r0 + (r1 - r0) * step / 4));
    ed_.drag(path);
  }
  // Takes entry k of the kit's list dialog (centred, 304 x 166, list at
  // 16, 28): a click on the first entry gives the list the keyboard, the
  // arrows go down to the entry, Enter takes it.
  void list_entry(int k) {
    ed_.press((640 - 304) / 2 + 16 + 16, (480 - 166) / 2 + 28 + 2, 1, false);  // it may be chosen already
    key("Home", false);
    for (int i = 0; i < k; i++) key("Down");
    key("Return");
    ed_.park();
    ed_.settle();
  }
  // The type chooser: the name typed (upper-cased as it is typed), Enter.
  void choose_type(const std::string &name) {
    type(name);
    key("Return");
  }
  void number(int n) {
    type(std::to_string(n));
    key("Return");
  }

  // The pointer rests on the panel below the buttons, away from every control.
  e2e::EditorSession ed_{626, 468};
  std::string original_;
};

// Mode screen positions (toolkit pixels).
constexpr int NAME_FIELD[] = {32, 360}, OWNER_FIELD[] = {32, 400}, TAG_FIELD[] = {420, 432};
constexpr int NEW_ITEM[] = {300, 400}, EDIT_ITEM[] = {380, 400};
constexpr int STATISTICS[] = {372, 368}, BEHAVIOUR[] = {468, 368}, SCHEDULE[] = {564, 336}, POCKETS[] = {300, 368};
constexpr int CUT[] = {300, 336}, PASTE[] = {388, 336};
constexpr int VIEW_X_FIELD[] = {24, 40}, VIEW_Y_FIELD[] = {112, 40};

const Block *find(const std::vector<Block> &bs, const std::string &type, int x, int y) {
  for (const Block &b : bs)
    if (b.type == type && b.at(x, y)) return &b;
  return nullptr;
}

const Block *first_of(const std::vector<Block> &bs, const std::string &type, bool named = false) {
  for (const Block &b : bs)
    if (b.type == type && !b.inside && b.x >= 0 && (!named || !b.get("name").empty())) return &b;
  return nullptr;
}

// The corner of an 8 x 8 screen of the map, with a margin of three cells,
// on which no object stands; none found: x = -1. `not_x`, `not_y`: the
// corner of a screen it must not overlap.
std::pair<int, int> empty_screen(const std::vector<Block> &bs, int w, int h, int not_x = -100, int not_y = -100) {
  for (int vy = 4; vy + 12 <= h; vy += 4)
    for (int vx = 4; vx + 12 <= w; vx += 4) {
      if (vx < not_x + 12 && not_x < vx + 12 && vy < not_y + 12 && not_y < vy + 12) continue;
      bool clear = true;
      for (const Block &b : bs)
        if (!b.inside && b.x >= vx - 3 && b.x < vx + 11 && b.y >= vy - 3 && b.y < vy + 11) clear = false;
      if (clear) return {vx, vy};
    }
  return {-1, -1};
}

unsigned rd32(const std::string &b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24;
}

TEST_F(SpritesE2E, ADesignerFurnishesTheVillageAndEverythingIsSaved) {
  std::vector<Block> shipped = parse_objects(original_);
  std::string tiles = testutil::read_file(project("demo0001.map"));
  ASSERT_GT(tiles.size(), 52u);
  const int map_w = static_cast<int>(rd32(tiles, 44)), map_h = static_cast<int>(rd32(tiles, 48));
  const Block *owner = first_of(shipped, "villager", true);
  const Block *torch = first_of(shipped, "torch");
  ASSERT_TRUE(owner && torch) << "the demo map has a named villager and a torch";
  auto [ex, ey] = empty_screen(shipped, map_w, map_h);
  ASSERT_GE(ex, 0) << "an empty screen to furnish";
  auto [px, py] = empty_screen(shipped, map_w, map_h, ex, ey);
  ASSERT_GE(px, 0) << "and another to paste it on";
  // The owner list: "-" and the persons' names in upper case, sorted.
  std::vector<std::string> people = {"-", "TOMAS"};
  for (const Block &b : shipped) {
    std::string n = b.get("name");
    if ((b.type == "villager" || b.type == "guard" || b.type == "hero") && n.size() >= 2) {
      for (char &c : n) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      people.push_back(n);
    }
  }
  std::sort(people.begin(), people.end());
  std::string owner_upper = owner->get("name");
  for (char &c : owner_upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  int owner_entry = static_cast<int>(std::find(people.begin(), people.end(), owner_upper) - people.begin());

  start();
  key("3");
  auto view = [&](int vx, int vy) {
    click(VIEW_X_FIELD[0], VIEW_X_FIELD[1]);
    number(vx);
    click(VIEW_Y_FIELD[0], VIEW_Y_FIELD[1]);
    number(vy);
  };
  view(ex, ey);

  // One object of each kind, made at the view's centre (4, 4) and moved
  // from there with the right button: a door, a chest, a key, a large
  // cart, a decorative bush; the villager stays at the centre.
  const struct {
    const char *type;
    int col, row;
  } kinds[] = {{"door", 1, 6}, {"chest", 6, 1}, {"key", 2, 6}, {"cart", 1, 1}, {"bush", 6, 6}};
  for (auto &k : kinds) {
    click(NEW_ITEM[0], NEW_ITEM[1]);
    choose_type(k.type);
    cell(k.col, k.row, 3);
  }
  click(NEW_ITEM[0], NEW_ITEM[1]);
  choose_type("villager");

  // The villager: a name, an owner from the list, a tag, more health, an
  // activity and a schedule entry aimed at the door.
  click(NAME_FIELD[0], NAME_FIELD[1]);
  type("Tomas");
  key("Return");
  click(OWNER_FIELD[0], OWNER_FIELD[1], 3);
  list_entry(owner_entry);
  click(TAG_FIELD[0], TAG_FIELD[1]);
  number(42);
  click(STATISTICS[0], STATISTICS[1]);
  click(128, 152);  // Health
  number(55);
  click(512, 352);  // Finish
  click(BEHAVIOUR[0], BEHAVIOUR[1]);
  click(224, 152);  // Initial behaviour: -, FOLLOWER, GUARD_DUTY, PLAYER_ACTION
  list_entry(2);
  click(512, 152);  // Finish
  click(SCHEDULE[0], SCHEDULE[1]);
  click(150, 84);   // entry 0
  click(376, 208);  // Time
  type("09:30");
  key("Return");
  click(376, 248);  // VRM called
  list_entry(2);
  click(376, 288);  // Target: the target page
  cell(1, 6);       // the door
  click(384, 112);  // Finish
  click(616, 289);  // turned to face right

  // The chest gets a coin more.
  cell(6, 1);
  click(POCKETS[0], POCKETS[1]);
  click(384, 80);  // Create object
  choose_type("coin");
  click(384, 384);  // Finish

  // The bush refuses a name of its own, and becomes a rock.
  cell(6, 6);
  click(NAME_FIELD[0], NAME_FIELD[1]);
  key("Return");  // the notice
  click(EDIT_ITEM[0], EDIT_ITEM[1]);
  choose_type("rock");

  drag(2, 6, 3, 7);  // the key

  // The whole screen, cut and pasted on the other empty screen.
  click(CUT[0], CUT[1]);
  view(px, py);
  click(PASTE[0], PASTE[1]);

  // A torch of the village, deleted.
  int tvx = std::min(std::max(0, torch->x - 4), map_w - 8), tvy = std::min(std::max(0, torch->y - 4), map_h - 8);
  view(tvx, tvy);
  cell(torch->x - tvx, torch->y - tvy);
  key("Delete");

  key("F2");
  key("Return");  // map number 1
  key("Escape");
  key("y");
  key("Escape");  // no second save at the exit
  ASSERT_EQ(ed_.wait_exit(), 0) << ed_.out();
  EXPECT_EQ(ed_.bootlog().find("BUG:"), std::string::npos) << ed_.bootlog();

  std::string saved = testutil::read_file(project("demo0001.mz1"));
  ASSERT_NE(saved, original_) << "the object file was written";
  std::vector<Block> bs = parse_objects(saved);
  std::map<int, const Block *> by_id;
  for (const Block &b : bs)
    if (b.id) by_id[b.id] = &b;
  auto id_of = [&](const Block *b) { return b ? std::to_string(b->id) : std::string("?"); };
  auto at = [&](const char *type, int col, int row) { return find(bs, type, px + col, py + row); };

  const Block *mara = find(bs, "villager", owner->x, owner->y);
  ASSERT_NE(mara, nullptr);
  EXPECT_EQ(mara->get("name"), owner->get("name"));
  const Block *door = at("door", 1, 6);
  ASSERT_NE(door, nullptr) << saved;

  const Block *tomas = at("villager", 4, 4);
  ASSERT_NE(tomas, nullptr) << saved;
  EXPECT_EQ(tomas->get("name"), "Tomas");
  EXPECT_EQ(tomas->get("tag"), "42");
  EXPECT_EQ(tomas->get("stats->hp"), "55");
  EXPECT_EQ(tomas->get("stats->owner"), id_of(mara));
  EXPECT_EQ(tomas->get("activity"), "guard_duty");
  EXPECT_EQ(tomas->get("schedule"), "9 30 guard_duty " + id_of(door)) << "its target came along";
  EXPECT_EQ(tomas->get("curdir"), "3");
  int carried = 0;
  for (const Block &b : bs) carried += b.inside == tomas->id;
  EXPECT_EQ(carried, 1) << "a new villager carries its template's coin";

  const Block *chest = at("chest", 6, 1);
  ASSERT_NE(chest, nullptr);
  int contents = 0, new_coins = 0;
  for (const Block &b : bs)
    if (b.inside == chest->id) {
      contents++;
      new_coins += b.type == "coin" && b.get("stats->quantity") == "1";
    }
  EXPECT_EQ(contents, 4) << "its template's bag, key and coin, and the new coin";
  EXPECT_EQ(new_coins, 1);

  EXPECT_NE(at("cart", 1, 1), nullptr);
  EXPECT_NE(at("key", 3, 7), nullptr) << "dragged";
  EXPECT_NE(at("rock", 6, 6), nullptr) << "the bush became a rock";
  for (const Block &b : bs) {
    EXPECT_FALSE(b.x >= ex && b.x < ex + 8 && b.y >= ey && b.y < ey + 8 && !b.inside)
        << b.type << " left on the cut screen";
    EXPECT_FALSE(b.decorative && b.x == px + 6 && b.y == py + 6) << "no bush left";
  }
  EXPECT_EQ(find(bs, "torch", torch->x, torch->y), nullptr) << "deleted";
  for (const Block &b : bs)
    if (b.inside) {
      EXPECT_TRUE(by_id.count(b.inside)) << b.type << " inside " << b.inside;
    }
  // Every object that was shipped and not touched is still there.
  int kept = 0, shipped_count = 0;
  for (const Block &o : shipped) {
    if (o.inside || &o == torch) continue;
    shipped_count++;
    for (const Block &b : bs)
      if (b.type == o.type && b.x == o.x && b.y == o.y && b.decorative == o.decorative) {
        kept++;
        break;
      }
  }
  EXPECT_EQ(kept, shipped_count);

  // Restarted, the editor finds everything as it was left: saved again
  // untouched, the object file is the same but for the save ids, which
  // follow the order the objects were made in.
  start();
  key("3");
  key("F2");
  key("Return");
  key("Escape");
  key("y");
  key("Escape");
  ASSERT_EQ(ed_.wait_exit(), 0) << ed_.out();
  std::string again = testutil::read_file(project("demo0001.mz1"));
  EXPECT_TRUE(normalised(again) == normalised(saved)) << "the second save differs from the first";
}

}  // namespace
