// The expanded keyword table and statement matching.
//
// A statement is a keyword followed by operand words. Its entry is the first
// of the keyword's entries whose signature has one letter per operand word
// and whose every letter accepts its word. When none fits, a keyword with a
// single entry explains the first word that fails; one with several logs
// the candidates and the guessed types of the words, and then names the
// first word that is not what its guessed type needs.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "compiler/pe_internal.h"

// Stays null until vmspec_build has run, so it doubles as the "already built" flag. It points into
// table's storage, and pointers that pe_match hands out do the same.
VMSPEC *vmspec = nullptr;
// Leaves out the closing entry, so loops up to this count never see a null keyword.
int vmspec_count = 0;

namespace {

std::string lowered(const char *w);

std::vector<VMSPEC> table;
std::vector<int> keyword_end;  // per entry: index past the keyword's last entry

// First entry of each keyword, by the keyword folded to lower case: every
// statement of both passes looks its first word up here.
struct KeywordSlot {
  std::string folded;
  int first = -1;  // -1: empty
};
std::vector<KeywordSlot> keyword_slots;  // open addressing, size a power of two

inline unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

uint32_t keyword_hash(const char *w) {
  uint32_t h = 2166136261u;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(w); *p; p++) h = (h ^ fold(*p)) * 16777619u;
  return h ^ (h >> 15);
}

bool same_folded(const std::string &folded, const char *w) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(w);
  for (char c : folded)
    if (static_cast<unsigned char>(c) != fold(*p++)) return false;
  return *p == 0;
}

void add_keyword_slot(const char *keyword, int first) {
  size_t mask = keyword_slots.size() - 1;
  for (size_t i = keyword_hash(keyword) & mask;; i = (i + 1) & mask) {
    KeywordSlot &k = keyword_slots[i];
    if (k.first < 0) {
      k.folded = lowered(keyword);
      k.first = first;
      return;
    }
    if (same_folded(k.folded, keyword)) return;  // an earlier entry of the same keyword
  }
}

struct DeclRow {
  const char *keyword;
  unsigned char kind;
};
// Compared with the table's own spelling, case included. Synonyms such as "int" and "integer"
// share a kind, so later stages need not tell them apart.
constexpr DeclRow decl_rows[] = {
    {"function", D_FUNCTION}, {"end", D_END},         {"local", D_LOCAL},
    {"endlocal", D_ENDLOCAL}, {"const", D_CONST},     {"constant", D_CONST},
    {"integer", D_INTEGER},   {"int", D_INTEGER},     {"integer_array", D_IARRAY},
    {"int_array", D_IARRAY},  {"string", D_STRING},   {"string_array", D_SARRAY},
    {"object", D_OBJECT},     {"object_array", D_OARRAY}, {"tile", D_TILE},
    {"label", D_LABEL},       {"if", D_IF},           {"and", D_AND},
    {"or", D_OR},             {"else", D_ELSE},       {"endif", D_ENDIF},
    {"for", D_FOR},           {"next", D_NEXT},       {"do", D_DO},
    {"while", D_WHILE},
};

// The words that pe_control and pe_condition tell apart; the other entries
// of those handlers (the if family) have none.
constexpr DeclRow ctl_rows[] = {
    {"function", C_FUNCTION}, {"end", C_END},   {"activity", C_ACTIVITY}, {"private", C_PRIVATE},
    {"label", C_LABEL},       {"goto", C_GOTO}, {"else", C_ELSE},         {"endif", C_ENDIF},
    {"for", C_FOR},           {"next", C_NEXT}, {"do", C_DO},             {"while", C_WHILE},
    {"continue", C_CONTINUE}, {"break", C_BREAK}, {"and", C_AND},         {"or", C_OR},
};

// Exact names are tried first; after that, a keyword starting with "if_" counts as a D_IF
// condition. D_NONE marks a plain statement.
unsigned char decl_kind(const char *kw) {
  for (const DeclRow &r : decl_rows)
    if (strcmp(r.keyword, kw) == 0) return r.kind;
  if (strncmp(kw, "if_", 3) == 0) return D_IF;
  return D_NONE;
}

unsigned char ctl_kind(const char *kw) {
  for (const DeclRow &r : ctl_rows)
    if (strcmp(r.keyword, kw) == 0) return r.kind;
  return C_NONE;
}

unsigned char operand_count(const VMSPEC &e) {
  if (e.opcode == PEOP_FIXUP_LOCALS) return 255;
  if (e.opcode == PEOP_STOP_MUSIC) return 1;
  if (e.handler == VM_DECL) return 0;
  int n = 0;
  for (const char *p = e.parm; *p; p++)
    if (!strchr("=?eEl", *p)) n++;
  if (e.handler == VM_COND) n++;
  // Statements that leave a jump target in the bytecode besides conditions.
  switch (e.ctlkind) {
    case C_WHILE:
    case C_CONTINUE:
    case C_BREAK:
    case C_GOTO: n++; break;
    case C_FOR: n += 2; break;  // the step operator and the exit jump
  }
  return static_cast<unsigned char>(n);
}

std::string lowered(const char *w) {
  std::string s(w);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold.
  for (char &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Expands one pattern into its signatures, first group slowest.
void expand(const VMROW &row) {
  std::vector<std::string> groups;
  const char *p = row.pattern;
  if (strcmp(p, "-") != 0) {
    while (*p) {
      if (*p == '[') {
        const char *close = strchr(p, ']');
        if (!close) quil_panic("Keyword table: unclosed group in", row.keyword);
        groups.emplace_back(p + 1, close);
        p = close + 1;
      } else {
        groups.emplace_back(p, p + 1);
        p++;
      }
    }
  }
  if (groups.size() >= sizeof(VMSPEC::parm)) quil_panic("Keyword table: signature too long for", row.keyword);
  std::vector<size_t> pick(groups.size(), 0);
  for (;;) {
    VMSPEC e{};
    e.keyword = row.keyword;
    e.opcode = row.opcode;
    e.handler = row.handler;
    for (size_t i = 0; i < groups.size(); i++) e.parm[i] = groups[i][pick[i]];
    e.declkind = decl_kind(row.keyword);
    e.ctlkind = ctl_kind(row.keyword);
    e.operands = operand_count(e);
    table.push_back(e);
    size_t i = groups.size();
    while (i > 0) {
      i--;
      if (++pick[i] < groups[i].size()) break;
      pick[i] = 0;
      if (i == 0) return;
    }
    if (groups.empty()) return;
  }
}

}  // namespace

void vmspec_build() {
  if (vmspec) return;
  for (int r = 0; r < vmrows_count; r++) expand(vmrows[r]);
  vmspec_count = static_cast<int>(table.size());
  table.push_back(VMSPEC{});  // closing entry, keyword null
  vmspec = table.data();
  keyword_end.assign(table.size(), 0);
  for (int i = vmspec_count - 1; i >= 0; i--) {
    bool last = i + 1 >= vmspec_count || strcmp(table[i + 1].keyword, table[i].keyword) != 0;
    keyword_end[i] = last ? i + 1 : keyword_end[i + 1];
  }
  size_t size = 64;
  while (size < 4 * static_cast<size_t>(vmrows_count)) size *= 2;
  keyword_slots.assign(size, KeywordSlot{});
  for (int i = 0; i < vmspec_count; i++) add_keyword_slot(table[i].keyword, i);  // the first entry stays
}

int pe_keywordindex(const char *word) {
  vmspec_build();
  size_t mask = keyword_slots.size() - 1;
  for (size_t i = keyword_hash(word) & mask;; i = (i + 1) & mask) {
    const KeywordSlot &k = keyword_slots[i];
    if (k.first < 0) return -1;
    if (same_folded(k.folded, word)) return k.first;
  }
}

// The result is not a plain string: byte 0 is the operand count and the name starts at byte 1. It
// lives in a static buffer that the next call overwrites. If several entries share the opcode, the
// first one supplies both.
const char *pe_get_function(int opcode) {
  static char scratch[64];
  vmspec_build();
  for (int i = 0; i < vmspec_count; i++)
    if (vmspec[i].opcode == opcode) {
      scratch[0] = static_cast<char>(vmspec[i].operands);
      snprintf(scratch + 1, sizeof scratch - 1, "%s", vmspec[i].keyword);
      return scratch;
    }
  // The failure text keeps the same layout, with a count of 0, so callers can skip the first byte
  // either way.
  scratch[0] = 0;
  snprintf(scratch + 1, sizeof scratch - 1, "Invalid Opcode");
  return scratch;
}

// ---------------------------------------------------------------- letter tests

namespace {

// Per statement: each word's number test and letter results, computed once.
constexpr const char letters[] = "0=eE?lniotPfpsTabcIOS";
constexpr int NLETTERS = sizeof(letters) - 1;
// Counts the keyword too, so a statement can have at most 63 operand words.
constexpr int MAXWORDS = 64;
// -1 means not yet tested, here and in accepted; pe_match resets both for each statement.
signed char numtest[MAXWORDS];
signed char accepted[MAXWORDS][NLETTERS];

// Each byte's place in letters, or -1.
struct LetterIndex {
  signed char at[256];
  constexpr LetterIndex() : at() {
    for (int c = 0; c < 256; c++) at[c] = -1;
    for (int i = 0; i < NLETTERS; i++) at[static_cast<unsigned char>(letters[i])] = static_cast<signed char>(i);
  }
};
constexpr LetterIndex letter_places;

inline int letter_index(char c) { return letter_places.at[static_cast<unsigned char>(c)]; }

bool struct_fits(const char *word, char type) {
  int r = pe_checkstruct_type(word, type);
  if (r >= 0) return r == 1;
  // The base is a structure, but a member is unknown: nothing can fit.
  std::string diag = pe_checkstruct(word);
  // Stops with the precise message about the unknown member instead of letting the statement end
  // in a vague "No match".
  if (!diag.empty()) pe_fatal(diag.c_str());
  return false;
}

// The raw test behind accepts. 'P' is a string variable, stored under symbol kind 's', while 's'
// is a quoted literal.
bool letter_accepts(char letter, const char *w) {
  switch (letter) {
    case '0': return strcasecmp(w, "null") == 0 || strcasecmp(w, "nil") == 0;
    case '=':
    case 'e': return find_keyword(w, 'e', nullptr) != nullptr;
    case 'E': return find_keyword(w, 'E', nullptr) != nullptr;
    case '?':
    // Any word will do for a label here, so matching alone does not show that the label exists.
    case 'l': return true;
    case 'n': return pe_isnumber(w) != 0;
    case 'i': return find_keyword(w, 'i', pe_curfunc) != nullptr;
    case 'o': return find_keyword(w, 'o', pe_curfunc) != nullptr;
    case 't': return find_keyword(w, 't', pe_curfunc) != nullptr;
    case 'P': return find_keyword(w, 's', pe_curfunc) != nullptr;
    case 'f': return find_keyword(w, 'f', pe_curfunc) != nullptr;
    case 'p': return find_keyword(w, 'p', nullptr) != nullptr;
    case 's': return strchr(w, '"') != nullptr;
    // pe_findtable is a hook that may be null; then no word is accepted as a table.
    case 'T': return pe_findtable && pe_findtable(w) >= 0;
    case 'a':
    case 'b':
    // Only the brackets are tested, not the array's element type. These three letters accept the
    // same words, so table order decides between entries that differ only in them.
    case 'c': return strchr(w, '[') && strchr(w, ']');
    case 'I': return struct_fits(w, 'i');
    case 'O': return struct_fits(w, 'o');
    case 'S': return struct_fits(w, 's');
  }
  return false;
}

// Word must be below MAXWORDS, which pe_match ensures. Caching matters because the candidates of
// one keyword often ask the same question of the same word.
bool accepts(int word, char letter) {
  int li = letter_index(letter);
  if (li < 0) return false;
  signed char &cached = accepted[word][li];
  if (cached < 0) cached = letter_accepts(letter, pe_words[word]) ? 1 : 0;
  return cached == 1;
}

void number_test(int word) {
  // Only the fact that the test ran is used later. The call matters for its side effect:
  // pe_isnumber stops the compile when the word is a constant from another scope.
  if (numtest[word] < 0) numtest[word] = static_cast<signed char>(pe_isnumber(pe_words[word]));
}

// Whether the signature has exactly k letters.
inline bool has_letters(const VMSPEC &e, int k) {
  if (k >= static_cast<int>(sizeof e.parm)) return false;
  return e.parm[k] == 0 && (k == 0 || e.parm[k - 1] != 0);
}

bool fits(const VMSPEC &e, int k) {
  if (!has_letters(e, k)) return false;
  for (int j = 0; j < k; j++)
    if (e.parm[j] != '?') number_test(j + 1);
  for (int j = 0; j < k; j++)
    if (!accepts(j + 1, e.parm[j])) return false;
  return true;
}

// A keyword with one entry: say which word is wrong.
[[noreturn]] void find_fatal(const VMSPEC &e, int k) {
  int n = static_cast<int>(strlen(e.parm));
  if (n != k) {
    char detail[64];
    snprintf(detail, sizeof detail, "Expected %d but found %d\n", n, k);
    pe_fatal("Wrong number of parameters", detail);
  }
  for (int j = 0; j < k; j++) {
    const char *w = pe_words[j + 1];
    char c = e.parm[j];
    if (c == '?' || c == 'l') continue;
    if (accepts(j + 1, c)) continue;
    switch (c) {
      case '0': pe_fatal("Missing NULL in expression");
      case '=': pe_fatal("Missing = in expression");
      case 'I':
      case 'O':
      case 'S': {
        std::string d = pe_checkstruct(w);
        // The diagnosis is empty when the member exists but has another type, such as a string
        // member where an integer is wanted; the general text covers that case.
        pe_fatal(d.empty() ? "No match for this member" : d.c_str());
      }
      case 'P': pe_fatal("Undefined string");
      case 'T': pe_fatal("Undefined table");
      case 'a':
      case 'b':
      case 'c': {
        std::string d = pe_checkarray(w);
        pe_fatal(d.empty() ? "No match for this member" : d.c_str());
      }
      case 'f': pe_fatal("Undefined function");
      case 'i': pe_fatal("Undefined integer variable");
      case 'o': pe_fatal("Undefined object");
      case 't': pe_fatal("Undefined tile");
      case 'n': {
        char msg[64];
        snprintf(msg, sizeof msg, "Parameter %d should be a number\n", k - j);
        pe_fatal(msg);
      }
      case 'p': pe_fatal("Missing operator (+,-,/,*,<,>,==,!= etc) in expression");
      case 's': pe_fatal("Not a valid string");
      default: pe_fatal("Internal error in find_fatal, unknown parameter type");
    }
  }
  // Reached only if all letters accept their words, which fits would already have taken as a
  // match.
  pe_fatal("Transient fatal error detected");
}

// Checks a word against the type guessed for it; the failure message or null.
const char *guess_check(char guess, int word, std::string &diag) {
  const char *w = pe_words[word];
  switch (guess) {
    case '0': return accepts(word, '0') ? nullptr : "Inappropriate symbol, should have been 'NULL'";
    case '=':
    case 'e': return accepts(word, 'e') ? nullptr : "Inappropriate symbol [should be '=']";
    case 'E': return accepts(word, 'E') ? nullptr : "Inappropriate symbol [should be '!=' or '<>']";
    case 'P': return accepts(word, 'P') ? nullptr : "Could not find string variable";
    case 'T': return accepts(word, 'T') ? nullptr : "Could not find data table";
    case 'a':
    case 'b':
    case 'c':
      // The text is kept in the caller's string so that the returned pointer outlives this
      // function.
      diag = pe_checkarray(w);
      return diag.empty() ? nullptr : diag.c_str();
    case 'f': return accepts(word, 'f') ? nullptr : "Could not find function";
    case 'i': return accepts(word, 'i') ? nullptr : "Could not find integer variable";
    case 'l': return get_keyword(w, 'l', pe_curfunc) ? nullptr : "Could not find label";
    case 'n': return pe_isnumber(w) ? nullptr : "Not a number";
    case 'o': return accepts(word, 'o') ? nullptr : "Could not find object";
    case 'p': return accepts(word, 'p') ? nullptr : "Unknown operator [should be +,-,/,*,==,!=,<,> etc]";
    case 's': {
      int quotes = 0;
      for (const char *p = w; *p; p++) quotes += *p == '"';
      // Stricter than the 's' letter test, which is content with a single quote mark.
      return quotes == 2 ? nullptr : "Quotes don't match up";
    }
    case 't': return accepts(word, 't') ? nullptr : "Could not find tile";
  }
  pe_quiet("Failed on parameter type '%c' for keyword '%s'\n", guess, pe_words[0]);
  pe_fatal("Internal error, unknown parameter type for command");
}

[[noreturn]] void no_match(int first, int end, int k) {
  pe_quiet("No match found for '%s' at line %d\n", pe_words[0], static_cast<int>(srcline));
  pe_quiet("Possible candidates:\n");
  for (int e = first; e < end; e++) {
    std::string line = "    ";
    line += vmspec[e].keyword;
    line += ' ';
    for (const char *p = vmspec[e].parm; *p; p++) {
      line += pe_typename(*p);
      line += ' ';
    }
    pe_quiet("%s\n", line.c_str());
  }
  pe_quiet("\nGuessing type for input:\n");
  char guesses[MAXWORDS] = {};
  std::string line;
  if (k >= 1) line = std::string(pe_words[1]) + " ";
  for (int j = 1; j <= k; j++) {
    guesses[j] = pe_guesstype(pe_words[j]);
    // Only the logged line is cut at 16 guesses; all words are still guessed and checked.
    if (j <= 16) line += guesses[j] ? std::string(pe_typename(guesses[j])) + " " : std::string("??? ");
  }
  pe_quiet("%s\n", line.c_str());
  for (int j = 1; j <= k; j++) {
    // Words without a guess can't be judged, and numbers need no further check.
    if (!guesses[j] || pe_isnumber(pe_words[j])) continue;
    std::string diag;
    if (const char *msg = guess_check(guesses[j], j, diag)) pe_fatal(msg);
  }
  // Reached when no single word is at fault but their combination fits no candidate.
  pe_fatal("No match", "Check bootlog.txt or details");
}

}  // namespace

const VMSPEC *pe_match() {
  int first = pe_keywordindex(pe_words[0]);
  if (first < 0) pe_fatal("Unknown command", pe_words[0]);
  int k = pe_nwords - 1;
  if (pe_nwords > MAXWORDS) pe_fatal("Wrong number of parameters", "Too many words on one line\n");
  memset(numtest, -1, sizeof numtest);
  memset(accepted, -1, sizeof accepted[0] * static_cast<size_t>(pe_nwords));
  int end = keyword_end[first];
  for (int e = first; e < end; e++)
    if (fits(vmspec[e], k)) return &vmspec[e];
  if (end - first == 1) find_fatal(vmspec[first], k);
  no_match(first, end, k);
}
