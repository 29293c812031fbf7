// Operands: numbers and constants, strings, variables, array elements,
// member paths into the engine's records, operators, functions and tables.
//
// Every operand is a run of 32-bit little-endian words starting with a tag:
//   number      0, value            variable   1, reference
//   member      2, base ref, path   array      4, array part
//   array-elem  6, array part, path (a member of an object-array element)
//   string      8, 0, padded length, bytes     jump target  64, position
//   operator    one word, its number + 0x80
// A reference is a global slot index, PE_ENGINEVAR + n for engine variable
// n, or for a local its initial value (the item is marked so that the
// function's fixup table lists it).
//
// A member path is a count word and one word per step: the member's field
// ordinal in the record the step starts from. Ordinals count the record's
// fields in declaration order (OBJECT: name 0, flags 1, reserved1 2, w 3 ...;
// STATS: hp 0, dex 1 ...); aliases share their field's ordinal. Tiles count
// the rows of their member table.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/pe_internal.h"

// ---------------------------------------------------------------- member tables

namespace {

// ORDER: the sub-table numbers are the T_* enumerators.
constexpr MEMBERROW object_rows[] = {
    {"name", 's', "R", 0, 0},        {"flags", 'i', "R", 1, 0},      {"w", 'i', "R", 3, 0},
    {"h", 'i', "R", 4, 0},           {"mw", 'i', "R", 5, 0},         {"mh", 'i', "R", 6, 0},
    {"x", 'i', "R", 7, 0},           {"y", 'i', "R", 8, 0},          {"z", 'i', "R", 9, 0},
    {"personalname", 's', "R", 10, 0}, {"schedule", ' ', "", 11, 0}, {"form", ' ', "", 12, 0},
    {"sptr", 'i', "RW", 13, 0},      {"sdir", 'i', "R", 15, 0},
    {"maxstats", '>', "R", 16, T_STATS}, {"stats", '>', "R", 17, T_STATS},
    {"funcs", '>', "R", 18, T_FUNCS}, {"curdir", 'i', "RW", 19, 0},
    {"desc", 's', "R", 21, 0},       {"shortdesc", 's', "R", 22, 0},
    {"target", 'o', "RW", 23, 0},    {"target", 'i', "RW", 23, 0},   {"target", '>', "RW", 23, T_OBJECT},
    {"tag", 'i', "RW", 24, 0},       {"activity", 'i', "RW", 25, 0},
    {"user", 'i', "RW", 26, 0},      {"user", '>', "RW", 26, T_USER},
    {"light", 'i', "RW", 33, 0},
    {"enemy", 'o', "RW", 35, 0},     {"enemy", 'i', "RW", 35, 0},    {"enemy", '>', "RW", 35, T_OBJECT},
    {"wield", 'i', "RW", 36, 0},     {"wield", '>', "RW", 36, T_WIELD},
    {"pocket", 'o', "RW", 37, 0},    {"pocket", 'i', "RW", 37, 0},   {"pocket", '>', "RW", 37, T_OBJECT},
    {"parent", 'o', "RW", 39, 0},    {"parent", 'i', "RW", 39, 0},   {"parent", '>', "RW", 39, T_OBJECT},
    {"next", 'o', "RW", 38, 0},      {"next", 'i', "RW", 38, 0},     {"next", '>', "RW", 38, T_OBJECT},
    {"label", 'i', "RW", 34, 0},     {"label", '>', "RW", 34, T_LABELS},
};

// The members of an object-array element, used when the base is of kind 'c'. Compared with
// object_rows it adds hotx and hoty but has no target or activity. Only the first step is looked
// up here: sub-tables lead to T_OBJECT, so in "arr[0].enemy.target" the last step uses
// object_rows.
constexpr MEMBERROW objarray_rows[] = {
    {"name", 's', "R", 0, 0},        {"flags", 'i', "R", 1, 0},      {"w", 'i', "R", 3, 0},
    {"h", 'i', "R", 4, 0},           {"mw", 'i', "R", 5, 0},         {"mh", 'i', "R", 6, 0},
    {"x", 'i', "R", 7, 0},           {"y", 'i', "R", 8, 0},          {"z", 'i', "R", 9, 0},
    {"personalname", 's', "R", 10, 0}, {"schedule", ' ', "", 11, 0}, {"form", ' ', "", 12, 0},
    {"sptr", 'i', "RW", 13, 0},      {"sdir", 'i', "R", 15, 0},
    {"maxstats", '>', "R", 16, T_STATS}, {"stats", '>', "R", 17, T_STATS},
    {"funcs", '>', "R", 18, T_FUNCS}, {"curdir", 'i', "RW", 19, 0},
    {"desc", 's', "R", 21, 0},       {"shortdesc", 's', "R", 22, 0},
    {"tag", 'i', "RW", 24, 0},
    {"user", 'i', "RW", 26, 0},      {"user", '>', "RW", 26, T_USER},
    {"hotx", 'i', "R", 29, 0},       {"hoty", 'i', "R", 30, 0},
    {"light", 'i', "RW", 33, 0},
    {"enemy", 'o', "RW", 35, 0},     {"enemy", 'i', "RW", 35, 0},    {"enemy", '>', "RW", 35, T_OBJECT},
    {"wield", 'i', "RW", 36, 0},     {"wield", '>', "RW", 36, T_WIELD},
    {"pocket", 'o', "RW", 37, 0},    {"pocket", 'i', "RW", 37, 0},   {"pocket", '>', "RW", 37, T_OBJECT},
    {"parent", 'o', "RW", 39, 0},    {"parent", 'i', "RW", 39, 0},   {"parent", '>', "RW", 39, T_OBJECT},
    {"next", 'o', "RW", 38, 0},      {"next", 'i', "RW", 38, 0},     {"next", '>', "RW", 38, T_OBJECT},
    {"label", 'i', "RW", 34, 0},     {"label", '>', "RW", 34, T_LABELS},
};

// Here the ordinal equals the row index, so a row inserted in the middle means renumbering those
// after it. Rows of type ' ' make a name known without letting a script use it, as no signature
// letter asks for that type.
constexpr MEMBERROW tile_rows[] = {
    {"name", 's', "R", 0, 0}, {"flags", 'i', "R", 1, 0}, {"form", ' ', "", 2, 0},
    {"seqname", ' ', "", 3, 0}, {"sptr", 'i', "R", 4, 0}, {"sdir", 'i', "R", 5, 0},
    {"tick", 'i', "R", 6, 0}, {"sdx", 'i', "R", 7, 0}, {"sdy", 'i', "R", 8, 0},
    {"sx", 'i', "R", 9, 0},   {"sy", 'i', "R", 10, 0}, {"desc", 's', "R", 11, 0},
};

// Row order is free, as the ordinal is what gets emitted: armour has ordinal 6 but stands after
// damage with 9. "dex" and "dexterity" both give 1. owner needs two rows, 'o' to use the object
// itself and '>' to step on to its members.
constexpr MEMBERROW stats_rows[] = {
    {"hp", 'i', "RW", 0, 0},       {"dex", 'i', "RW", 1, 0},     {"dexterity", 'i', "RW", 1, 0},
    {"str", 'i', "RW", 2, 0},      {"strength", 'i', "RW", 2, 0}, {"intel", 'i', "RW", 3, 0},
    {"intelligence", 'i', "RW", 3, 0}, {"weight", 'i', "RW", 4, 0}, {"quantity", 'i', "RW", 5, 0},
    {"npcflags", 'i', "R", 8, 0},  {"damage", 'i', "RW", 9, 0},  {"armour", 'i', "RW", 6, 0},
    {"radius", 'i', "RW", 10, 0},  {"owner", 'o', "RW", 11, 0},  {"owner", '>', "RW", 11, T_OBJECT},
    {"karma", 'i', "RW", 12, 0},   {"bulk", 'i', "RW", 13, 0},   {"range", 'i', "RW", 14, 0},
    {"level", 'i', "RW", 16, 0},
};

// FUNCS fields: per slot its name buffer, its cache (when it has one) and
// the back-reference through which the name is read.
constexpr MEMBERROW funcs_rows[] = {
    {"use", 's', "R", 2, 0},     {"ucache", 'i', "RW", 1, 0},  {"talk", 's', "R", 5, 0},
    {"tcache", 'i', "RW", 4, 0}, {"kill", 's', "R", 8, 0},     {"kcache", 'i', "RW", 7, 0},
    {"look", 's', "R", 11, 0},   {"lcache", 'i', "RW", 10, 0}, {"stand", 's', "R", 14, 0},
    {"scache", 'i', "RW", 13, 0}, {"hurt", 's', "R", 17, 0},   {"hcache", 'i', "RW", 16, 0},
    {"init", 's', "R", 20, 0},   {"icache", 'i', "RW", 19, 0}, {"wield", 's', "R", 27, 0},
    {"wcache", 'i', "RW", 26, 0}, {"resurrect", 's', "R", 24, 0}, {"attack", 's', "R", 30, 0},
    {"acache", 'i', "RW", 29, 0}, {"user1", 's', "R", 32, 0},  {"user2", 's', "R", 34, 0},
};

// counter and timeout are two names for ordinal 36, so writing one changes the other. pathgoal has
// three rows with one ordinal: as an object, as an integer, and as a step to further members.
constexpr MEMBERROW user_rows[] = {
    {"user0", 'i', "RW", 0, 0},   {"user1", 'i', "RW", 1, 0},   {"user2", 'i', "RW", 2, 0},
    {"user3", 'i', "RW", 3, 0},   {"user4", 'i', "RW", 4, 0},   {"user5", 'i', "RW", 5, 0},
    {"user6", 'i', "RW", 6, 0},   {"user7", 'i', "RW", 7, 0},   {"user8", 'i', "RW", 8, 0},
    {"user9", 'i', "RW", 9, 0},   {"user10", 'i', "RW", 10, 0}, {"user11", 'i', "RW", 11, 0},
    {"user12", 'i', "RW", 12, 0}, {"user13", 'i', "RW", 13, 0}, {"user14", 'i', "RW", 14, 0},
    {"user15", 'i', "RW", 15, 0}, {"user16", 'i', "RW", 16, 0}, {"user17", 'i', "RW", 17, 0},
    {"user18", 'i', "RW", 18, 0}, {"user19", 'i', "RW", 19, 0}, {"poison", 'i', "RW", 20, 0},
    {"unconscious", 'i', "RW", 21, 0}, {"potion0", 'i', "RW", 22, 0}, {"potion1", 'i', "RW", 23, 0},
    {"potion2", 'i', "RW", 24, 0}, {"potion3", 'i', "RW", 25, 0}, {"potion4", 'i', "RW", 26, 0},
    {"potion5", 'i', "RW", 27, 0}, {"potion6", 'i', "RW", 28, 0}, {"potion7", 'i', "RW", 29, 0},
    {"potion8", 'i', "RW", 30, 0}, {"potion9", 'i', "RW", 31, 0}, {"dx", 'i', "RW", 32, 0},
    {"dy", 'i', "RW", 33, 0},     {"vigilante", 'i', "RW", 34, 0}, {"counter", 'i', "RW", 36, 0},
    {"experience", 'i', "RW", 37, 0}, {"magic", 'i', "RW", 38, 0}, {"oldhp", 'i', "RW", 40, 0},
    {"pathgoal", 'o', "RW", 42, 0}, {"pathgoal", 'i', "RW", 42, 0}, {"pathgoal", '>', "RW", 42, T_OBJECT},
    {"timeout", 'i', "RW", 36, 0},
};

// A slot has an 'o' row for the object it holds and a '>' row for going on into that object. There
// are no 'i' rows, so a slot can't stand where an integer member is wanted.
constexpr MEMBERROW wield_rows[] = {
    {"head", 'o', "RW", 0, 0},     {"head", '>', "R", 0, T_OBJECT},
    {"neck", 'o', "RW", 1, 0},     {"neck", '>', "R", 1, T_OBJECT},
    {"body", 'o', "RW", 2, 0},     {"body", '>', "R", 2, T_OBJECT},
    {"legs", 'o', "RW", 3, 0},     {"legs", '>', "R", 3, T_OBJECT},
    {"feet", 'o', "RW", 4, 0},     {"feet", '>', "R", 4, T_OBJECT},
    {"arms", 'o', "RW", 5, 0},     {"arms", '>', "R", 5, T_OBJECT},
    {"l_hand", 'o', "RW", 6, 0},   {"l_hand", '>', "R", 6, T_OBJECT},
    {"r_hand", 'o', "RW", 7, 0},   {"r_hand", '>', "R", 7, T_OBJECT},
    {"l_finger", 'o', "RW", 8, 0}, {"l_finger", '>', "R", 8, T_OBJECT},
    {"r_finger", 'o', "RW", 9, 0}, {"r_finger", '>', "R", 9, T_OBJECT},
    {"spare1", 'o', "RW", 10, 0},  {"spare1", '>', "R", 10, T_OBJECT},
    {"spare2", 'o', "RW", 11, 0},  {"spare2", '>', "R", 11, T_OBJECT},
    {"spare3", 'o', "RW", 12, 0},  {"spare3", '>', "R", 12, T_OBJECT},
    {"spare4", 'o', "RW", 13, 0},  {"spare4", '>', "R", 13, T_OBJECT},
};

// Strings only, with no '>' rows, so a path always ends here.
constexpr MEMBERROW labels_rows[] = {
    {"rank", 's', "R", 0, 0}, {"race", 's', "R", 1, 0}, {"party", 's', "R", 2, 0}, {"location", 's', "R", 3, 0},
};

// Takes the size from the array's type, so pe_tables stays right when rows are added or removed.
template <size_t N>
constexpr int count_of(const MEMBERROW (&)[N]) { return static_cast<int>(N); }

}  // namespace

// ORDER: T_OBJECT, T_OBJARRAY, T_TILE, T_STATS, T_FUNCS, T_USER, T_WIELD, T_LABELS.
const MEMBERTABLE pe_tables[T_COUNT] = {
    {"object", object_rows, count_of(object_rows)},   {"object", objarray_rows, count_of(objarray_rows)},
    {"tile", tile_rows, count_of(tile_rows)},         {"stats", stats_rows, count_of(stats_rows)},
    {"funcs", funcs_rows, count_of(funcs_rows)},      {"usedata", user_rows, count_of(user_rows)},
    {"wield", wield_rows, count_of(wield_rows)},      {"labels", labels_rows, count_of(labels_rows)},
};

namespace {

// pe_datatypes: the kinds whose variables have members, and their tables.
struct Datatype {
  // The symbol kind letter to look the base name up under.
  char kind;
  // Index into pe_tables of the table that the first step is looked up in.
  int table;
};
// Also the search order within one scope: object, then tile, then object array.
constexpr Datatype pe_datatypes[] = {{'o', T_OBJECT}, {'t', T_TILE}, {'c', T_OBJARRAY}};

// The steps of a member path: views into the word, which outlives the
// path. Most paths have a few steps, kept without allocating.
class Steps {
 public:
  void push(std::string_view step) {
    if (n_ < INLINE) inline_[n_] = step; else more_.push_back(step);
    n_++;
  }
  size_t size() const { return n_; }
  std::string_view operator[](size_t i) const { return i < INLINE ? inline_[i] : more_[i - INLINE]; }

 private:
  static constexpr size_t INLINE = 8;
  std::string_view inline_[INLINE];
  std::vector<std::string_view> more_;
  size_t n_ = 0;
};

// Path split at its dots; the base keeps any bracketed index.
struct Path {
  std::string base;   // without index
  std::string index;  // text between the brackets, empty when none
  bool indexed = false;
  Steps steps;
};

bool split_path(const char *text, Path &p) {
  const char *dot = strchr(text, '.');
  if (!dot) return false;
  std::string base(text, dot);
  size_t open = base.find('[');
  if (open != std::string::npos) {
    size_t close = base.rfind(']');
    p.indexed = true;
    p.index = base.substr(open + 1, close == std::string::npos || close < open ? std::string::npos : close - open - 1);
    base.erase(open);
  }
  p.base = base;
  const char *s = dot + 1;
  for (;;) {
    const char *d = strchr(s, '.');
    const char *e = d ? d : s + strlen(s);
    p.steps.push(std::string_view(s, static_cast<size_t>(e - s)));
    if (!d) break;
    s = d + 1;
  }
  return true;
}

inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The rows' names are lower case; the first letter rules out most rows.
inline bool row_named(const MEMBERROW &r, std::string_view name) {
  if (name.empty()) return r.name[0] == 0;
  return fold(r.name[0]) == fold(name[0]) && strncasecmp(r.name, name.data(), name.size()) == 0 &&
         r.name[name.size()] == 0;
}

bool any_row(int table, std::string_view name) {
  const MEMBERTABLE &t = pe_tables[table];
  for (int i = 0; i < t.count; i++)
    if (row_named(t.rows[i], name)) return true;
  return false;
}

const MEMBERROW *row_of_type(int table, std::string_view name, char type) {
  const MEMBERTABLE &t = pe_tables[table];
  for (int i = 0; i < t.count; i++)
    if (t.rows[i].type == type && row_named(t.rows[i], name)) return &t.rows[i];
  return nullptr;
}

}  // namespace

PESYM *find_datatype(const char *base, int *table) {
  PELOOKUP l = pe_lookup(base, pe_curfunc);
  if (!l.global && !l.owned) return nullptr;
  for (const Datatype &d : pe_datatypes)
    if (PESYM *s = find_keyword_local_in(l, d.kind)) {
      *table = d.table;
      return s;
    }
  for (const Datatype &d : pe_datatypes)
    if (PESYM *s = find_keyword_global_in(l, d.kind)) {
      *table = d.table;
      return s;
    }
  return nullptr;
}

int pe_checkstruct_type(const char *path, char type) {
  Path p;
  if (!split_path(path, p)) return 0;
  int table;
  if (!find_datatype(p.base.c_str(), &table)) return 0;
  for (size_t i = 0; i < p.steps.size(); i++) {
    std::string_view step = p.steps[i];
    if (!any_row(table, step)) return -1;
    if (row_of_type(table, step, type)) return 1;
    const MEMBERROW *sub = row_of_type(table, step, '>');
    if (!sub || i + 1 == p.steps.size()) return 0;
    table = sub->sub;
  }
  return 0;
}

std::string pe_checkstruct(const char *path) {
  Path p;
  if (!split_path(path, p)) return "Missing '.' or silly input";
  int table;
  if (!find_datatype(p.base.c_str(), &table)) {
    pe_quiet("(%s).(%s) of (%s)\n", p.base.c_str(), std::string(p.steps[0]).c_str(), path);
    return p.base + " is being used as a structure";
  }
  for (size_t i = 0; i < p.steps.size(); i++) {
    std::string_view step = p.steps[i];
    if (!any_row(table, step)) {
      char msg[256];
      snprintf(msg, sizeof msg, "Unrecognised member '%s' of type '%s'", std::string(step).c_str(), pe_tables[table].name);
      return msg;
    }
    const MEMBERROW *sub = row_of_type(table, step, '>');
    if (!sub || i + 1 == p.steps.size()) return "";
    table = sub->sub;
  }
  return "";
}

// Returns an empty string when the element is usable, otherwise the message. It does not compare a
// numeric index with the array's size.
std::string pe_checkarray(const char *word) {
  const char *open = strchr(word, '[');
  if (!open) return "Array is missing start bracket '['";
  // The last bracket is searched for, so that "a[b[1]]" yields the index "b[1]".
  const char *close = strrchr(word, ']');
  if (!close || close < open) return "Array is missing end bracket ']'";
  std::string base(word, open), index(open + 1, close);
  char msg[512];
  if (!pe_findany(base.c_str())) {
    snprintf(msg, sizeof msg, "Can't find base variable '%s' in array", base.c_str());
    return msg;
  }
  if (pe_isnumber(index.c_str())) return "";
  // For a nested index only the name before its bracket is looked up: "b[1]" is judged by "b".
  std::string name = index.substr(0, index.find('['));
  // The lookup is not limited to one kind, so that an index of an unsupported type can be named in
  // the message below.
  PESYM *s = find_keyword_local(name.c_str(), '?', pe_curfunc);
  if (!s) s = find_keyword_global(name.c_str(), '?', pe_curfunc);
  if (!s) {
    snprintf(msg, sizeof msg, "Can't understand array index '[%s]' in array", index.c_str());
    return msg;
  }
  // The same kinds that add_array can emit as an index; the two lists must change together.
  if (s->kind == 'i' || s->kind == 'o' || s->kind == 'a' || s->kind == 's') return "";
  snprintf(msg, sizeof msg, "Array index is unsupported type '%s'\n", pe_typename(s->kind == 's' ? 'P' : s->kind));
  return msg;
}

// ---------------------------------------------------------------- numbers and guesses

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool is_sign_or_digit(char c) { return is_digit(c) || c == '+' || c == '-'; }

template <typename Test>
bool all_of(const char *w, Test test) {
  for (; *w; w++)
    if (!test(*w)) return false;
  return true;
}

}  // namespace

int pe_isnumber(const char *word) {
  if (!word || !*word) return 0;
  PELOOKUP l = pe_lookup(word, pe_curfunc);
  if (find_keyword_in(l, 'n')) return 1;
  if (l.anyconst) pe_fatal("Local constant used outside scope");
  if (word[0] == '0' && word[1] == 'x' && all_of(word + 2, is_hex_digit)) return 1;
  return all_of(word, is_sign_or_digit);
}

// Expects a word that pe_isnumber has accepted; it does no checking of its own.
int32_t pe_getnumber(const char *word) {
  if (PESYM *s = find_keyword(word, 'n', pe_curfunc)) return s->value;
  // Parsed as unsigned so that all 32 bits can be written: 0xFFFFFFFF becomes -1.
  if (word[0] == '0' && word[1] == 'x') return static_cast<int32_t>(strtoul(word + 2, nullptr, 16));
  // The fixed base 10 means a leading zero does not select octal: "010" is 10.
  return static_cast<int32_t>(strtol(word, nullptr, 10));
}

// Used only for diagnostics after matching has failed. The order matters: quotes come before the
// dot, so a literal containing a dot is still a string, and the dot comes before the bracket, so
// "party[2].hp" counts as a member access. Zero means no guess.
char pe_guesstype(const char *word) {
  if (pe_isnumber(word)) return 'n';
  // Symbol kind 's' is a string variable, but as a signature letter 's' means a literal, hence the
  // change to 'P'.
  if (PESYM *s = pe_symglobal(word)) return s->kind == 's' ? 'P' : s->kind;
  int quotes = 0;
  for (const char *p = word; *p; p++) quotes += *p == '"';
  if (quotes == 2) return 's';
  if (strchr(word, '.')) return '.';
  if (strchr(word, '[')) return ']';
  if (pe_findtable && pe_findtable(word) >= 0) return 'T';
  return 0;
}

// Readable names for the log. '.' and ']' are not signature letters; they come only from
// pe_guesstype.
const char *pe_typename(char letter) {
  switch (letter) {
    case '0': return "NULL";
    case '=': return "=";
    case 'e': return "==";
    case 'E': return "!=";
    case '?': return "-";
    case 'l': return "<user label>";
    case 'n': return "<number>";
    case 'i': return "<variable>";
    case 'o': return "<object>";
    case 't': return "<tile>";
    case 'P': return "<string variable>";
    case 'f': return "<function>";
    case 'p': return "<expression>";
    case 's': return "<string>";
    case 'T': return "<table>";
    case 'a': return "<integer_array[member]>";
    case 'b': return "<string_array[member]>";
    case 'c': return "<object_array[member]>";
    case 'I': return "<object.integer>";
    case 'O': return "<object.object>";
    case 'S': return "<object.string>";
    case '.': return "<structure access>";
    case ']': return "<array access>";
  }
  return "<unknown>";
}

// ---------------------------------------------------------------- operand emitters

namespace {

// Emits a reference word for a symbol: a local's initial value marked with
// its slot, a global's slot index, an engine variable's handle.
void add_reference(PESYM *s) {
  // A symbol with an owner is a local. The mark is slot + 1 because 0 means "no mark", so slot 0
  // must be passed as 1.
  if (s->owner) {
    s->uses++;
    icode_word(s->value, s->slot + 1);
  } else {
    icode_word(s->value, 0);
  }
}

}  // namespace

void add_number(int32_t value) {
  add_dword_raw(PETAG_NUMBER);
  add_dword_raw(value);
}

void add_string(const char *word) {
  const char *q1 = strchr(word, '"');
  if (!q1) pe_fatal("Missing first \" in string");
  const char *q2 = strchr(q1 + 1, '"');
  if (!q2) pe_fatal("Missing ending \" in string");
  size_t len = static_cast<size_t>(q2 - q1 - 1);
  size_t padded = (len + 1 + 3) & ~static_cast<size_t>(3);
  add_dword_raw(PETAG_STRING);
  add_dword_raw(0);
  add_dword_raw(static_cast<int32_t>(padded));
  std::vector<unsigned char> bytes(padded, 0);
  memcpy(bytes.data(), q1 + 1, len);
  icode_bytes(bytes.data(), padded);
}

void add_variable(const char *name) {
  PESYM *s = find_variable_local(name);
  if (!s) s = find_variable_global(name);
  if (!s) pe_fatal("Undefined symbol");
  add_dword_raw(PETAG_VARIABLE);
  add_reference(s);
}

void add_array(const char *word, int inside) {
  if (!inside) add_dword_raw(PETAG_ARRAY);
  const char *open = strchr(word, '[');
  if (!open) quil_panic("Parser fault in add_array: missing '['", word);
  const char *close = strrchr(word, ']');
  if (!close || close < open) quil_panic("Parser fault in add_array: missing ']'", word);
  std::string base(word, open), index(open + 1, close);
  PESYM *s = pe_findany(base.c_str());
  if (!s) pe_fatal("Gollocks", base.c_str());
  add_reference(s);
  add_number(s->size);
  if (pe_isnumber(index.c_str())) {
    add_number(pe_getnumber(index.c_str()));
    return;
  }
  std::string name = index.substr(0, index.find('['));
  PESYM *ix = pe_findany(name.c_str());
  if (!ix) pe_fatal("gollocks", word);
  switch (ix->kind) {
    case 'i':
    case 'o':
    case 's':
      add_variable(index.c_str());
      return;
    case 'a':
      add_array(index.c_str(), 0);
      return;
  }
  pe_quiet("Unsupported datatype '%c'\n", ix->kind);
  pe_fatal("Unsupported format: check bootlog and email me");
}

void add_member(const char *path, char type) {
  Path p;
  if (!split_path(path, p)) quil_panic("Parser fault in add_member", path);
  add_dword_raw(p.indexed ? PETAG_ELEMENT : PETAG_MEMBER);
  int table;
  PESYM *base = find_datatype(p.base.c_str(), &table);
  if (!base) pe_fatal("Undefined symbol");
  if (p.indexed) {
    std::string element = p.base + "[" + p.index + "]";
    add_array(element.c_str(), 1);
  } else {
    add_reference(base);
  }
  // The member path: a count, then each step's field ordinal.
  if (p.steps.size() >= 255) quil_panic("Structure nested too deep", path);
  std::vector<int32_t> positions;
  for (size_t i = 0; i < p.steps.size(); i++) {
    std::string_view step = p.steps[i];
    bool last = i + 1 == p.steps.size();
    const MEMBERROW *row = row_of_type(table, step, last ? type : '>');
    if (!row) {
      std::string rest;
      for (size_t j = i + 1; j < p.steps.size(); j++) {
        if (j > i + 1) rest += '.';
        rest += p.steps[j];
      }
      pe_quiet("input = '%s'\n", path);
      pe_quiet("temp='%s' term='%s'\n", std::string(step).c_str(), rest.c_str());
      pe_fatal("Member not known for this structure");
    }
    positions.push_back(row->position);
    if (!last) table = row->sub;
  }
  add_dword_raw(static_cast<int32_t>(positions.size()));
  for (int32_t pos : positions) add_dword_raw(pos);
}

void add_operator(const char *word) {
  PESYM *s = find_keyword(word, 'p', nullptr);
  if (!s) pe_fatal("Label not known");
  add_dword_raw(s->value + PE_OPERATOR_BASE);
}

// Turns one matched word into bytecode. The letters that emit nothing here must be the ones
// operand_count leaves out, or the recorded count would no longer agree with the code. There is no
// case for 'l', so an entry with a label can't go through pe_emit_generic.
void pe_emit_letter(char letter, const char *word) {
  switch (letter) {
    // Null is emitted exactly like the number 0; the bytecode does not tell them apart.
    case '0': add_number(0); return;
    case '=':
    case 'e':
    case 'E':
    case '?': return;
    case 'n': add_number(pe_getnumber(word)); return;
    case 'i':
    case 'o':
    case 't':
    case 'P': add_variable(word); return;
    case 'I': add_member(word, 'i'); return;
    case 'O': add_member(word, 'o'); return;
    case 'S': add_member(word, 's'); return;
    case 'a':
    case 'b':
    case 'c': add_array(word, 0); return;
    case 'f': {
      PESYM *f = find_keyword(word, 'f', pe_curfunc);
      if (!f) pe_fatal("Internal error", "Initial parse checking failure");
      // A function is passed as the plain number of its slot, not as a reference.
      add_number(f->slot);
      return;
    }
    case 'T': {
      // A missing hook is treated like an unknown table, so both end in the same error.
      long t = pe_findtable ? pe_findtable(word) : -1;
      if (t < 0) pe_fatal("Unknown data table");
      add_number(static_cast<int32_t>(t));
      return;
    }
    case 'p': add_operator(word); return;
    case 's': add_string(word); return;
  }
  char msg[64];
  snprintf(msg, sizeof msg, "Internal error handling type '%c'", letter);
  pe_fatal(msg);
}

// Needs vmp to be the entry matched for the words now in pe_words, as the letters are paired with
// the words by position. With the signature "i=n" it emits the opcode, the variable and the
// number; the "=" only uses up its word.
void pe_emit_generic() {
  add_opcode(vmp->opcode);
  for (int j = 0; vmp->parm[j]; j++) pe_emit_letter(vmp->parm[j], pe_words[j + 1]);
}
