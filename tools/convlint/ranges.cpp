#include "tools/convlint/ranges.h"

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

#include "tools/convlint/parallel.h"

std::vector<std::uint64_t> line_ranges(int fd, std::uint64_t size, std::uint64_t step) {
  std::vector<std::uint64_t> bounds{0};
  if (step == 0) step = 1;
  for (std::uint64_t at = step; at < size; at += step) {
    if (at <= bounds.back()) continue;  // a long line reached past this cut
    std::uint64_t start = line_start_at(fd, at);
    if (start >= size) break;
    if (start > bounds.back()) bounds.push_back(start);
  }
  bounds.push_back(kToTheEnd);
  return bounds;
}

unsigned threads_for(std::size_t count) {
  // More threads than this gain nothing: reading the file becomes the limit.
  constexpr unsigned kMost = 8;
  unsigned cpus = 1;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
  unsigned n = cpus < kMost ? cpus : kMost;
  if (n > count) n = static_cast<unsigned>(count);
  return n == 0 ? 1 : n;
}

namespace {

// What the threads share. A range is waiting, done, or out of memory.
// Workers are woken only when a range may be started again, the writer
// only when the range it waits for is done.
struct Shared {
  enum State : unsigned char { kWaiting, kDone, kNoMemory };
  std::mutex lock;
  std::condition_variable startable;
  std::condition_variable head_done;
  std::vector<State> state;
  std::size_t next = 0;     // the next range to start
  std::size_t written = 0;  // ranges written so far
  std::size_t waiting = 1;
  std::size_t idle = 0;  // workers waiting for a range to start
  bool stop = false;
  const RangeWork* work = nullptr;

  // Whether a range may be started now. Called with the lock held.
  bool may_start() const { return !stop && next < state.size() && next < written + waiting; }
  bool nothing_left() const { return stop || next >= state.size(); }

  // Checks the next range with the lock held on entry and on return.
  void check_next(std::unique_lock<std::mutex>& held, BlockReader& reader) {
    std::size_t i = next++;
    held.unlock();
    bool ok = (*work)(i, reader);
    held.lock();
    state[i] = ok ? kDone : kNoMemory;
    if (i == written) head_done.notify_one();
  }
};

void run_worker(Shared& s, BlockReader& reader) {
  std::unique_lock<std::mutex> held(s.lock);
  for (;;) {
    if (s.nothing_left()) return;
    if (s.may_start()) {
      s.check_next(held, reader);
      continue;
    }
    ++s.idle;
    s.startable.wait(held);
    --s.idle;
  }
}

}  // namespace

bool for_each_range(std::size_t count, unsigned threads, std::size_t waiting, const RangeWork& work,
                    const RangeWrite& write) {
  Shared s;
  s.state.assign(count, Shared::kWaiting);
  s.waiting = waiting == 0 ? 1 : waiting;
  s.work = &work;
  BlockReader own;

  // Each thread has its own reader; threads that cannot be had leave more
  // ranges to the others, or all to this one.
  std::vector<std::unique_ptr<BlockReader>> readers;
  std::atomic<std::size_t> next_reader{0};
  ThreadGroup workers;
  if (threads > 1) {
    try {
      for (unsigned t = 1; t < threads; ++t) readers.push_back(std::make_unique<BlockReader>());
    } catch (const std::bad_alloc&) {
    }
    workers.start(static_cast<unsigned>(readers.size()), [&] { run_worker(s, *readers[next_reader++]); });
  }
  auto stop_all = [&] {
    {
      std::lock_guard<std::mutex> held(s.lock);
      s.stop = true;
    }
    s.startable.notify_all();
    workers.join();
  };

  bool ok = true;
  try {
    std::unique_lock<std::mutex> held(s.lock);
    while (s.written < count) {
      if (s.state[s.written] == Shared::kWaiting && s.may_start()) {
        // Rather than wait, check a range here too.
        s.check_next(held, own);
        continue;
      }
      if (s.state[s.written] == Shared::kWaiting) {
        s.head_done.wait(held);
        continue;
      }
      ok = s.state[s.written] == Shared::kDone;
      std::size_t i = s.written;
      held.unlock();
      write(i);
      held.lock();
      ++s.written;
      if (s.idle != 0 && s.may_start()) s.startable.notify_all();
      if (!ok) break;
    }
  } catch (...) {
    stop_all();
    throw;
  }
  stop_all();
  return ok;
}
