// Global script variables: their storage slots, the table of object slots
// and the reference check applied to them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "compiler/compiler.h"

namespace {

int quiet(const char *, ...) { return 0; }

std::vector<int32_t *> checked;
void check(int32_t *slot) { checked.push_back(slot); }

TEST(CompilerGlobals, SlotsHoldInitialValuesAndObjectSlotsAreListed) {
  char tmpl[] = "/tmp/pe_globalsXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string path = dir + "/g.pe";
  std::ofstream(path) << "integer a = 5\nobject who\nobject_array crowd[2]\nint_array n[2]\nstring s\n"
                         "integer b = -3\nfunction f\n let who = me\nend\n";
  ilog_printf = quiet;
  compiler_loadtext = pe_load_plainfile;
  compiler_init();
  compiler_openfile(path.c_str());
  ASSERT_EQ(compiler_parse(), 1);
  compiler_closefile();
  compiler_openfile(path.c_str());
  OBJCODE rec{};
  compiler_build(&rec);
  compiler_closefile();
  compiler_term();

  int32_t *ints;
  long count;
  GetGlobalInts(&ints, &count);
  ASSERT_EQ(count, 8);  // a, who, crowd[2], n[2], s, b
  EXPECT_EQ(ints[0], 5);
  EXPECT_EQ(ints[7], -3);
  for (int k = 1; k < 7; k++) EXPECT_EQ(ints[k], 0);

  int32_t **objects;
  GetGlobalPtrs(&objects, &count);
  ASSERT_EQ(count, 3);  // who and both elements of crowd; engine objects are not listed
  EXPECT_EQ(objects[0], &ints[1]);
  EXPECT_EQ(objects[1], &ints[2]);
  EXPECT_EQ(objects[2], &ints[3]);

  pe_checkrefsptr = check;
  wipe_refs();
  pe_checkrefsptr = nullptr;
  EXPECT_EQ(checked, (std::vector<int32_t *>{&ints[1], &ints[2], &ints[3]}));

  // let who = me: the reference word of the global is its slot index 1.
  ASSERT_EQ(rec.size, 24);
  int32_t words[6];
  memcpy(words, rec.code, 24);
  EXPECT_EQ(words[2], 1);
  EXPECT_EQ(words[4], 0x40000001);
  M_free(rec.code);
  remove(path.c_str());
  rmdir(dir.c_str());
}

TEST(ScriptMachine, EntryPointsAreInert) {
  EXPECT_STREQ(CurrentVM(), "");
  EXPECT_EQ(getYN("Really?"), 1);
  EXPECT_EQ(T_IsDue(), 1);
  OBJECT *a = reinterpret_cast<OBJECT *>(0x10), *b = reinterpret_cast<OBJECT *>(0x20);
  OBJECT *regs[4] = {a, nullptr, b, a};
  OBJECT *player = nullptr, *current = nullptr, *person = nullptr, *victim = nullptr;
  vm_registers[0] = &player;
  vm_registers[1] = &current;
  vm_registers[2] = &person;
  vm_registers[3] = &victim;
  VM_RestoreRegs(regs);
  EXPECT_EQ(player, a);
  EXPECT_EQ(person, b);
  OBJECT *saved[4];
  VM_SaveRegs(saved);
  EXPECT_EQ(saved[2], b);
  EXPECT_EQ(saved[3], a);
  for (auto &r : vm_registers) r = nullptr;
}

}  // namespace
