#include "tools/convlint/parallel.h"

#include <atomic>
#include <new>

namespace {

// The checking needs little stack, and a memory limit on the process
// should not be spent on stacks.
constexpr std::size_t kStack = 512 * 1024;

void* thread_main(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

unsigned ThreadGroup::start(unsigned count, const std::function<void()>& body) {
  if (count == 0) return 0;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return 0;
  pthread_attr_setstacksize(&attr, kStack);
  unsigned started = 0;
  for (; started < count; ++started) {
    try {
      auto t = std::make_unique<Thread>();
      t->body = body;
      threads_.reserve(threads_.size() + 1);
      if (pthread_create(&t->id, &attr, thread_main, &t->body) != 0) break;
      threads_.push_back(std::move(t));
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  pthread_attr_destroy(&attr);
  return started;
}

void ThreadGroup::join() {
  for (auto& t : threads_) pthread_join(t->id, nullptr);
  threads_.clear();
}

void run_parallel(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& fn) {
  std::atomic<std::size_t> next{0};
  auto body = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) fn(i);
  };
  ThreadGroup group;
  if (threads > 1 && n > 1) group.start(static_cast<unsigned>(threads - 1 < n - 1 ? threads - 1 : n - 1), body);
  body();
  group.join();
}
