#include "fuzz/support/fuzz_support.h"

#include <allegro.h>
#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/media.h"

extern "C" {
[[noreturn]] void __real_exit(int status);
FILE *__real_fopen(const char *path, const char *mode);
FILE *__real_fdopen(int fd, const char *mode);
int __real_fclose(FILE *stream);
}

namespace {

// ---------------------------------------------------------------- the record of blocks
//
// Every heap block allocated since the program started (by any thread) and
// not freed since, in an open-addressing table of fixed size: the hooks run
// inside the allocator and must not allocate. A slot holds a block's
// address (with kYoung set for a block allocated while an input ran), 0
// (never used since the last rebuild) or kTombstone (freed since). Every
// slot filled is listed in `filled`, so that walking or rebuilding the
// table costs what was recorded, not the table's size. The hooks of other
// threads (the sprite cache writer frees what the main thread allocated)
// take the spin lock.

constexpr int kSlotBits = 22;
constexpr size_t kSlots = size_t{1} << kSlotBits;
constexpr size_t kMaxLive = kSlots / 2;
constexpr uintptr_t kTombstone = 1;
constexpr uintptr_t kYoung = 2;  // blocks are 8-byte aligned: the low bits are free

// The collector's tables are mapped apart from the program's data, which is
// scanned for pointers: they point at every block and would keep all.
template <typename T>
T *mapped(size_t count) {
  void *p = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) abort();
  return static_cast<T *>(p);
}

uintptr_t *slots;   // kSlots
uint32_t *filled;   // kSlots
uintptr_t *keep;    // kMaxLive, compact's scratch
// The collector's: the young blocks, by address, and its marks.
struct Held {
  uintptr_t start;
  size_t size;
};
Held *held;          // kMaxLive
bool *marked;        // kMaxLive
uint32_t *pending;   // kMaxLive
size_t nfilled = 0;
size_t live = 0;
bool recording = false;  // an input is running: what it allocates is young
thread_local bool collecting = false;  // the collector's own frees are not recorded
std::atomic_flag table_lock = ATOMIC_FLAG_INIT;
// A block went unrecorded, so it is never scanned: what it points to cannot
// be told from garbage, and nothing is freed for the rest of the run.
bool overflowed = false;
// Only the main thread's blocks are young: the threads an input starts
// (the sprite cache writer) keep theirs in places no scan reaches, such as
// the thread-local blocks the C library finds through a thread's stack.
pthread_t main_thread;
// Set while a thread is being started: the C library keeps the blocks it
// makes for the new thread (its thread-local table) only in the thread's
// own stack, which no scan reaches.
bool starting_thread = false;

struct Locked {
  Locked() {
    while (table_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { table_lock.clear(std::memory_order_release); }
};

size_t slot_of(uintptr_t p) {
  return static_cast<size_t>((p >> 3) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits));
}

void insert(uintptr_t entry) {
  uintptr_t p = entry & ~kYoung;
  for (size_t i = slot_of(p);; i = (i + 1) & (kSlots - 1)) {
    if (slots[i] > kTombstone) continue;
    if (slots[i] == 0) filled[nfilled++] = static_cast<uint32_t>(i);
    slots[i] = entry;
    live++;
    return;
  }
}

// After many frees the table fills with tombstones; rebuilt from the live
// entries before it runs out.
void compact() {
  size_t n = 0;
  for (size_t k = 0; k < nfilled; k++) {
    uintptr_t e = slots[filled[k]];
    if (e > kTombstone && n < kMaxLive) keep[n++] = e;
    slots[filled[k]] = 0;
  }
  nfilled = 0;
  live = 0;
  for (size_t k = 0; k < n; k++) insert(keep[k]);
}

// Young bytes allocated since the last collection: a collection scans the
// whole heap, so it waits until the garbage is worth it.
size_t young_bytes = 0;
constexpr size_t kCollectAt = size_t{96} << 20;

// Set while this thread is inside a hook. A signal handler that allocates
// while the thread holds the table (libFuzzer's timeout report does) would
// otherwise wait for ever on the lock its own thread holds: such a block goes
// unrecorded instead (and so nothing is freed any more, which no longer
// matters to a run being ended by that report).
thread_local bool in_hook = false;

struct InHook {
  InHook() { in_hook = true; }
  ~InHook() { in_hook = false; }
};

void malloc_hook(const volatile void *ptr, size_t size) {
  if (!ptr || collecting) return;
  if (in_hook) {
    overflowed = true;
    return;
  }
  InHook inside_hook;
  Locked hold;
  if (nfilled >= kSlots / 2) compact();
  if (live >= kMaxLive || nfilled >= kSlots / 2) {
    overflowed = true;
    return;
  }
  bool young = recording && !starting_thread && pthread_equal(pthread_self(), main_thread);
  if (young) young_bytes += size;
  insert(reinterpret_cast<uintptr_t>(ptr) | (young ? kYoung : 0));
}

void free_hook(const volatile void *ptr) {
  if (!ptr || collecting) return;
  if (in_hook) {
    overflowed = true;
    return;
  }
  InHook inside_hook;
  uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  Locked hold;
  for (size_t i = slot_of(p); slots[i] != 0; i = (i + 1) & (kSlots - 1)) {
    if ((slots[i] & ~kYoung) == p) {
      slots[i] = kTombstone;
      live--;
      return;
    }
  }
}

// Installed before the program's own static constructors run, so that every
// block they make is known.
__attribute__((constructor(101))) void install_hooks() {
  main_thread = pthread_self();
  slots = mapped<uintptr_t>(kSlots);
  filled = mapped<uint32_t>(kSlots);
  keep = mapped<uintptr_t>(kMaxLive);
  held = mapped<Held>(kMaxLive);
  marked = mapped<bool>(kMaxLive);
  pending = mapped<uint32_t>(kMaxLive);
  __sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook);
}

// ---------------------------------------------------------------- giving blocks back
//
// A young block still held after an input may be garbage (the frames that
// owned it were jumped over) or state the program keeps on purpose: the
// buffer of a global container, a name in a global table. Freeing the
// second kind would leave a dangling pointer for the next input, so only
// young blocks that nothing reaches are freed, as a conservative collector
// would. The roots are the writable data of the program and its libraries,
// the main thread's thread-local data and stack, and every block that is
// not young (never freed here, so always scanned whole). Any word pointing
// into a block, not only at its start, keeps it: the resource tables point
// into the middle of the script's buffer.

size_t nheld = 0;
size_t npending = 0;

// Named so that a report about a block freed here says who freed it.
__attribute__((noinline)) void give_back(void *block) { std::free(block); }

void mark_word(uintptr_t w) {
  if (nheld == 0 || w < held[0].start || w >= held[nheld - 1].start + held[nheld - 1].size) return;
  size_t lo = 0, hi = nheld;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (held[mid].start <= w)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return;
  size_t k = lo - 1;
  if (w >= held[k].start + held[k].size || marked[k]) return;
  marked[k] = true;
  pending[npending++] = static_cast<uint32_t>(k);
}

// Words of [from, to). The globals read include the address checker's red
// zones around them, which are not meant to be read but are mapped.
__attribute__((no_sanitize("address"))) void mark_range(uintptr_t from, uintptr_t to) {
  for (uintptr_t p = (from + 7) & ~uintptr_t{7}; p + 8 <= to; p += 8) mark_word(*reinterpret_cast<const uintptr_t *>(p));
}

int mark_segments(struct dl_phdr_info *info, size_t, void *) {
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_W)) {
      uintptr_t a = info->dlpi_addr + ph.p_vaddr;
      mark_range(a, a + ph.p_memsz);
    } else if (ph.p_type == PT_TLS && info->dlpi_tls_data) {
      uintptr_t a = reinterpret_cast<uintptr_t>(info->dlpi_tls_data);
      mark_range(a, a + ph.p_memsz);
    }
  }
  return 0;
}

__attribute__((noinline)) void mark_stack() {
  pthread_attr_t attr;
  void *base = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  volatile uintptr_t here = reinterpret_cast<uintptr_t>(&attr);
  mark_range(here, reinterpret_cast<uintptr_t>(base) + size);
}

// Frees every young block that nothing reaches, once enough was allocated
// since the last time. Blocks wait safely: whenever the collection runs no
// input is running, so what nothing reaches then is garbage.
void collect_garbage() {
  Locked hold;
  if (young_bytes < kCollectAt) return;
  young_bytes = 0;
  if (overflowed) {
    static bool told = false;
    if (!told) fprintf(stderr, "fuzz: over %zu blocks held; memory is no longer given back\n", kMaxLive);
    told = true;
    return;
  }
  collecting = true;
  nheld = 0;
  for (size_t k = 0; k < nfilled; k++) {
    uintptr_t e = slots[filled[k]];
    if (e > kTombstone && (e & kYoung)) {
      uintptr_t p = e & ~kYoung;
      held[nheld++] = {p, __sanitizer_get_allocated_size(reinterpret_cast<const void *>(p))};
    }
  }
  if (nheld == 0) {
    collecting = false;
    return;
  }
  std::sort(held, held + nheld, [](const Held &a, const Held &b) { return a.start < b.start; });
  std::fill(marked, marked + nheld, false);
  npending = 0;
  dl_iterate_phdr(mark_segments, nullptr);
  mark_stack();
  for (size_t k = 0; k < nfilled; k++) {
    uintptr_t e = slots[filled[k]];
    if (e > kTombstone && !(e & kYoung))
      mark_range(e, e + __sanitizer_get_allocated_size(reinterpret_cast<const void *>(e)));
  }
  while (npending > 0) {
    const Held &h = held[pending[--npending]];
    mark_range(h.start, h.start + h.size);
  }
  // Out of the table first, then freed (the hooks are off while collecting).
  for (size_t k = 0; k < nfilled; k++) {
    uintptr_t &e = slots[filled[k]];
    if (e <= kTombstone || !(e & kYoung)) continue;
    Held key{e & ~kYoung, 0};
    const Held *h = std::lower_bound(held, held + nheld, key, [](const Held &a, const Held &b) { return a.start < b.start; });
    if (!marked[h - held]) {
      e = kTombstone;
      live--;
    }
  }
  for (size_t k = 0; k < nheld; k++)
    if (!marked[k]) give_back(reinterpret_cast<void *>(held[k].start));
  collecting = false;
}

// ---------------------------------------------------------------- streams and descriptors

constexpr int kMaxStreams = 256;
FILE *streams[kMaxStreams];
int nstreams = 0;
constexpr int kMaxFd = 4096;
bool baseline_fd[kMaxFd];
bool baseline_taken = false;

void note_stream(FILE *f) {
  if (f && recording && nstreams < kMaxStreams) streams[nstreams++] = f;
}

void forget_stream(FILE *f) {
  for (int i = 0; i < nstreams; i++)
    if (streams[i] == f) {
      streams[i] = streams[--nstreams];
      return;
    }
}

template <typename Visit>
void each_open_fd(Visit visit) {
  DIR *d = opendir("/proc/self/fd");
  if (!d) return;
  int own = dirfd(d);
  int fds[256];
  int n = 0;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = atoi(e->d_name);
    if (fd != own && fd >= 0 && fd < kMaxFd && n < 256) fds[n++] = fd;
  }
  closedir(d);
  for (int i = 0; i < n; i++) visit(fds[i]);
}

// Closes what the input opened: its streams (which libc keeps in a list of
// its own, so they must be closed rather than freed), then any descriptor
// that was not open before the first input.
void close_opened_files() {
  while (nstreams > 0) __real_fclose(streams[--nstreams]);
  each_open_fd([](int fd) {
    if (!baseline_fd[fd]) close(fd);
  });
}

// ---------------------------------------------------------------- the jump back

std::jmp_buf jump_back;
volatile bool inside = false;
volatile int exit_status = 0;
std::string work;

}  // namespace

extern "C" {

// The collector frees what it gives back with free(), whatever allocated
// it, so the check that new is paired with delete would report each of
// those frees; the unit tests' sanitizer build still makes that check.
// No leak check at exit either: what the inputs ended by a fatal report
// left is given back only as far as a conservative scan can tell garbage
// from what the program keeps (memory that grows shows against the
// harness's memory limit instead).
const char *__asan_default_options() { return "alloc_dealloc_mismatch=0:quarantine_size_mb=64:detect_leaks=0"; }

// Every thread start of the program comes here (the definition in the
// executable comes before the C library's), then goes on to the address
// checker's own.
int __interceptor_pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg);
int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg) {
  bool outer = !starting_thread;
  starting_thread = true;
  int r = __interceptor_pthread_create(thread, attr, start, arg);
  if (outer) starting_thread = false;
  return r;
}

// exit() of the code under test: inside fuzz::run it ends the input only.
[[noreturn]] void __wrap_exit(int status) {
  fuzz::end_input_if_inside(status);
  __real_exit(status);
}

FILE *__wrap_fopen(const char *path, const char *mode) {
  FILE *f = __real_fopen(path, mode);
  note_stream(f);
  return f;
}

FILE *__wrap_fdopen(int fd, const char *mode) {
  FILE *f = __real_fdopen(fd, mode);
  note_stream(f);
  return f;
}

int __wrap_fclose(FILE *stream) {
  forget_stream(stream);
  return __real_fclose(stream);
}

// No input may start programs (the licence option runs a pager): the shell
// is reported as failing, which the callers handle.
int __wrap_system(const char *) { return 127 << 8; }

}  // extern "C"

namespace fuzz {

void setup() {
  static bool done = false;
  if (done) return;
  done = true;

  const char *tmp = getenv("TMPDIR");
  work = std::string(tmp && *tmp ? tmp : "/tmp") + "/mwfuzz." + std::to_string(getpid());
  for (char &c : work) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  mkdir(work.c_str(), 0700);
  if (chdir(work.c_str()) != 0) {
    perror(work.c_str());
    __real_exit(2);
  }
  if (!getenv("MW_FUZZ_VERBOSE")) {
    fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
}

const std::string &workdir() { return work; }

void end_input_if_inside(int status) {
  if (!inside) return;
  inside = false;
  exit_status = status;
  std::longjmp(jump_back, 1);
}

void warm_up(void (*body)(void *ctx), void *ctx) { body(ctx); }

bool run(void (*body)(void *ctx), void *ctx, void (*reset)(), Reclaim when, int *status) {
  if (!baseline_taken) {
    baseline_taken = true;
    each_open_fd([](int fd) { baseline_fd[fd] = true; });
  }
  nstreams = 0;
  recording = true;
  if (setjmp(jump_back) == 0) {
    inside = true;
    body(ctx);
    inside = false;
    recording = false;
    if (when == Reclaim::kAlways) {
      if (reset) reset();
      close_opened_files();
      collect_garbage();
    } else {
      nstreams = 0;
    }
    return true;
  }
  // Ended through exit(): a fatal report, which is an accepted outcome.
  recording = false;
  if (status) *status = exit_status;
  fflush(stdout);
  if (reset) reset();
  close_opened_files();
  collect_garbage();
  return false;
}

const char *write_input(const char *name, const uint8_t *data, size_t size) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    perror(name);
    __real_exit(2);
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      perror(name);
      __real_exit(2);
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return name;
}

void use_depth(int bpp) {
  if (!system_driver && install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "Allegro could not start\n");
    __real_exit(2);
  }
  set_color_depth(bpp);
  zar_bpp = bpp;
  if (bpp == 8) {
    static PALETTE grey;
    static RGB_MAP grey_map;
    for (int i = 0; i < PAL_SIZE; i++) grey[i].r = grey[i].g = grey[i].b = static_cast<unsigned char>(i / 4);
    for (int r = 0; r < 32; r++)
      for (int g = 0; g < 32; g++)
        for (int b = 0; b < 32; b++) grey_map.data[r][g][b] = static_cast<unsigned char>(((r + g + b) * 8) / 3);
    set_palette(grey);
    rgb_map = &grey_map;
    zar_transparent = 0;
  } else {
    zar_transparent = makecol_depth(bpp, 255, 0, 255);
  }
}

int quiet_printf(const char *, ...) { return 0; }

}  // namespace fuzz
