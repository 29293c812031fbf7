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
#include "object/object.h"
#include "resources/resources.h"
#include "resources/scripts.h"

typedef SPRITE SPRDEF;    // a sprite entry of SPlist
typedef TILE TILEDEF;     // a tile entry of TIlist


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
extern OBJECT *cutbag;       // the editor's cut-and-paste holder: &limbo after start-up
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

// Allocates the party's slots and names and registers MasterList and
// ActiveList with the tail cache: what a program needs before it loads a map.
void world_lists_start();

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

// Called by LL_Kill before it frees anything (the editor's undo history
// learns that an object it may hold is going); null when unset.
extern void (*LL_KillHook)(OBJECT *object);

// Frees an object that is in no chain, list or cache and that nothing refers
// to, with its contents and their records (the editor's undo history
// releasing what it kept). LL_KillHook is not called.
void LL_FreeDetached(OBJECT *object);

// ---------------------------------------------------------------- secondary lists

// Appends a node at the tail (constant time through the tail cache).
void ML_Add(OBJLIST **list, OBJECT *object);

// Releases a node already taken out of its list (nodes are ML_Add's own).
void ML_FreeNode(OBJLIST *node);

// Removes the first node referring to object; absent is no error.
void ML_Del(OBJLIST **list, OBJECT *object);

// Removes every node referring to object in one walk (an object added twice
// must not leave a node behind when it is released).
void ML_DelAll(OBJLIST **list, OBJECT *object);

// Removes every node whose object `marked` accepts, in one walk; `marked` is
// asked about every node in the list's order.
void ML_DelMarked(OBJLIST **list, bool (*marked)(const OBJECT *, void *), void *context);

// Puts nodes back at these positions (ascending; each counted in the list as
// it is after the ones before it are in), in one walk.
void ML_InsertAt(OBJLIST **list, const int *index, OBJECT *const *objects, int count);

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

// Init_Areas, CalcSize and the template and function lookups are the
// resource loader's (resources/resources.h).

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
// Takes an entry out of LocList (false when it is not there), telling the
// entry it followed (null: it was first); LinkLocation puts it back after
// that one (at the front for null, at the end when that one went).
bool UnlinkLocation(LOCATION *entry, LOCATION **before);
void LinkLocation(LOCATION *entry, LOCATION *after);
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

// InitFuncsFor (flag 0) and OB_Funcs for every object of MasterList, in list
// order, with the same reports; a shared record is bound once.
void InitFuncsForAll();

// Calls a system function for object through the script machine.
void CallSysfunc(int func, OBJECT *object);
