// Conversations: the conversation and book file format, and the kernel's
// conversation runner with the memory conversations rely on.
//
// FILES
// A conversation (or book) is a text file of named pages. A page runs from a
// line whose tag is "page" to the next "endpage" line (or the end of the
// file). Every line of the page being shown goes through the text
// substitutions first ($PLAYER, {NAME}, word tables, the censor option);
// then a line starting with "[" is a tag, any other line is a row of text.
// Tags are read from a copy of the line in which "[", "]", double quotes and
// line ends are spaces: the first word is the tag, the rest is its argument.
// Malformed input never stops the program: each fault is reported through
// Bug (file and 0-based line) or logged quietly, and the line is skipped.
//
// RUNNER
// NPC_Converse shows a file on the 640x480 work screen page by page: text
// rows in the speech font, pictures, up to ten numbered links picked with
// the keys 1-9 and 0 or the mouse, left/right/continue buttons, Escape. Only
// one conversation runs at a time; its state (link table, chosen links) is
// reset when one starts and dropped when it ends.
//
// MEMORY THAT OUTLIVES A CONVERSATION (the saved game writes all of it)
// - t-flags: 8192 named global flags, tFlagIdentifier / tFlag below;
// - read records: each speaker's user->beenread chain, one NPC_RECORD per
//   (page, player) that this speaker has shown;
// - personal flags: each speaker's user->lflags chain, one NPC_RECORD per
//   (flag, player) that is set between them.
// A record whose page is empty and whose player is null is a free node that
// later additions may reuse. Names are owned (M_get) by the record and freed
// with M_free; the chains hang off USEDATA (world/world.h).
//
// SCRIPTS
// The editor carries no script machine: "call" and the on-exit call save the
// script registers, log "Calling %s", go through CallVM and restore them.
#pragma once

#include <functional>
#include <string>

#include <cstddef>

#include "world/world.h"

// ================================================================ t-flags

constexpr int NPC_MAXFLAGS = 8192;

// Name of each flag slot (owned, M_get), null when the slot is free. Names
// are compared without regard to case.
extern char *tFlagIdentifier[NPC_MAXFLAGS];
// Value of each slot (0 is clear).
extern unsigned char tFlag[NPC_MAXFLAGS];
// High-water mark: one more than the highest slot ever filled.
extern int tFlagCount;

// Empties every slot (freeing its name) and the high-water mark.
void NPC_Init();

// Frees every name and empties the table.
void Wipe_tFlags();

// Sets an existing flag, or takes the first free slot for a new name. A
// non-zero value that does not fit the byte is stored as 1, so it stays
// set. Fatal when all 8192 slots hold other names. A null or empty name is
// reported with Bug and ignored.
void Set_tFlag(const char *name, int value);

// The flag's value, 0 for an unknown (or null) name.
int Get_tFlag(const char *name);

// ================================================================ read records and personal flags

// Adds (page, player) to the speaker's read list unless it is there already
// (page compared without regard to case). Nothing when speaker or player is
// null; a speaker without a user record is fatal.
void NPC_BeenRead(OBJECT *speaker, const char *page, OBJECT *player);

// 1 when the speaker's read list holds the page for the current `player`.
int NPC_WasRead(OBJECT *speaker, const char *page);

// As NPC_BeenRead, reusing a free node when there is one.
void NPC_lFlag(OBJECT *speaker, const char *page, OBJECT *player);

// on: adds (flag, player) to the speaker's personal flags (reusing a free
// node) unless present; off: turns the matching node into a free node.
// Nothing when speaker or player is null; no user record is fatal.
void NPC_set_lFlag(OBJECT *speaker, const char *flag, OBJECT *player, int on);

// 1 when (flag, player) is among the speaker's personal flags.
int NPC_get_lFlag(OBJECT *speaker, const char *flag, OBJECT *player);

// Frees the speaker's read list and, when also_flags is non-zero, its
// personal flags.
void NPC_ReadWipe(OBJECT *speaker, int also_flags);

// ================================================================ what a saved game keeps
//
// Writing: the t-flags are slots 0 .. tFlagCount - 1 of tFlagIdentifier and
// tFlag, in slot order (a slot is in use when its name is not null). Each
// speaker's memory is the two chains user->beenread and user->lflags; only
// the nodes NPC_RecordInUse accepts are records, the others are free nodes.
// Reading: Wipe_tFlags, then Set_tFlag per stored flag; for an object whose
// user record is replaced, NPC_ReadWipe(object, 1) first (its old chains
// are freed, not lost), then NPC_BeenRead and NPC_set_lFlag(..., 1) per
// stored record.

// Number of named t-flags whose value is not 0.
int NPC_tFlagsSet();

// 1 when the node is a record: a name that is not empty and a player.
int NPC_RecordInUse(const NPC_RECORD *r);

// Number of records (free nodes left out) in a chain.
int NPC_RecordsInUse(const NPC_RECORD *chain);

// ================================================================ the runner

// Most links a page offers; longest page name or link text kept (longer
// ones are cut).
constexpr int NPC_MAXLINKS = 10;
constexpr int NPC_NAMELEN = 255;

// Most page switches (goto, random_page, choose-member) in a row without
// any input in between, and deepest nesting of "append": a page that leads
// to itself ends the conversation with a Bug report instead of hanging.
constexpr int NPC_MAXSWITCHES = 64;
constexpr int NPC_MAXAPPEND = 64;

// Most things one "create" line makes of a template that is not counted in
// heaps (each is an object of its own): a larger count is reported with
// Bug and this many are made, so that a file cannot fill the memory.
constexpr int NPC_MAXCREATE = 100;

// Runs the conversation file (a project file name) from `page`, or from the
// start page when page is null: "start", or "startname" / "start_name"
// where those exist and the speaker knows the player's name. The speaker is
// current_object (its stats' owner when it is marked IS_SYMLINK); the
// player is `player`; either may be null (a book has no speaker).
// Returns 1 after a normal end, 0 after an error end (missing file or start
// page, broken link, a page without links, a goto to "exit", endless page
// switching).
int NPC_Converse(const char *file, const char *page);

// Reads a conversation file (a project file name) without running it and
// tells report, for each fault the runner would meet on some path, the
// 0-based line index (-1 for the file as a whole) and the runner's own
// message without its place: malformed tags, colours and times, tags used
// before a link, links, switches, gotos, appends and random pages to no
// page, a missing start page, a missing picture. Returns 0 when the file
// cannot be found (reported as "Conversation file '...' not found"), else 1.
int NPC_Check(const char *file, const std::function<void(long line, const std::string &message)> &report);

// Scrolls a picture larger than the screen by (dx, dy) every `steps` clock
// ticks until it reaches an edge or Escape is pressed; wait1 and wait2 are
// waited through the script layer (waitfor, times 100) before and after. A
// picture smaller than the screen is shown from offset 0. A missing picture
// is reported with Bug.
void NPC_ScrollPic(const char *file, int dx, int dy, int wait1, int wait2, int steps);

// The scroll window's start (x, y) for a picture of picw x pich moving by
// (dx, dy): the far edge when moving back, else 0; never below 0.
void NPC_ScrollStart(int picw, int pich, int dx, int dy, int *x, int *y);
// One step of the scroll: 1 while it goes on, 0 once it was clamped at an edge.
int NPC_ScrollStep(int picw, int pich, int dx, int dy, int *x, int *y);

// Last key read by NPC_ScrollPic (the scripts' `key`).
extern int zarkey;

// Observers for the tools and tests (null: none). The runner calls them as
// a page is drawn and as links are picked; they must not draw.
extern void (*NPC_PageHook)(const char *page);        // a page is being drawn
extern void (*NPC_TextHook)(const char *text);        // a text row was printed
extern void (*NPC_LinkHook)(int number, const char *text);  // a link was listed (1..9, 0)
extern void (*NPC_ShownHook)();                       // on screen, a key wait begins (also the party chooser's)
extern void (*NPC_ChoiceHook)(int number, const char *text, const char *page);  // a link was picked

// ================================================================ cipher

constexpr int NPC_ALPHABET = 63;

// The plain alphabet (a-z, A-Z, 0-9, space) and the cipher alphabet, a
// rearrangement of the same 63 characters, so each undoes the other.
extern const char npc_plain_alphabet[NPC_ALPHABET + 1];
extern const char npc_cipher_alphabet[NPC_ALPHABET + 1];

// A copy of the text enciphered (get_time) or deciphered (put_time): each
// character of the source alphabet becomes the one at the same place in the
// other; other characters stay. The copy is a rotating buffer (valid until
// QUIL_NBUFS more are handed out); longer texts are cut to QUIL_BUFSIZE - 1.
char *get_time(const char *text);
char *put_time(const char *text);

// ================================================================ game state read here

// The game clock (written by the game's scripts and the saved game).
extern int game_minute, game_hour, game_day, game_month, game_year;
extern int days_passed, day_of_week;

// The scripts' user numbers (usernum1..usernum5), shown by $USERNUM1..5.
extern int pe_usernum1, pe_usernum2, pe_usernum3, pe_usernum4, pe_usernum5;

// ================================================================ the grammar (pure helpers)

// Tag identifiers. ORDER NPC_TAG: the conditional tags form one run
// (NPC_TAG_FIRSTCOND..NPC_TAG_LASTCOND).
enum NPC_TAGID {
  NPC_TAG_NONE = -1,
  NPC_TAG_PAGE,
  NPC_TAG_ENDPAGE,
  NPC_TAG_LINKCOLOUR,
  NPC_TAG_LINKOFFSET,
  NPC_TAG_FONT,
  NPC_TAG_COLOUR,
  NPC_TAG_BACKING,
  NPC_TAG_IMAGE,
  NPC_TAG_DELAY,
  NPC_TAG_NEXTPAGE,
  NPC_TAG_LEFT,
  NPC_TAG_RIGHT,
  NPC_TAG_ESCPAGE,
  NPC_TAG_GOTO,
  NPC_TAG_APPEND,
  NPC_TAG_RANDOMPAGE,
  NPC_TAG_LINK,
  NPC_TAG_LINKTO,
  NPC_TAG_ALTLINK,
  NPC_TAG_ALTLINKTO,
  NPC_TAG_ONCE,
  NPC_TAG_ALWAYS,
  NPC_TAG_RESETLINKS,
  NPC_TAG_SET,
  NPC_TAG_CLEAR,
  NPC_TAG_SETLOCAL,
  NPC_TAG_CLEARLOCAL,
  NPC_TAG_KNOWNAME,
  NPC_TAG_ISINPARTY,
  NPC_TAG_AMCARRYING,
  NPC_TAG_ARETHERE,
  NPC_TAG_TAKE,
  NPC_TAG_GIVE,
  NPC_TAG_REMOVE,
  NPC_TAG_CREATE,
  NPC_TAG_ADDKARMA,
  NPC_TAG_SUBKARMA,
  NPC_TAG_SETKARMA,
  NPC_TAG_ISONSCREEN,
  NPC_TAG_CHOOSEMEMBER,
  NPC_TAG_CALL,
  NPC_TAG_ONEXITCALL,
  // conditionals: the rest of the line after the first "]" counts only when
  // the test holds
  NPC_TAG_IF,
  NPC_TAG_IFNOT,
  NPC_TAG_IFLOCAL,
  NPC_TAG_IFNOTLOCAL,
  NPC_TAG_IFTIME,
  NPC_TAG_IFNTIME,
  NPC_TAG_IFKNOWNAME,
  NPC_TAG_IFNKNOWNAME,
  NPC_TAG_IFMALE,
  NPC_TAG_IFFEMALE,
  NPC_TAG_IFHERO,
  NPC_TAG_IFNHERO,
  NPC_TAG_COUNT
};
constexpr int NPC_TAG_FIRSTCOND = NPC_TAG_IF;
constexpr int NPC_TAG_LASTCOND = NPC_TAG_IFNHERO;

// One spelling of a tag.
struct NPC_TAGNAME {
  const char *name;
  NPC_TAGID id;
};
extern const NPC_TAGNAME npc_tagnames[];
extern const int npc_tagnames_count;

// The tag a name spells (case ignored), or NPC_TAG_NONE.
NPC_TAGID NPC_TagId(const char *name);

// 1 for the conditional tags.
inline int NPC_IsConditional(int id) { return id >= NPC_TAG_FIRSTCOND && id <= NPC_TAG_LASTCOND; }

// Longest line the reader works on (longer lines are cut); substitution
// never grows a line past it.
constexpr int NPC_LINEMAX = 4095;

// A tag line read apart: the tag name (first word of the cleaned copy), its
// identifier and the argument text (the rest after the spaces following the
// name; "" when there is none).
struct NPC_TAGLINE {
  NPC_TAGID id;
  char name[NPC_LINEMAX + 1];
  char arg[NPC_LINEMAX + 1];
};
void NPC_ReadTag(const char *line, NPC_TAGLINE *out);

// Word n (1 = the tag itself) of the line as written, split at spaces, with
// "]" and double quotes removed from it; 0 when the line has fewer words.
// out holds NPC_LINEMAX + 1 bytes.
int NPC_Word(const char *line, int n, char *out);

// What the substitutions read: the names and the player's sex. Null names
// read as "NoName".
struct NPC_SUBSTCTX {
  const char *player;    // the player's personal name
  const char *speaker;   // the speaker's personal name
  const char *objname;   // the personal name of the object that started it
  int female;            // 1: words come from FemaleWords, else MaleWords
};

// Most substitution passes over one line.
constexpr int NPC_MAXPASSES = 32;

// Runs the substitution passes over line (a buffer of NPC_LINEMAX + 1 bytes)
// until one changes nothing: 1. When the passes do not settle within
// NPC_MAXPASSES, or the line would grow past NPC_LINEMAX, the line is left
// as the last pass made it (cut to fit) and the result is 0. A "DECODE"
// token without a word after it is malformed: -1, the line as the pass
// found it (the caller reports it and skips the line).
int NPC_Substitute(char *line, const NPC_SUBSTCTX *ctx);

// One pass; 1 when it changed the line. *fault becomes NPC_SUBST_TOOLONG
// when the line had to be cut, NPC_SUBST_NOWORD for a "DECODE" without its
// word (the line is then left alone); it is left alone otherwise.
constexpr int NPC_SUBST_TOOLONG = 1;
constexpr int NPC_SUBST_NOWORD = 2;
int NPC_SubstitutePass(char *line, const NPC_SUBSTCTX *ctx, int *fault);

// Masks every censor-table word in line in place (when enable_censorware is
// set the substitution passes do this first).
void NPC_Censor(char *line);
