// The current map: its layers, the row table, the view window, the window
// caches that make large objects cheap to find, and the queries everyone asks
// of a square (tile, solidity, water, cost, light, which object).
#include <cstring>

#include "world/world.h"

// Answers what lies on a square of the current map and keeps the window caches that speed this up.
// A query checks the bounds, reads the tile or the object chain through ytab, and near the view
// may also consult largemap or solidmap. gen_largemap refills the caches from the square chains,
// relative to mapx and mapy, so it has to run after objects or the view have moved and before
// queries rely on them. The remaining code allocates map layers, centres the view, reorders the
// anchor chain and handles bit tables.
MAP worldcache;
MAP *curmap = &worldcache;
// Offset of each row's first square, so square (7, 3) of a map 100 wide is at 300 + 7 = 307.
// MAP_Alloc refills it, so it fits the map allocated last.
int32_t ytab[YTAB_ROWS];

// The view's top left square, and its bottom right one, which still belongs to the view.
int mapx, mapy, mapx2, mapy2;
int VSMIDX, VSMIDY;
// The caches are stored by column: the cell for column c and row r is c * LMSIZE + r.
OBJECT *largemap[LMSIZE * LMSIZE];
OBJECT *solidmap[LMSIZE * LMSIZE];
// With decorymap, holds the origin square of the decorative object covering a cell. Uncovered
// cells hold 0, which looks the same as an origin at (0, 0).
int32_t decorxmap[LMSIZE * LMSIZE];
int32_t decorymap[LMSIZE * LMSIZE];
// Bytes per row of the bit tables; it must be set before the bit functions are used.
int cmap_width;

namespace {

// Does not ask for an object matrix; square() handles a map without one by returning null.
bool onmap(int x, int y) {
  return curmap && x >= 0 && y >= 0 && x < curmap->width && y < curmap->height;
}

// Cell of square (x, y) in the window caches, or -1 outside them.
int cell(int x, int y) {
  // The margin puts the view's first square at column and row LMMARGIN, leaving room for objects
  // that start left of or above the view and reach into it.
  int c = x - mapx + LMMARGIN, r = y - mapy + LMMARGIN;
  if (c < 0 || r < 0 || c >= LMSIZE || r >= LMSIZE) return -1;
  return c * LMSIZE + r;
}

bool inview(int x, int y) { return x >= mapx && x < mapx + VSW && y >= mapy && y < mapy + VSH; }

// Both flags are needed: a shadow that is not invisible still counts as seen.
bool hidden(const OBJECT *o) { return (o->flags & IS_SHADOW) && (o->flags & IS_INVISIBLE); }

OBJECT *square(int x, int y) { return curmap->matrix ? curmap->matrix[ytab[y] + x] : nullptr; }

// Tile flags of a square on the map (65535 reads as tile 0).
uint32_t tileflags(int x, int y) {
  TILEDEF *t = GetTile(x, y);
  return t ? (uint32_t)t->flags : 0;
}

bool boat_in_chain(OBJECT *o) {
  for (; o; o = o->next)
    if (o->flags & IS_BOAT) return true;
  return false;
}

}  // namespace

void MAP_Alloc(MAP *m, int w, int h) {
  // The height is limited by the row table, which has one entry per row.
  if (w < 1 || h < 1 || h > YTAB_ROWS || w > 32767)
    quil_panic("MAP_Alloc: map size out of range", nullptr);
  long n = (long)w * h;
  // Layers kept from an earlier map of another size would be too small for
  // this one: give the new size fresh layers rather than write past them.
  if (m->tiles && (long)m->width * m->height != n) {
    // Set aside so that MAP_Free does not release it, which keeps pointers to the anchor valid.
    OBJECT *anchor = m->anchor;
    m->anchor = nullptr;
    MAP_Free(m);
    m->anchor = anchor;
  }
  m->width = w;
  m->height = h;
  if (!m->tiles) m->tiles = (uint16_t *)M_get(n, sizeof(uint16_t));
  if (!m->anchor) m->anchor = (OBJECT *)M_get(1, sizeof(OBJECT));
  m->anchor->next = nullptr;
  m->anchor->name = (char *)"Linkedlist entrypoint object";
  m->anchor->flags |= IS_ON;
  m->anchor->x = m->anchor->y = -1;
  if (!m->matrix) m->matrix = (OBJECT **)M_get(n, sizeof(OBJECT *));
  if (!m->roof) m->roof = (uint8_t *)M_get(n, 1);
  if (!m->light) m->light = (uint8_t *)M_get(n, 1);
  if (!m->lightstate) m->lightstate = (uint8_t *)M_get(n, 1);
  // Rows beyond the map get 0, so no offsets from an earlier, taller map remain.
  for (int y = 0; y < YTAB_ROWS; y++) ytab[y] = y < h ? y * w : 0;
}

void MAP_Free(MAP *m) {
  if (m->anchor) M_free(m->anchor);
  if (m->tiles) M_free(m->tiles);
  if (m->roof) M_free(m->roof);
  if (m->matrix) M_free(m->matrix);
  if (m->light) M_free(m->light);
  if (m->lightstate) M_free(m->lightstate);
  // The pointers are cleared so that MAP_Alloc makes new layers and a second call has nothing left
  // to free.
  m->anchor = nullptr;
  m->tiles = nullptr;
  m->roof = m->light = m->lightstate = nullptr;
  m->matrix = nullptr;
}

// ---------------------------------------------------------------- tiles

TILEDEF *GetTile(int x, int y) {
  // Nothing is checked here, so the caller must make sure that the square is on the map. A tile
  // number past the list falls back to tile 0, and null comes back only when there are no tiles at
  // all.
  unsigned t = curmap->tiles[ytab[y] + x];
  if (t == NO_TILE) t = 0;
  if (!TIlist || (int)t >= TItot) return TIlist && TItot > 0 ? &TIlist[0] : nullptr;
  return &TIlist[t];
}

int IsTileWater(int x, int y) { return (onmap(x, y) && (tileflags(x, y) & IS_WATER)) ? 1 : 0; }

// Squares off the map, on either side, cannot be entered.
int IsTileSolid(int x, int y) {
  if (!onmap(x, y)) return 1;
  uint32_t f = tileflags(x, y);
  // A boat on a water tile lets it be entered even if the tile is marked solid.
  if ((f & IS_WATER) && boat_in_chain(GetObject(x, y))) return 0;
  return (f & IS_SOLID) ? 1 : 0;
}

// Returns -1 for a square that cannot be entered. The boat test comes before the solid test, so a
// boat on solid water gives the tile's normal cost.
int GetTileCost(int x, int y) {
  if (!onmap(x, y)) return -1;
  TILEDEF *t = GetTile(x, y);
  uint32_t f = t ? (uint32_t)t->flags : 0;
  int cost = t ? t->cost : 1;
  if ((f & IS_WATER) && boat_in_chain(GetObject(x, y))) return cost;
  if (f & IS_SOLID) return -1;
  return cost;
}

int isSolid(int x, int y) {
  if (IsTileSolid(x, y)) return 1;
  // Inside the view solidmap answers, and it knows the full area of large objects. Outside, only
  // the square's own chain is read, so a large object counts just at its origin.
  if (inview(x, y)) {
    int c = cell(x, y);
    return (c >= 0 && solidmap[c]) ? 1 : 0;
  }
  if (!onmap(x, y)) return 0;
  for (OBJECT *o = square(x, y); o; o = o->next)
    if ((o->flags & IS_SOLID) && (o->flags & IS_ON)) return 1;
  return 0;
}

// Tells whether a square is blocked by something that cannot be opened. Things with CAN_OPEN, such
// as a closed door, give 0, although isSolid reports them as solid.
int AlwaysSolid(int x, int y) {
  if (IsTileSolid(x, y)) return 1;
  if (inview(x, y)) {
    int c = cell(x, y);
    if (c >= 0 && largemap[c] && (largemap[c]->flags & IS_SOLID)) {
      if (largemap[c]->flags & CAN_OPEN) return 0;
      OBJECT *s = solidmap[c];
      return (s && (s->flags & IS_ON) && !(s->flags & CAN_OPEN)) ? 1 : 0;
    }
  }
  if (!onmap(x, y)) return 0;
  // The first live solid object in the chain decides; later ones are not looked at.
  for (OBJECT *o = square(x, y); o; o = o->next)
    if ((o->flags & IS_SOLID) && (o->flags & IS_ON)) return (o->flags & CAN_OPEN) ? 0 : 1;
  return 0;
}

int BlocksLight(int x, int y) {
  if (!onmap(x, y)) return 1;
  if (tileflags(x, y) & DOES_BLOCKLIGHT) return 1;
  for (OBJECT *o = GetObjectBase(x, y); o; o = o->next)
    if ((o->flags & DOES_BLOCKLIGHT) && (o->flags & IS_ON)) return 1;
  return 0;
}

// Looks only at the last object of the square's own chain, so decor with something after it gives
// 0.
int isDecor(int x, int y) {
  if (!onmap(x, y)) return 0;
  OBJECT *o = square(x, y);
  if (!o) return 0;
  while (o->next) o = o->next;
  return (o->flags & IS_DECOR) ? 1 : 0;
}

// ---------------------------------------------------------------- objects of a square

OBJECT *GetRawObjectBase(int x, int y) { return onmap(x, y) ? square(x, y) : nullptr; }

OBJECT *GetObjectBase(int x, int y) {
  if (!onmap(x, y)) return nullptr;
  OBJECT *h = square(x, y);
  OBJECT *l = nullptr;
  if (x >= mapx && x <= mapx + VSW && y >= mapy && y <= mapy + VSH) {
    int c = cell(x, y);
    l = c >= 0 ? largemap[c] : nullptr;
    // The cache cell at the origin is empty when the large object's active area does not cover it.
    // The object is then passed over here, so it is not found on a square it leaves free.
    if (h && (h->flags & IS_LARGE) && !(h->flags & IS_DECOR) && !l) h = h->next;
  }
  OBJECT *start = h;
  if (!start) start = l;
  else if ((start->flags & IS_SYSTEM) && l) start = l;
  for (OBJECT *o = start; o; o = o->next)
    if (o->flags & IS_ON) return o;
  return nullptr;
}

OBJECT *GetObject(int x, int y) {
  OBJECT *b = GetObjectBase(x, y);
  // With no chain of its own, the square is covered by a large object from elsewhere. That object
  // is returned at once, since what follows it lies on another square.
  if (!b || !GetRawObjectBase(x, y)) return b;
  // Finds the last live object, which is the topmost: with live A, live B and dead C in the chain,
  // the result is B. The loop stops at the last object, so that one is tested after it.
  OBJECT *live = nullptr, *o = b;
  while (o->next) {
    if (o->flags & IS_ON) live = o;
    o = o->next;
  }
  return (o->flags & IS_ON) ? o : live;
}

// Like GetObject, but passes over system and hidden objects.
OBJECT *GameGetObject(int x, int y) {
  OBJECT *b = GetObjectBase(x, y);
  if (!b) return nullptr;
  if (!GetRawObjectBase(x, y)) return b;
  OBJECT *r = nullptr, *o = b;
  while (o->next) {
    if ((o->flags & IS_ON) && !(o->flags & IS_SYSTEM) && !hidden(o)) r = o;
    o = o->next;
  }
  OBJECT *cand = o;
  // An unsuitable last object is replaced by the last suitable one before it, or by null. Decor
  // also gives way, but is returned when it is all there is.
  if (!(cand->flags & IS_ON) || (cand->flags & IS_SYSTEM) || hidden(cand)) cand = r;
  else if ((cand->flags & IS_DECOR) && r) cand = r;
  return cand;
}

// Reads only the square's own chain, so a large object reaching in from a neighbour is not seen.
// Passing null for excluded leaves nothing out.
OBJECT *GetRawSolidObject(int x, int y, OBJECT *excluded) {
  if (!onmap(x, y)) return nullptr;
  for (OBJECT *o = square(x, y); o; o = o->next)
    if ((o->flags & IS_SOLID) && (o->flags & IS_ON) && !(o->flags & IS_SYSTEM) && !hidden(o) &&
        o != excluded)
      return o;
  return nullptr;
}

OBJECT *GetSolidObject(int x, int y) {
  OBJECT *s = nullptr;
  for (OBJECT *o = GetObjectBase(x, y); o; o = o->next)
    if (o->flags & IS_SOLID) {
      s = o;
      break;
    }
  // If the square's own chain has a suitable solid object, the last such one is wanted. Otherwise
  // s is returned as found, which covers a large object that starts on another square.
  if (s && GetRawSolidObject(x, y, nullptr)) {
    OBJECT *r = nullptr, *o = s;
    while (o->next) {
      if ((o->flags & IS_SOLID) && (o->flags & IS_ON) && !(o->flags & IS_SYSTEM) && !hidden(o))
        r = o;
      o = o->next;
    }
    if (!(o->flags & IS_ON) || (o->flags & IS_SYSTEM) || hidden(o) || !(o->flags & IS_SOLID))
      return r;
    return o;
  }
  return s;
}

// Replaces the coordinates with the origin of the decor covering that square. Off the map they
// stay unchanged, and outside the view they become 0. The object is only tested for null.
int GetDecor(int *x, int *y, OBJECT *object) {
  if (!object || !x || !y) return 0;
  if (!onmap(*x, *y)) return 0;
  gen_largemap();
  int c = cell(*x, *y);
  if (inview(*x, *y) && c >= 0) {
    int cx = decorxmap[c], cy = decorymap[c];
    *x = cx;
    *y = cy;
    return 1;
  }
  *x = 0;
  *y = 0;
  return 0;
}

// ---------------------------------------------------------------- window caches

// Puts o into the cells of rectangle r at cache column c, row row, clipped to
// the tables; returns the clipped width and height.
static void fill_rect(OBJECT **table, OBJECT *o, int c, int row, const AREARECT &r, int *cw,
                      int *ch) {
  int w = r.w, h = r.h;
  // Trims the part past the table's far edge: a width of 4 starting two columns before the edge
  // becomes 2. Cells before the first column or row are skipped by the test in the loop.
  if (c + r.x + w > LMSIZE) w = LMSIZE - c - r.x;
  if (row + r.y + h > LMSIZE) h = LMSIZE - row - r.y;
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  for (int i = 0; i < w; i++)
    for (int j = 0; j < h; j++) {
      int cc = c + r.x + i, rr = row + r.y + j;
      if (cc >= 0 && rr >= 0 && cc < LMSIZE && rr < LMSIZE) table[cc * LMSIZE + rr] = o;
    }
  if (cw) *cw = w;
  if (ch) *ch = h;
}

namespace {
int largemap_holds;
bool largemap_stale;
}  // namespace

void gen_largemap_hold() { largemap_holds++; }

void gen_largemap_release() {
  if (largemap_holds > 0) largemap_holds--;
  if (largemap_holds == 0 && largemap_stale) gen_largemap();
}

void gen_largemap() {
  // A bulk load places thousands of objects; one rebuild at its end gives
  // the same caches as one after every placement.
  if (largemap_holds > 0) {
    largemap_stale = true;
    return;
  }
  largemap_stale = false;
  memset(largemap, 0, sizeof largemap);
  memset(solidmap, 0, sizeof solidmap);
  memset(decorxmap, 0, sizeof decorxmap);
  memset(decorymap, 0, sizeof decorymap);
  if (!curmap || !curmap->matrix) return;

  int x0 = mapx - LMMARGIN, y0 = mapy - LMMARGIN;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  // The scan stops at the map's edge; it must still cover the view there.
  int x1 = mapx + VSW + 4, y1 = mapy + VSH + 4;
  if (x1 > curmap->width) x1 = curmap->width;
  if (y1 > curmap->height) y1 = curmap->height;

  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      int c = x - mapx + LMMARGIN, r = y - mapy + LMMARGIN;
      if (c < 0 || r < 0 || c >= LMSIZE || r >= LMSIZE) continue;
      for (OBJECT *o = square(x, y); o; o = o->next) {
        if (!(o->flags & IS_ON)) continue;
        if (o->flags & IS_DECOR) {
          // The decorative object covers mw x mh squares from its origin.
          for (int k = 0; k < o->mw; k++)
            for (int m = 0; m < o->mh; m++) {
              int cc = c + k, rr = r + m;
              if (cc < LMSIZE && rr < LMSIZE) {
                decorxmap[cc * LMSIZE + rr] = x;
                decorymap[cc * LMSIZE + rr] = y;
              }
            }
        }
        if (o->flags & IS_LARGE) {
          const int a = AreaFor(o->curdir);
          if (o->flags & IS_SOLID) {
            int cw, ch;
            fill_rect(largemap, o, c, r, o->solid[a], &cw, &ch);
            fill_rect(solidmap, o, c, r, o->solid[a], nullptr, nullptr);
            o->w = cw * 32;
            o->h = ch * 32;
          }
          largemap[c * LMSIZE + r] = nullptr;
          fill_rect(largemap, o, c, r, o->active[a], nullptr, nullptr);
        } else if (o->flags & IS_SOLID) {
          solidmap[c * LMSIZE + r] = o;
        }
      }
    }
}

void CentreMap(OBJECT *o) {
  if (!o) return;
  if (o->flags & IS_LARGE) {
    // Rounds up to whole squares: a width of 33 takes 2 squares.
    o->mw = (o->w + 31) / 32;
    o->mh = (o->h + 31) / 32;
    if (o->mw < 1) o->mw = 1;
    if (o->mh < 1) o->mh = 1;
    mapx = o->x + o->mw / 2 - VSMIDX;
    mapy = o->y + o->mh / 2 - VSMIDY;
  } else {
    mapx = o->x - VSMIDX;
    mapy = o->y - VSMIDY;
  }
  // The view is held at the left and top edges only, so it may extend past the right or bottom
  // edge. The caches are not refilled here although their cells are counted from mapx and mapy, so
  // gen_largemap must run before they are read again.
  if (mapx < 0) mapx = 0;
  if (mapy < 0) mapy = 0;
  mapx2 = mapx + VSW - 1;
  mapy2 = mapy + VSH - 1;
}

// ---------------------------------------------------------------- anchor chain order

OBJECT *OB_Previous(OBJECT *o) {
  // The walk starts at the anchor itself, so the first object also has a predecessor. An object
  // missing from the chain is fatal.
  for (OBJECT *p = curmap->anchor; p; p = p->next)
    if (p->next == o) return p;
  quil_panic("OB_Previous: Ah shit", "internal error: the object is not in the anchor chain");
}

static int anchor_count() {
  int n = 0;
  for (OBJECT *p = curmap->anchor->next; p; p = p->next) n++;
  return n;
}

// Moves o one place towards the front: A, B, C with C given becomes A, C, B. Returns 2 for null, 3
// for the anchor, 1 with fewer than two objects, and 0 otherwise, even when nothing moved.
int OB_Back(OBJECT *o) {
  if (!o) return 2;
  if (o == curmap->anchor) return 3;
  if (anchor_count() < 2) return 1;
  // Must come before OB_Previous, which stops the program when the object is not in the chain.
  if (!LL_Query(&curmap->anchor->next, o)) return 0;
  OBJECT *prev = OB_Previous(o);
  if (prev == curmap->anchor) return 0;  // already first
  // When prev is the first object this is the anchor, so the relinking needs no special case.
  OBJECT *pp = OB_Previous(prev);
  // pp -> prev -> o -> after  becomes  pp -> o -> prev -> after
  prev->next = o->next;
  o->next = prev;
  pp->next = o;
  return 0;
}

// Moves o one place towards the end: A, B, C with A given becomes B, A, C. The return codes are
// those of OB_Back.
int OB_Fore(OBJECT *o) {
  if (!o) return 2;
  if (o == curmap->anchor) return 3;
  if (anchor_count() < 2) return 1;
  if (!LL_Query(&curmap->anchor->next, o)) return 0;
  OBJECT *after = o->next;
  if (!after) return 0;  // already last
  OBJECT *prev = OB_Previous(o);
  // after->next has to be read before the next line overwrites it, or the rest of the chain would
  // be lost.
  o->next = after->next;
  after->next = o;
  prev->next = after;
  return 0;
}

// ---------------------------------------------------------------- bit tables

void SetBit_C(int bx, int row, unsigned char *table) {
  // With 4 bytes per row, bit 10 of row 2 is in byte 2 * 4 + 1 = 9 under mask 4. Neither index is
  // checked against the table's size.
  table[row * cmap_width + bx / 8] |= (unsigned char)(1 << (bx % 8));
}

void ResetBit_C(int bx, int row, unsigned char *table) {
  table[row * cmap_width + bx / 8] &= (unsigned char)~(1 << (bx % 8));
}

int GetBit_C(int bx, int row, unsigned char *table) {
  // Returns the mask and not 1: a set bit 10 gives 4, so test the result against 0.
  return table[row * cmap_width + bx / 8] & (1 << (bx % 8));
}
