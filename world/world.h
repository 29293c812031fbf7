// World model: the object record and its lists, object creation from
// templates, the current map with its grids and window caches, the world
// operations that move, place and remove objects, containers, quantities, the
// party and activities, and the binding of behaviour names to compiled
// script functions.
//
// OWNERSHIP
// An object is owned by the one `next` chain that holds it: a map square, the
// map's anchor chain or a container's pocket. Every live object is also listed
// once in MasterList; objects that need regular attention are listed in
// ActiveList. Sub-records belong to the object unless it is a shrunk
// decorative object, which borrows its template's records (decorstate 2).
//
// 64-BIT
// Every reference between objects is a pointer-sized field. Nothing here keeps
// an object's address in a 32-bit word; files and saved games refer to objects
// by save id (saveid) or by index.
//
// DELETION
// DeleteObject only marks (clears IS_ON); DeletePending destroys. Releasing an
// object (LL_Kill) clears every reference other objects, the two lists, the
// party and the square chains hold to it, unless NoDeps is set for bulk
// discards.
#pragma once

#include <cstdint>

#include "core/quillib.h"
#include "core/settings.h"
#include "compiler/compiler.h"
#include "resources/resources.h"
#include "resources/scripts.h"

typedef SEQUENCE SEQDEF;  // a sequence entry of SQlist
typedef SPRITE SPRDEF;    // a sprite entry of SPlist
typedef TILE TILEDEF;     // a tile entry of TIlist
typedef PEFUNC PEDEF;     // a compiled function entry of PElist

struct OBJECT;

// ---------------------------------------------------------------- flag bits

// Object flags (OBJECT::flags); aliases share a value.
constexpr uint32_t IS_ON = 0x1;
constexpr uint32_t CAN_OPEN = 0x2;
constexpr uint32_t IS_OVERLAY = 0x4;
constexpr uint32_t IS_SOLID = 0x8;
constexpr uint32_t IS_FRAGILE = 0x10;
constexpr uint32_t IS_TRIGGER = 0x20;
constexpr uint32_t IS_INVISIBLE = 0x40;
constexpr uint32_t IS_WIELDED = 0x40;
constexpr uint32_t IS_PARTY = 0x80;
constexpr uint32_t IS_FIXED = 0x100;
constexpr uint32_t IS_CONTAINER = 0x200;
constexpr uint32_t IS_TRANSLUCENT = 0x400;
constexpr uint32_t IS_LARGE = 0x800;
constexpr uint32_t IS_SPIKEPROOF = 0x1000;
constexpr uint32_t CAN_WIELD = 0x2000;
constexpr uint32_t DID_STEPUPDATE = 0x4000;
constexpr uint32_t DOES_BLOCKLIGHT = 0x10000;
constexpr uint32_t IS_TABLETOP = 0x20000;
constexpr uint32_t DID_INIT = 0x40000;
constexpr uint32_t DID_UPDATE = 0x80000;
constexpr uint32_t IS_PERSON = 0x100000;
constexpr uint32_t IS_HORRIBLE = 0x200000;
constexpr uint32_t IS_HORROR = 0x200000;
constexpr uint32_t IS_SHOCKING = 0x200000;
constexpr uint32_t IS_QUANTITY = 0x400000;
constexpr uint32_t IS_BOAT = 0x800000;
constexpr uint32_t IS_WATER = 0x800000;
constexpr uint32_t IS_SHADOW = 0x1000000;
constexpr uint32_t IS_DECOR = 0x2000000;
constexpr uint32_t IS_SYSTEM = 0x4000000;

// npcflags bits (STATS::npcflags). The script names add NPCFLAG_MARK, which
// tells the script machinery the bit lives in npcflags rather than flags.
constexpr uint32_t NPCFLAG_MARK = 0x80000000u;
constexpr uint32_t IS_FEMALE = 0x1;
constexpr uint32_t KNOW_NAME = 0x2;
constexpr uint32_t IS_HERO = 0x4;
constexpr uint32_t CANT_EAT = 0x8;
constexpr uint32_t CANT_DRINK = 0x8;
constexpr uint32_t IS_CRITICAL = 0x10;
constexpr uint32_t NOT_CLOSE_DOOR = 0x20;
constexpr uint32_t NOT_CLOSE_DOORS = 0x20;
constexpr uint32_t IS_SYMLINK = 0x40;
constexpr uint32_t IS_BIOLOGICAL = 0x80;
constexpr uint32_t IS_GUARD = 0x100;
constexpr uint32_t IS_SPAWNED = 0x200;
constexpr uint32_t NOT_OPEN_DOOR = 0x400;
constexpr uint32_t NOT_OPEN_DOORS = 0x400;
constexpr uint32_t IN_BED = 0x800;

// ---------------------------------------------------------------- sub-records

// Statistics; an object has two (stats and maxstats). speed lives in maxstats.
struct STATS {
  int32_t hp;
  int32_t dex;
  int32_t str;
  int32_t intel;
  int32_t weight;
  int32_t quantity;
  int32_t armour;
  int32_t tick;
  uint32_t npcflags;
  int32_t damage;
  int32_t radius;   // proximity radius; > 0 keeps the object on ActiveList
  OBJECT *owner;
  int32_t karma;
  int32_t bulk;
  int32_t range;
  int32_t speed;
  int32_t level;
};

constexpr int FUNCS_NAMELEN = 32;  // name slots hold up to 31 characters
constexpr int FUNCS_TALKLEN = 128; // the conversation slot up to 127
constexpr int FUNCS_MAXCONTENTS = 8;

// Behaviour function names. Each named slot has a back-reference (s...) to its
// own buffer so the script language can read every name as a text member;
// OB_Funcs re-points them after every copy of the record. Caches hold the
// resolved function number (-1 none) and are never restored from a save.
struct FUNCS {
  char use[FUNCS_NAMELEN];
  int32_t ucache;
  char *suse;
  char talk[FUNCS_TALKLEN];
  int32_t tcache;   // 1 = talk names a conversation file
  char *stalk;
  char kill[FUNCS_NAMELEN];
  int32_t kcache;
  char *skill;
  char look[FUNCS_NAMELEN];
  int32_t lcache;
  char *slook;
  char stand[FUNCS_NAMELEN];
  int32_t scache;
  char *sstand;
  char hurt[FUNCS_NAMELEN];
  int32_t hcache;
  char *shurt;
  char init[FUNCS_NAMELEN];
  int32_t icache;
  char *sinit;
  char contents[FUNCS_MAXCONTENTS][FUNCS_NAMELEN];
  int32_t ncontents;
  char resurrect[FUNCS_NAMELEN];
  char *sresurrect;
  char wield[FUNCS_NAMELEN];
  int32_t wcache;
  char *swield;
  char attack[FUNCS_NAMELEN];
  int32_t acache;
  char *sattack;
  char user1[FUNCS_NAMELEN];
  char *suser1;
  char user2[FUNCS_NAMELEN];
  char *suser2;
  char horror[FUNCS_NAMELEN];
  int32_t hrcache;
  char *shorror;
};

// One entry of a speaker's conversation memory (read pages, personal flags).
// The conversation runner owns page; CheckRefs empties entries whose player
// has died.
struct NPC_RECORD {
  char *page;
  OBJECT *player;
  NPC_RECORD *next;
};

// Script-visible working variables; zero at creation. The words are in the
// order the script language numbers them; references are pointer-sized.
struct USEDATA {
  int32_t user[20];   // user0..user19, free for scripts
  int32_t poison;
  int32_t unconscious;
  int32_t potion[10];
  int32_t dx, dy;
  int32_t vigilante;
  int32_t decorstate; // 0 ordinary, 1 decorative expanded, 2 sharing template records
  int32_t counter;    // alias timeout
  int32_t experience;
  int32_t magic;
  int32_t limbostate;      // state of a party member carried over a map change
  int32_t oldhp;
  OBJECT *limbocontainer;  // container that held such a member
  OBJECT *pathgoal;
  int32_t subaction[8];    // stack of pending actions; <= 0 empty
  OBJECT *subtarget[8];
  int32_t reserved[3];     // kept zero
  NPC_RECORD *beenread;
  NPC_RECORD *lflags;
};

// Four text labels; rank, race and party start as NOTHING.
struct LABELS {
  char *rank;
  char *race;
  char *party;
  char *location;   // an entry of LocList, or null for none
};

constexpr int SCHEDULE_ENTRIES = 24;
constexpr int SCHEDULE_NAMELEN = 33;

// One timed behaviour change; hour 255 marks an unused entry.
struct SCHEDULE {
  uint8_t reserved;
  uint8_t hour;
  uint8_t minute;
  char vrm[SCHEDULE_NAMELEN];
  int32_t call;
  OBJECT *target;
};

// What an object wears or holds (14 slots).
struct WIELD {
  OBJECT *head, *neck, *body, *legs, *feet, *arms;
  OBJECT *l_hand, *r_hand, *l_finger, *r_finger;
  OBJECT *spare1, *spare2, *spare3, *spare4;
};
constexpr int WIELD_SLOTS = 14;

// Slot k of a wield table (0 head .. 13 spare4).
inline OBJECT *&WieldSlot(WIELD *w, int k) { return (&w->head)[k]; }

// Solid or active part of a large object, in squares relative to x, y.
struct AREARECT {
  uint8_t x, y, w, h;
};

// ---------------------------------------------------------------- the object

constexpr int PERSONALNAME_LEN = 32;

struct OBJECT {
  char *name;           // template name, shared with the template
  uint32_t flags;
  int32_t reserved1;
  int32_t w, h;         // pixels of the current facing's first frame
  int32_t mw, mh;       // squares, at least 1
  int32_t x, y;         // map square; negative = not on the grid
  int32_t z;
  char *personalname;   // owned, 32 characters
  SCHEDULE *schedule;   // owned, 24 entries, or null
  SEQDEF *form;         // sequence now shown
  int32_t sptr;
  int32_t reserved2;
  int32_t sdir;
  STATS *maxstats;
  STATS *stats;
  FUNCS *funcs;
  int32_t curdir;       // 0 north, 1 south, 2 west, 3 east
  int16_t dir[4];       // sequence number per facing
  char *desc, *shortdesc;
  OBJECT *target;
  int32_t tag;
  int32_t activity;     // script function number; -1 or 0 none
  USEDATA *user;
  AREARECT solid[2];    // [0] H (left/right facings), [1] V (up/down)
  AREARECT active[2];
  int32_t hotx, hoty;
  int32_t saveid;
  int32_t iid;
  int32_t light;
  LABELS *labels;
  OBJECT *enemy;
  WIELD *wield;
  OBJECT *pocket;       // first contained object
  OBJECT *next;         // next in the chain holding this one
  OBJECT *parent;       // container holding this one
};

// Area rectangle index for a facing: H for 2 and 3, V for 0 and 1.
constexpr int AREA_H = 0;
constexpr int AREA_V = 1;
inline int AreaFor(int curdir) { return (curdir == 0 || curdir == 1) ? AREA_V : AREA_H; }

// The sequence entry for sequence number n, or null when n is not one.
inline SEQDEF *SeqOf(int n) { return (SQlist && n >= 0 && n < SQtot) ? &SQlist[n] : nullptr; }

// The sequence an object shows for a facing (its dir entry), or null.
inline SEQDEF *SeqForFacing(const OBJECT *o, int facing) {
  return (facing >= 0 && facing < 4) ? SeqOf(o->dir[facing]) : nullptr;
}

// Pixel size of a sequence's first frame; 0 x 0 for none.
inline void SeqFirstFrameSize(const SEQDEF *s, int *w, int *h) {
  *w = *h = 0;
  if (s && s->frames > 0 && s->frame && s->frame[0]) {
    *w = s->frame[0]->w;
    *h = s->frame[0]->h;
  }
}
inline int SeqFrameCount(const SEQDEF *s) { return s ? s->frames : 0; }
inline int SeqHotX(const SEQDEF *s) { return s ? s->x : 0; }
inline int SeqHotY(const SEQDEF *s) { return s ? s->y : 0; }

// Node of the secondary lists.
struct OBJLIST {
  OBJECT *ptr;
  OBJLIST *next;
};

// ---------------------------------------------------------------- the map

constexpr uint32_t MAP_VERSION = 0xF15E0005u;
constexpr int YTAB_ROWS = 8192;
constexpr uint16_t NO_TILE = 65535;

struct MAP {
  uint32_t version;
  int32_t width, height;  // squares
  uint16_t *tiles;        // tile per square, row-major (ytab[y] + x)
  OBJECT *anchor;         // head of the chain of loose objects
  uint8_t *roof;
  OBJECT **matrix;        // head of each square's chain
  uint8_t *light;
  uint8_t *lightstate;
  int32_t north, south, east, west;
  uint8_t extra[100];
};

extern MAP worldcache;  // the record curmap normally points at
extern MAP *curmap;     // the current map
extern int32_t ytab[YTAB_ROWS];  // ytab[y] = y * width of the current map

// Allocates, where absent, every layer of map m for w x h squares (tiles read
// as tile 0, the anchor named "Linkedlist entrypoint object" with IS_ON) and
// refills ytab. Layers of another size are replaced by fresh ones. A size
// outside 1..32767 x 1..8192 is fatal.
void MAP_Alloc(MAP *m, int w, int h);

// Frees every layer of map m and its anchor (not the objects).
void MAP_Free(MAP *m);

// View window.
extern int mapx, mapy, mapx2, mapy2;
extern int VSMIDX, VSMIDY;

// Window caches, 32 x 32 cells, column-major, 10 squares of margin.
constexpr int LMSIZE = 32;
constexpr int LMMARGIN = 10;
extern OBJECT *largemap[LMSIZE * LMSIZE];
extern OBJECT *solidmap[LMSIZE * LMSIZE];
extern int32_t decorxmap[LMSIZE * LMSIZE];
extern int32_t decorymap[LMSIZE * LMSIZE];

extern int cmap_width;  // row length in bytes of the bit tables

// ---------------------------------------------------------------- globals

extern OBJLIST *MasterList;  // every live object (templates excluded)
extern OBJLIST *ActiveList;  // objects that need regular attention
extern OBJECT *player, *person, *current_object, *victim;
extern OBJECT *syspocket;    // system container, valid everywhere
extern OBJECT limbo;         // holder of objects in no map (editor cut buffer)
extern unsigned char AL_dirty;
extern unsigned char NoDeps;
extern const char *lastvrmcall;
extern unsigned char fullrestore;
extern OBJECT *moveobject_blockage;
extern unsigned char pending_delete;

// Location labels, shared by all objects.
struct LOCATION {
  char name[32];
  LOCATION *next;
};
extern LOCATION *LocList;
extern const char *NoLocation;  // "-"

// Party.
constexpr int MAX_PARTY = 128;
extern OBJECT **party;     // 128 slots
extern char **partyname;   // 128 texts of 128 characters

// Templates (character section).
extern OBJECT *CHlist;
extern int CHtot;

// System function numbers, -1 until bound.
extern int Sysfunc_status, Sysfunc_erase, Sysfunc_splash, Sysfunc_scheduler;
extern int Sysfunc_updatelife, Sysfunc_trackstop, Sysfunc_wakeup, Sysfunc_follower;

// ---------------------------------------------------------------- chains

// Clears object's next and appends it to the chain at *head. Null is fatal.
void LL_Add(OBJECT **head, OBJECT *object);

// Inserts object just before the chain's last element (the last stays last).
void LL_Add2(OBJECT **head, OBJECT *object);

// Unlinks object and clears its next; absent is fatal.
void LL_Remove(OBJECT **head, OBJECT *object);

// 1 if object is in the chain.
int LL_Query(OBJECT **head, OBJECT *object);

// Frees a detached object and its sub-records, clearing every reference to
// it. Still linked or still holding contents is fatal.
void LL_Kill(OBJECT *object);

// ---------------------------------------------------------------- secondary lists

// Appends a node at the tail (constant time through the tail cache).
void ML_Add(OBJLIST **list, OBJECT *object);

// Removes the first node referring to object; absent is no error.
void ML_Del(OBJLIST **list, OBJECT *object);

// Removes every node referring to object in one walk (an object added twice
// must not leave a node behind when it is released).
void ML_DelAll(OBJLIST **list, OBJECT *object);

// 1 if object has a node in the list.
int ML_InList(OBJLIST **list, OBJECT *object);

// Number of nodes whose object has this template name (case ignored).
int ML_Query(OBJLIST **list, const char *name);

// Adds object only if it needs attention (activity > 0, IS_TRIGGER, top bit of
// npcflags, or radius > 0).
void AL_Add(OBJLIST **list, OBJECT *object);

// Removes object only if it no longer needs attention.
void AL_Del(OBJLIST **list, OBJECT *object);

// Registers a list for the tail cache: slot 0..15, or -1 when all are taken.
int LLcache_register(OBJLIST **list);

// The cached tail of a list, or null.
OBJLIST *LLcache_get(OBJLIST **list);

// Stores node as the list's cached tail.
void LLcache_update(OBJLIST **list, OBJLIST *node);

// 1 if ref is a live object, a template or syspocket; reports foreign ones.
int OB_Check(OBJECT *ref);

// 1 if node is in list; else dumps the list to the log.
int OB_ListCheck(OBJLIST *list, OBJLIST *node);

// 1 if ActiveList's cached tail is one of its nodes; else logs and returns 0.
int LLcache_ALC(const char *file, int line);

// ---------------------------------------------------------------- creation (templates)

// A new empty object in the anchor chain and MasterList.
OBJECT *OB_Alloc();

// Initialises object from the named template: 1, or 0 when unknown.
int OB_Init(OBJECT *object, const char *name);

// A copy of source (the template record itself for a decorative source).
OBJECT *OB_Copy(OBJECT *source);

// Points each back-reference of object's FUNCS at its own name buffer.
inline void OB_Funcs(OBJECT *object) {
  FUNCS *f = object ? object->funcs : nullptr;
  if (!f) return;
  f->suse = f->use;
  f->stalk = f->talk;
  f->skill = f->kill;
  f->slook = f->look;
  f->sstand = f->stand;
  f->shurt = f->hurt;
  f->sinit = f->init;
  f->sresurrect = f->resurrect;
  f->swield = f->wield;
  f->sattack = f->attack;
  f->suser1 = f->user1;
  f->suser2 = f->user2;
  f->shorror = f->horror;
}

// Unlinks object from the anchor chain, frees its contents and itself.
void OB_Free(OBJECT *object);

// Frees everything contained in object, recursively.
void FreePockets(OBJECT *object);

// Template index prepared as a decorative instance, or null if not decorative.
OBJECT *OB_Decor_num(int index);

// Same by name; null for an unknown name.
OBJECT *OB_Decor(const char *name);

// Editor: make a decorative object share its template's sub-records.
void ShrinkDecor(OBJECT *object);

// Editor: give a shrunk decorative object empty records of its own again.
void ExpandDecor(OBJECT *object);

// Frees the behaviour sub-records of an object not yet marked IS_SYSTEM.
void ShrinkSystem(OBJECT *object);

// Turns object to facing 0..3: 1 when set, 0 when refused.
int OB_SetDir(OBJECT *object, int facing, int force);

// Shows the named sequence.
void OB_SetSeq(OBJECT *object, const char *name);

// Size and IS_LARGE from the pictures; fills empty area rectangles.
void Init_Areas(OBJECT *object);

// For a large object, w, h, mw, mh from the current facing's picture.
void CalcSize(OBJECT *object);

// Template index by name (binary search after Init_Lookups), or -1.
int getnum4char(const char *name);

// Template index by linear search, or -1 (also for null).
int getnum4char_slow(const char *name);

// Builds the sorted template index; Init_Lookups calls it.
void Init_CharLookups();

// Script function number by name, or -1 (0 in the area editor).
int getnum4PE(const char *name);
int getnum4PE_slow(const char *name);

// Builds the sorted script function index; Init_Lookups calls it.
void Init_PELookups();

// ---------------------------------------------------------------- map queries

// Tile record of a square on the map (65535 and unknown numbers read as tile 0).
TILEDEF *GetTile(int x, int y);
// 1 if the square's tile is water.
int IsTileWater(int x, int y);
// 1 if the tile cannot be entered (a boat makes water passable); off the map 1.
int IsTileSolid(int x, int y);
// Movement cost of the square, -1 when it cannot be entered.
int GetTileCost(int x, int y);
// 1 if a solid tile or a solid object blocks the square (cached in the view).
int isSolid(int x, int y);
// 1 if the square is blocked by something that cannot be opened.
int AlwaysSolid(int x, int y);
// 1 if light does not pass the square; off the map 1.
int BlocksLight(int x, int y);
// 1 if the square's chain ends with a decorative object.
int isDecor(int x, int y);
// Head of the square's chain; null off the map.
OBJECT *GetRawObjectBase(int x, int y);
// First live object at the square, large objects covering it included.
OBJECT *GetObjectBase(int x, int y);
// Topmost live object at the square.
OBJECT *GetObject(int x, int y);
// Topmost object a player may interact with (not system, not hidden).
OBJECT *GameGetObject(int x, int y);
// First solid, live, visible, non-system object of the square's own chain but `excluded`.
OBJECT *GetRawSolidObject(int x, int y, OBJECT *excluded);
// The solid object at the square, large objects included.
OBJECT *GetSolidObject(int x, int y);
// Maps a square in the view to the origin of the decoration covering it: 1, else 0.
int GetDecor(int *x, int *y, OBJECT *object);
// Rebuilds the four window caches from the chains around the view.
void gen_largemap();
// While held (holds nest), gen_largemap only notes that the caches are stale;
// the last release rebuilds them once if anything asked for a rebuild. For
// bulk placements during which nothing queries the caches.
void gen_largemap_hold();
void gen_largemap_release();
// Moves the view so that the object is in its middle (never below 0).
void CentreMap(OBJECT *object);
// The anchor-chain element before the object; absent is fatal.
OBJECT *OB_Previous(OBJECT *object);
// Moves the object one place toward the start (OB_Back) or end (OB_Fore) of the
// anchor chain: 0 done or not found, 1 fewer than two objects, 2 null, 3 the anchor.
int OB_Back(OBJECT *object);
int OB_Fore(OBJECT *object);
// One bit of a bit table whose rows are cmap_width bytes long.
void SetBit_C(int bx, int row, unsigned char *table);
void ResetBit_C(int bx, int row, unsigned char *table);
int GetBit_C(int bx, int row, unsigned char *table);

// ---------------------------------------------------------------- world operations

// Puts a loose object (anchor chain) on a square: 1, else 0.
int MoveToMap(int x, int y, OBJECT *object);
// Puts a detached object on a square, before a final decoration.
void ForceDropObject(int x, int y, OBJECT *object);
// Places a detached object, or puts it into a container standing there: 1; off the map,
// or a second decorative object for the square, 0.
int DropObject(int x, int y, OBJECT *object);
// Moves an object from a square, a pocket or the anchor chain to a square (water rules).
void TransferObject(OBJECT *object, int x, int y);
// The game's movement rule: 1 moved or handled, 0 refused (moveobject_blockage says by what).
int MoveObject(OBJECT *object, int x, int y, int force);
// Moves the decoration ending one square's chain to another square.
void TransferDecor(int fx, int fy, int tx, int ty);
// Removes the object from the square's chain if it is there.
void DelDecor(int x, int y, OBJECT *object);
// Re-stacks an object at the bottom of its square, above fixed objects.
void MoveToFloor(OBJECT *object);
// Re-stacks an object at the top of its square.
void MoveToTop(OBJECT *object);
// First square (row by row) with an empty chain; none is fatal.
void FindEmptySquare(int *x, int *y);
// Removes and frees an object and its contents now.
void DestroyObject(OBJECT *object);
// Marks an object dead (its contents dropped on its square); DeletePending frees it.
int DeleteObject(OBJECT *object);
// Destroys every object marked dead.
void DeletePending();
// The same, calling progress(done, total) after each destruction.
void DeletePendingProgress(void (*progress)(int done, int total));
// Kills the object's liveness and clears every reference to it.
void CheckDepend(OBJECT *object);
// Clears references to dead objects throughout the world.
void MassCheckDepend();
// Clears the references this object holds to dead objects.
void CheckRefs(OBJECT *object);
// Clears a global reference to a dead object, else checks that object's references.
void CheckRefsPtr(OBJECT **location);
// 1 if the object (or its outermost container) is in its square's chain.
int OB_CheckPos(OBJECT *object);
// The object of MasterList with that save id, or null.
OBJECT *find_id(int saveid);
// First object of MasterList with the tag (and template name, when given), or null.
OBJECT *FindTag(int tag, const char *name);
// Sets the location label (shared LocList entries; "-" or "" clears it).
void SetLocation(OBJECT *object, const char *text);
// A new array (caller frees) of "-" and every location label.
void GetLocationList(const char ***array, int *count);
// The name to show: a known personal name, else the short description.
const char *BestName(OBJECT *object);
// 1 if an object with that personal name is on a square of the view.
int IsOnscreen(const char *personalname);
// Runs the hurt and death reactions along a chain.
void CheckHurt(OBJECT *first);

// Logs where an object is (used before the fatal stop of TransferObject).
void WhereIs(OBJECT *object);

// ---------------------------------------------------------------- containers, party, activities

// Puts the object into the container, with the checks (live container, not itself, not the player).
void MoveToPocket(OBJECT *object, OBJECT *container);
// Puts the object into the container from wherever it is.
void TransferToPocket(OBJECT *object, OBJECT *container);
// Takes the topmost live object of a square into the container; off the map is fatal.
void TakeObject(int x, int y, OBJECT *container);
// Drops the object from the container onto a square: 1, else 0.
int MoveFromPocket(OBJECT *object, OBJECT *container, int x, int y);
// Takes the object out and force-drops it: 1, else 0.
int ForceFromPocket(OBJECT *object, OBJECT *container, int x, int y);
// Drops all contents onto a square.
void spillcontents(OBJECT *container, int x, int y);
// Gives all nested contents the coordinates.
void UpdatePocketCoords(OBJECT *container, int x, int y);
// Marks a chain and all nested contents dead.
void EraseContents(OBJECT *first);
// Creates the template-declared initial contents.
void CreateContents(OBJECT *object);
// Weight (WeighObject) or bulk (GetBulk) including live nested contents.
int WeighObject(OBJECT *object);
int GetBulk(OBJECT *object);
// start plus the count of things of that template in the chain and nested pockets.
int SumObjects(OBJECT *first, const char *name, int start);
// First live object of that template, depth first (Fuzzy: '*' wildcard).
OBJECT *GetFirstObject(OBJECT *first, const char *name);
OBJECT *GetFirstObjectFuzzy(OBJECT *first, const char *name);
// 1 when that many were taken out and deleted.
int TakeQuantity(OBJECT *container, const char *name, int count);
// Creates that many (or adds to a heap).
void AddQuantity(OBJECT *container, const char *name, int count);
// 1 when that many were moved.
int MoveQuantity(OBJECT *from, OBJECT *to, const char *name, int count);
// Slot used, or -1 when the party is full.
int AddToParty(OBJECT *object);
// Removes the member and packs the table.
void SubFromParty(OBJECT *object);
// 1 when the member in the slot became the player.
int ChooseLeader(int slot);
// Assigns an activity by function number (negative: nothing; null object fatal).
void ActivityNum(OBJECT *object, int number, OBJECT *target);
// Assigns an activity by function name.
void ActivityName(OBJECT *object, const char *name, OBJECT *target);
// Clears the activity.
void Inactive(OBJECT *object);
// Pending sub-actions: push into the first free of eight slots, pop the oldest, wipe.
void SubAction_Push(OBJECT *object, int action, OBJECT *target);
void SubAction_Pop(OBJECT *object, int *action, OBJECT **target);
void SubAction_Wipe(OBJECT *object);

// ---------------------------------------------------------------- function binding

// Binds function `number` of PElist as a system function when its name is one.
void Init_PE(int number);

// Checks the system functions and binds every template's behaviour names.
void Init_Funcs();

// Binds one template's (flag 0) or world object's (flag 1) behaviour names.
void InitFuncsFor(OBJECT *object, int worldobject);

// Calls a system function for object through the script machine.
void CallSysfunc(int func, OBJECT *object);
