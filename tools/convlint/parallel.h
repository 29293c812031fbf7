// Threads for the checker: small stacks, and never fewer results for want
// of them. A thread that cannot be started (no memory, a process limit)
// leaves its share of the work to the threads that did start, in the end
// to the calling thread alone.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class ThreadGroup {
 public:
  ThreadGroup() = default;
  ~ThreadGroup() { join(); }
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Starts up to `count` threads, each running `body` (which must not
  // throw); returns how many started.
  unsigned start(unsigned count, const std::function<void()>& body);
  // Waits for every started thread to end.
  void join();

 private:
  struct Thread {
    std::function<void()> body;
    pthread_t id{};
  };
  std::vector<std::unique_ptr<Thread>> threads_;
};

// Calls fn(i) for every i in [0, n) on up to `threads` threads, the calling
// one included, and returns when all are done. fn must not throw.
void run_parallel(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& fn);
