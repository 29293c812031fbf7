// Shared between the compiler's own source files; not part of its contract.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compiler.h"

// ---------------------------------------------------------------- symbols

struct PESYM {
  char *name;            // owned copy
  int32_t value;         // constant value, initial value, reference, operator number
  int32_t size;          // array element count, 0 for scalars
  int32_t slot;          // storage slot, function number, -1 predefined, 0 label
  int32_t uses;          // references in code (locals)
  char kind;             // one of f l n i s o t a b c p e E = 0
  bool predefined;
  bool unnamed;          // a generated label not yet in the name table
  int32_t order;         // insertion number
  PESYM *owner;          // declaring function, null for globals
  const char *privfile;  // file name when private to it, else null
  // Index bookkeeping (not visible to the language).
  PESYM *samename;       // next symbol of the same name and owner, insertion order
  PESYM *ownfirst, *ownlast, *ownnext;  // symbols owned by a function
  // Where output_icode placed this label in the function it finished last
  // (valid while placed_in is that function's number).
  int32_t placed_at;
  uint32_t placed_in;
};

// Matches either kind when one side is '?'.
inline bool pe_kindfits(char want, char have) { return want == '?' || have == '?' || want == have; }

// The symbols of one name, found with one hash: the global ones, the ones
// `owner` declared (both in insertion order, through ->samename), and
// whether a constant of that name exists whoever owns it.
struct PELOOKUP {
  PESYM *global;
  PESYM *owned;
  bool anyconst;
};
PELOOKUP pe_lookup(const char *name, const PESYM *owner);
// find_keyword, find_keyword_local and find_keyword_global over a lookup
// made for the owner.
PESYM *find_keyword_in(const PELOOKUP &l, char kind);
PESYM *find_keyword_local_in(const PELOOKUP &l, char kind);
PESYM *find_keyword_global_in(const PELOOKUP &l, char kind);
// Forgets the kept lookups and takes pe_words as the statement whose text
// they may be kept for (on a new statement, and when a symbol is added).
void pe_memo_reset();

// First global symbol of that name (then ->samename), or null.
PESYM *pe_symglobal(const char *name);
// First symbol of that name owned by owner (then ->samename), or null.
PESYM *pe_symowned(const char *name, const PESYM *owner);
// Whether a constant of that name exists, whoever owns it.
bool pe_anyconstant(const char *name);
// Appends a symbol unless one of that name, a fitting kind and the same
// owner exists (then null). Records the current pe_localfile.
PESYM *add_keyword(const char *name, char kind, PESYM *owner);
// First symbol that is global or owned by owner, of a fitting kind.
PESYM *get_keyword(const char *name, char kind, PESYM *owner);
// As get_keyword, and public or private to the open file.
PESYM *find_keyword(const char *name, char kind, PESYM *owner);
// Only symbols owned by owner (none when owner is null), visible here.
PESYM *find_keyword_local(const char *name, char kind, PESYM *owner);
// Private to the open file first, then public; global or owned by owner.
PESYM *find_keyword_global(const char *name, char kind, PESYM *owner);
// Variables of kinds i o t s, the function's own first, then globals.
PESYM *find_variable_local(const char *name);
PESYM *find_variable_global(const char *name);
// Any kind, the function's own first, then globals.
PESYM *pe_findany(const char *name);
// Symbols in insertion order (for global storage and clean-up).
const std::vector<PESYM *> &pe_allsymbols();
void pe_symbols_init();
void pe_symbols_term();

// ---------------------------------------------------------------- structures

struct MEMBERROW {
  const char *name;
  char type;        // i o s > or ' ' (not usable)
  const char *access;
  int position;
  int sub;          // table entered by a '>' row
};
struct MEMBERTABLE {
  const char *name;  // "object", "tile", ...
  const MEMBERROW *rows;
  int count;
};
enum { T_OBJECT, T_OBJARRAY, T_TILE, T_STATS, T_FUNCS, T_USER, T_WIELD, T_LABELS, T_COUNT };
extern const MEMBERTABLE pe_tables[T_COUNT];

// A structured variable (o, t or c) visible here, its table in *table.
PESYM *find_datatype(const char *base, int *table);

// ---------------------------------------------------------------- state shared by the passes

extern PESYM *pe_curfunc;      // symbol of curfunc
extern const VMSPEC *vmp;      // entry being compiled
extern int pe_nwords;          // words of the statement (keyword included)
extern char **pe_words;        // the statement's words
extern PESYM *labelpending;

// Formats a message and stops through PeDump at the current line.
[[noreturn]] void pe_fatal(const char *message, const char *detail = nullptr);

// Quiet log line through pe_quietprintf (ilog_quiet when unset).
#define pe_quiet(...) ((pe_quietprintf ? pe_quietprintf : ilog_quiet)(__VA_ARGS__))

// ---------------------------------------------------------------- operands

int pe_isnumber(const char *word);
int32_t pe_getnumber(const char *word);
char pe_guesstype(const char *word);
const char *pe_typename(char letter);

void add_opcode(int32_t op);
void add_dword_raw(int32_t word);
void add_number(int32_t value);
void add_jump(PESYM *label);
void add_string(const char *word);
void add_variable(const char *name);
void add_array(const char *word, int inside);
void add_member(const char *path, char type);
void add_operator(const char *word);
// One operand by its signature letter, as the generic emitter does.
void pe_emit_letter(char letter, const char *word);
// The generic emitter: opcode, then every operand by its letter.
void pe_emit_generic();

// Diagnostics of 4.3.
std::string pe_checkstruct(const char *path);  // empty when fine
int pe_checkstruct_type(const char *path, char type);  // 1 fit, 0 no, -1 unknown member
std::string pe_checkarray(const char *word);   // empty when fine

// ---------------------------------------------------------------- code items and control flow

// One code item: a word (marked with a local slot + 1, or 0), or raw bytes.
void icode_word(int32_t word, int32_t localslot1);
void icode_bytes(const unsigned char *bytes, size_t len);
void icode_reset();
bool icode_empty();
void output_icode();
// How many symbols have a name that starts with "@@", the generated labels'.
long pe_labelnamed_count();
// Whether every symbol of such a name so far is a label that waits outside
// the name table, so that a new label may too: pe_add_unnamed_label() adds
// one (the caller has made sure that none of that name and owner exists).
// The waiting labels join the table as soon as a name of their form is
// looked up or declared any other way.
bool pe_unnamed_labels_ok();
PESYM *pe_add_unnamed_label(const char *name, PESYM *owner);
// Forgets the labels kept by line (with the symbols they point to).
void pe_labels_reset();
void ifstack_reset();

// Label of line `line` with suffix, owned by the current function, or null.
PESYM *pe_label(long line, const char *suffix);

// Pass 1 declaration handlers by keyword, pass 2 structure handlers.
void pe_declare(unsigned char declkind);
void pe_control();
void pe_condition();

// Declarations of variables, constants, functions and labels (pass 1), and
// the function statements of pass 2.
void pe_declare_data(unsigned char declkind);
void pe_function_start();
void pe_function_end();
void pe_function_kind(unsigned char kind);

// Finds the entry for the current statement (pass 2), fatal when none fits.
const VMSPEC *pe_match();
// First entry of a keyword, or -1.
int pe_keywordindex(const char *word);

// Declaration handler kinds.
enum : unsigned char {
  D_NONE, D_FUNCTION, D_END, D_LOCAL, D_ENDLOCAL, D_CONST, D_INTEGER, D_IARRAY, D_STRING,
  D_SARRAY, D_OBJECT, D_OARRAY, D_TILE, D_LABEL, D_IF, D_AND, D_OR, D_ELSE, D_ENDIF, D_FOR,
  D_NEXT, D_DO, D_WHILE
};

// Control words: what pe_control and pe_condition do for an entry.
enum : unsigned char {
  C_NONE, C_FUNCTION, C_END, C_ACTIVITY, C_PRIVATE, C_LABEL, C_GOTO, C_ELSE, C_ENDIF, C_FOR,
  C_NEXT, C_DO, C_WHILE, C_CONTINUE, C_BREAK, C_AND, C_OR
};
