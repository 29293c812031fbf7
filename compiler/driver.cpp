// The compiler driver: source preparation, the two passes, declarations,
// global storage, per-function output and the error report.
//
// Source preparation, per line: the first "%" that a format letter
// (d f i l s u x) follows becomes "#", so printf-style text is a comment
// from there; every white-space character becomes a space; the line is stripped
// and split into words with "#" starting a comment (double quotes keep a
// text with spaces in one word). A line whose first word holds "/*" starts
// a block comment that ends with the next line whose first word holds "*/";
// both lines are skipped whole.
#include <sys/stat.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/pe_internal.h"

// Drives a compilation and holds the state both passes share: the open file, its current line and
// words, the current function and the record being filled. compiler_compile opens each file twice,
// and for_each_statement walks its statements, first to declare symbols through pe_declare, then
// to match each statement and emit its code. Slot numbers and function counts from pass 1 size the
// storage that pass 2 fills, so all files must be parsed before the first compiler_build. A
// compile error ends the process in PeDump, so code after a check can rely on it.
void pe_predefined_symbols();

// ---------------------------------------------------------------- state

const char *compilename = "sweet f-a";
long srcline = 0;
long pe_lineid = 0;
const char *curfunc = nullptr;
const char *pe_localfile = nullptr;
int pe_numfuncs = 0;
long pe_globals = 0;
int32_t *pe_global = nullptr;
const char *pe_parm = "";
OBJCODE *pe_output = nullptr;
long icode_len = 0;

PESYM *pe_curfunc = nullptr;
const VMSPEC *vmp = nullptr;
int pe_nwords = 0;
char **pe_words = nullptr;
PESYM *labelpending = nullptr;

void (*compiler_loadtext)(TEXTFILE *tf, const char *name) = nullptr;
long (*pe_findcharacter)(const char *name) = nullptr;
long (*pe_findsequence)(const char *name) = nullptr;
long (*pe_findtable)(const char *name) = nullptr;
ilog_printer pe_reportprintf = nullptr;
ilog_printer pe_quietprintf = nullptr;
void (*pe_setcolour)(int r, int g, int b) = nullptr;
void (*pe_stopsound)() = nullptr;
void (*pe_waitkey)() = nullptr;
void (*pe_checkrefsptr)(int32_t *slot) = nullptr;
void (*pe_errorhook)(const char *file, long line, const char *message, const char *detail) = nullptr;

namespace {

bool initialised = false;
bool globals_ready = false;
bool file_open = false;
TEXTFILE src;
std::vector<char *> statement_words;  // a kept file's statement words
// Runs on over all files, so function numbers are unique within a compilation.
int32_t function_counter = 0;
long local_slots = 0;
std::vector<char *> file_names;                     // owned; private symbols point here
std::unordered_map<std::string, int> file_functions;  // pass-1 function count per file
std::vector<int32_t *> global_objects;
// One past the last record that pass 1 counted for the file.
OBJCODE *records_end = nullptr;

void set_function(PESYM *f) {
  pe_curfunc = f;
  curfunc = f ? f->name : nullptr;
}

// Returns the same pointer for the same name in both passes. The copies outlive the open file and
// are deleted in compiler_term.
const char *intern_file(const char *name) {
  for (char *f : file_names)
    if (strcmp(f, name) == 0) return f;
  char *copy = new char[strlen(name) + 1];
  strcpy(copy, name);
  file_names.push_back(copy);
  return copy;
}

inline bool layout_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Returns the line's start past its leading blanks; the line is cut after
// its last non-blank. The first "%" that starts a printf-style conversion
// becomes "#", and the other line-layout blanks become spaces.
char *prepare_line(char *line) {
  char *p = line;
  while (layout_blank(*p)) p++;
  char *start = p, *end = p;
  bool pct_done = false;
  for (; *p; p++) {
    char c = *p;
    if (c == ' ') continue;
    if (layout_blank(c)) {
      *p = ' ';
      continue;
    }
    if (c == '%' && !pct_done && p[1] && strchr("dfilsux", p[1])) {
      *p = '#';
      pct_done = true;
    }
    end = p + 1;
  }
  *end = '\0';
  return start;
}

// The words of line i of the open file. A file kept between the passes
// keeps its split text but not the word arrays (as large as the text
// itself): they are found again in the text, each word ended by a zero
// and the next one after any spaces.
char **line_words(long i, std::vector<char *> &scratch) {
  if (src.words) return src.words[i];
  int n = src.wordcount[i];
  scratch.resize(static_cast<size_t>(n));
  char *p = src.line[i];
  for (int j = 0; j < n; j++) {
    while (*p == ' ') p++;
    scratch[static_cast<size_t>(j)] = p;
    p += strlen(p) + 1;
  }
  return scratch.data();
}

// Walks the open file's lines, skipping empty ones and block comments, and
// calls fn for each statement with the driver state set.
template <typename Fn>
void for_each_statement(Fn fn) {
  bool comment = false;
  pe_lineid = 0;
  for (long i = 0; i < src.lines; i++) {
    pe_lineid++;
    srcline = i;
    int n = src.wordcount[i];
    if (n <= 0) continue;
    char **w = line_words(i, statement_words);
    if (comment) {
      if (strstr(w[0], "*/")) comment = false;
      continue;
    }
    if (const char *open = strstr(w[0], "/*")) {
      // A comment that also closes on its own line ends there.
      bool closes = strstr(open + 2, "*/") != nullptr;
      for (int j = 1; j < n && !closes; j++) closes = strstr(w[j], "*/") != nullptr;
      comment = !closes;
      continue;
    }
    pe_words = w;
    pe_nwords = n;
    pe_memo_reset();
    fn();
  }
  // The words go with the file; lookups after the pass keep no memo of them.
  pe_words = nullptr;
  pe_nwords = 0;
  pe_memo_reset();
}

const char *word(int n) { return n < pe_nwords ? pe_words[n] : nullptr; }

// Slot numbers travel in 32-bit words and every slot is real storage, so
// the storage of one function (or of the globals) is bounded.
constexpr long PE_MAXSLOTS = 1L << 24;

PESYM *declare_variable(const char *name, char kind, int32_t value, long count, const char *duplicate) {
  // Inside a function the local count is used, outside it the global one. The check comes before
  // anything is declared.
  if ((pe_curfunc ? local_slots : pe_globals) + count > PE_MAXSLOTS) pe_fatal("Too many variables");
  PESYM *s = add_keyword(name, kind, pe_curfunc);
  if (!s) pe_fatal(duplicate);
  s->value = value;
  // Scalars keep size 0 though they take one slot. An integer, an array of 10 and another integer
  // get slots 0, 1 and 11.
  s->size = strchr("abc", kind) ? static_cast<int32_t>(count) : 0;
  if (pe_curfunc) {
    s->slot = static_cast<int32_t>(local_slots);
    local_slots += count;
  } else {
    s->slot = static_cast<int32_t>(pe_globals);
    pe_globals += count;
  }
  return s;
}

void declare_array(char kind) {
  const char *w = word(1);
  if (!w) pe_fatal("Internal error");
  const char *open = strchr(w, '[');
  if (!open) pe_fatal("Array has no size specified.. should be 'array[100]' etc");
  const char *close = strchr(open, ']');
  if (!close) pe_fatal("Couldn't find closing bracket in array declaration");
  // gold[20] gives the name gold and the size 20.
  std::string name(w, open), size(open + 1, close);
  if (!pe_isnumber(size.c_str())) pe_fatal("Array size is not a valid number");
  int32_t count = pe_getnumber(size.c_str());
  if (count <= 0) pe_fatal("Array is zero length, or less");
  if (count > PE_MAXSLOTS) pe_fatal("Array is too large");
  declare_variable(name.c_str(), kind, 0, count, "Duplicate variable");
}

// Global storage, once per compilation: initial values into the slots,
// and every symbol's reference becomes its slot index.
void allocate_globals() {
  // compiler_build calls this for each file, but s->value changes meaning below from initial value
  // to slot index; a second run would store indices as values.
  if (globals_ready) return;
  globals_ready = true;
  // compiler_term leaves the storage of the last compilation in place, so it is released here.
  if (pe_global) M_free(pe_global);
  // M_get refuses an empty request; a compilation without globals keeps one spare slot.
  pe_global = static_cast<int32_t *>(M_get(pe_globals > 0 ? pe_globals : 1, sizeof(int32_t)));
  global_objects.clear();
  for (PESYM *s : pe_allsymbols()) {
    // Locals get their words from output_icode, predefined symbols are the engine's variables, and
    // the other kinds need no storage.
    if (s->owner || s->predefined || !strchr("abciost", s->kind)) continue;
    if (strchr("abc", s->kind)) {
      for (int32_t k = 0; k < s->size; k++) pe_global[s->slot + k] = 0;
      if (s->kind == 'c')
        for (int32_t k = 0; k < s->size; k++) global_objects.push_back(&pe_global[s->slot + k]);
    } else {
      pe_global[s->slot] = s->value;
      if (s->kind == 'o') global_objects.push_back(&pe_global[s->slot]);
    }
    s->value = s->slot;
  }
}

}  // namespace

[[noreturn]] void pe_fatal(const char *message, const char *detail) { PeDump(srcline, message, detail); }

// ---------------------------------------------------------------- declarations (pass 1)

void pe_declare_data(unsigned char kind) {
  const char *name = word(1);
  switch (kind) {
    case D_FUNCTION: {
      if (!name) pe_fatal("Internal error");
      PESYM *f = add_keyword(name, 'f', nullptr);
      if (!f) pe_fatal("Duplicate function");
      f->slot = function_counter++;
      pe_numfuncs++;
      // Slot numbers start at 0 in each function.
      local_slots = 0;
      set_function(f);
      return;
    }
    // Declarations after END are global again, since pe_curfunc is what they get as owner.
    case D_END: set_function(nullptr); return;
    case D_LOCAL: pe_localfile = compilename; return;
    case D_ENDLOCAL: pe_localfile = nullptr; return;
    case D_CONST: {
      const char *value = word(3);
      if (!name || !value || !pe_isnumber(value)) pe_fatal("Tried to define a constant to an invalid number");
      PESYM *c = add_keyword(name, 'n', pe_curfunc);
      if (!c) pe_fatal("Duplicate constant");
      c->value = pe_getnumber(value);
      return;
    }
    case D_INTEGER: {
      if (!name) pe_fatal("Internal error");
      int32_t value = 0;
      if (word(2) && word(3)) {
        if (!pe_isnumber(word(3))) pe_fatal("Tried to declare integer variable as invalid number");
        value = pe_getnumber(word(3));
      }
      // A bracket belongs to an array declaration; without this check the name would be entered
      // with the bracket in it.
      if (strchr(name, '[')) pe_fatal("Invalid character '[' in variable name");
      if (strchr(name, ']')) pe_fatal("Invalid character ']' in variable name");
      declare_variable(name, 'i', value, 1, "Duplicate variable");
      return;
    }
    case D_STRING:
      if (!name) pe_fatal("Internal error");
      if (word(2)) pe_fatal("String declaration not yet supported");
      declare_variable(name, 's', 0, 1, "Duplicate variable");
      return;
    case D_OBJECT:
      if (!name) pe_fatal("Internal error");
      declare_variable(name, 'o', 0, 1, "Duplicate variable");
      return;
    case D_TILE:
      if (!name) pe_fatal("Internal error");
      declare_variable(name, 't', 0, 1, "Duplicate variable");
      return;
    case D_IARRAY: declare_array('a'); return;
    case D_SARRAY: declare_array('b'); return;
    case D_OARRAY: declare_array('c'); return;
    case D_LABEL:
      if (!pe_curfunc) pe_fatal("Labels can only be declared inside functions");
      if (!name) pe_fatal("Internal error");
      if (!add_keyword(name, 'l', pe_curfunc)) pe_fatal("Duplicate label in current function");
      return;
  }
}

// ---------------------------------------------------------------- function statements (pass 2)

void pe_function_start() {
  if (pe_curfunc) pe_fatal("Missing END in previous function");
  PESYM *f = find_keyword(pe_words[1], 'f', nullptr);
  if (!f) pe_fatal("Internal error, transient function in PE_newfunc");
  // Pass 1 sized the array, so a record past its end means the passes disagree about the functions
  // in this file.
  if (pe_output >= records_end) quil_panic("More functions than in the first pass in", compilename);
  pe_output->name = f->name;
  pe_output->local = f->privfile ? 1 : 0;
  // output_icode empties the item list, so anything in it was emitted outside a function.
  if (!icode_empty()) pe_fatal("Haven't Finished", "PE_newfunc()");
  set_function(f);
}

void pe_function_kind(unsigned char kind) {
  if (!pe_curfunc) pe_fatal(kind == 'A' ? "Activity statement outside a function" : "Private statement outside a function");
  pe_output->kind = kind;
}

void pe_function_end() {
  if (!pe_curfunc) pe_fatal("END before function starts");
  add_opcode(PEOP_RETURN);
  output_icode();
  pe_output++;
  set_function(nullptr);
}

// ---------------------------------------------------------------- passes

void compiler_init() {
  if (initialised) return;
  initialised = true;
  vmspec_build();
  ilog_printf("Last Opcode = %d (%x)\n", PE_LASTOPCODE, PE_LASTOPCODE);
  pe_symbols_init();
  function_counter = 0;
  pe_globals = 0;
  globals_ready = false;
  file_functions.clear();
  set_function(nullptr);
  pe_localfile = nullptr;
  add_keyword("<>", 'E', nullptr);
  add_keyword("!=", 'E', nullptr);
  add_keyword("=", 'e', nullptr);
  add_keyword("==", 'e', nullptr);
  // The = sign is entered a second time under its own kind, so a lookup has to ask for the kind it
  // wants.
  add_keyword("=", '=', nullptr);
  pe_predefined_symbols();
}

void compiler_openfile(const char *name) {
  if (!name) quil_panic("compiler_openfile passed NULL filename", nullptr);
  if (file_open) compiler_closefile();
  compilename = intern_file(name);
  TF_init(&src);
  if (compiler_loadtext) compiler_loadtext(&src, name); else TF_load(&src, name);
  for (long i = 0; i < src.lines; i++) src.line[i] = prepare_line(src.line[i]);
  TF_splitwords(&src, '#');
  file_open = true;
  ifstack_reset();
  icode_reset();
}

int compiler_parse() {
  pe_numfuncs = 0;
  pe_localfile = nullptr;
  set_function(nullptr);
  ifstack_reset();
  for_each_statement([] {
    int e = pe_keywordindex(pe_words[0]);
    if (e < 0) pe_fatal("Unknown command", pe_words[0]);
    // Pass 1 goes by the first word alone to find the entry; the choice by signature is left to
    // pass 2. A declkind of 0 declares nothing.
    if (vmspec[e].declkind) pe_declare(vmspec[e].declkind);
  });
  if (pe_localfile) pe_fatal("Missing endlocal statement in file");
  file_functions[compilename] = pe_numfuncs;
  return pe_numfuncs;
}

void compiler_build(OBJCODE *records) {
  pe_output = records;
  auto known = file_functions.find(compilename);
  // A file that was not parsed gets room for no records, so its first function stops in
  // pe_function_start.
  records_end = records + (known == file_functions.end() ? 0 : known->second);
  set_function(nullptr);
  ifstack_reset();
  icode_reset();
  // The first build of a compilation lays out the globals of all files parsed so far; one declared
  // later would get no storage.
  allocate_globals();
  for_each_statement([] {
    vmp = pe_match();
    pe_parm = vmp->parm;
    switch (vmp->handler) {
      case VM_PLAIN: pe_emit_generic(); return;
      case VM_COND: pe_condition(); return;
      case VM_CTL: pe_control(); return;
      case VM_DECL: return;
      case VM_TMPL:
      case VM_SEQ: {
        // The string names a template or a sequence, resolved now.
        const char *p = vmp->parm;
        // Word 0 is the keyword, so the word for the last of n letters is word n.
        int last = static_cast<int>(strlen(p));
        char text[256];
        const char *w = pe_words[last];
        const char *q1 = strchr(w, '"');
        const char *q2 = q1 ? strchr(q1 + 1, '"') : nullptr;
        if (!q1) pe_fatal("Missing first \" in string");
        if (!q2) pe_fatal("Missing ending \" in string");
        // Takes the text between the first two quotes, cut at 255 characters.
        snprintf(text, sizeof text, "%.*s", static_cast<int>(q2 - q1 - 1), q1 + 1);
        long (*find)(const char *) = vmp->handler == VM_TMPL ? pe_findcharacter : pe_findsequence;
        // Without a resolver every name is unknown and the statement is a compile error.
        long number = find ? find(text) : -1;
        if (number < 0) pe_fatal(vmp->handler == VM_TMPL ? "Unknown character" : "Unknown sequence");
        add_opcode(vmp->opcode);
        pe_emit_letter(p[0], pe_words[1]);
        // The number found takes the place of the string, so the name itself does not reach the
        // bytecode.
        add_number(static_cast<int32_t>(number));
        return;
      }
      case VM_NOCODE: pe_fatal("Compiler error, command has no function");
    }
  });
  set_function(nullptr);
}

void compiler_closefile() {
  // A pass that stopped part-way still points at the file's words.
  if (pe_words) {
    pe_words = nullptr;
    pe_nwords = 0;
    pe_memo_reset();
  }
  if (file_open) TF_term(&src);
  file_open = false;
  compilename = "sweet f-a";
}

namespace {

// compiler_compile's own close and open between the passes: the prepared
// lines of pass 1 are kept for pass 2 instead of being read and split again.
void keep_file(TEXTFILE *kept) {
  *kept = src;
  TF_init(&src);
  if (kept->words) M_free(kept->words);
  if (kept->wordstore) M_free(kept->wordstore);
  kept->words = nullptr;
  kept->wordstore = nullptr;
  file_open = false;
  compilename = "sweet f-a";
}

void reopen_file(const char *name, TEXTFILE *kept) {
  if (file_open) compiler_closefile();
  compilename = intern_file(name);
  src = *kept;
  TF_init(kept);
  file_open = true;
  ifstack_reset();
  icode_reset();
}

}  // namespace

// pe_global and global_objects stay, so wipe_refs and the two table getters still work after the
// compilation.
void compiler_term() {
  // Closing resets compilename, which may point at one of the names deleted below.
  if (file_open) compiler_closefile();
  pe_symbols_term();
  for (char *f : file_names) delete[] f;
  file_names.clear();
  file_functions.clear();
  icode_reset();
  set_function(nullptr);
  pe_localfile = nullptr;
  initialised = false;
}

long compiler_compile(const char *const *files, long count, const PESINK &sink) {
  compiler_init();
  std::vector<int> counts(static_cast<size_t>(count));
  std::vector<TEXTFILE> kept(static_cast<size_t>(count));
  long total = 0;
  for (long i = 0; i < count; i++) {
    compiler_openfile(files[i]);
    counts[i] = compiler_parse();
    total += counts[i];
    keep_file(&kept[i]);
  }
  if (sink.counted) sink.counted(total);
  for (long i = 0; i < count; i++) {
    reopen_file(files[i], &kept[i]);
    if (counts[i] > 0) {
      OBJCODE *records = static_cast<OBJCODE *>(M_get(counts[i], sizeof(OBJCODE)));
      compiler_build(records);
      for (int r = 0; r < counts[i]; r++) {
        if (sink.take) sink.take(i, records[r]);
        if (records[r].code) M_free(records[r].code);
      }
      M_free(records);
    }
    if (sink.file_done) sink.file_done(i);
    compiler_closefile();
  }
  compiler_term();
  return total;
}

// ---------------------------------------------------------------- globals

void GetGlobalPtrs(int32_t ***table, long *count) {
  *table = global_objects.data();
  *count = static_cast<long>(global_objects.size());
}

// The count is 0 when only the spare slot exists.
void GetGlobalInts(int32_t **table, long *count) {
  *table = pe_global;
  *count = pe_globals;
}

void wipe_refs() {
  if (!pe_checkrefsptr) return;
  for (int32_t *slot : global_objects) pe_checkrefsptr(slot);
}

// ---------------------------------------------------------------- the error report

void PeDump(long line, const char *message, const char *detail) {
  if (pe_errorhook) pe_errorhook(compilename, line, message, detail);
  ilog_printer print = pe_reportprintf ? pe_reportprintf : ilog_printf;
  print("\n\n");
  if (pe_setcolour) pe_setcolour(0, 200, 0);
  print("Error in %s at line %ld:\n", compilename, line + 1);
  print("%s\n", message);
  if (pe_setcolour) pe_setcolour(200, 0, 0);
  if (file_open && src.wordcount)
    for (long l = line; l >= 0 && l < src.lines && l < line + 5; l++) {
      if (src.wordcount[l] <= 0) continue;
      std::vector<char *> scratch;
      char **w = line_words(l, scratch);
      std::string text;
      for (int j = 0; j < src.wordcount[l]; j++) {
        text += w[j];
        text += ' ';
      }
      print("%6ld: %s\n", l + 1, text.c_str());
    }
  if (pe_setcolour) pe_setcolour(0, 200, 0);
  if (detail) print("\n%s\n", detail);
  if (pe_stopsound) pe_stopsound();
  if (pe_waitkey) {
    print("Press a key to exit\n");
    pe_waitkey();
  }
  quil_fatal(QuilReport::shown, false, nullptr, nullptr);
}

// ---------------------------------------------------------------- plain files

void pe_load_plainfile(TEXTFILE *tf, const char *name) {
  FILE *f = fopen(name, "rb");
  if (!f) quil_panic("Could not open text file:", name);
  // A regular file is read straight into a buffer of its size; what a pipe
  // or a file that grew meanwhile holds beyond that is gathered and joined.
  struct stat st;
  size_t size = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  char *text = static_cast<char *>(M_get(static_cast<long>(size) + 1, 1));
  size_t got = 0, n;
  while (got < size && (n = fread(text + got, 1, size - got, f)) > 0) got += n;
  std::string more;
  if (got == size) {
    char buf[65536];
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) more.append(buf, n);
  }
  fclose(f);
  if (!more.empty()) {
    char *all = static_cast<char *>(M_get(static_cast<long>(got + more.size()) + 1, 1));
    memcpy(all, text, got);
    memcpy(all + got, more.data(), more.size());
    M_free(text);
    text = all;
    got += more.size();
  }
  text[got] = '\0';
  tf->buffer = text;
  tf->length = static_cast<long>(got);
  char *end = text + tf->length;
  long lines = 1;
  for (char *p = text; (p = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(end - p)))); p++) lines++;
  tf->lines = lines;
  tf->line = static_cast<char **>(M_get(lines, sizeof(char *)));
  tf->line[0] = text;
  long k = 1;
  for (char *p = text; (p = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(end - p)))); p++) {
    *p = '\0';
    if (p > text && p[-1] == '\r') p[-1] = '\0';
    tf->line[k++] = p + 1;
  }
}
