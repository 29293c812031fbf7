// Bytecode of small scripts, word for word, against what the language's
// encoding rules give when applied by hand.
#include <gtest/gtest.h>

#include "pe_harness.h"

namespace {

using Words = std::vector<int32_t>;

// Compiles small scripts and compares the code they produce word by word, so a change in opcode
// choice, operand layout or jump arithmetic shows as a mismatch. Tables of rows cover functions
// without locals: check_cases puts the shared globals in front, compiles the row and compares its
// first function. In a row each opcode is followed by its operands, opened by a tag word such as 0
// for a number, 1 for a variable or 64 for a jump position, and a closing 0 ends the function.
// Locals, several files and raw text handling have tests of their own.
struct GoldenCase {
  // Names the row in the trace of a failing check.
  const char *what;
  const char *source;  // one file, "t.pe"; its first function is checked
  Words expected;
};

// Globals referred to below: their slot index is the reference word.
const char *const kGlobals =
    "integer g = 7\n"       // slot 0
    "object o\n"            // slot 1
    "int_array a[3]\n"      // slots 2..4
    "int_array b[4]\n"      // slots 5..8
    "integer i\n"           // slot 9
    "string s\n";           // slot 10

std::string with_globals(const char *body) { return std::string(kGlobals) + body; }

// The opcode depends on the form of the operands, not just on the keyword: let gives 9 for a plain
// value, 10 for an expression and 11 for a string. For "let g = g * 3" the words are 10, then 1 0
// for the target, 1 0 for the left side, the operator word, and 0 3 for the number. Words such as
// "to", "in" and "between" leave no trace in the code.
const GoldenCase kStatements[] = {
    {"print forms", "function f\n print \"ab\"\n print g\n print\n printx o\n cls\nend\n",
     {2, 8, 0, 4, text_word("ab"), 3, 1, 0, 5, 4, 1, 1, 6, 0}},
    {"call by function number", "function f\n call f\nend\n", {7, 0, 0, 0}},
    {"let of number, expression and null", "function f\n let g = 5\n let g = g * 3\n let o = null\n let o = player\nend\n",
     {9, 1, 0, 0, 5, 10, 1, 0, 1, 0, OP(4), 0, 3, 9, 1, 1, 0, 0, 9, 1, 1, 1, ENG(0), 0}},
    {"add with operator", "function f\n add g + 1\nend\n", {12, 1, 0, OP(1), 0, 1, 0}},
    {"numbers: hex, sign, stop at first non-digit, constant",
     "function f\n let g = 0x1F\n let g = -5\n let g = 1-2\n let g = IS_FEMALE\n let g = KEY_F1\nend\n",
     {9, 1, 0, 0, 31, 9, 1, 0, 0, -5, 9, 1, 0, 0, 1, 9, 1, 0, 0, static_cast<int32_t>(0x80000001u), 9, 1, 0, 0, 47, 0}},
    {"fillers are not emitted", "function f\n move_object o to 3 4\nend\n", {47, 1, 1, 0, 3, 0, 4, 0}},
    {"operand-less statements", "function f\n stop_music\n fade_out\n dump_vm\nend\n", {27, 81, 253, 0}},
    {"spill, both forms", "function f\n spill o\n spill o at 3 g\nend\n", {79, 1, 1, 80, 1, 1, 0, 3, 1, 0, 0}},
    {"one and two fillers", "function f\n find_container o in me\n find_pocket o is in me\nend\n",
     {123, 1, 1, 1, ENG(1), 123, 1, 1, 1, ENG(1), 0}},
    {"functions and numbers as operands",
     "function f\n start_action me do f\n random g between 1 6\n textcolour 1 2 3\n wait 5 1\nend\n",
     {109, 1, ENG(1), 0, 0, 98, 1, 0, 0, 1, 0, 6, 56, 0, 1, 0, 2, 0, 3, 131, 0, 5, 0, 1, 0}},
    {"function name into a string", "function f\n get_funcname s = g\nend\n", {252, 1, 10, 1, 0, 0}},
    {"string variable from literal", "function f\n let s = \"hi\"\nend\n", {11, 1, 10, 8, 0, 4, text_word("hi"), 0}},
    {"every operator number", "function f\n let g = g mod 2\n let g = g nand 2\n let g = g <> 2\n let g = g xor 2\nend\n",
     {10, 1, 0, 1, 0, OP(11), 0, 2, 10, 1, 0, 1, 0, OP(15), 0, 2, 10, 1, 0, 1, 0, OP(6), 0, 2, 10, 1, 0, 1, 0, OP(14), 0, 2,
      0}},
};

// The word before the text is its padded size in bytes, with the closing zero counted, not the
// number of characters. "abc" and its zero fill 4 bytes; "abcd" needs a fifth byte and so takes 8,
// the second word being all zero. Even an empty string takes 4.
const GoldenCase kStrings[] = {
    {"empty text pads to one word", "function f\n print \"\"\nend\n", {2, 8, 0, 4, 0, 0}},
    {"three characters and the zero", "function f\n print \"abc\"\nend\n", {2, 8, 0, 4, text_word("abc"), 0}},
    {"four characters need a second word", "function f\n print \"abcd\"\nend\n",
     {2, 8, 0, 8, text_word("abcd"), 0, 0}},
    {"spaces inside quotes stay", "function f\n print \"a b\"\nend\n", {2, 8, 0, 4, text_word("a b"), 0}},
};

// A member operand is tag 2, the base variable, the number of steps and one word per step:
// me.stats.hp gives 2, the word for me, 2, 17, 0. The count is needed because a step may itself be
// 0, as hp is here, so a zero cannot mark the end of the path. For a member of an array element
// the tag is 6, and the index operand stands between the array and the step count.
const GoldenCase kMembers[] = {
    {"two-step path into stats", "function f\n let me.stats.hp = 5\nend\n", {9, 2, ENG(1), 2, 17, 0, 0, 5, 0}},
    {"text member of an object", "function f\n print player.name\nend\n", {2, 2, ENG(0), 1, 0, 0}},
    {"object member from an object", "function f\n let me.enemy = victim\nend\n", {9, 2, ENG(1), 1, 35, 1, ENG(4), 0}},
    {"tile member", "function f\n print curtile.sx\nend\n", {3, 2, ENG(3), 1, 9, 0}},
    {"member of an object-array element", "function f\n print party[2].hotx\nend\n",
     {3, 6, ENG(7), 0, 128, 0, 2, 1, 29, 0}},
    {"substructures chained", "function f\n print me.user.pathgoal.user.dx\nend\n",
     {3, 2, ENG(1), 4, 26, 42, 26, 32, 0}},
    {"member of a global object", "function f\n let o.stats.owner = me\nend\n", {9, 2, 1, 2, 17, 11, 1, ENG(1), 0}},
};

// An element is tag 4, the first slot of the array, a 0, the array's size, and then the index as a
// complete operand with its own tag. That is what allows nesting: in a[b[2]] the index of a is
// itself 4 5 0 4 followed by 0 2. Changing the size of a global array above changes both the size
// word and the slots of what follows it.
const GoldenCase kArrays[] = {
    {"constant index", "function f\n let a[1] = 5\nend\n", {9, 4, 2, 0, 3, 0, 1, 0, 5, 0}},
    {"variable index", "function f\n let a[i] = 2\nend\n", {9, 4, 2, 0, 3, 1, 9, 0, 2, 0}},
    {"array element as index nests its own tag", "function f\n let a[b[2]] = 1\nend\n",
     {9, 4, 2, 0, 3, 4, 5, 0, 4, 0, 2, 0, 1, 0}},
    {"call with an array element is always 7", "function f\n call a[1]\nend\n", {7, 4, 2, 0, 3, 0, 1, 0}},
    {"named constant as index", "function f\n print a[EAST]\nend\n", {3, 4, 2, 0, 3, 0, 3, 0}},
    // Comparing two elements: the matcher cannot tell array kinds apart, so
    // the object-array comparison forms win.
    {"array elements compared compile to 16 and 17",
     "function f\n if a[1] == b[2]\n endif\n if a[1] != b[2]\n endif\nend\n",
     {16, 4, 2, 0, 3, 0, 1, 4, 5, 0, 4, 0, 2, 64, 60, 17, 4, 2, 0, 3, 0, 1, 4, 5, 0, 4, 0, 2, 64, 120, 0}},
};

// Jump positions are byte offsets, four per word, so 44 in the first row is word 11, the print of
// the else branch, and 56 is the closing 0. In the second row a true first condition runs into the
// jump to 76, past the or test and on to the and test; a false one goes to 44, the or test. A do
// loop's continue goes back to the top of the body, a for loop's to the loop test. Each 254 gives
// a waiting label a position of its own.
const GoldenCase kControl[] = {
    // Jump operand of the condition holds the position after the else jump.
    {"if else endif", "function f\n if g\n print 1\n else\n print 2\n endif\nend\n",
     {19, 1, 0, 64, 44, 3, 0, 1, 13, 64, 56, 3, 0, 2, 0}},
    {"if with or on the next line, then and",
     "function f\n if g == 1\n or g > 5\n and g < 9\n print \"x\"\n endif\nend\n",
     {14, 1, 0, OP(5), 0, 1, 64, 44, 13, 64, 76, 14, 1, 0, OP(9), 0, 5, 64, 128, 14, 1, 0, OP(7), 0, 9, 64, 128, 2, 8, 0,
      4, text_word("x"), 0}},
    {"endif after endif gets a no-operation of its own",
     "function f\n if g\n if g\n print 1\n endif\n endif\nend\n",
     {19, 1, 0, 64, 56, 19, 1, 0, 64, 52, 3, 0, 1, 254, 0}},
    {"do, continue inside if, break, while",
     "function f\n do\n if g\n continue\n endif\n break\n while g < 3\nend\n",
     {19, 1, 0, 64, 32, 13, 64, 0, 106, 64, 76, 105, 1, 0, OP(7), 0, 3, 64, 0, 0}},
    {"continue and break inside for", "function f\n for i = 1 to 3\n continue\n break\n next\nend\n",
     {9, 1, 9, 0, 1, 21, 1, 9, 0, 1, 0, 3, OP(1), 64, 96, 13, 64, 20, 106, 64, 96, 13, 64, 20, 0}},
    {"while comparing an object with null", "function f\n do\n while o != null\nend\n",
     {105, 1, 1, OP(6), 0, 0, 64, 0, 0}},
    {"goto a label", "function f\n label top\n print 1\n goto top\nend\n", {3, 0, 1, 13, 64, 0, 0}},
    {"object comparison and string comparison",
     "function f\n if o == me\n endif\n if o is called \"orc\"\n endif\nend\n",
     {16, 1, 1, 1, ENG(1), 64, 28, 15, 1, 1, 8, 0, 4, text_word("orc"), 64, 64, 0}},
    {"if_ family", "function f\n if_not_flag o IS_SOLID\n endif\n if_exists me\n endif\nend\n",
     {35, 1, 1, 0, 8, 64, 28, 19, 1, ENG(1), 64, 48, 0}},
    // An and line in the object variable's string form leaves the next line's
    // or label unattached; in the member form it jumps over the or line.
    {"and in string form without or tail",
     "function f\n if me is called \"a\"\n and current is called \"b\"\n or game_hour\n print 1\n endif\nend\n",
     {15, 1, ENG(1), 8, 0, 4, text_word("a"), 64, 104, 15, 1, ENG(2), 8, 0, 4, text_word("b"), 64, 104, 19, 1, ENG(9),
      64, 104, 3, 0, 1, 0}},
    {"and in member string form with or tail",
     "function f\n if me is called \"a\"\n and me.enemy is called \"b\"\n or game_hour\n print 1\n endif\nend\n",
     {15, 1, ENG(1), 8, 0, 4, text_word("a"), 64, 124, 15, 2, ENG(1), 1, 35, 8, 0, 4, text_word("b"), 64, 124, 13, 64,
      112, 19, 1, ENG(9), 64, 124, 3, 0, 1, 0}},
    // Waiting labels: a label statement and two do lines each need a 254; the
    // first break leaves the for, the second the inner do; continue after the
    // inner while goes back to the outer do.
    {"break and continue take the nearest loop",
     "function f\n label fwd\n do\n do\n for g = 1 to 2\n break\n next\n break\n while g\n continue\n while 1\n"
     " goto fwd\nend\n",
     {254, 254, 9, 1, 0, 0, 1, 21, 1, 0, 0, 1, 0, 2, OP(1), 64, 92, 106, 64, 92, 13, 64, 28, 106, 64, 124, 104, 1, 0, 64,
      8, 13, 64, 4, 104, 0, 1, 64, 4, 13, 64, 0, 0}},
    // The for's let takes the waiting endif label (no 254); do after next and
    // label after while each emit 254; goto lands on its own opcode.
    {"nested if else, for, do and label after pending labels",
     "function f\n if i == 1\n print 1\n else\n if g\n print 2\n endif\n endif\n for i = 1 to 10\n if i > 5\n"
     " break\n endif\n continue\n next\n do\n add g + 1\n while g < 10\n do\n print g\n while g\n label here\n"
     " goto here\nend\n",
     {14, 1, 9, OP(5), 0, 1, 64, 56, 3, 0, 1, 13, 64, 92, 19, 1, 0, 64, 88, 3, 0, 2, 254, 9, 1, 9, 0, 1, 21, 1, 9, 0,
      1, 0, 10, OP(1), 64, 220, 14, 1, 9, OP(9), 0, 5, 64, 196, 106, 64, 220, 13, 64, 112, 13, 64, 112, 254, 12, 1, 0,
      OP(1), 0, 1, 105, 1, 0, OP(7), 0, 10, 64, 224, 254, 3, 1, 0, 104, 1, 0, 64, 284, 254, 13, 64, 320, 0}},
    {"else jump carries the inner endif label",
     "function f\n if g\n if i\n endif\n else\n status 1-2\n endif\n status +5\n status 0x10\n call f\n label fin\nend\n",
     {19, 1, 0, 64, 52, 19, 1, 9, 64, 40, 13, 64, 64, 197, 0, 1, 197, 0, 5, 197, 0, 16, 7, 0, 0, 0}},
};

// Names resolved at compile time: template "orc" 5, sequence "walk" 7,
// data table "items" 3.
const GoldenCase kResolved[] = {
    {"template by name", "function f\n create o = \"orc\"\n change o = \"orc\"\n replace o = g\nend\n",
     {30, 1, 1, 0, 5, 68, 1, 1, 0, 5, 70, 1, 1, 1, 0, 0}},
    {"sequence by name, with or without =", "function f\n set_sequence o \"walk\"\n set_sequence me = \"walk\"\nend\n",
     {58, 1, 1, 0, 7, 58, 1, ENG(1), 0, 7, 0}},
    {"data table by name", "function f\n get_data s from items = \"key\"\n get_data g from items = g\nend\n",
     {152, 1, 10, 0, 3, 8, 0, 4, text_word("key"), 157, 1, 0, 0, 3, 1, 0, 0}},
    {"flags", "function f\n set_flag o IS_SOLID = 1\n get_flag g = o IS_ON\n reset_flag me CAN_OPEN\nend\n",
     {38, 1, 1, 0, 8, 0, 1, 39, 1, 0, 1, 1, 0, 1, 46, 1, ENG(1), 0, 2, 0}},
};

// Runs rows that must compile without error. Rows that use names looked up at compile time need
// resolvers set; the other tables leave it off.
void check_cases(const GoldenCase *cases, size_t n, bool globals, bool resolvers = false) {
  for (size_t c = 0; c < n; c++) {
    SCOPED_TRACE(cases[c].what);
    // A row is compiled on its own, so slots and function numbers start from zero for each one.
    CompileResult r = compile_text(globals ? with_globals(cases[c].source) : cases[c].source, resolvers);
    // A failed compile leaves this function at once and skips the remaining rows, while a mismatch
    // in the words below is only recorded and the loop goes on.
    ASSERT_EQ(r.status, 0) << r.report;
    ASSERT_FALSE(r.functions.empty());
    EXPECT_EQ(r.functions[0].words, cases[c].expected);
    // Holds only for functions without locals, where the code is all there is. With locals the
    // record also has a fixup table and storage that this size leaves out, so such a script cannot
    // be a row here.
    EXPECT_EQ(r.functions[0].codesize, static_cast<long>(4 * cases[c].expected.size()));
  }
}

TEST(CompilerGolden, StatementFamilies) { check_cases(kStatements, std::size(kStatements), true); }
// The only table that needs the second flag, for the names "orc", "walk" and "items".
TEST(CompilerGolden, CompileTimeNamesAndFlags) { check_cases(kResolved, std::size(kResolved), true, true); }
TEST(CompilerGolden, StringPadding) { check_cases(kStrings, std::size(kStrings), true); }
TEST(CompilerGolden, MemberPaths) { check_cases(kMembers, std::size(kMembers), true); }
TEST(CompilerGolden, ArrayElements) { check_cases(kArrays, std::size(kArrays), true); }
TEST(CompilerGolden, ControlStructuresAndJumpPositions) { check_cases(kControl, std::size(kControl), true); }

// A function with locals is laid out as a three-word header, the code, a table of fixups and one
// storage word per slot. An array takes one slot per element, so x is 0, y is 1 and z is 2 and 3.
TEST(CompilerGolden, LocalsGetHeaderFixupTableAndStorage) {
  CompileResult r = compile_text(
      "function f\n integer x = 9\n object y\n int_array z[2]\n"
      " let x = 1\n let y = me\n let z[x] = 3\nend\n");
  ASSERT_EQ(r.status, 0) << r.report;
  // Code words (80 bytes): references to locals carry the initial value.
  Words code = {9, 1, 9, 0, 1, 9, 1, 0, 1, ENG(1), 9, 4, 0, 0, 2, 1, 9, 0, 3, 0};
  // The second word is the number of fixups, one per reference and not per variable: x is used
  // twice, so three variables give four. The third is the byte offset of the fixup table, 12 for
  // the header plus 80 for the code.
  Words expected = {255, 4, 12 + 80};
  expected.insert(expected.end(), code.begin(), code.end());
  // (position from the first code word, slot) per local reference.
  Words fixups = {8, 0, 28, 1, 48, 2, 64, 0};
  // The first pair reads: the word 8 bytes into the code, the third one, refers to slot 0. These
  // positions leave out the header, unlike jump positions.
  expected.insert(expected.end(), fixups.begin(), fixups.end());
  // Storage starts as zeros even for x, which is declared as 9; that 9 is found in the code words
  // that refer to x.
  expected.insert(expected.end(), {0, 0, 0, 0});  // x, y, z[0], z[1]
  EXPECT_EQ(r.functions[0].words, expected);
  // The size covers header and code only, 12 + 80, and so equals the table offset in the header.
  // The table and the storage lie beyond it.
  EXPECT_EQ(r.functions[0].codesize, 92);
}

// The smallest such layout: four code words make 16 bytes, so the table starts at 28. It holds one
// pair, 8 and 0, and one storage word follows.
TEST(CompilerGolden, OneLocalUsedOnce) {
  CompileResult r = compile_text("function f\n integer x\n print x\nend\n");
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_EQ(r.functions[0].words, (Words{255, 1, 28, 3, 1, 0, 0, 8, 0, 0}));
  EXPECT_EQ(r.functions[0].codesize, 28);
}

// Mixes local kinds to show that each reference gets a fixup wherever it stands: as the base of a
// member path, as an array, or as the index inside an element. The constant k is written into the
// code as the number 5 and needs none.
TEST(CompilerGolden, LocalMembersArrayElementsAndConstants) {
  CompileResult r = compile_text(
      "function f\n const k = 5\n object lo\n string ls\n tile lt\n integer n = 9\n object_array la[2]\n"
      " status k\n print lo.name\n print ls\n printx lt\n printx lt.sx\n for n = n to k\n next n\n"
      " let la[n] = lo\n print la[n].x\nend\n");
  ASSERT_EQ(r.status, 0) << r.report;
  // A local constant takes no slot; slots lo 0, ls 1, lt 2, n 3, la 4..5.
  Words expected = {255, 13, 12 + 224,
                    197, 0, 5,                                // status k
                    2, 2, 0, 1, 0,                            // lo.name: base at 20
                    2, 1, 0,                                  // ls at 40
                    4, 1, 0,                                  // lt at 52
                    4, 2, 0, 1, 9,                            // lt.sx: base at 64
                    9, 1, 9, 1, 9,                            // n = n: 84, 92
                    21, 1, 9, 1, 9, 0, 5, OP(1), 64, 160,     // 104, 112; exit to the let
                    13, 64, 108,                              // next
                    9, 4, 0, 0, 2, 1, 9, 1, 0,                // la[n] = lo: 156, 172, 180
                    3, 6, 0, 0, 2, 1, 9, 1, 7,                // la[n].x: 192, 208
                    0,
                    20, 0, 40, 1, 52, 2, 64, 2, 84, 3, 92, 3, 104, 3, 112, 3, 156, 4, 172, 3, 180, 0, 192, 4, 208, 3,
                    0, 0, 0, 0, 0, 0};
  // The two kinds of position can be checked against each other: the let after the loop starts 148
  // bytes into the code, so the loop exit is 148 + 12 = 160, while the reference to la in that
  // let, two words further on, has the fixup position 156.
  EXPECT_EQ(r.functions[0].words, expected);
  // The 224 bytes of code and the 12 of the header; the 13 pairs and six storage words are not
  // counted.
  EXPECT_EQ(r.functions[0].codesize, 236);
}

// Jumps are measured from the header, fixups from the first code word. The let takes 20 bytes, so
// the loop test is at 12 + 20 = 32. Forgetting the header would send next to 20, into the middle
// of the let.
TEST(CompilerGolden, ForLoopWithLocalCountsJumpsFromBufferStart) {
  CompileResult r = compile_text("function f\n integer i\n for i = 1 to 3\n print i\n next\nend\n");
  ASSERT_EQ(r.status, 0) << r.report;
  Words expected = {255, 3, 100,
                    9, 1, 0, 0, 1,                           // i = 1
                    21, 1, 0, 0, 1, 0, 3, OP(1), 64, 96,     // loop test at 32, exit to 96
                    3, 1, 0,                                 // print i
                    13, 64, 32,                              // next: back to the test
                    0,
                    8, 0, 28, 0, 68, 0,                      // fixups
                    0};                                      // storage of i
  // The exit, 96, is the closing 0: 21 words of code come before it, 84 bytes, plus the header.
  // The test names i once, so three uses in all give three fixups.
  EXPECT_EQ(r.functions[0].words, expected);
  EXPECT_EQ(r.functions[0].codesize, 100);
}

// Numbers are handed out in order of appearance over all files, and a private function takes one
// too: one is 0, two is 1 and three is 2, though b.pe cannot call two.
TEST(CompilerGolden, FunctionNumbersRunAcrossFilesAndPrivacyIsPerFile) {
  CompileResult r = compile_files({
      {"a.pe", "function one\n activity\nend\nlocal\nfunction two\n private\n call two\nend\nendlocal\n"},
      {"b.pe", "function three\n call one\n call three\nend\n"},
  });
  ASSERT_EQ(r.status, 0) << r.report;
  ASSERT_EQ(r.functions.size(), 3u);
  EXPECT_EQ(r.functions[0].name, "one");
  // The kind comes from the activity or private statement inside the function, the local flag from
  // the surrounding local block. Neither statement adds a word of code.
  EXPECT_EQ(r.functions[0].kind, 'A');
  EXPECT_EQ(r.functions[0].local, 0);
  EXPECT_EQ(r.functions[1].name, "two");
  EXPECT_EQ(r.functions[1].kind, 'P');
  EXPECT_EQ(r.functions[1].local, 1);
  // The call to itself must resolve although the function is private, since it is made in the same
  // file.
  EXPECT_EQ(r.functions[1].words, (Words{7, 0, 1, 0}));
  EXPECT_EQ(r.functions[2].words, (Words{7, 0, 0, 7, 0, 2, 0}));
}

// Works only if the declarations of all files are known before any code is produced: a.pe uses
// function number 1 and global slot 0, both declared in b.pe.
TEST(CompilerGolden, LaterFilesAreVisibleToEarlierOnes) {
  CompileResult r = compile_files({
      {"a.pe", "function first\n call second\n let late = 2\nend\n"},
      {"b.pe", "integer late\nfunction second\nend\n"},
  });
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_EQ(r.functions[0].words, (Words{7, 0, 1, 9, 1, 0, 0, 2, 0}));
}

// A carriage return must not stick to the last word of a line, or ENDIF would not be recognised; a
// tab separates words as a space does. The jump to 32 shows that the upper-case IF_EXISTS and
// ENDIF were paired, as eight words come before the closing 0.
TEST(CompilerGolden, CarriageReturnsTabsAndCaseAreBlind) {
  CompileResult r = compile_text("FUNCTION f\r\n\tPrint\t1\r\n\tIF_EXISTS\tME\r\n\tENDIF\r\nEnd\r\n");
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_EQ(r.functions[0].words, (Words{3, 0, 1, 19, 1, ENG(1), 64, 32, 0}));
}

// What follows the end of a block comment on the same line is dropped with it, so print 2 and
// print 3 leave no code. The percent rule applies inside quotes as well, which is why the
// diagnostics table expects "value %d" to lack its closing quote. The text kept here has nine
// characters and a zero, padded to 12 bytes.
TEST(CompilerGolden, CommentsAndPercentRule) {
  CompileResult r = compile_text(
      "function f\n"
      "/* a block\n"
      " print 1\n"
      "*/ print 2\n"
      "/* one line */ print 3\n"
      " print 4 # trailing\n"
      " print \"100% sure\" %done\n"
      "end\n");
  ASSERT_EQ(r.status, 0) << r.report;
  // Only print 4 survives the comments; a percent sign before a format
  // letter ends the line, one before a space does not.
  EXPECT_EQ(r.functions[0].words, (Words{3, 0, 4, 2, 8, 0, 12, text_word("100%"), text_word(" sur"), text_word("e"), 0}));
}

}  // namespace
