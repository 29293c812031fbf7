// convlint: checks the page links of conversation files before a game uses
// them.
//
// It does not parse tags the way the conversation reader does: it looks for
// fixed tag texts in the raw lines, and only the forms with the name in
// double quotes right after the equals sign count. Each file is read twice:
// once to index its page names, once to follow every page and link in line
// order. Problems in a file are reported on standard output and never change
// the exit status; only a missing argument or running out of memory do.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "tools/convlint/pageindex.h"
#include "tools/convlint/piecereader.h"

namespace {

// Index entries hold 128 bytes with the terminator, so longer names are cut.
constexpr std::size_t kNameMax = 127;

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

// ---------------------------------------------------------------- markers

// The tags the checker recognises, each written as it must stand in the
// line. All but "[endpage]" end with the double quote that opens the name.
constexpr std::string_view kPageTag = "[page=\"";
constexpr std::string_view kEndTag = "[endpage]";

enum Marker { kPage, kLeft, kRight, kGoto, kLinkto, kNextpage, kAppend, kRandom, kMarkers };

constexpr std::string_view kMarkerText[kMarkers] = {
    "[page=\"",     "[left=\"",   "[right=\"",  "[goto=\"",
    "[linkto=\"",   "[nextpage=\"", "[append=\"", "random_page=\"",
};

// Tags that make a link whose target is checked, in the order they are
// looked for: a line with several counts only the first found in this order.
constexpr Marker kLinkOrder[] = {kGoto, kLinkto, kNextpage, kAppend, kLeft, kRight};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where the double quotes of one line piece stand, and the quote that ends
// the first occurrence of each marker (kNone when absent). One scan of the
// quotes finds every marker, since each marker ends in a quote.
struct LineScan {
  std::size_t first = kNone;
  std::size_t second = kNone;
  std::size_t last = kNone;
  std::size_t marker[kMarkers] = {};
};

bool ends_at(std::string_view line, std::size_t quote, std::string_view text) {
  std::size_t n = text.size();
  return quote + 1 >= n && line.compare(quote + 1 - n, n, text) == 0;
}

void clear_scan(LineScan& s) {
  s.first = s.second = s.last = kNone;
  for (auto& m : s.marker) m = kNone;
}

void scan_line(std::string_view line, LineScan& s) {
  clear_scan(s);
  const char* base = line.data();
  const char* end = base + line.size();
  const char* p = static_cast<const char*>(std::memchr(base, '"', line.size()));
  while (p) {
    std::size_t q = static_cast<std::size_t>(p - base);
    if (s.first == kNone) {
      s.first = q;
    } else if (s.second == kNone) {
      s.second = q;
    }
    s.last = q;
    if (q > 0 && line[q - 1] == '=') {
      for (int m = 0; m < kMarkers; ++m) {
        if (s.marker[m] == kNone && ends_at(line, q, kMarkerText[m])) {
          s.marker[m] = q;
          break;  // no marker is the tail of another
        }
      }
    }
    ++p;
    p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
  }
}

// Only "[page=" before a quote matters to the indexing pass.
bool has_page_tag(std::string_view line, std::size_t& first, std::size_t& last) {
  const char* base = line.data();
  const char* end = base + line.size();
  const char* p = static_cast<const char*>(std::memchr(base, '"', line.size()));
  bool page = false;
  first = last = kNone;
  while (p) {
    std::size_t q = static_cast<std::size_t>(p - base);
    if (first == kNone) first = q;
    last = q;
    if (!page && ends_at(line, q, kPageTag)) page = true;
    ++p;
    p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
  }
  return page;
}

bool has_end_tag(std::string_view line) {
  const char* base = line.data();
  const char* end = base + line.size();
  const char* p = static_cast<const char*>(std::memchr(base, '[', line.size()));
  while (p) {
    if (static_cast<std::size_t>(end - p) >= kEndTag.size() &&
        std::memcmp(p, kEndTag.data(), kEndTag.size()) == 0) {
      return true;
    }
    ++p;
    p = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p)));
  }
  return false;
}

std::string_view without_line_end(std::string_view s) {
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

// ---------------------------------------------------------------- passes

struct FileCheck {
  PieceReader& in;
  PageIndex index;
  std::int64_t errors = 0;
};

// Indexes the page names; returns the number of page declarations.
std::int64_t index_pages(FileCheck& f) {
  std::int64_t pages = 0;
  std::int64_t named = 0;
  std::int64_t line = 0;
  bool allocated = false;
  std::string_view piece;
  while (f.in.next(piece)) {
    ++line;
    std::size_t first, last;
    if (!has_page_tag(piece, first, last)) continue;
    ++pages;
    if (first == last) {
      say("No ending quote in page declaration at line ", line, "\n");
      ++f.errors;
      continue;
    }
    std::string_view name = piece.substr(first + 1, last - first - 1);
    if (name.size() > kNameMax) {
      name = name.substr(0, kNameMax);
      say("Warning: Page name at line ", line, " cut to ", static_cast<std::int64_t>(kNameMax),
          " characters: '", name, "'\n");
    }
    if (!allocated) {
      try {
        f.index.insert(name);
      } catch (const std::bad_alloc&) {
        quit("Could not allocate page index, quitting\n");
      }
      allocated = true;
    } else {
      f.index.insert(name);
    }
    ++named;
  }
  // A declaration without its closing quote still took an index entry,
  // which stayed empty and so matches an empty link target.
  if (named < pages) f.index.insert(std::string_view());
  return pages;
}

void check_links(FileCheck& f) {
  constexpr std::string_view kUnknown = "<unknown>";
  std::string page(kUnknown);
  std::int64_t links = 0;
  bool left = false;
  bool right = false;
  std::int64_t line = 0;
  LineScan s;
  std::string_view piece;
  while (f.in.next(piece)) {
    ++line;
    // Every tag but "[endpage]" needs a quote; most text lines have neither.
    bool quoted = std::memchr(piece.data(), '"', piece.size()) != nullptr;
    bool ended = has_end_tag(piece);
    if (!quoted && !ended) continue;
    if (quoted) {
      scan_line(piece, s);
    } else {
      clear_scan(s);
    }

    if (s.marker[kPage] != kNone) {
      // For messages the name stops at the next quote, unlike the index.
      if (s.second != kNone) {
        page.assign(piece.substr(s.first + 1, s.second - s.first - 1));
      } else {
        page.assign(without_line_end(piece.substr(s.first + 1)));
      }
      links = 0;
    }
    if (s.marker[kLeft] != kNone) left = true;
    if (s.marker[kRight] != kNone) right = true;
    if (ended) {
      if (links == 0) {
        say("Page '", page, "' has no links at line ", line, "\n");
        ++f.errors;
      }
      if (left && !right) {
        say("Warning: Page '", page, "' has only a left link at line ", line, "\n");
      }
      left = right = false;
      page.assign(kUnknown);
    }

    bool linked = false;
    for (Marker m : kLinkOrder) {
      std::size_t q = s.marker[m];
      if (q == kNone) continue;
      linked = true;
      ++links;
      if (s.last == q) {
        say("No ending quote in link at line ", line, " in page '", page, "'\n");
        ++f.errors;
      } else {
        std::string_view target = piece.substr(q + 1, s.last - q - 1);
        if (!equals_nocase(target, "exit") && !f.index.contains(target)) {
          say("Page '", target, "' not found in link at line ", line, " in page '", page, "'\n");
          ++f.errors;
        }
      }
      break;
    }
    if (!linked && s.marker[kRandom] != kNone) ++links;
  }
}

// Only regular files can be read three times over; anything else (a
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
  PieceReader in(fd);
  FileCheck f{in, {}, 0};
  if (index_pages(f) == 0) {
    say("Warning: No pages defined!\n");
    return;
  }
  if (in.rewind()) check_links(f);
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
  std::fflush(stdout);
  return 0;
}
