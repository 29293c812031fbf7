// Saving without losing work. The new contents go to "<path>.tmp" in the same
// directory, which is written, flushed to disk and then renamed over path, so
// that at every moment path holds either the old file whole or the new one
// whole. A full disk, a directory that cannot be written or any other error
// leaves path as it was, removes the temporary file and returns a failure
// that names the file and the reason, for the caller to show and carry on.
//
// The temporary name is fixed rather than random: a save killed half-way
// leaves at most that one file, which the next save replaces (it is removed
// first and created without following links, so a stale link cannot redirect
// the write). An existing file keeps its permission bits.
#pragma once

#include "core/status.h"

#include <cstddef>

// Writes size bytes of data to path atomically as described above.
[[nodiscard]] MwStatus save_atomic(const char *path, const void *data, size_t size);

// The steps of a save, in the order they happen.
enum class SaveStep { open, write, fsync, close, rename };

// Test hook: when set, called before each step; a nonzero return is taken as
// the errno with which that step fails. For SaveStep::write, offset is the
// position in data of the write about to be made (data is written in pieces
// of at most SAVE_ATOMIC_CHUNK bytes); it is 0 for the other steps.
extern int (*save_atomic_fault)(SaveStep step, size_t offset);

constexpr size_t SAVE_ATOMIC_CHUNK = 64 * 1024;
