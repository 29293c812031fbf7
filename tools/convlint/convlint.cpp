// convlint: checks the page links of conversation files before a game uses
// them.
//
// It does not parse tags the way the conversation reader does: it looks for
// fixed tag texts in the raw lines, and only the forms with the name in
// double quotes right after the equals sign count. Each file is read twice:
// once to index its page names, once to follow every page and link in line
// order. Problems in a file are reported on standard output and never change
// the exit status; only a missing argument, running out of memory or failing
// to write the report do.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "tools/convlint/pageindex.h"
#include "tools/convlint/blockreader.h"
#include "tools/convlint/linescan.h"

// The two passes are compiled twice, for the baseline instruction set and
// for processors that count and find bits in one instruction each; the
// program picks the copy that the processor runs when it starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__gnu_linux__)
#define CONVLINT_CLONES __attribute__((flatten, target_clones("default", "arch=x86-64-v3")))
#else
#define CONVLINT_CLONES
#endif

namespace {

// ---------------------------------------------------------------- output

// Everything goes to standard output, byte for byte: names may hold any
// byte, NUL included, so nothing passes through a format string.
void put(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void put(std::int64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  std::fwrite(buf, 1, static_cast<std::size_t>(r.ptr - buf), stdout);
}

template <typename... Parts>
void say(const Parts&... parts) {
  (put(parts), ...);
}

[[noreturn]] void quit(std::string_view message) {
  put(message);
  std::fflush(stdout);
  std::exit(1);
}

// ---------------------------------------------------------------- passes

std::string_view without_line_end(std::string_view s) {
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

// Tags that make a link whose target is checked, in the order they are
// looked for: a line with several counts only the first found in this order.
constexpr Marker kLinkOrder[] = {kGoto, kLinkto, kNextpage, kAppend, kLeft, kRight};

struct FileCheck {
  BlockReader& in;
  PageIndex index;
  std::int64_t errors = 0;
};

// Indexes the page names; returns the number of page declarations.
std::int64_t index_pages(FileCheck& f) {
  std::int64_t pages = 0;
  std::int64_t named = 0;
  std::int64_t line = 0;
  Block block;
  while (f.in.next(block)) {
    walk_pages(block, line, [&](std::string_view piece, const LineScan& s, std::int64_t at) {
      if (!s.has(kPage)) return;
      ++pages;
      if (s.first == s.last) {
        say("No ending quote in page declaration at line ", at, "\n");
        ++f.errors;
        return;
      }
      std::string_view name = piece.substr(s.first + 1, s.last - s.first - 1);
      if (name.size() > PageIndex::kMaxName) {
        name = name.substr(0, PageIndex::kMaxName);
        say("Warning: Page name at line ", at, " cut to ", static_cast<std::int64_t>(PageIndex::kMaxName),
            " characters: '", name, "'\n");
      }
      f.index.add(name);
      ++named;
    });
  }
  // A declaration without its closing quote still took an index entry,
  // which stayed empty and so matches an empty link target.
  if (named < pages) f.index.add(std::string_view());
  return pages;
}

// Masks keeping the first 0 to 7 bytes of a word in memory order.
constexpr std::uint64_t keep_bytes(std::size_t bytes) {
  if (bytes == 0) return 0;
  return std::endian::native == std::endian::little ? ~0ull >> (8 * (8 - bytes))
                                                     : ~0ull << (8 * (8 - bytes));
}
constexpr std::uint64_t kKeep[8] = {keep_bytes(0), keep_bytes(1), keep_bytes(2), keep_bytes(3),
                                    keep_bytes(4), keep_bytes(5), keep_bytes(6), keep_bytes(7)};

// Link targets wait in a short queue between being found and being looked
// up, so that the table is read while the following lines are scanned.
// Anything else that prints first empties the queue, which keeps every
// message in line order. The queue also keeps the current page's name: a
// few recent names stay in a ring, so a waiting target need not copy the
// name of its page.
class TargetQueue {
 public:
  explicit TargetQueue(FileCheck& f) : f_(f) {}
  ~TargetQueue() { flush(); }

  // The page that the following lines belong to.
  void set_page(std::string_view name) {
    std::size_t next = (page_ + 1) % kPages;
    // Only the oldest waiting targets can still refer to that slot.
    while (count_ != 0 && items_[head_].page == next) pop();
    page_ = next;
    pages_[page_].assign(name);
  }
  std::string_view page() const { return pages_[page_]; }

  void push(std::string_view target, std::int64_t line) {
    std::size_t n = target.size();
    if (n > PageIndex::kMaxName) {
      // Longer than any indexed name: it cannot be found.
      flush();
      not_found(target, page(), line);
      return;
    }
    if (count_ == kDepth) pop();
    Item& it = items_[(head_ + count_) % kDepth];
    std::memcpy(it.text, target.data(), n);
    // Fold whole words straight from the block (readable past its end), and
    // zero the name's last word after it and the word after that.
    std::size_t words = n / 8 + 2;
    for (std::size_t w = 0; w < words; ++w) {
      std::size_t have = n > 8 * w ? n - 8 * w : 0;
      std::uint64_t x = 0;
      if (have != 0) {
        std::memcpy(&x, target.data() + 8 * w, 8);
        if (have < 8) x &= kKeep[have];
      }
      x = fold_word(x);
      std::memcpy(it.folded + 8 * w, &x, 8);
    }
    it.len = n;
    it.page = page_;
    it.line = line;
    it.hash = f_.index.hash_padded(it.folded, n);
    f_.index.prefetch(it.hash);
    ++count_;
  }
  void flush() {
    while (count_ != 0) pop();
  }

 private:
  static constexpr std::size_t kDepth = 16;
  static constexpr std::size_t kPages = kDepth + 1;

  struct Item {
    // Room for the longest name and two words of zeros after it.
    char text[PageIndex::kMaxName + 17];
    char folded[PageIndex::kMaxName + 17];
    std::size_t len;
    std::size_t page;
    std::int64_t line;
    std::uint64_t hash;
  };

  void pop() {
    Item& it = items_[head_];
    head_ = (head_ + 1) % kDepth;
    --count_;
    std::string_view folded(it.folded, it.len);
    if (folded != "exit" && !f_.index.contains_padded(it.folded, it.len, it.hash)) {
      not_found(std::string_view(it.text, it.len), pages_[it.page], it.line);
    }
  }
  void not_found(std::string_view target, std::string_view page, std::int64_t line) {
    say("Page '", target, "' not found in link at line ", line, " in page '", page, "'\n");
    ++f_.errors;
  }

  FileCheck& f_;
  Item items_[kDepth] = {};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::string pages_[kPages];
  std::size_t page_ = 0;
};

void check_links(FileCheck& f) {
  constexpr std::string_view kUnknown = "<unknown>";
  std::int64_t links = 0;
  bool left = false;
  bool right = false;
  std::int64_t line = 0;
  TargetQueue queue(f);
  queue.set_page(kUnknown);
  Block block;
  auto on_piece = [&](std::string_view piece, const LineScan& s, std::int64_t at) {
    if (s.has(kPage)) {
      // For messages the name stops at the next quote, unlike the index.
      if (s.second != kNone) {
        queue.set_page(piece.substr(s.first + 1, s.second - s.first - 1));
      } else {
        queue.set_page(without_line_end(piece.substr(s.first + 1)));
      }
      links = 0;
    }
    if (s.has(kLeft)) left = true;
    if (s.has(kRight)) right = true;
    if (s.ended) {
      if (links == 0) {
        queue.flush();
        say("Page '", queue.page(), "' has no links at line ", at, "\n");
        ++f.errors;
      }
      if (left && !right) {
        queue.flush();
        say("Warning: Page '", queue.page(), "' has only a left link at line ", at, "\n");
      }
      left = right = false;
      queue.set_page(kUnknown);
    }
    for (Marker m : kLinkOrder) {
      if (!s.has(m)) continue;
      std::size_t q = s.marker[m];
      ++links;
      if (s.last == q) {
        queue.flush();
        say("No ending quote in link at line ", at, " in page '", queue.page(), "'\n");
        ++f.errors;
      } else {
        queue.push(piece.substr(q + 1, s.last - q - 1), at);
      }
      return;
    }
    if (s.has(kRandom)) ++links;
  };
  while (f.in.next(block)) walk_block<true>(block, line, on_piece);
  queue.flush();
}

// The passes as compiled twice. With this compiler an exception leaving
// such a function ends the program instead of reaching a handler, so
// running out of memory comes back as false, for the caller to throw again.
CONVLINT_CLONES bool index_pages_or_no_memory(FileCheck& f, std::int64_t& pages) {
  try {
    pages = index_pages(f);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
CONVLINT_CLONES bool check_links_or_no_memory(FileCheck& f) {
  try {
    check_links(f);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Only regular files can be read more than once; anything else (a
// directory, a pipe, a device) is refused rather than read as empty or
// waited on for ever.
int open_regular(const char* name) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

void check_file(const char* name) {
  say("Checking ", std::string_view(name), "\n");
  int fd = open_regular(name);
  if (fd < 0) {
    say("Cannot open file ", std::string_view(name), "\n");
    return;
  }
  BlockReader in(fd);
  FileCheck f{in, {}, 0};
  std::int64_t pages = 0;
  if (!index_pages_or_no_memory(f, pages)) throw std::bad_alloc();
  if (pages == 0) {
    say("Warning: No pages defined!\n");
    return;
  }
  try {
    f.index.build();
  } catch (const std::bad_alloc&) {
    quit("Could not allocate page index, quitting\n");
  }
  if (in.rewind() && !check_links_or_no_memory(f)) throw std::bad_alloc();
  if (!f.index.contains("start")) say("Warning: No start page in this file\n");
  if (f.errors != 0) say(f.errors, " errors found\n");
}

}  // namespace

int main(int argc, char** argv) {
  static char outbuf[1 << 16];
  std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
  if (argc < 2) {
    say("NPC link checker 1.4\n", "Syntax: convlint <filenames>\n");
    std::fflush(stdout);
    return 1;
  }
  try {
    for (int i = 1; i < argc; ++i) check_file(argv[i]);
  } catch (const std::bad_alloc&) {
    quit("Out of memory, quitting\n");
  }
  say("Done\n");
  // A report that could not be written in full (disk full, closed output)
  // must not pass for a clean run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return 0;
}
