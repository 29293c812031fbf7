#include "fuzz/support/fuzz_support.h"

#include <allegro.h>
#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// Every block allocated while an input (or the warm-up) runs and not freed
// since, in an open-addressing table of fixed size: the hooks run inside
// the allocator and must not allocate. A slot holds a block's address, 0
// (never used since the last rebuild) or 1 (freed since). Every slot filled
// is listed in `filled`, so that walking or rebuilding the table costs what
// was recorded, not the table's size.

constexpr int kSlotBits = 21;
constexpr size_t kSlots = size_t{1} << kSlotBits;
constexpr size_t kMaxLive = kSlots / 2;
constexpr uintptr_t kTombstone = 1;

uintptr_t slots[kSlots];
uint32_t filled[kSlots];
size_t nfilled = 0;
size_t live = 0;
bool recording = false;
// A block went unrecorded, so it is never scanned: what it points to cannot
// be told from garbage, and nothing is freed for the rest of the run.
bool overflowed = false;
pthread_t main_thread;

size_t slot_of(uintptr_t p) {
  return static_cast<size_t>((p >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits));
}

void insert(uintptr_t p) {
  for (size_t i = slot_of(p);; i = (i + 1) & (kSlots - 1)) {
    if (slots[i] > kTombstone) continue;
    if (slots[i] == 0) filled[nfilled++] = static_cast<uint32_t>(i);
    slots[i] = p;
    live++;
    return;
  }
}

void malloc_hook(const volatile void *ptr, size_t) {
  if (!recording || !ptr || !pthread_equal(pthread_self(), main_thread)) return;
  if (live >= kMaxLive || nfilled >= kSlots - 1) {
    overflowed = true;
    return;
  }
  insert(reinterpret_cast<uintptr_t>(ptr));
}

void free_hook(const volatile void *ptr) {
  if (live == 0 || !ptr || !pthread_equal(pthread_self(), main_thread)) return;
  uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  for (size_t i = slot_of(p); slots[i] != 0; i = (i + 1) & (kSlots - 1)) {
    if (slots[i] == p) {
      slots[i] = kTombstone;
      live--;
      return;
    }
  }
}

// ---------------------------------------------------------------- giving blocks back
//
// A block an input still holds after it ended through exit() may be
// garbage (the frames that owned it were jumped over) or state the program
// keeps on purpose: the buffer of a global container, a name in a global
// table. Freeing the second kind would leave a dangling pointer for the
// next input, so only blocks that nothing reaches any more are freed, as a
// conservative collector would: whatever is reachable, directly or through
// other recorded blocks, from the writable data of the program and its
// libraries and from the main thread's thread-local data, is kept (and
// stays recorded, so that it can go once it is dropped). Any word pointing
// into a block, not only at its start, keeps it: the resource tables point
// into the middle of the script's buffer.

struct Held {
  uintptr_t start;
  size_t size;
};
Held held[kMaxLive];
bool marked[kMaxLive];
uint32_t pending[kMaxLive];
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

// Words of [from, to), skipping the collector's own tables (which point at
// every recorded block). The globals read include the address checker's red
// zones around them, which are not meant to be read but are mapped.
__attribute__((no_sanitize("address"))) void mark_range(uintptr_t from, uintptr_t to) {
  struct Skip {
    uintptr_t a, b;
  };
  const Skip skips[] = {
      {reinterpret_cast<uintptr_t>(slots), reinterpret_cast<uintptr_t>(slots + kSlots)},
      {reinterpret_cast<uintptr_t>(filled), reinterpret_cast<uintptr_t>(filled + kSlots)},
      {reinterpret_cast<uintptr_t>(held), reinterpret_cast<uintptr_t>(held + kMaxLive)},
      {reinterpret_cast<uintptr_t>(marked), reinterpret_cast<uintptr_t>(marked + kMaxLive)},
      {reinterpret_cast<uintptr_t>(pending), reinterpret_cast<uintptr_t>(pending + kMaxLive)},
  };
  for (uintptr_t p = (from + 7) & ~uintptr_t{7}; p + 8 <= to; p += 8) {
    bool skipped = false;
    for (const Skip &s : skips)
      if (p >= s.a && p < s.b) {
        p = ((s.b + 7) & ~uintptr_t{7}) - 8;
        skipped = true;
        break;
      }
    if (!skipped) mark_word(*reinterpret_cast<const uintptr_t *>(p));
  }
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

// Empties the table and records again the blocks in held[0..n) that `keep` selects.
template <typename Keep>
void rebuild(size_t n, Keep keep) {
  for (size_t k = 0; k < nfilled; k++) slots[filled[k]] = 0;
  nfilled = 0;
  live = 0;
  for (size_t k = 0; k < n; k++)
    if (keep(k)) insert(held[k].start);
}

size_t collect_held() {
  size_t n = 0;
  for (size_t k = 0; k < nfilled; k++) {
    uintptr_t p = slots[filled[k]];
    if (p > kTombstone) held[n++] = {p, 0};
  }
  return n;
}

// Frees every recorded block that nothing reaches.
void collect_garbage() {
  recording = false;
  nheld = collect_held();
  if (overflowed) {
    static bool told = false;
    if (!told) fprintf(stderr, "fuzz: over %zu blocks held; memory is no longer given back\n", kMaxLive);
    told = true;
    rebuild(nheld, [](size_t) { return true; });
    return;
  }
  for (size_t k = 0; k < nheld; k++)
    held[k].size = __sanitizer_get_allocated_size(reinterpret_cast<const void *>(held[k].start));
  std::sort(held, held + nheld, [](const Held &a, const Held &b) { return a.start < b.start; });
  std::fill(marked, marked + nheld, false);
  npending = 0;
  dl_iterate_phdr(mark_segments, nullptr);
  while (npending > 0) {
    const Held &h = held[pending[--npending]];
    mark_range(h.start, h.start + h.size);
  }
  // The table is rebuilt before the frees, so their hooks find nothing.
  rebuild(nheld, [](size_t k) { return marked[k]; });
  for (size_t k = 0; k < nheld; k++)
    if (!marked[k]) give_back(reinterpret_cast<void *>(held[k].start));
}

// After inputs that returned normally the table fills with freed slots;
// rebuilt from the live ones before it runs out.
void compact_if_needed() {
  if (nfilled < kSlots / 4) return;
  size_t n = collect_held();
  rebuild(n, [](size_t) { return true; });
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

// exit() of the code under test: inside fuzz::run it ends the input only.
[[noreturn]] void __wrap_exit(int status) {
  if (inside) {
    inside = false;
    exit_status = status;
    std::longjmp(jump_back, 1);
  }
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
  main_thread = pthread_self();
  __sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook);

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

void warm_up(void (*body)(void *ctx), void *ctx) {
  recording = true;
  body(ctx);
  recording = false;
  nstreams = 0;
}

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
      compact_if_needed();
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
