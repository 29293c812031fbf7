// Helpers shared by the world's own source files; not part of the world
// interface (world.h). Each file gets its own internal copy.
#pragma once

#include <cstdint>

#include "world/world.h"

namespace {

// Diagnostics print addresses with %x; only the low 32 bits are shown.
inline unsigned hexof(const void *p) { return (unsigned)(uintptr_t)p; }

// Detail line of the fatal stops raised when the object chains disagree.
constexpr char FAREWELL[] = "The world's object chains are inconsistent; the program cannot go on.";

// A square of the current map that has an object matrix.
inline bool onmap(int x, int y) {
  return curmap && curmap->matrix && x >= 0 && y >= 0 && x < curmap->width && y < curmap->height;
}

// Head of a square's chain; the square must be on the map.
inline OBJECT **sqhead(int x, int y) { return &curmap->matrix[ytab[y] + x]; }

inline bool chain_has(const OBJECT *first, const OBJECT *o) {
  for (; first; first = first->next)
    if (first == o) return true;
  return false;
}

// Unlinks o from the chain at *head if it is there; true when it was.
inline bool chain_unlink(OBJECT **head, OBJECT *o) {
  for (OBJECT **p = head; *p; p = &(*p)->next)
    if (*p == o) {
      *p = o->next;
      o->next = nullptr;
      return true;
    }
  return false;
}

}  // namespace
