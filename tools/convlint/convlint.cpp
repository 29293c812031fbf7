// convlint: checks the page links of conversation files before a game uses
// them.
//
// It does not parse tags the way the conversation reader does: it looks for
// fixed tag texts in the raw lines, and only the forms with the name in
// double quotes right after the equals sign count. Each file is read twice:
// once to index its page names, once to follow every page and link in line
// order. Each pass cuts a large file into ranges of whole lines that several
// threads check at once; their findings are printed in file order, exactly
// as one thread reading the whole file would print them. Problems in a file
// are reported on standard output and never change the exit status; only a
// missing argument, running out of memory or failing to write the report do.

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
#include <system_error>
#include <vector>

#include "tools/convlint/pageindex.h"
#include "tools/convlint/blockreader.h"
#include "tools/convlint/linescan.h"
#include "tools/convlint/ranges.h"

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

// ---------------------------------------------------------------- reports

// Where a message's text is within its report's `text`.
struct Quote {
  std::size_t off = 0;
  std::size_t len = 0;
};

enum class Say : std::uint8_t { kNoPageQuote, kNameCut, kNotFound, kNoLinkQuote, kNoLinks, kOnlyLeft };

// What a message depends on from before its range: the page the range
// starts in, whether that page had links before the range, and whether
// its left and right links came before it.
enum : std::uint8_t {
  kPageBefore = 1,
  kIfNoLinksBefore = 2,
  kIfSidesBefore = 4,
  kSawLeft = 8,  // with kIfSidesBefore: a left link in the range first
};

struct Message {
  Say what;
  std::uint8_t flags;
  std::int64_t line;  // within the range
  Quote name;         // the name or link target it quotes
  Quote page;         // the page it is in, unless kPageBefore
};

// The findings of one range of lines, for printing once the ranges before
// it are printed.
struct Report {
  std::vector<Message> messages;
  std::string text;
  std::int64_t lines = 0;  // line pieces in the range

  // Indexing pass.
  std::int64_t pages = 0;
  std::int64_t named = 0;
  NameList names;

  // Link pass: what the range leaves behind for the next one.
  bool page_set = false;  // a page or page end in it; `page` is the page after it
  std::string page;
  bool links_reset = false;  // a page in it; `links` counts since the last one
  std::int64_t links = 0;
  bool sides_reset = false;  // a page end in it; left and right count since the last one
  bool left = false;
  bool right = false;

  Quote keep(std::string_view s) {
    Quote q{text.size(), s.size()};
    text.append(s);
    return q;
  }
  std::string_view quoted(Quote q) const { return std::string_view(text).substr(q.off, q.len); }
  void add(Say what, std::uint8_t flags, std::int64_t line, Quote name = {}, Quote page = {}) {
    messages.push_back(Message{what, flags, line, name, page});
  }
};

// The state of the link pass at the start of a range.
struct Carry {
  std::string page = "<unknown>";
  bool links = false;
  bool left = false;
  bool right = false;
};

// One pass over a file: its ranges, their reports, and what was printed.
struct FileCheck {
  int fd;
  std::vector<std::uint64_t> bounds;
  std::vector<Report> reports;
  PageIndex index;
  std::int64_t errors = 0;
  std::int64_t lines_before = 0;  // lines in the ranges printed so far

  std::size_t ranges() const { return bounds.size() - 1; }
};

// ---------------------------------------------------------------- passes

std::string_view without_line_end(std::string_view s) {
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

// Tags that make a link whose target is checked, in the order they are
// looked for: a line with several counts only the first found in this order.
constexpr Marker kLinkOrder[] = {kGoto, kLinkto, kNextpage, kAppend, kLeft, kRight};

// Indexes the page names of a range.
void index_pages(const PageIndex& index, BlockReader& in, Report& r) {
  std::int64_t line = 0;
  Block block;
  while (in.next(block)) {
    walk_pages(block, line, [&](std::string_view piece, const LineScan& s, std::int64_t at) {
      if (!s.has(kPage)) return;
      ++r.pages;
      if (s.first == s.last) {
        r.add(Say::kNoPageQuote, 0, at);
        return;
      }
      std::string_view name = piece.substr(s.first + 1, s.last - s.first - 1);
      if (name.size() > PageIndex::kMaxName) {
        name = name.substr(0, PageIndex::kMaxName);
        r.add(Say::kNameCut, 0, at, r.keep(name));
      }
      r.names.add(name, index);
      ++r.named;
    });
  }
  r.lines = line;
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
// Anything else that reports first empties the queue, which keeps every
// message in line order. The queue also keeps the current page's name: a
// few recent names stay in a ring, so a waiting target need not copy the
// name of its page.
class TargetQueue {
 public:
  TargetQueue(const PageIndex& index, Report& r) : index_(index), r_(r) {}
  ~TargetQueue() { flush(); }

  // The page that the following lines belong to.
  void set_page(std::string_view name) {
    std::size_t next = (page_ + 1) % kPages;
    // Only the oldest waiting targets can still refer to that slot.
    while (count_ != 0 && items_[head_].page == next) pop();
    page_ = next;
    Page& p = pages_[page_];
    p.name.assign(name);
    p.before = false;
    p.kept = false;
  }
  // Whether the range has set a page yet, and the current one.
  bool page_set() const { return !pages_[page_].before; }
  const std::string& page() const { return pages_[page_].name; }

  // Reports `what` in the current page, after every waiting target.
  void report(Say what, std::uint8_t flags, std::int64_t line) {
    flush();
    add(what, flags, line, {}, page_);
  }

  void push(std::string_view target, std::int64_t line) {
    std::size_t n = target.size();
    if (n > PageIndex::kMaxName) {
      // Longer than any indexed name: it cannot be found.
      flush();
      add(Say::kNotFound, 0, line, r_.keep(target), page_);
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
    it.hash = index_.hash_padded(it.folded, n);
    index_.prefetch(it.hash);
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
  struct Page {
    std::string name;
    bool before = true;  // the page the range started in, not known here
    bool kept = false;   // `name` is in the report's text at `at`
    Quote at;
  };

  void pop() {
    Item& it = items_[head_];
    head_ = (head_ + 1) % kDepth;
    --count_;
    std::string_view folded(it.folded, it.len);
    if (folded != "exit" && !index_.contains_padded(it.folded, it.len, it.hash)) {
      add(Say::kNotFound, 0, it.line, r_.keep(std::string_view(it.text, it.len)), it.page);
    }
  }
  // A page's name goes into the report once, with its first message.
  void add(Say what, std::uint8_t flags, std::int64_t line, Quote name, std::size_t page) {
    Page& p = pages_[page];
    if (p.before) {
      r_.add(what, flags | kPageBefore, line, name);
      return;
    }
    if (!p.kept) {
      p.at = r_.keep(p.name);
      p.kept = true;
    }
    r_.add(what, flags, line, name, p.at);
  }

  const PageIndex& index_;
  Report& r_;
  Item items_[kDepth] = {};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  Page pages_[kPages];
  std::size_t page_ = 0;
};

// Follows the pages and links of a range.
void check_links(const PageIndex& index, BlockReader& in, Report& r) {
  constexpr std::string_view kUnknown = "<unknown>";
  std::int64_t links = 0;
  bool links_reset = false;
  bool left = false;
  bool right = false;
  bool sides_reset = false;
  std::int64_t line = 0;
  TargetQueue queue(index, r);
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
      links_reset = true;
    }
    if (s.has(kLeft)) left = true;
    if (s.has(kRight)) right = true;
    if (s.ended) {
      if (links == 0) queue.report(Say::kNoLinks, links_reset ? 0 : kIfNoLinksBefore, at);
      if (sides_reset && left && !right) {
        queue.report(Say::kOnlyLeft, 0, at);
      } else if (!sides_reset && !right) {
        queue.report(Say::kOnlyLeft, kIfSidesBefore | (left ? kSawLeft : 0), at);
      }
      left = right = false;
      sides_reset = true;
      queue.set_page(kUnknown);
    }
    for (Marker m : kLinkOrder) {
      if (!s.has(m)) continue;
      std::size_t q = s.marker[m];
      ++links;
      if (s.last == q) {
        queue.report(Say::kNoLinkQuote, 0, at);
      } else {
        queue.push(piece.substr(q + 1, s.last - q - 1), at);
      }
      return;
    }
    if (s.has(kRandom)) ++links;
  };
  while (in.next(block)) walk_block<true>(block, line, on_piece);
  queue.flush();
  r.lines = line;
  r.page_set = queue.page_set();
  if (r.page_set) r.page = queue.page();
  r.links_reset = links_reset;
  r.links = links;
  r.sides_reset = sides_reset;
  r.left = left;
  r.right = right;
}

// The passes as compiled twice. With this compiler an exception leaving
// such a function ends the program instead of reaching a handler, so
// running out of memory comes back as false, for the caller to throw again.
CONVLINT_CLONES bool index_pages_or_no_memory(const PageIndex& index, BlockReader& in, Report& r) {
  try {
    index_pages(index, in, r);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
CONVLINT_CLONES bool check_links_or_no_memory(const PageIndex& index, BlockReader& in, Report& r) {
  try {
    check_links(index, in, r);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Prints the indexing pass's report of one range and takes its names.
void write_index_report(FileCheck& f, Report& r, std::int64_t& pages, std::int64_t& named) {
  for (const Message& m : r.messages) {
    std::int64_t at = f.lines_before + m.line;
    if (m.what == Say::kNoPageQuote) {
      say("No ending quote in page declaration at line ", at, "\n");
      ++f.errors;
    } else {
      say("Warning: Page name at line ", at, " cut to ", static_cast<std::int64_t>(PageIndex::kMaxName),
          " characters: '", r.quoted(m.name), "'\n");
    }
  }
  f.lines_before += r.lines;
  pages += r.pages;
  named += r.named;
  f.index.add(std::move(r.names));
}

// Prints the link pass's report of one range, settling what depends on the
// ranges before it, and carries its state on to the next.
void write_link_report(FileCheck& f, const Report& r, Carry& c) {
  for (const Message& m : r.messages) {
    std::int64_t at = f.lines_before + m.line;
    std::string_view page = m.flags & kPageBefore ? std::string_view(c.page) : r.quoted(m.page);
    switch (m.what) {
      case Say::kNotFound:
        say("Page '", r.quoted(m.name), "' not found in link at line ", at, " in page '", page, "'\n");
        ++f.errors;
        break;
      case Say::kNoLinkQuote:
        say("No ending quote in link at line ", at, " in page '", page, "'\n");
        ++f.errors;
        break;
      case Say::kNoLinks:
        if ((m.flags & kIfNoLinksBefore) && c.links) break;
        say("Page '", page, "' has no links at line ", at, "\n");
        ++f.errors;
        break;
      case Say::kOnlyLeft:
        // Recorded before the range's first page end only when the range
        // had no right link by then.
        if ((m.flags & kIfSidesBefore) && (c.right || !(c.left || (m.flags & kSawLeft)))) break;
        say("Warning: Page '", page, "' has only a left link at line ", at, "\n");
        break;
      default:
        break;
    }
  }
  f.lines_before += r.lines;
  if (r.page_set) c.page = r.page;
  c.links = r.links_reset ? r.links != 0 : c.links || r.links != 0;
  if (r.sides_reset) {
    c.left = r.left;
    c.right = r.right;
  } else {
    c.left = c.left || r.left;
    c.right = c.right || r.right;
  }
}

// Only regular files can be read more than once; anything else (a
// directory, a pipe, a device) is refused rather than read as empty or
// waited on for ever.
int open_regular(const char* name, struct stat& st) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Bytes of a file per range. Tests set CONVLINT_RANGE_BYTES to cut small
// files into many ranges.
std::uint64_t range_bytes() {
  static const std::uint64_t bytes = [] {
    const char* s = std::getenv("CONVLINT_RANGE_BYTES");
    std::uint64_t n = 0;
    if (s && std::from_chars(s, s + std::strlen(s), n).ec == std::errc() && n != 0) return n;
    return std::uint64_t{1} << 20;
  }();
  return bytes;
}

// Runs one pass over every range of the file, `work` filling a range's
// report on some thread and `write` printing it here, in order.
template <typename Work, typename Write>
bool run_pass(FileCheck& f, Work&& work, Write&& write) {
  std::size_t n = f.ranges();
  unsigned threads = threads_for(n);
  f.reports.assign(n, Report());
  f.lines_before = 0;
  bool ok = for_each_range(
      n, threads, 2 * threads + 2,
      [&](std::size_t i, BlockReader& in) {
        in.reset(f.fd, f.bounds[i], f.bounds[i + 1]);
        return work(in, f.reports[i]);
      },
      [&](std::size_t i) {
        write(f.reports[i]);
        f.reports[i] = Report();
      });
  f.reports.clear();
  return ok;
}

// A file written to while it was read gives a report of neither version.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino;
}

void check_file(const char* name) {
  say("Checking ", std::string_view(name), "\n");
  struct stat before;
  int fd = open_regular(name, before);
  if (fd < 0) {
    say("Cannot open file ", std::string_view(name), "\n");
    return;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  FileCheck f{fd, line_ranges(fd, static_cast<std::uint64_t>(before.st_size), range_bytes()), {}, {}, 0, 0};
  auto warn_if_changed = [&] {
    struct stat after;
    if (fstat(fd, &after) == 0 && !same_file(before, after)) {
      say("Warning: ", std::string_view(name), " changed while it was checked; check it again\n");
    }
  };

  std::int64_t pages = 0;
  std::int64_t named = 0;
  auto index = [&](BlockReader& in, Report& r) { return index_pages_or_no_memory(f.index, in, r); };
  if (!run_pass(f, index, [&](Report& r) { write_index_report(f, r, pages, named); })) {
    throw std::bad_alloc();
  }
  if (pages == 0) {
    say("Warning: No pages defined!\n");
    warn_if_changed();
    return;
  }
  // A declaration without its closing quote still took an index entry,
  // which stayed empty and so matches an empty link target.
  if (named < pages) f.index.add(std::string_view());
  try {
    f.index.build(threads_for(kIndexParts));
  } catch (const std::bad_alloc&) {
    quit("Could not allocate page index, quitting\n");
  }
  Carry carry;
  auto check = [&](BlockReader& in, Report& r) { return check_links_or_no_memory(f.index, in, r); };
  if (!run_pass(f, check, [&](Report& r) { write_link_report(f, r, carry); })) throw std::bad_alloc();
  if (!f.index.contains("start")) say("Warning: No start page in this file\n");
  if (f.errors != 0) say(f.errors, " errors found\n");
  warn_if_changed();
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
