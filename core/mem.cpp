// The allocator that never returns null.
#include "core/quillib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

void M_init() { remove("fortify.out"); }

void M_term() {}

void *M_get(long count, long size) {
  char detail[64];
  if (count <= 0) {
    snprintf(detail, sizeof detail, "%ld bytes", count);
    quil_panic("M_get() - Silly quantity requested: ", detail);
  }
  if (size <= 0) {
    snprintf(detail, sizeof detail, "%ld bytes", size);
    quil_panic("M_get() - Silly amount requested: ", detail);
  }
  // The spare element behind the caller's ones keeps a full text buffer ended.
  long elements, total;
  const bool fits = !__builtin_add_overflow(count, 1L, &elements) && !__builtin_mul_overflow(elements, size, &total);
  void *mem = fits ? calloc(static_cast<size_t>(elements), static_cast<size_t>(size)) : nullptr;
  if (!mem) {
    // A request too big to total up is named by its factors instead.
    if (fits)
      snprintf(detail, sizeof detail, "%ld bytes", total);
    else
      snprintf(detail, sizeof detail, "%lu * %ld bytes", static_cast<unsigned long>(count) + 1, size);
    quil_panic("M_get() - Out of memory requesting: ", detail);
  }
  return mem;
}

void *M_get_record(long size) {
  char detail[64];
  if (size <= 0) {
    snprintf(detail, sizeof detail, "%ld bytes", size);
    quil_panic("M_get() - Silly amount requested: ", detail);
  }
  void *mem = calloc(1, static_cast<size_t>(size));
  if (!mem) {
    snprintf(detail, sizeof detail, "%ld bytes", size);
    quil_panic("M_get() - Out of memory requesting: ", detail);
  }
  return mem;
}

void M_free(void *ptr) {
  if (!ptr) quil_panic("Attempting to free a NULL pointer", nullptr);
  free(ptr);
}

void *M_get_log(long count, long size, int line, const char *file) {
  void *mem = M_get(count, size);
  ilog_quiet("Alloc %ld [%lx] at line %d in %s\n", count * size,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mem)), line, file);
  return mem;
}

void M_free_log(void *ptr, int line, const char *file) {
  ilog_quiet("Free [%lx] at line %d in %s\n",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ptr)), line, file);
  M_free(ptr);
}

int M_chk() { return 1; }
