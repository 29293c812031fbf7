// Names the compiler knows before it reads any script: the engine's
// variables, the operators and the constants of the language.
#include <cstdio>

#include "compiler/pe_internal.h"

namespace {

// Fills the symbol table with the global names that exist before any script is read.
// pe_predefined_symbols walks the tables below and generates the regular runs of key names, and
// predefine turns each entry into a symbol through add_keyword. It has to run after
// pe_symbols_init, which empties the table, and while pe_localfile is null, since add_keyword
// would otherwise make the names private to that file.
struct EngineVar {
  const char *name;
  // Symbol kind handed to add_keyword, which also decides which lookups find the name.
  char kind;
  // Array element count, 0 for a scalar; only party has one.
  int32_t size;
};

// ORDER: a reference to engine variable n carries PE_ENGINEVAR + n, so this
// order is part of the bytecode and must never change.
constexpr EngineVar engine_vars[] = {
    {"player", 'o', 0},       {"me", 'o', 0},           {"current", 'o', 0},      {"curtile", 't', 0},
    {"victim", 'o', 0},       {"syspocket", 'o', 0},    {"blockage", 'o', 0},     {"party", 'c', 128},
    {"game_minute", 'i', 0},  {"game_hour", 'i', 0},    {"game_day", 'i', 0},     {"game_month", 'i', 0},
    {"game_year", 'i', 0},    {"window_left", 'i', 0},  {"window_right", 'i', 0}, {"window_top", 'i', 0},
    {"window_bottom", 'i', 0}, {"mapw", 'i', 0},        {"maph", 'i', 0},         {"key", 'i', 0},
    {"new_x", 'i', 0},        {"new_y", 'i', 0},        {"show_roof", 'i', 0},    {"combat_mode", 'i', 0},
    {"mouseclick", 'i', 0},   {"mousegrid_x", 'i', 0},  {"mousegrid_y", 'i', 0},  {"mousemap_x", 'i', 0},
    {"mousemap_y", 'i', 0},   {"usernum1", 'i', 0},     {"usernum2", 'i', 0},     {"usernum3", 'i', 0},
    {"usernum4", 'i', 0},     {"usernum5", 'i', 0},     {"fx_srcx", 'i', 0},      {"fx_srcy", 'i', 0},
    {"fx_destx", 'i', 0},     {"fx_desty", 'i', 0},     {"fx_brush", 'i', 0},     {"start_delay", 'i', 0},
    {"end_delay", 'i', 0},    {"scroll_delay", 'i', 0}, {"fx_radius", 'i', 0},    {"fx_drift", 'i', 0},
    {"fx_speed", 'i', 0},     {"fx_intensity", 'i', 0}, {"fx_falloff", 'i', 0},   {"err", 'i', 0},
    {"SoundFixed", 'i', 0},
};

// A name and its number, shared by the operator, constant, key and blending tables.
struct Named {
  const char *name;
  int32_t value;
};

// Different spellings of one operator share a number, so later passes see no difference: "&", "&&"
// and "and" all give 12. Names are compared without regard to case, so "AND" matches as well.
constexpr Named operators[] = {
    {"+", 1},   {"-", 2},   {"/", 3},    {"*", 4},   {"=", 5},    {"==", 5},  {"!=", 6},  {"<>", 6},
    {"<", 7},   {"<=", 8},  {">", 9},    {">=", 10}, {"mod", 11}, {"&", 12},  {"&&", 12}, {"and", 12},
    {"|", 13},  {"||", 13}, {"or", 13},  {"^", 14},  {"xor", 14}, {"nand", 15},
};

// Bit 31, which makes each constant built with it negative as an int32_t. It keeps equal low bits
// apart: IS_ON is 0x1, while IS_FEMALE is 0x80000001.
constexpr int32_t NPC = static_cast<int32_t>(0x80000000u);

// Several names may stand for one value, as with UP and NORTH, or IS_INVISIBLE and IS_WIELDED,
// which both test bit 0x40. The number alone therefore does not tell which name a script used.
constexpr Named constants[] = {
    {"UP", 0}, {"NORTH", 0}, {"DOWN", 1}, {"SOUTH", 1}, {"LEFT", 2}, {"WEST", 2}, {"RIGHT", 3}, {"EAST", 3},
    {"CHAR_U", 0}, {"CHAR_D", 1}, {"CHAR_L", 2}, {"CHAR_R", 3},
    {"BLOCKING", 0}, {"NONBLOCKING", 1}, {"GAMEWINDOW", 0}, {"START", 1}, {"END", 0}, {"MAX_MEMBERS", 128},
    {"null", 0},
    {"PATH_FINISHED", 0}, {"PATH_WAITING", -1}, {"PATH_BLOCKED", -2},
    // Object flags.
    {"IS_ON", 0x1}, {"CAN_OPEN", 0x2}, {"IS_OVERLAY", 0x4}, {"IS_SOLID", 0x8}, {"IS_FRAGILE", 0x10},
    {"IS_TRIGGER", 0x20}, {"IS_INVISIBLE", 0x40}, {"IS_WIELDED", 0x40}, {"IS_PARTY", 0x80},
    {"IS_FIXED", 0x100}, {"IS_CONTAINER", 0x200}, {"IS_TRANSLUCENT", 0x400}, {"IS_LARGE", 0x800},
    {"IS_SPIKEPROOF", 0x1000}, {"CAN_WIELD", 0x2000}, {"DID_STEPUPDATE", 0x4000},
    {"DOES_BLOCKLIGHT", 0x10000}, {"IS_TABLETOP", 0x20000}, {"DID_INIT", 0x40000},
    {"DID_UPDATE", 0x80000}, {"IS_PERSON", 0x100000}, {"IS_HORRIBLE", 0x200000},
    {"IS_HORROR", 0x200000}, {"IS_SHOCKING", 0x200000}, {"IS_QUANTITY", 0x400000},
    {"IS_BOAT", 0x800000}, {"IS_WATER", 0x800000}, {"IS_SHADOW", 0x1000000}, {"IS_DECOR", 0x2000000},
    // Flags of npcflags: the top bit says where the bit lives.
    {"IS_FEMALE", NPC | 0x1}, {"KNOW_NAME", NPC | 0x2}, {"IS_HERO", NPC | 0x4}, {"CANT_EAT", NPC | 0x8},
    {"CANT_DRINK", NPC | 0x8}, {"IS_CRITICAL", NPC | 0x10}, {"NOT_CLOSE_DOOR", NPC | 0x20},
    {"NOT_CLOSE_DOORS", NPC | 0x20}, {"IS_SYMLINK", NPC | 0x40}, {"IS_BIOLOGICAL", NPC | 0x80},
    {"IS_GUARD", NPC | 0x100}, {"NOT_OPEN_DOOR", NPC | 0x400}, {"NOT_OPEN_DOORS", NPC | 0x400},
    {"IN_BED", NPC | 0x800},
};

// Keys named one by one (the lettered and numbered runs are generated).
constexpr Named keys[] = {
    {"KEY_ESC", 59}, {"KEY_TILDE", 60}, {"KEY_MINUS", 61}, {"KEY_EQUALS", 62}, {"KEY_BACKSPACE", 63},
    {"KEY_TAB", 64}, {"KEY_OPENBRACE", 65}, {"KEY_CLOSEBRACE", 66}, {"KEY_ENTER", 67}, {"KEY_COLON", 68},
    {"KEY_QUOTE", 69}, {"KEY_BACKSLASH", 70}, {"KEY_BACKSLASH2", 71}, {"KEY_COMMA", 72}, {"KEY_STOP", 73},
    {"KEY_SLASH", 74}, {"KEY_SPACE", 75}, {"KEY_INSERT", 76}, {"KEY_DEL", 77}, {"KEY_HOME", 78},
    {"KEY_END", 79}, {"KEY_PGUP", 80}, {"KEY_PGDN", 81}, {"KEY_LEFT", 82}, {"KEY_RIGHT", 83},
    {"KEY_UP", 84}, {"KEY_DOWN", 85}, {"KEY_SLASH_PAD", 86}, {"KEY_ASTERISK", 87}, {"KEY_MINUS_PAD", 88},
    {"KEY_DEL_PAD", 90}, {"KEY_ENTER_PAD", 91}, {"KEY_PRTSCR", 92}, {"KEY_PAUSE", 93}, {"KEY_YEN", 95},
    {"KEY_MODIFIERS", 103}, {"KEY_LSHIFT", 103}, {"KEY_RSHIFT", 104}, {"KEY_LCONTROL", 105},
    {"KEY_RCONTROL", 106}, {"KEY_ALT", 107}, {"KEY_ALTGR", 108}, {"KEY_LWIN", 109}, {"KEY_RWIN", 110},
    {"KEY_MENU", 111}, {"KEY_SCRLOCK", 112}, {"KEY_NUMLOCK", 113}, {"KEY_CAPSLOCK", 114}, {"KEY_MOUSE", 116},
};

// Two separate numberings that overlap, so 1 is both ALPHA_TRANS and TINT_RED. The tints combine
// as bits: red 1 plus green 2 gives yellow 3, and all three primaries give white 7.
constexpr Named blending[] = {
    {"ALPHA_SOLID", 0}, {"ALPHA_TRANS", 1}, {"ALPHA_ADD", 2}, {"ALPHA_BURN", 3}, {"ALPHA_COLOR", 4},
    {"ALPHA_COLOUR", 4}, {"ALPHA_DIFFERENCE", 5}, {"ALPHA_DISSOLVE", 6}, {"ALPHA_DODGE", 7},
    {"ALPHA_HUE", 8}, {"ALPHA_INVERT", 9}, {"ALPHA_LUMINANCE", 10}, {"ALPHA_MULTIPLY", 11},
    {"ALPHA_SATURATION", 12}, {"ALPHA_SCREEN", 13},
    {"TINT_RED", 1}, {"TINT_GREEN", 2}, {"TINT_YELLOW", 3}, {"TINT_BLUE", 4}, {"TINT_MAGENTA", 5},
    {"TINT_PURPLE", 5}, {"TINT_CYAN", 6}, {"TINT_LIGHTBLUE", 6}, {"TINT_WHITE", 7},
};

// Adds a global symbol, marked by slot -1 and the predefined flag as one without storage of its
// own. When a global of the same name and kind exists, add_keyword returns null and the earlier
// symbol keeps its value.
PESYM *predefine(const char *name, char kind, int32_t value) {
  PESYM *s = add_keyword(name, kind, nullptr);
  if (!s) return nullptr;
  s->value = value;
  s->slot = -1;
  s->predefined = true;
  return s;
}

void constant(const char *name, int32_t value) { predefine(name, 'n', value); }

}  // namespace

void pe_predefined_symbols() {
  int32_t n = 0;
  for (const EngineVar &v : engine_vars) {
    // The counter advances even if predefine returns null, so each reference stays tied to the
    // table position: player gets PE_ENGINEVAR + 0 and party PE_ENGINEVAR + 7.
    PESYM *s = predefine(v.name, v.kind, PE_ENGINEVAR + n++);
    if (s) s->size = v.size;
  }
  for (const Named &op : operators) predefine(op.name, 'p', op.value);
  for (const Named &c : constants) constant(c.name, c.value);
  // The constants table already holds null as kind 'n'. The kinds differ, so add_keyword accepts
  // this second symbol, and a lookup of either kind finds its own; one that takes any kind meets
  // the 'n' symbol first.
  predefine("null", '0', 0);
  // One buffer serves all generated names, because add_keyword copies the text. The longest, such
  // as SHIFT_F12, take 10 bytes with the NUL.
  char name[32];
  // Key codes start at 1: KEY_A is 1 and KEY_Z is 26. The next three loops carry on without a gap.
  for (int i = 0; i < 26; i++) {
    snprintf(name, sizeof name, "KEY_%c", 'A' + i);
    constant(name, 1 + i);
  }
  // KEY_0 is 27 and KEY_9 is 36.
  for (int i = 0; i < 10; i++) {
    snprintf(name, sizeof name, "KEY_%d", i);
    constant(name, 27 + i);
  }
  // KEY_0_PAD is 37 and KEY_9_PAD is 46.
  for (int i = 0; i < 10; i++) {
    snprintf(name, sizeof name, "KEY_%d_PAD", i);
    constant(name, 37 + i);
  }
  // The names count from 1 but i from 0, so KEY_F1 is 47 and KEY_F12 is 58, just below KEY_ESC at
  // 59 in the keys table.
  for (int i = 0; i < 12; i++) {
    snprintf(name, sizeof name, "KEY_F%d", i + 1);
    constant(name, 47 + i);
  }
  for (const Named &k : keys) constant(k.name, k.value);
  // A run apart from the other key codes: SHIFT_F1 is 175 and SHIFT_F12 is 186.
  for (int i = 0; i < 12; i++) {
    snprintf(name, sizeof name, "SHIFT_F%d", i + 1);
    constant(name, 175 + i);
  }
  for (const Named &b : blending) constant(b.name, b.value);
}
