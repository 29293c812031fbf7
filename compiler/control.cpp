// Code items, labels, structured statements and the finished function.
//
// Jump targets are generated labels "@@<line>@@<word>" declared in pass 1 by
// the statement that opens a structure (and by each `or` line); pass 2
// finds them by the same line numbers. A label is attached to the next
// opcode emitted; jumps are resolved when the function ends.
//
// Finished function layout (all words 32-bit little-endian):
//   [fixup_locals, fixup count, fixup table offset]   only with local slots
//   code words, ending with opcode 0
//   [position, slot] per local reference      only with local slots
//   one zero word per local slot              only with local slots
// Jump positions count from the buffer start, fixup positions from the
// first code word.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "compiler/pe_internal.h"
#include "core/byteorder.h"

namespace {

// Gathers the code of one function as a list of items and turns it into a finished record when the
// function ends. Pass 1 enters through pe_declare, which checks nesting and creates the labels;
// pass 2 enters through pe_condition and pe_control, which emit code and look those labels up by
// the line numbers on the IF stack. A label waits in labelpending until add_opcode ties it to an
// item, and output_icode turns label positions into jump targets. The item list, the IF stack and
// labelpending are shared, so they have to be reset between passes and files.
struct ICODE {
  uint32_t offset;     // into item_bytes
  uint32_t len;
  int32_t localslot1;  // local slot + 1, 0 for none
  PESYM *label;        // attached label, or the target of a jump operand
  bool jump;
};

std::vector<ICODE> items;
std::vector<unsigned char> item_bytes;

void push_item(const unsigned char *bytes, size_t len, int32_t localslot1, PESYM *label, bool jump) {
  items.push_back(ICODE{static_cast<uint32_t>(item_bytes.size()), static_cast<uint32_t>(len), localslot1, label, jump});
  item_bytes.insert(item_bytes.end(), bytes, bytes + len);
  icode_len += static_cast<long>(len);
}

void le32(unsigned char *out, int32_t v) { put_le32(out, static_cast<uint32_t>(v)); }

void push_word(int32_t w, int32_t localslot1, PESYM *label, bool jump) {
  unsigned char b[4];
  le32(b, w);
  push_item(b, 4, localslot1, label, jump);
}

// IF stack: line numbers of the open IF, FOR and DO structures.
constexpr int IFSTACK_MAX = 255;
long ifstack[IFSTACK_MAX];
int ifdepth = 0;

void push_ifstack(long line) {
  if (ifdepth >= IFSTACK_MAX) pe_fatal("Too many nested IF statements");
  ifstack[ifdepth++] = line;
}

long pop_ifstack() {
  if (ifdepth == 0) pe_fatal("Internal error: IF stack underflow");
  return ifstack[--ifdepth];
}

// Returns 0 when nothing is open. Line ids start at 1, so no generated label matches and
// need_label fails with the caller's message.
long read_ifstack() { return ifdepth ? ifstack[ifdepth - 1] : 0; }

long explore_ifstack(int n) { return n < ifdepth ? ifstack[ifdepth - 1 - n] : -1; }

// "@@<line>@@<suffix>" into buf (64 bytes): every structure statement
// looks up a few of these, so they are built by hand rather than formatted.
const char *label_name(char *buf, long line, const char *suffix) {
  char digits[24];
  int n = 0;
  unsigned long v = line < 0 ? 0UL - static_cast<unsigned long>(line) : static_cast<unsigned long>(line);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  char *p = buf;
  *p++ = '@';
  *p++ = '@';
  if (line < 0) *p++ = '-';
  while (n) *p++ = digits[--n];
  *p++ = '@';
  *p++ = '@';
  while (*suffix && p < buf + 63) *p++ = *suffix++;
  *p = '\0';
  return buf;
}

// Pass 2 asks for the structures' labels by line and word, and the name
// table, as large as the project, costs a cache miss or three a lookup.
// So the labels pass 1 declares are also kept per file by their line. A
// label found there is the one its name would find: declaring a second
// label of the same name and owner is refused, before or after it.
constexpr const char *label_words[] = {"if", "or", "or_else", "else", "endif", "for", "next", "do", "while"};

int label_word(const char *suffix) {
  int i;
  switch (suffix[0]) {
    case 'i': i = 0; break;
    case 'o': i = suffix[1] == 'r' && suffix[2] == 0 ? 1 : 2; break;
    case 'e': i = suffix[1] == 'l' ? 3 : 4; break;
    case 'f': i = 5; break;
    case 'n': i = 6; break;
    case 'd': i = 7; break;
    case 'w': i = 8; break;
    default: return -1;
  }
  return label_words[i] == suffix || strcmp(label_words[i], suffix) == 0 ? i : -1;
}

struct LabelRecord {
  PESYM *label;
  int32_t next;  // the line's next record, -1 at the end
  int32_t word;
};
std::vector<LabelRecord> label_records;
std::unordered_map<const char *, std::vector<int32_t>> label_lines;  // per interned file name: line -> first record
const char *lines_file = nullptr;
std::vector<int32_t> *lines_of = nullptr;

std::vector<int32_t> &file_label_lines() {
  if (lines_file != compilename || !lines_of) {
    lines_of = &label_lines[compilename];
    lines_file = compilename;
  }
  return *lines_of;
}

void keep_label(long line, const char *suffix, PESYM *label) {
  int word = label_word(suffix);
  if (word < 0 || line < 0 || line > INT32_MAX || label_records.size() >= INT32_MAX) return;
  std::vector<int32_t> &lines = file_label_lines();
  if (lines.size() <= static_cast<size_t>(line)) lines.resize(static_cast<size_t>(line) + 1, -1);
  label_records.push_back(LabelRecord{label, lines[line], word});
  lines[line] = static_cast<int32_t>(label_records.size() - 1);
}

// The kept label, or null when none was kept for that line and word.
PESYM *kept_label(long line, const char *suffix) {
  int word = label_word(suffix);
  if (word < 0 || line < 0) return nullptr;
  std::vector<int32_t> &lines = file_label_lines();
  if (static_cast<size_t>(line) >= lines.size()) return nullptr;
  for (int32_t r = lines[line]; r >= 0; r = label_records[r].next) {
    const LabelRecord &k = label_records[r];
    if (k.word == word && k.label->owner == pe_curfunc) return k.label;
  }
  return nullptr;
}

void declare_label(long line, const char *suffix, const char *failure) {
  char name[64];
  label_name(name, line, suffix);
  PESYM *label;
  // A function's labels are all declared and kept with its own file, so
  // the index tells whether one of that name and owner exists.
  if (pe_curfunc && label_word(suffix) >= 0 && line >= 0 && line <= INT32_MAX &&
      label_records.size() < INT32_MAX && pe_unnamed_labels_ok()) {
    if (kept_label(line, suffix)) pe_fatal(failure);
    label = pe_add_unnamed_label(name, pe_curfunc);
  } else {
    label = add_keyword(name, 'l', pe_curfunc);
    if (!label) pe_fatal(failure);
  }
  keep_label(line, suffix, label);
}

PESYM *need_label(long line, const char *suffix, const char *failure) {
  PESYM *l = pe_label(line, suffix);
  if (!l) pe_fatal(failure);
  return l;
}

// A waiting label gets a position of its own before a new one waits.
void set_pending(PESYM *label) {
  if (labelpending) add_opcode(PEOP_NO_OPERATION);
  labelpending = label;
}

// Matches a four-letter signature with ? in the two middle places. The words there are left out of
// the code, so only words 1 and 4 become operands.
bool string_form() {
  const char *p = vmp->parm;
  return strlen(p) == 4 && p[1] == '?' && p[2] == '?';
}

// The condition: a string comparison writes its object and its text only,
// every other form goes through the generic emitter.
void emit_condition() {
  if (!string_form()) {
    pe_emit_generic();
    return;
  }
  add_opcode(vmp->opcode);
  pe_emit_letter(vmp->parm[0], pe_words[1]);
  pe_emit_letter(vmp->parm[3], pe_words[4]);
}

// After a condition that held, skip the alternatives of an `or` on the next line.
void or_tail() {
  PESYM *orlabel = pe_label(pe_lineid + 1, "or");
  if (!orlabel) return;
  PESYM *orelse = need_label(pe_lineid + 1, "or_else", "Internal error handling OR statement (or else)");
  add_opcode(PEOP_JUMP);
  add_jump(orelse);
  set_pending(orlabel);
}

// Pass 1 has already declared the whole function, so a missing else label means that the IF has no
// ELSE and failure goes to the ENDIF.
PESYM *else_or_endif(long line) {
  if (PESYM *l = pe_label(line, "else")) return l;
  return need_label(line, "endif", "Missing ENDIF");
}

bool is_user_label(const PESYM *l) { return l && !strchr(l->name, '@'); }

}  // namespace

void icode_word(int32_t word, int32_t localslot1) { push_word(word, localslot1, nullptr, false); }
void icode_bytes(const unsigned char *bytes, size_t len) { push_item(bytes, len, 0, nullptr, false); }

void add_dword_raw(int32_t word) { push_word(word, 0, nullptr, false); }

// Ties the waiting label to this opcode. Operand words go through add_dword_raw or icode_word and
// leave the label alone, so a label marks the start of an instruction.
void add_opcode(int32_t op) {
  push_word(op, 0, labelpending, false);
  labelpending = nullptr;
}

void add_jump(PESYM *label) {
  add_dword_raw(PETAG_JUMP);
  push_word(0, 0, label, true);
}

bool icode_empty() { return items.empty(); }

void icode_reset() {
  items.clear();
  item_bytes.clear();
  icode_len = 0;
}

void ifstack_reset() {
  ifdepth = 0;
  labelpending = nullptr;
}

void pe_labels_reset() {
  std::vector<LabelRecord>().swap(label_records);
  label_lines.clear();
  lines_file = nullptr;
  lines_of = nullptr;
}

PESYM *pe_label(long line, const char *suffix) {
  if (PESYM *kept = kept_label(line, suffix)) return kept;
  // When every symbol named "@@..." is a kept label, the name finds none:
  // a function's labels are all kept with its own file.
  if (pe_curfunc && label_word(suffix) >= 0 && line >= 0 &&
      pe_labelnamed_count() == static_cast<long>(label_records.size()))
    return nullptr;
  char name[64];
  for (PESYM *s = pe_symowned(label_name(name, line, suffix), pe_curfunc); s; s = s->samename)
    if (s->kind == 'l') return s;
  return nullptr;
}

// ---------------------------------------------------------------- pass 1

void pe_declare(unsigned char kind) {
  switch (kind) {
    case D_IF:
      if (!pe_curfunc) pe_fatal("IF statement outside a function");
      push_ifstack(pe_lineid);
      declare_label(pe_lineid, "if", "Internal error handling IF statement");
      return;
    case D_AND:
      if (!pe_curfunc) pe_fatal("AND statement outside a function");
      if (!ifdepth) pe_fatal("AND statement without IF");
      return;
    case D_OR:
      if (!pe_curfunc) pe_fatal("OR statement outside a function");
      if (!ifdepth) pe_fatal("OR statement without IF");
      // The or label marks the start of the alternative and or_else the place after it, where
      // control goes when an earlier condition already held.
      declare_label(pe_lineid, "or", "Internal error handling OR statement");
      declare_label(pe_lineid, "or_else", "Internal error handling OR statement");
      return;
    case D_ELSE:
      if (!ifdepth) pe_fatal("ELSE statement without IF");
      declare_label(read_ifstack(), "else", "Error handling ELSE statement: missing IF or ENDIF?");
      return;
    case D_ENDIF:
      if (!ifdepth) pe_fatal("ENDIF statement without IF");
      declare_label(read_ifstack(), "endif", "Error handling ENDIF statement: missing IF or previous ENDIF?");
      pop_ifstack();
      return;
    case D_FOR:
      if (!pe_curfunc) pe_fatal("FOR loop outside a function");
      declare_label(pe_lineid, "for", "Internal error handling FOR loop");
      push_ifstack(pe_lineid);
      return;
    case D_NEXT:
      if (!ifdepth) pe_fatal("NEXT statement without FOR");
      declare_label(read_ifstack(), "next", "Error handling NEXT statement: missing FOR?");
      pop_ifstack();
      return;
    case D_DO:
      if (!pe_curfunc) pe_fatal("DO/WHILE loop outside a function");
      declare_label(pe_lineid, "do", "Internal error handling DO loop");
      push_ifstack(pe_lineid);
      return;
    case D_WHILE:
      if (!ifdepth) pe_fatal("WHILE statement without DO");
      declare_label(read_ifstack(), "while", "Error handling WHILE statement: missing DO?");
      pop_ifstack();
      return;
  }
  pe_declare_data(kind);
}

// ---------------------------------------------------------------- pass 2

// `if` and every `if_...`, `and`, `or`.
void pe_condition() {
  switch (vmp->ctlkind) {
    case C_AND: {
      PESYM *fail = else_or_endif(read_ifstack());
      emit_condition();
      add_jump(fail);
      if (!(string_form() && vmp->parm[0] == 'o')) or_tail();
      return;
    }
    case C_OR: {
      PESYM *fail = else_or_endif(read_ifstack());
      emit_condition();
      add_jump(fail);
      set_pending(need_label(pe_lineid, "or_else",
                             string_form() ? "Internal error handling OR statement (transience)"
                                           : "Internal error handling OR statement (no or_else)"));
      return;
    }
  }
  // if and the if_ family
  push_ifstack(pe_lineid);
  PESYM *fail = pe_label(pe_lineid + 1, "or");
  if (!fail) fail = else_or_endif(pe_lineid);
  emit_condition();
  add_jump(fail);
  or_tail();
}

namespace {

void ctl_for() {
  const char *p = vmp->parm;  // var = start ? limit
  add_opcode(PEOP_LET);
  pe_emit_letter(p[0], pe_words[1]);
  pe_emit_letter(p[2], pe_words[3]);
  push_ifstack(pe_lineid);
  set_pending(need_label(pe_lineid, "for", "Internal error: Transient FOR loop"));
  PESYM *exit = need_label(pe_lineid, "next", "Missing NEXT statement");
  add_opcode(PEOP_FOR);
  pe_emit_letter(p[0], pe_words[1]);
  pe_emit_letter(p[2], pe_words[3]);
  pe_emit_letter(p[4], pe_words[5]);
  add_dword_raw(PE_OPERATOR_BASE + 1);  // step: the operator "+"
  add_jump(exit);
}

void ctl_loopjump(const char *a, const char *b, int opcode, const char *failure) {
  for (int n = 0;; n++) {
    long line = explore_ifstack(n);
    if (line < 0) pe_fatal(failure);
    PESYM *target = pe_label(line, a);
    if (!target) target = pe_label(line, b);
    if (target) {
      add_opcode(opcode);
      add_jump(target);
      return;
    }
  }
}

}  // namespace

void pe_control() {
  switch (vmp->ctlkind) {
    case C_FUNCTION: return pe_function_start();
    case C_END: return pe_function_end();
    case C_ACTIVITY: return pe_function_kind('A');
    case C_PRIVATE: return pe_function_kind('P');
    case C_LABEL: {
      PESYM *l = get_keyword(pe_words[1], 'l', pe_curfunc);
      if (!l || !l->owner) pe_fatal("Internal error: Transient label detected");
      if (is_user_label(labelpending)) pe_fatal("You cannot have two labels for the same line");
      set_pending(l);
      return;
    }
    case C_GOTO: {
      PESYM *l = get_keyword(pe_words[1], 'l', pe_curfunc);
      if (!l || !l->owner) pe_fatal("Label not known");
      add_opcode(PEOP_JUMP);
      add_jump(l);
      return;
    }
    case C_ELSE: {
      long line = read_ifstack();
      PESYM *endif = need_label(line, "endif", "No matching ENDIF statement");
      add_opcode(PEOP_JUMP);
      add_jump(endif);
      set_pending(need_label(line, "else", "Internal error: Transient ELSE in PE_else()"));
      return;
    }
    case C_ENDIF: {
      if (labelpending) add_opcode(PEOP_NO_OPERATION);
      long line = pop_ifstack();
      set_pending(need_label(line, "endif", "Internal error: Transient IF statement"));
      return;
    }
    case C_FOR: return ctl_for();
    case C_NEXT: {
      long line = pop_ifstack();
      add_opcode(PEOP_JUMP);
      add_jump(need_label(line, "for", "Internal error: Transient FOR statement"));
      set_pending(need_label(line, "next", "Internal error: Transient NEXT statement"));
      return;
    }
    case C_DO:
      if (labelpending) add_opcode(PEOP_NO_OPERATION);
      push_ifstack(pe_lineid);
      set_pending(need_label(pe_lineid, "do", "Internal error: Transient DO statement"));
      return;
    case C_WHILE: {
      long line = pop_ifstack();
      PESYM *top = need_label(line, "do", "Internal error: Transient DO statement");
      PESYM *exit = need_label(line, "while", "Internal error: Transient WHILE statement");
      pe_emit_generic();
      add_jump(top);
      set_pending(exit);
      return;
    }
    case C_CONTINUE: return ctl_loopjump("do", "for", PEOP_JUMP, "CONTINUE without DO/WHILE or FOR loop");
    case C_BREAK: return ctl_loopjump("while", "next", PEOP_BREAK, "BREAK without DO/WHILE or FOR loop");
  }
  pe_fatal("Compiler error, command has no function");
}

// ---------------------------------------------------------------- finishing a function

void output_icode() {
  PESYM *f = pe_curfunc;
  // Unused locals, reported in chain order (first character, then age).
  PESYM *unused = nullptr;
  auto chain = [](const PESYM *s) {
    unsigned char c = static_cast<unsigned char>(s->name[0]);
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  };
  long slots = 0;
  for (PESYM *s = f->ownfirst; s; s = s->ownnext) {
    if (s->kind == 'l' || s->kind == 'n') continue;
    if (s->uses == 0 && (!unused || chain(s) < chain(unused))) unused = s;
    if (strchr("iost", s->kind)) slots += 1;
    else if (strchr("abc", s->kind)) slots += s->size;
  }
  if (unused) {
    char msg[512];
    snprintf(msg, sizeof msg, "Local variable '%s' defined but never used", unused->name);
    pe_fatal(msg);
  }
  const long header = slots ? 12 : 0;

  // Positions: the first non-jump item carrying a label gives its place.
  static uint32_t finished = 0;
  const uint32_t stamp = ++finished;
  long codebytes = 0, nfixups = 0;
  for (const ICODE &it : items) {
    if (!it.jump && it.label && it.label->placed_in != stamp) {
      it.label->placed_in = stamp;
      it.label->placed_at = static_cast<int32_t>(header + codebytes);
    }
    if (it.localslot1) nfixups++;
    codebytes += it.len;
  }
  std::vector<unsigned char> out(static_cast<size_t>(header + codebytes + (slots ? 8 * nfixups + 4 * slots : 0)), 0);
  if (slots) {
    le32(&out[0], PEOP_FIXUP_LOCALS);
    le32(&out[4], static_cast<int32_t>(nfixups));
    le32(&out[8], static_cast<int32_t>(12 + codebytes));
  }
  long pos = header, fx = header + codebytes;
  for (const ICODE &it : items) {
    memcpy(&out[pos], &item_bytes[it.offset], it.len);
    if (it.jump) {
      if (!it.label || it.label->placed_in != stamp) {
        pe_quiet("Cannot find label 0x%x\n", static_cast<unsigned>(it.label ? it.label->order : 0));
        pe_quiet("It is called %s\n", it.label ? it.label->name : "(none)");
        for (const ICODE &c : items)
          if (c.label) pe_quiet("> %s (%c)\n", c.label->name, c.jump ? 'J' : ' ');
        pe_fatal("Cannot find label");
      }
      le32(&out[pos], static_cast<int32_t>(it.label->placed_at));
    }
    if (slots && it.localslot1) {
      le32(&out[fx], static_cast<int32_t>(pos - header));
      le32(&out[fx + 4], it.localslot1 - 1);
      fx += 8;
    }
    pos += it.len;
  }
  if (out.empty()) quil_panic(f->name, "No data!");
  OBJCODE *rec = pe_output;
  rec->code = static_cast<unsigned char *>(M_get(static_cast<long>(out.size()), 1));
  memcpy(rec->code, out.data(), out.size());
  rec->size = static_cast<long>(out.size());
  rec->codesize = header + codebytes;
  icode_reset();
}
