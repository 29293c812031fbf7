#include "tools/convlint/ranges.h"

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <mutex>
#include <new>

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
struct Shared {
  enum State : unsigned char { kWaiting, kDone, kNoMemory };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<State> state;
  std::size_t next = 0;     // the next range to start
  std::size_t written = 0;  // ranges written so far
  std::size_t waiting = 1;
  bool stop = false;
  const RangeWork* work = nullptr;

  // A range that may be started now, or false. Called with the lock held.
  bool may_start() const { return !stop && next < state.size() && next < written + waiting; }
};

struct Worker {
  Shared* shared;
  std::unique_ptr<BlockReader> reader;
  pthread_t thread{};
};

void run_worker(Shared& s, BlockReader& reader) {
  std::unique_lock<std::mutex> held(s.lock);
  for (;;) {
    s.changed.wait(held, [&] { return s.may_start() || s.stop || s.next >= s.state.size(); });
    if (!s.may_start()) return;
    std::size_t i = s.next++;
    held.unlock();
    bool ok = (*s.work)(i, reader);
    held.lock();
    s.state[i] = ok ? Shared::kDone : Shared::kNoMemory;
    s.changed.notify_all();
  }
}

void* worker_main(void* arg) {
  auto* w = static_cast<Worker*>(arg);
  run_worker(*w->shared, *w->reader);
  return nullptr;
}

// Small stacks: the checking needs little, and a memory limit on the
// process should not be spent on stacks.
constexpr std::size_t kStack = 512 * 1024;

}  // namespace

bool for_each_range(std::size_t count, unsigned threads, std::size_t waiting, const RangeWork& work,
                    const RangeWrite& write) {
  Shared s;
  s.state.assign(count, Shared::kWaiting);
  s.waiting = waiting == 0 ? 1 : waiting;
  s.work = &work;
  BlockReader own;

  // Threads that cannot be had leave more ranges to the others, or all to
  // this one.
  std::vector<std::unique_ptr<Worker>> workers;
  pthread_attr_t attr;
  bool have_attr = threads > 1 && pthread_attr_init(&attr) == 0;
  if (have_attr) {
    pthread_attr_setstacksize(&attr, kStack);
    for (unsigned t = 1; t < threads; ++t) {
      try {
        auto w = std::make_unique<Worker>();
        w->shared = &s;
        w->reader = std::make_unique<BlockReader>();
        if (pthread_create(&w->thread, &attr, worker_main, w.get()) != 0) break;
        workers.push_back(std::move(w));
      } catch (const std::bad_alloc&) {
        break;
      }
    }
    pthread_attr_destroy(&attr);
  }
  auto stop_all = [&] {
    {
      std::lock_guard<std::mutex> held(s.lock);
      s.stop = true;
    }
    s.changed.notify_all();
    for (auto& w : workers) pthread_join(w->thread, nullptr);
    workers.clear();
  };

  bool ok = true;
  try {
    std::unique_lock<std::mutex> held(s.lock);
    while (s.written < count) {
      if (s.state[s.written] == Shared::kWaiting && s.may_start()) {
        // Rather than wait, check a range here too.
        std::size_t i = s.next++;
        held.unlock();
        bool done = work(i, own);
        held.lock();
        s.state[i] = done ? Shared::kDone : Shared::kNoMemory;
        s.changed.notify_all();
        continue;
      }
      if (s.state[s.written] == Shared::kWaiting) {
        s.changed.wait(held);
        continue;
      }
      ok = s.state[s.written] == Shared::kDone;
      std::size_t i = s.written;
      held.unlock();
      write(i);
      held.lock();
      ++s.written;
      s.changed.notify_all();
      if (!ok) break;
    }
  } catch (...) {
    stop_all();
    throw;
  }
  stop_all();
  return ok;
}
