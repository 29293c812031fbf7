// The CHARACTERS section of the resource script: object templates.
//
// First pass: count the "name" lines, allocate CHlist once at its final size
// and record every template's name, so that later sections and scripts can
// refer to templates by name. Second pass: walk the body again, one keyword
// per line, filling the current template:
//
//   name <rest of line>        starts the next template
//   <keyword> [values...]      sets a field of the current template
//
// Keywords are compared without regard to case, in table order; the first
// match acts. The size functions derive a template's or object's square size
// and its default solid and active areas from its pictures.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "media/media.h"
#include "resources/resources.h"
#include "object/object.h"

// Turns one section of the script text into the global table CHlist of CHtot templates, then
// answers size and name questions about that table. PreScan_Characters must run first, because
// Parse_Characters fills the records it allocated and relies on both passes counting the same
// "name" lines. The sorted name index is a cache over CHlist and rebuilds itself when the table or
// its count no longer matches. Init_Areas fills in whatever rectangles the parser left at zero,
// and sets the IS_LARGE flag that CalcSize depends on.
OBJECT *CHlist;
int CHtot;

namespace {

// ---------------------------------------------------------------- keyword table

enum Kind {
  K_STAT,       // N into a stats field
  K_MAXSTAT,    // N into a maxstats field
  K_PROXIMITY,  // radius := EggDistance
  K_FACING,     // SEQUENCE for a facing
  K_TEXT,       // quoted text into desc/shortdesc
  K_LABEL,      // label text
  K_FUNC,       // behaviour name into a FUNCS slot
  K_BEHAVE,     // initial activity, resolved now
  K_NORESURRECT,
  K_LIGHT,
  K_SOLIDAREA,
  K_ACTIVEAREA,
  K_IGNORE,
  K_FLAG,       // sets bits of flags
  K_MOVED,      // always an error: the keyword lives in another section now
  K_QUANTITY,
  K_DECORATIVE,
  K_CONVERSATION,
  K_CONTAINS,
  K_NPCSET,     // sets bits of npcflags
  K_NPCCLEAR,   // clears bits of npcflags
};

// These enums are unscoped so that their values convert silently to the uint32_t in Keyword::bits;
// K_TEXT and K_LABEL rows read them back from there.
enum TextField { T_DESC, T_SHORT };
enum LabelField { L_RACE, L_RANK, L_PARTY };

// One row of the table. Which of the middle fields count depends on kind; the rest are null or
// zero, and the parser reads only the ones its case needs.
struct Keyword {
  const char *word;
  Kind kind;
  // A pointer to member rather than an address, so one row works for every template. It serves
  // maxstats as well, since that is a STATS record too.
  int STATS::*stat;     // K_STAT, K_MAXSTAT
  // In a K_FUNC row these are extra bits for flags, 0 for none: "IfTriggered" both names a
  // function and sets IS_TRIGGER.
  uint32_t bits;        // K_FLAG, K_NPC*; facing for K_FACING; field for K_TEXT/K_LABEL
  // The array length is part of the type, so only slots of FUNCS_NAMELEN bytes fit here. The talk
  // slot is copied with a different size, FUNCS_TALKLEN, and has its own kind, K_CONVERSATION.
  char (FUNCS::*slot)[FUNCS_NAMELEN];  // K_FUNC
  const char *error;    // text for a malformed line
};

constexpr const char *SOLID_USAGE =
    "\r\nPartly-solid objects must be declared with a polarity and four numbers:\r\n"
    "SETSOLID [H or V] <x offset> <y offset> <width> <height>";
constexpr const char *ACTIVE_USAGE =
    "\r\nObjects with Active Areas must be declared with a polarity and four numbers:\r\n"
    "SetActiveArea [H or V] <x offset> <y offset> <width> <height>";

#define STAT(w, f, e) {w, K_STAT, &STATS::f, 0, nullptr, e}
#define MAXSTAT(w, f, e) {w, K_MAXSTAT, &STATS::f, 0, nullptr, e}
// d is the index into OBJECT::dir: 0 up, 1 down, 2 left, 3 right. Init_Areas uses the same numbers
// when it asks for facings 1 and 3.
#define FACING(w, d) {w, K_FACING, nullptr, d, nullptr, "Could not find sequence:"}
#define FUNC(w, s) {w, K_FUNC, nullptr, 0, &FUNCS::s, nullptr}
#define FLAG(w, b) {w, K_FLAG, nullptr, b, nullptr, nullptr}
#define NPC(w, b) {w, K_NPCSET, nullptr, b, nullptr, nullptr}
#define SIMPLE(w, k) {w, k, nullptr, 0, nullptr, nullptr}

// Several words may share a target, such as "IfKilled" and "IfDead" for the kill slot. They are
// synonyms, not separate handlers, so if a template uses both, the later line overwrites the
// earlier one.
const Keyword keywords[] = {
    STAT("hp", hp, "The character's health must be a number."),
    MAXSTAT("max_hp", hp, "The character's maximum health must be a number."),
    STAT("dexterity", dex, "The character's dexterity must be a number."),
    MAXSTAT("max_dexterity", dex, "The character's maximum dexterity must be a number."),
    STAT("strength", str, "The character's strength must be a number."),
    MAXSTAT("max_strength", str, "The character's maximum strength must be a number."),
    STAT("intelligence", intel, "The character's intelligence must be a number."),
    MAXSTAT("max_intelligence", intel, "The character's maximum intelligence must be a number."),
    STAT("weight", weight, "The character's weight must be a number."),
    STAT("damage", damage, "The damage it causes must be a number."),
    STAT("armour", armour, "The armour value must be a number."),
    STAT("armor", armour, "The armour value must be a number."),
    MAXSTAT("max_damage", damage, "The maximum damage it causes must be a number."),
    MAXSTAT("max_armour", armour, "The armour value must be a number."),
    MAXSTAT("max_armor", armour, "The armour value must be a number."),
    STAT("karma", karma, "The karma it adds/subtracts must be a number."),
    STAT("bulk", bulk, "The object's bulk must be a number."),
    MAXSTAT("max_bulk", bulk, "The object's bulk capacity must be a number."),
    STAT("range", range, "The weapon's range must be a number."),
    MAXSTAT("max_range", range, "The weapon's range must be a number."),
    MAXSTAT("speed", speed, "The object's speed must be a number."),
    STAT("level", level, "The object's level must be a number."),
    SIMPLE("proximity", K_PROXIMITY),
    STAT("radius", radius, "The object's radius must be a number."),
    FACING("left", 2),
    FACING("right", 3),
    FACING("up", 0),
    FACING("down", 1),
    {"description", K_TEXT, nullptr, T_DESC, nullptr, "Invalid string"},
    {"short", K_TEXT, nullptr, T_SHORT, nullptr, "Invalid string"},
    {"race", K_LABEL, nullptr, L_RACE, nullptr, nullptr},
    {"rank", K_LABEL, nullptr, L_RANK, nullptr, nullptr},
    {"party", K_LABEL, nullptr, L_PARTY, nullptr, nullptr},
    FUNC("IfUsed", use),
    SIMPLE("behave", K_BEHAVE),
    SIMPLE("behaviour", K_BEHAVE),
    SIMPLE("behavior", K_BEHAVE),
    {"IfTriggered", K_FUNC, nullptr, IS_TRIGGER, &FUNCS::stand, nullptr},
    FUNC("IfKilled", kill),
    FUNC("IfDead", kill),
    FUNC("IfLooked", look),
    FUNC("IfLookedAt", look),
    FUNC("IfLook", look),
    FUNC("IfHurt", hurt),
    FUNC("IfDamaged", hurt),
    FUNC("Init", init),
    FUNC("OnInit", init),
    FUNC("IfWield", wield),
    FUNC("IfWielded", wield),
    FUNC("IfHorrified", horror),
    FUNC("resurrect", resurrect),
    FUNC("resurrect_to", resurrect),
    FUNC("resurrect_as", resurrect),
    SIMPLE("no_resurrect", K_NORESURRECT),
    FUNC("Attack", attack),
    FUNC("user1", user1),
    FUNC("user2", user2),
    SIMPLE("light", K_LIGHT),
    {"setsolid", K_SOLIDAREA, nullptr, 0, nullptr, SOLID_USAGE},
    {"subsolid", K_SOLIDAREA, nullptr, 0, nullptr, SOLID_USAGE},
    {"setarea", K_ACTIVEAREA, nullptr, 0, nullptr, ACTIVE_USAGE},
    {"setactive", K_ACTIVEAREA, nullptr, 0, nullptr, ACTIVE_USAGE},
    {"setactivearea", K_ACTIVEAREA, nullptr, 0, nullptr, ACTIVE_USAGE},
    SIMPLE("schedule", K_IGNORE),
    FLAG("solid", IS_SOLID),
    FLAG("will_open", CAN_OPEN),
    FLAG("blocklight", DOES_BLOCKLIGHT),
    FLAG("blockslight", DOES_BLOCKLIGHT),
    FLAG("invisible", IS_INVISIBLE),
    FLAG("system", IS_SYSTEM),
    FLAG("hidden", IS_SHADOW | IS_INVISIBLE),
    FLAG("translucent", IS_TRANSLUCENT),
    {"post_overlay", K_MOVED, nullptr, 0, nullptr, "Post Overlay is moved to Section: Sequences"},
    FLAG("window", IS_OVERLAY | DOES_BLOCKLIGHT),
    FLAG("fixed", IS_FIXED),
    FLAG("container", IS_CONTAINER),
    FLAG("wielded", CAN_WIELD),
    FLAG("tabletop", IS_TABLETOP | IS_SOLID),
    FLAG("spikeproof", IS_SPIKEPROOF),
    FLAG("person", IS_PERSON),
    SIMPLE("quantity", K_QUANTITY),
    FLAG("boat", IS_BOAT),
    FLAG("shadow", IS_SHADOW),
    SIMPLE("decorative", K_DECORATIVE),
    FLAG("horrific", IS_HORRIBLE),
    SIMPLE("Conversation", K_CONVERSATION),
    {"contains", K_CONTAINS, nullptr, 0, nullptr, "This character has more than 8 initial items"},
    FLAG("fragile", IS_FRAGILE),
    {"onroof", K_MOVED, nullptr, 0, nullptr, "OnRoof/Chimney is moved to Section: Sequences"},
    {"on_roof", K_MOVED, nullptr, 0, nullptr, "OnRoof/Chimney is moved to Section: Sequences"},
    {"chimney", K_MOVED, nullptr, 0, nullptr, "OnRoof/Chimney is moved to Section: Sequences"},
    {"male", K_NPCCLEAR, nullptr, IS_FEMALE, nullptr, nullptr},
    NPC("female", IS_FEMALE),
    NPC("know_name", KNOW_NAME),
    NPC("is_hero", IS_HERO),
    NPC("cant_eat", CANT_EAT),
    NPC("cant_drink", CANT_EAT),
    NPC("wont_shut_doors", NOT_CLOSE_DOOR),
    NPC("wont_open_doors", NOT_OPEN_DOOR),
    NPC("link_to_npc", IS_SYMLINK),
    NPC("link_to_other_npc", IS_SYMLINK),
    NPC("link_to_another_npc", IS_SYMLINK),
    NPC("symlink", IS_SYMLINK),
    NPC("biological", IS_BIOLOGICAL),
    NPC("guard", IS_GUARD),
    NPC("spawned", IS_SPAWNED),
};

#undef STAT
#undef MAXSTAT
#undef FACING
#undef FUNC
#undef FLAG
#undef NPC
#undef SIMPLE

const char *line_of(long k) { return resource_txt.line[k]; }

// Both passes must agree on what starts a template, or the record numbers drift apart.
// Parse_Characters makes the same comparison on the first word.
bool is_name_line(const char *line) { return !istricmp(strfirst(line), "name"); }

// Second word as a decimal number; a malformed one stops loading.
int number_or_error(long k, const char *line, const char *error) {
  char *w = strgetword(line, 2);
  if (!strisnumber(w)) ResourceError(k, error, nullptr);
  return (int)strgetnumber(w);
}

// The text between the line's first and last double quotes; the last quote
// becomes the end of the text. A single quote runs to the end of the line.
char *quoted_text(char *line) {
  // Works in place: the result points into the resource text, which must therefore outlive the
  // template. With description "a "big" cat" the outer quotes are found and the text is a "big"
  // cat, inner quotes kept. Without a quote the result is NOTHING.
  char *open = strchr(line, '"');
  if (!open) return NOTHING;
  char *close = strrchr(line, '"');
  // With a single quote both searches find the same character, and cutting there would destroy the
  // opening quote instead of ending the text.
  if (close != open) *close = 0;
  return open + 1;
}

// Copies a behaviour name into a slot of `size` bytes; longer names stop
// loading rather than being cut into a different name.
void copy_name(long k, char *slot, const char *word, size_t size) {
  // The comparison is >= because the terminating zero needs a byte too: a slot of size bytes holds
  // at most size - 1 letters.
  if (strlen(word) >= size) {
    ResourceError(k,
                  size == FUNCS_TALKLEN ? "This conversation file name exceeds 127 letters"
                                        : "This function name exceeds 31 letters",
                  word);
  }
  strcpy(slot, word);
}

// Reads a line such as "setsolid h 0 1 2 1" into solid[AREA_H] as x 0, y 1, w 2, h 1. Each
// polarity has its own rectangle, so a template needs one line for each it wants to set. A width
// or height of 0 is accepted and later counts as not given, see fill_rect.
void set_area(long k, const char *line, const Keyword &kw, OBJECT *t) {
  char *pol = strgetword(line, 2);
  int which;
  if (!istricmp(pol, "h"))
    which = AREA_H;
  else if (!istricmp(pol, "v"))
    which = AREA_V;
  else
    ResourceError(k, kw.error, pol);
  // All four values are gathered before the rectangle is touched. The offsets and sizes are words
  // 3 to 6 of the line, after the keyword and the polarity.
  int v[4];
  for (int i = 0; i < 4; i++) {
    char *w = strgetword(line, 3 + i);
    // A value outside one byte would be stored as a different rectangle.
    if (!strisnumber(w) || strgetnumber(w) < 0 || strgetnumber(w) > 255)
      ResourceError(k, kw.error, w);
    v[i] = (int)strgetnumber(w);
  }
  // Both keyword families share this function; only the kind of the row decides which array is
  // written.
  AREARECT &r = kw.kind == K_SOLIDAREA ? t->solid[which] : t->active[which];
  r.x = (uint8_t)v[0];
  r.y = (uint8_t)v[1];
  r.w = (uint8_t)v[2];
  r.h = (uint8_t)v[3];
}

// Gives a template its sub-records and defaults when its "name" line is read.
void start_template(OBJECT *t) {
  t->personalname = (char *)M_get(PERSONALNAME_LEN, 1);
  strcpy(t->personalname, "-");
  t->desc = t->shortdesc = (char *)"No description";
  LABELS *l = (LABELS *)M_get(1, sizeof(LABELS));
  l->rank = l->race = l->party = NOTHING;
  l->location = nullptr;
  OB_Give(t, &OBJECT::labels, l);
  FUNCS *f = (FUNCS *)M_get(1, sizeof(FUNCS));
  OB_Give(t, &OBJECT::funcs, f);
  f->ucache = f->tcache = f->kcache = f->lcache = f->scache = f->hcache = f->icache = -1;
  f->wcache = f->acache = f->hrcache = -1;
  if (t->name) snprintf(f->resurrect, sizeof f->resurrect, "%s", t->name);
  OB_Funcs(t);
  OB_Give(t, &OBJECT::stats, (STATS *)M_get(1, sizeof(STATS)));
  OB_Give(t, &OBJECT::maxstats, (STATS *)M_get(1, sizeof(STATS)));
  OB_Give(t, &OBJECT::user, (USEDATA *)M_get(1, sizeof(USEDATA)));
  t->activity = -1;
  t->target = nullptr;
  memset(t->solid, 0, sizeof t->solid);
  memset(t->active, 0, sizeof t->active);
  for (int d = 0; d < 4; d++) t->dir[d] = 0;
  t->flags = 0;
  t->light = 0;
}

// ---------------------------------------------------------------- sorted index

struct NameIndex {
  // The table pointer and count record which CHlist the entries were built from; getnum4char
  // compares them with the current values to notice a stale index.
  const OBJECT *table = nullptr;
  // CHtot is never negative, so -1 can't match it and forces a build at the next lookup.
  int count = -1;
  // Pairs of name and CHlist index, sorted by name without regard to case. The names are borrowed
  // from the templates, not copied, so changing one in place would upset the order without being
  // noticed.
  std::vector<std::pair<const char *, int>> entries;
};
NameIndex charindex;

void build_charindex() {
  charindex.entries.clear();
  // Templates without a name are left out, since the comparison below can't take a null pointer.
  for (int k = 0; k < CHtot; k++)
    if (CHlist[k].name) charindex.entries.push_back({CHlist[k].name, k});
  // The order must come from istricmp, the same comparison the binary search uses. Being stable,
  // the sort keeps equal names in table order.
  std::stable_sort(charindex.entries.begin(), charindex.entries.end(),
                   [](const auto &a, const auto &b) { return istricmp(a.first, b.first) < 0; });
  charindex.table = CHlist;
  charindex.count = CHtot;
}

}  // namespace

// ---------------------------------------------------------------- passes

void PreScan_Characters(long first, long last) {
  // The line numbered first is the section's own heading, so both passes start one after it; last
  // is included.
  CHtot = 0;
  for (long k = first + 1; k <= last; k++)
    if (is_name_line(line_of(k))) CHtot++;
  ilog_printf("    Creating %d characters ", CHtot);
  // The spare record keeps the allocation from being empty when the section has no templates.
  CHlist = (OBJECT *)M_get(CHtot + 1, sizeof(OBJECT));
  ilog_printf("using %d bytes\n", (int)((CHtot + 1) * sizeof(OBJECT)));
  int n = 0;
  for (long k = first + 1; k <= last; k++) {
    const char *line = line_of(k);
    if (!is_name_line(line)) continue;
    char *name = strrest(line);
    // NOTHING is recognised by its address, not by its contents.
    if (name != NOTHING) {
      if (strlen(name) > 31) ResourceError(k, "This name exceeds 31 letters", name);
      CHlist[n].name = name;
    }
    // A "name" line with no name still uses up a record, so that numbering here matches the second
    // pass, which then reports the line as an error.
    n++;
  }
  // A new table could have the same address and count as the old one, which the check in
  // getnum4char would take for unchanged, so the index is invalidated explicitly.
  charindex.count = -1;
}

void Parse_Characters(long first, long last) {
  ilog_printf("    Setting up characters");
  Plot(CHtot);
  OBJECT *t = nullptr;
  int n = -1;
  bool behave_seen = false;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    char *word = strfirst(line);
    if (word == NOTHING) continue;

    if (!istricmp(word, "name")) {
      if (strgetword(line, 2) == NOTHING) ResourceError(k, "NA: This character has no name", nullptr);
      n++;
      if (n >= CHtot) ResourceError(k, "NA: This character has no name", nullptr);
      t = &CHlist[n];
      start_template(t);
      behave_seen = false;
      Plot(0);
      continue;
    }
    if (!t) ResourceError(k, "NA: The character's name must come first", nullptr);

    const Keyword *kw = nullptr;
    for (const Keyword &row : keywords)
      if (!istricmp(word, row.word)) {
        kw = &row;
        break;
      }
    if (!kw) {
      if (skip_unk) continue;
      ResourceError(k, "Unknown keyword:", word);
    }

    char *arg = strgetword(line, 2);
    // The template is being built: it owns every record it has.
    STATS *stats = OB_Own(t, &OBJECT::stats), *maxstats = OB_Own(t, &OBJECT::maxstats);
    FUNCS *funcs = OB_Own(t, &OBJECT::funcs);
    LABELS *labels = OB_Own(t, &OBJECT::labels);
    USEDATA *user = OB_Own(t, &OBJECT::user);
    switch (kw->kind) {
      case K_STAT:
        stats->*kw->stat = number_or_error(k, line, kw->error);
        break;
      case K_MAXSTAT:
        maxstats->*kw->stat = number_or_error(k, line, kw->error);
        break;
      case K_PROXIMITY:
        stats->radius = EggDistance;
        break;
      case K_FACING: {
        int s = getnum4sequence(arg);
        if (s < 0) ResourceError(k, kw->error, arg);
        t->dir[kw->bits] = (int16_t)s;
        break;
      }
      case K_TEXT: {
        if (arg[0] != '"') ResourceError(k, kw->error, arg);
        char *text = quoted_text(line);
        if (kw->bits == T_DESC)
          t->desc = text;
        else
          t->shortdesc = text;
        break;
      }
      case K_LABEL: {
        char *text = arg[0] == '"' ? quoted_text(line) : strrest(line);
        if (kw->bits == L_RACE)
          labels->race = text;
        else if (kw->bits == L_RANK)
          labels->rank = text;
        else
          labels->party = text;
        break;
      }
      case K_FUNC:
        copy_name(k, funcs->*kw->slot, arg, FUNCS_NAMELEN);
        if (kw->bits) t->flags |= kw->bits;
        break;
      case K_BEHAVE: {
        if (behave_seen) ResourceError(k, "Multiple initial behaviours not supported", nullptr);
        behave_seen = true;
        int f = getnum4PE(arg);
        if (f < 0) ResourceError(k, "Cannot find script function", arg);
        t->activity = f;
        break;
      }
      case K_NORESURRECT:
        strcpy(funcs->resurrect, "-");
        break;
      case K_LIGHT:
        t->light = (int)strgetnumber(arg);
        break;
      case K_SOLIDAREA:
      case K_ACTIVEAREA:
        set_area(k, line, *kw, t);
        break;
      case K_IGNORE:
        break;
      case K_FLAG:
        t->flags |= kw->bits;
        break;
      case K_MOVED:
        ResourceError(k, kw->error, word);
      case K_QUANTITY:
        t->flags |= IS_QUANTITY;
        stats->quantity = strisnumber(arg) ? (int)strgetnumber(arg) : 1;
        break;
      case K_DECORATIVE:
        if (in_editor)
          user->decorstate = 1;
        else
          t->flags |= IS_DECOR;
        break;
      case K_CONVERSATION:
        copy_name(k, funcs->talk, arg, FUNCS_TALKLEN);
        funcs->tcache = 1;
        break;
      case K_CONTAINS:
        if (funcs->ncontents >= FUNCS_MAXCONTENTS) ResourceError(k, kw->error, arg);
        copy_name(k, funcs->contents[funcs->ncontents], arg, FUNCS_NAMELEN);
        funcs->ncontents++;
        break;
      case K_NPCSET:
        stats->npcflags |= kw->bits;
        break;
      case K_NPCCLEAR:
        stats->npcflags &= ~kw->bits;
        break;
    }
  }
  ilog_printf("\n");
}

// ---------------------------------------------------------------- sizes

namespace {

// Sets the size in pixels (w, h) and in squares of 32 pixels (mw, mh), rounded up. A width of 32
// gives (32 + 31) / 32 = 1 square and 33 gives 2; an empty picture still counts as 1.
void size_from_facing(OBJECT *o, int facing) {
  int w, h;
  SeqFirstFrameSize(SeqForFacing(o, facing), &w, &h);
  o->w = w;
  o->h = h;
  o->mw = std::max(1, (w + 31) / 32);
  o->mh = std::max(1, (h + 31) / 32);
}

// Zero means that the script gave no size, and each axis is treated separately. With mw 3, a
// rectangle of x 1, w 0, h 1 becomes x 0, w 3 and keeps its y and h: the offset is dropped along
// with the missing width, as the default covers the whole picture from its edge.
void fill_rect(AREARECT &r, int mw, int mh) {
  if (r.w == 0) {
    // The fields are single bytes, so a larger size is capped at 255 instead of wrapping round.
    r.w = (uint8_t)std::min(mw, 255);
    r.x = 0;
  }
  if (r.h == 0) {
    r.h = (uint8_t)std::min(mh, 255);
    r.y = 0;
  }
}

}  // namespace

// The vertical rectangles take their defaults from facing 1 (down) and the horizontal ones from
// facing 3 (right). Rectangles that already have a size are kept, so script values survive. The
// object is left with the measurements of facing 3, whatever its curdir.
void Init_Areas(OBJECT *o) {
  if (!o) return;
  // Cleared first because the tests below only ever set it; an object whose pictures are now one
  // square would otherwise stay large. Either facing being over one square is enough.
  o->flags &= ~IS_LARGE;
  size_from_facing(o, 1);
  if (o->mw > 1 || o->mh > 1) o->flags |= IS_LARGE;
  // This must come before the second size_from_facing call, which overwrites mw and mh.
  fill_rect(o->active[AREA_V], o->mw, o->mh);
  fill_rect(o->solid[AREA_V], o->mw, o->mh);
  size_from_facing(o, 3);
  if (o->mw > 1 || o->mh > 1) o->flags |= IS_LARGE;
  fill_rect(o->active[AREA_H], o->mw, o->mh);
  fill_rect(o->solid[AREA_H], o->mw, o->mh);
}

// Refits the size to the current facing. Objects without IS_LARGE keep the size they have, so
// Init_Areas has to have set the flag beforehand.
void CalcSize(OBJECT *o) {
  if (!o || !(o->flags & IS_LARGE)) return;
  size_from_facing(o, o->curdir);
}

// ---------------------------------------------------------------- lookups

void Init_CharLookups() { build_charindex(); }

// Returns the index in CHlist, or -1 for a null name, a missing table or no match. Case is
// ignored.
int getnum4char(const char *name) {
  if (!name || !CHlist) return -1;
  // This also covers the very first lookup, so calling Init_CharLookups beforehand is optional.
  if (charindex.table != CHlist || charindex.count != CHtot) build_charindex();
  auto &e = charindex.entries;
  size_t lo = 0, hi = e.size();
  // The name, if present, lies in entries lo up to but not including hi. That is why hi becomes
  // mid while lo becomes mid + 1; with three entries the first probe is 1, then 0 or 2. An empty
  // index skips the loop.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = istricmp(e[mid].first, name);
    if (c == 0) return e[mid].second;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

// Scans the table itself and never touches the index, so it works whatever state that is in. If a
// name occurs twice, the lowest index is returned.
int getnum4char_slow(const char *name) {
  if (!name || !CHlist) return -1;
  for (int k = 0; k < CHtot; k++)
    if (CHlist[k].name && !istricmp(CHlist[k].name, name)) return k;
  return -1;
}
