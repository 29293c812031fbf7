// Checking a file's ranges of lines on several threads at once while the
// reports still come out in file order.
//
// A file is cut into ranges of whole lines; threads check ranges while the
// calling thread writes the finished reports in order, each as soon as the
// ranges before it are written. A range's report can depend on what came
// before it (which page it starts in), so the writer settles that. Only a
// few reports wait at any time, so memory does not grow with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tools/convlint/blockreader.h"

// Range i of the file is [bounds[i], bounds[i + 1]): about `step` bytes of
// whole lines each, over the `size` bytes the file had; the last range goes
// on to the end of the file, however long it is when it is read.
std::vector<std::uint64_t> line_ranges(int fd, std::uint64_t size, std::uint64_t step);

// Checks one range into its report with the given reader; false when it ran
// out of memory (the report then holds what was found before that).
using RangeWork = std::function<bool(std::size_t range, BlockReader& reader)>;
// Writes the report of one range; called in order of the ranges.
using RangeWrite = std::function<void(std::size_t range)>;

// Runs work on every one of `count` ranges, using up to `threads` threads
// (the calling one included), and write on each in order on the calling
// thread. At most `waiting` ranges are checked ahead of the one being
// written. After a range whose work ran out of memory is written, nothing
// more is started and the result is false. Exceptions from write pass
// through once the threads have stopped.
bool for_each_range(std::size_t count, unsigned threads, std::size_t waiting, const RangeWork& work,
                    const RangeWrite& write);

// Threads worth using on this machine for `count` ranges.
unsigned threads_for(std::size_t count);
