// The expanded keyword table and the opcode names.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "compiler/compiler.h"

namespace {

// The table must end in an entry whose keyword is null at index vmspec_count, so a walk can stop
// on either the count or the null. The set holds one name per run of entries: insert fails when a
// keyword comes back after another has intervened, which would break code that relies on a
// keyword's entries being adjacent.
TEST(KeywordTable, ExpandsTo2367EntriesFor230Keywords) {
  vmspec_build();
  EXPECT_EQ(vmspec_count, 2367);
  EXPECT_EQ(vmspec[vmspec_count].keyword, nullptr);
  std::set<std::string> keywords;
  std::string previous;
  for (int i = 0; i < vmspec_count; i++) {
    std::string kw = vmspec[i].keyword;
    // Entries of one keyword are consecutive.
    if (kw != previous) {
      EXPECT_TRUE(keywords.insert(kw).second) << kw << " appears in two runs";
    }
    previous = kw;
    int op = vmspec[i].opcode;
    // Opcodes lie either in 0 to PE_LASTOPCODE or in the separate band 252 to 255, and nothing
    // between is accepted.
    EXPECT_TRUE((op >= 0 && op <= PE_LASTOPCODE) || (op >= 252 && op <= 255)) << kw;
  }
  EXPECT_EQ(keywords.size(), 230u);
}

TEST(KeywordTable, BracketGroupsExpandFirstGroupSlowest) {
  vmspec_build();
  int first = -1;
  for (int i = 0; i < vmspec_count; i++)
    if (strcmp(vmspec[i].keyword, "let") == 0) {
      first = i;
      break;
    }
  ASSERT_GE(first, 0);
  // The rightmost group turns fastest: o= runs through 0, o, O and c before the left side moves on
  // to O=, and i= follows after eight entries.
  const char *expected[] = {"o=0", "o=o", "o=O", "o=c", "O=0", "O=o", "O=O", "O=c", "i=n", "i=i"};
  for (int j = 0; j < 10; j++) EXPECT_STREQ(vmspec[first + j].parm, expected[j]);
}

struct OperandCount {
  int opcode;
  int count;
  const char *keyword;
};

TEST(KeywordTable, OperandCountsAndNames) {
  const OperandCount cases[] = {
      {9, 2, "let"},        // o=0
      {0, 0, "ret"},
      {19, 2, "if"},        // one operand and the jump
      {15, 3, "if"},        // object, text and the jump
      {21, 5, "for"},       // three operands, step and exit jump
      {13, 1, "goto"},      // the jump alone
      {27, 1, "stop_music"},
      {255, 255, "fixup_locals"},
      {254, 0, "no_operation"},
      {105, 4, "while"},
  };
  for (const OperandCount &c : cases) {
    // Byte 0 is the operand count and the name starts at byte 1. The cast matters where char is
    // signed: the 255 of fixup_locals would otherwise read as -1.
    const char *f = pe_get_function(c.opcode);
    EXPECT_EQ(static_cast<unsigned char>(f[0]), c.count) << c.opcode;
    EXPECT_STREQ(f + 1, c.keyword);
  }
  const char *bad = pe_get_function(200);
  EXPECT_EQ(bad[0], 0);
  EXPECT_STREQ(bad + 1, "Invalid Opcode");
}

}  // namespace
