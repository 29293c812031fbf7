// The bytes of the slot header and of the nine blocks of the
// miscellaneous-state file, each built here field by field, and the reader
// on files that are cut short, overwritten or lie about their counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "savegame/savegame.h"

namespace {

std::string le32(int64_t v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
  return s;
}
std::string zeros(size_t n) { return std::string(n, '\0'); }
std::string name(const std::string &n) { return std::string(1, static_cast<char>(n.size() + 1)) + n + '\0'; }

// The blocks of an empty state, in file order.
std::string empty_block(int k) {
  switch (k) {
    case 0: return zeros(4 * 129);                 // player and 128 party slots
    case 2: return zeros(28);                      // the clock
    case 4: return le32(0) + le32(256);            // count, record size
    case 8: return le32(0) + le32(9);              // count, slots
    default: return le32(0);                       // a count
  }
}

// The whole file for the given nine blocks, laid out by hand.
std::string file_of(const std::string blocks[MS_BLOCKS]) {
  std::string data;
  for (int k = 0; k < MS_BLOCKS; k++) data += blocks[k];
  std::string out = std::string("Fri 20/03/1998 a young F-16 was killed", 38) + '\x1a' + '\0';
  out += "PWAD" + le32(9) + le32(12 + static_cast<int64_t>(data.size())) + data;
  int64_t at = 12;
  const char *names[] = {"PARTYBLK", "FLAGSBLK", "TIMEDATE", "GOALDATA", "USEDATA ",
                         "SUBTASKS", "NPCTALKS", "NPCLFLAG", "NPCWIELD"};
  for (int k = 0; k < MS_BLOCKS; k++) {
    out += le32(at) + le32(static_cast<int64_t>(blocks[k].size())) + names[k];
    at += static_cast<int64_t>(blocks[k].size());
  }
  return out;
}

// The file of an empty state with block k replaced.
std::string file_with(int k, const std::string &block) {
  std::string blocks[MS_BLOCKS];
  for (int i = 0; i < MS_BLOCKS; i++) blocks[i] = empty_block(i);
  blocks[k] = block;
  return file_of(blocks);
}

TEST(Header, BytesAreCookieNumberAndPaddedTitle) {
  std::string expect = std::string("On 4/4/98 a Cessna citation was killed", 38) + '\x1a' + '\0' + le32(7) +
                       "First save" + zeros(30);
  EXPECT_EQ(sgheader_bytes(7, "First save"), expect);
  // 40 characters would leave the field without its zero: 39 are kept.
  std::string forty(40, 'x');
  std::string bytes = sgheader_bytes(-2, forty.c_str());
  EXPECT_EQ(bytes.size(), 84u);
  EXPECT_EQ(bytes.substr(40, 4), le32(-2));
  EXPECT_EQ(bytes.substr(44), std::string(39, 'x') + '\0');
}

TEST(Header, ReaderBoundsTheTitleAndRefusesOtherFiles) {
  std::string title;
  int number = 0;
  std::string why;
  ASSERT_TRUE(parse_sgheader(sgheader_bytes(12, "Dawn"), &title, &number, &why));
  EXPECT_EQ(title, "Dawn");
  EXPECT_EQ(number, 12);
  // A title field written full by another program still reads as 40 characters.
  std::string full = sgheader_bytes(1, "") .substr(0, 44) + std::string(40, 'T');
  ASSERT_TRUE(parse_sgheader(full + "trailing junk", &title, &number, &why));
  EXPECT_EQ(title, std::string(40, 'T'));
  const struct {
    std::string bytes;
    const char *why;
  } bad[] = {
      {"", "cookie"},
      {sgheader_bytes(1, "x").substr(0, 83), "too short"},
      {"On 4/4/98 a Cessna citation was killed\x1a" + std::string(45, 'x'), "cookie"},
      {std::string("On 4/4/98 a Cessna 172 was also slain \x1a", 40) + zeros(44), "cookie"},
  };
  for (const auto &b : bad) {
    EXPECT_FALSE(parse_sgheader(b.bytes, &title, &number, &why)) << b.why;
    EXPECT_NE(why.find(b.why), std::string::npos) << why;
  }
}

TEST(StateFile, AnEmptyStateIsExactlyNineSmallBlocks) {
  std::string blocks[MS_BLOCKS];
  for (int i = 0; i < MS_BLOCKS; i++) blocks[i] = empty_block(i);
  std::string expect = file_of(blocks);
  EXPECT_EQ(ms_bytes(MsState()), expect);
  EXPECT_EQ(expect.size(), 52u + 580u + 9u * 16u);
  MsState back;
  MsFault fault;
  ASSERT_TRUE(ms_parse(expect, &back, &fault)) << fault.message;
  EXPECT_TRUE(back.flags.empty());
  EXPECT_EQ(back.usersize, 256);
  EXPECT_EQ(back.wieldslots, 9);
}

// One block filled; the rest empty. Each case's block is built by hand.
TEST(StateFile, EachBlockIsLaidOutFieldByField) {
  struct Case {
    const char *what;
    int block;
    MsState state;
    std::string bytes;
  };
  std::vector<Case> cases;
  {
    MsState s;
    s.player = 3;
    s.party[0] = 3;
    s.party[1] = 8;
    s.party[127] = 9;
    cases.push_back({"party", 0, s, le32(3) + le32(3) + le32(8) + zeros(4 * 125) + le32(9)});
  }
  {
    MsState s;
    s.flags = {"gate_open", "x"};
    cases.push_back({"flags", 1, s, le32(2) + "\x0agate_open" + '\0' + "\x02x" + '\0'});
  }
  {
    MsState s;
    int clock[7] = {45, 13, 2, 5, 1203, 40, 6};
    std::memcpy(s.clock, clock, sizeof clock);
    cases.push_back({"clock", 2, s, le32(45) + le32(13) + le32(2) + le32(5) + le32(1203) + le32(40) + le32(6)});
  }
  {
    MsState s;
    s.goals = {{4, "wander", 2}, {5, "patrol", -1}};
    cases.push_back({"goals", 3, s,
                     le32(2) + le32(4) + "wander" + zeros(26) + le32(2) + le32(5) + "patrol" + zeros(26) + le32(-1)});
  }
  {
    MsState s;
    MsUser u{6, {}};
    u.words[0] = 77;
    u.words[40] = 12;           // oldhp
    u.words[63] = 0xFFFFFFFFu;  // written as stored: the writer gives zeros here
    s.users = {u};
    cases.push_back({"user records", 4, s,
                     le32(1) + le32(256) + le32(6) + le32(77) + zeros(4 * 39) + le32(12) + zeros(4 * 22) + le32(-1)});
  }
  {
    MsState s;
    MsSubtask t{4, {}, {}};
    for (int k = 0; k < 8; k++) t.action[k] = t.target[k] = -1;
    t.action[0] = 11;
    t.target[0] = 3;
    t.action[1] = 12;
    s.subtasks = {t};
    std::string pairs = le32(11) + le32(3) + le32(12) + le32(-1);
    for (int k = 2; k < 8; k++) pairs += le32(-1) + le32(-1);
    cases.push_back({"sub-tasks", 5, s, le32(1) + le32(4) + pairs});
  }
  {
    MsState s;
    s.talks = {{6, {{3, "start"}, {8, "about the well"}}}};
    cases.push_back({"read records", 6, s,
                     le32(1) + le32(6) + le32(2) + le32(3) + name("start") + le32(8) + name("about the well")});
  }
  {
    MsState s;
    s.lflags = {{6, {{3, "likes_you"}}}, {7, {{3, "owes"}}}};
    cases.push_back({"personal flags", 7, s,
                     le32(2) + le32(6) + le32(1) + le32(3) + name("likes_you") + le32(7) + le32(1) + le32(3) +
                         name("owes")});
  }
  {
    MsState s;
    s.wields = {{3, {-1, -1, -1, -1, -1, -1, -1, 10, -1}}};
    std::string slots;
    for (int k = 0; k < 9; k++) slots += le32(k == 7 ? 10 : -1);
    cases.push_back({"wield tables", 8, s, le32(1) + le32(9) + le32(3) + slots});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string expect = file_with(c.block, c.bytes);
    EXPECT_EQ(ms_bytes(c.state), expect);
    MsState back;
    MsFault fault;
    ASSERT_TRUE(ms_parse(expect, &back, &fault)) << fault.message;
    EXPECT_EQ(ms_bytes(back), expect) << "read back and written again";
  }
}

// Damage a reader must survive: each case names the block it makes
// unusable, or none when the file still reads.
struct Damage {
  const char *what;
  int block;
  std::string bytes;
  MsFault::Kind kind;
  const char *message;
};

TEST(StateFile, CountsAndNamesAreCheckedAgainstTheirBlock) {
  const Damage cases[] = {
      {"flag count past the block", 1, le32(3) + name("a"), MsFault::DAMAGED, "FLAGSBLK block is damaged: it ends inside flag 2 of 3"},
      {"more t-flags than there are", 1, le32(8193), MsFault::DAMAGED, "FLAGSBLK block is damaged: it counts 8193 t-flags"},
      {"negative count", 3, le32(-1), MsFault::DAMAGED, "GOALDATA block is damaged: its count is negative"},
      {"huge count", 5, le32(0x7FFFFFFF), MsFault::DAMAGED, "SUBTASKS block is damaged: it ends inside entry 1"},
      {"name without its zero", 1, le32(1) + "\x03" "abc", MsFault::DAMAGED, "FLAGSBLK block is damaged"},
      {"name length 0", 1, le32(1) + std::string(1, '\0') + "abc", MsFault::DAMAGED, "FLAGSBLK block is damaged"},
      {"name running past the block", 7, le32(1) + le32(5) + le32(1) + le32(3) + "\xff" "ab", MsFault::DAMAGED,
       "NPCLFLAG block is damaged: it ends inside record 1 of 1"},
      {"negative record count", 6, le32(1) + le32(5) + le32(-4), MsFault::DAMAGED, "negative record count"},
      {"negative user record size", 4, le32(1) + le32(-8), MsFault::DAMAGED, "USEDATA block is damaged: its record size"},
      {"short user record", 4, le32(1) + le32(256) + le32(5) + zeros(255), MsFault::DAMAGED, "ends inside record 1 of 1"},
      {"short party", 0, zeros(4 * 128), MsFault::DAMAGED, "PARTYBLK block is damaged"},
      {"short clock", 2, zeros(24), MsFault::DAMAGED, "TIMEDATE block is damaged"},
      {"negative wield slots", 8, le32(1) + le32(-1), MsFault::DAMAGED, "NPCWIELD block is damaged: its slot count"},
      {"wield table cut", 8, le32(1) + le32(9) + le32(3) + zeros(8 * 4), MsFault::DAMAGED, "ends inside table 1 of 1"},
  };
  for (const Damage &c : cases) {
    SCOPED_TRACE(c.what);
    MsState s;
    MsFault fault;
    EXPECT_FALSE(ms_parse(file_with(c.block, c.bytes), &s, &fault));
    EXPECT_EQ(fault.kind, c.kind);
    EXPECT_NE(fault.message.find(c.message), std::string::npos) << fault.message;
  }
}

TEST(StateFile, StoredSizesOtherThanTheTablesAreReadWithinBounds) {
  MsState s;
  MsFault fault;
  // A record size of 300: 256 bytes read, 44 skipped, the next entry intact.
  std::string rec300 = le32(5) + le32(1) + zeros(252) + std::string(44, '\x55');
  std::string users = le32(2) + le32(300) + rec300 + le32(6) + le32(2) + zeros(296);
  ASSERT_TRUE(ms_parse(file_with(4, users), &s, &fault)) << fault.message;
  ASSERT_EQ(s.users.size(), 2u);
  EXPECT_EQ(s.users[0].id, 5);
  EXPECT_EQ(s.users[0].words[0], 1u);
  EXPECT_EQ(s.users[1].id, 6);
  EXPECT_EQ(s.users[1].words[0], 2u);
  // A record size of 8: two words read, the rest of the record zero.
  users = le32(1) + le32(8) + le32(5) + le32(9) + le32(10);
  ASSERT_TRUE(ms_parse(file_with(4, users), &s, &fault)) << fault.message;
  ASSERT_EQ(s.users.size(), 1u);
  EXPECT_EQ(s.users[0].words[1], 10u);
  for (int k = 2; k < MS_USERWORDS; k++) EXPECT_EQ(s.users[0].words[k], 0u) << k;
  // A wield table stored with 20 slots: the 14 a table has are kept.
  std::string slots;
  for (int k = 0; k < 20; k++) slots += le32(100 + k);
  ASSERT_TRUE(ms_parse(file_with(8, le32(1) + le32(20) + le32(3) + slots), &s, &fault)) << fault.message;
  ASSERT_EQ(s.wields.size(), 1u);
  EXPECT_EQ(s.wields[0].slots.size(), 14u);
  EXPECT_EQ(s.wields[0].slots[13], 113);
  // A 32-byte activity name without a zero is kept as 32 characters.
  ASSERT_TRUE(ms_parse(file_with(3, le32(1) + le32(4) + std::string(32, 'n') + le32(-1)), &s, &fault));
  EXPECT_EQ(s.goals[0].activity, std::string(32, 'n'));
}

TEST(StateFile, MissingBlocksAndOtherFilesAreToldApart) {
  MsState s;
  MsFault fault;
  std::string good = ms_bytes(MsState());
  // The directory's fifth name overwritten: that block is missing.
  std::string renamed = good;
  renamed.replace(renamed.size() - 16 * 5 + 8, 8, "USEDATA!");
  EXPECT_FALSE(ms_parse(renamed, &s, &fault));
  EXPECT_EQ(fault.kind, MsFault::MISSING_BLOCK);
  EXPECT_EQ(fault.message, "USEDATA not found");
  std::string other = good;
  other[0] = 'S';
  EXPECT_FALSE(ms_parse(other, &s, &fault));
  EXPECT_EQ(fault.kind, MsFault::COOKIE);
  // A block said to reach past the end of the file.
  std::string outside = good;
  outside.replace(outside.size() - 16 + 4, 4, le32(5000));
  EXPECT_FALSE(ms_parse(outside, &s, &fault));
  EXPECT_EQ(fault.kind, MsFault::DAMAGED);
  EXPECT_NE(fault.message.find("NPCWIELD"), std::string::npos) << fault.message;
}

// Every length a file can be cut to, and every single byte overwritten:
// the reader says what is wrong or reads it, and never reads outside it.
TEST(StateFile, CutOrOverwrittenFilesNeverReadOutsideThemselves) {
  MsState s;
  s.player = 1;
  s.party[0] = 1;
  s.flags = {"a", "bb"};
  s.goals = {{1, "wander", -1}};
  s.talks = {{1, {{1, "start"}}}};
  s.wields = {{1, {2, -1, -1, -1, -1, -1, -1, -1, -1}}};
  const std::string good = ms_bytes(s);
  MsState back;
  MsFault fault;
  for (size_t n = 0; n < good.size(); n++) {
    EXPECT_FALSE(ms_parse(good.substr(0, n), &back, &fault)) << n;
    EXPECT_NE(fault.kind, MsFault::NONE) << n;
    EXPECT_FALSE(fault.message.empty()) << n;
  }
  for (size_t at = 0; at < good.size(); at++) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0xA5);
    if (ms_parse(bad, &back, &fault)) continue;
    EXPECT_FALSE(fault.message.empty()) << at;
  }
}

TEST(UserRecord, ReferencesAreZeroInTheFileAndClearedOnReading) {
  USEDATA u {};
  OBJECT someone {};
  NPC_RECORD r {};
  u.user[0] = 1;
  u.magic = 5;
  u.limbostate = 3;
  u.oldhp = 9;
  u.limbocontainer = &someone;
  u.pathgoal = &someone;
  u.subaction[2] = 4;
  u.subtarget[2] = &someone;
  u.reserved[1] = 6;
  u.beenread = &r;
  u.lflags = &r;
  uint32_t w[MS_USERWORDS];
  usedata_words(&u, w);
  EXPECT_EQ(w[0], 1u);
  EXPECT_EQ(w[38], 5u);
  EXPECT_EQ(w[39], 3u);
  EXPECT_EQ(w[40], 9u);
  EXPECT_EQ(w[45], 4u) << "subaction 2";
  EXPECT_EQ(w[60], 6u) << "reserved 1";
  for (int k : {41, 42, 51, 52, 53, 54, 55, 56, 57, 58, 62, 63}) EXPECT_EQ(w[k], 0u) << "reference word " << k;
  for (int k : {41, 42, 53, 62, 63}) w[k] = 0xDEADBEEF;  // what an old 32-bit save holds there
  USEDATA back {};
  back.pathgoal = &someone;
  usedata_from_words(&back, w);
  EXPECT_EQ(back.user[0], 1);
  EXPECT_EQ(back.magic, 5);
  EXPECT_EQ(back.limbostate, 3);
  EXPECT_EQ(back.oldhp, 9);
  EXPECT_EQ(back.reserved[1], 6);
  EXPECT_EQ(back.limbocontainer, nullptr);
  EXPECT_EQ(back.pathgoal, nullptr);
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(back.subaction[k], 0);
    EXPECT_EQ(back.subtarget[k], nullptr);
  }
  EXPECT_EQ(back.beenread, nullptr);
  EXPECT_EQ(back.lflags, nullptr);
}

}  // namespace
