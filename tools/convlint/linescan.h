// Finding the checker's tags in raw line pieces.
//
// The checker looks for fixed tag texts, not for parsed tags: "[endpage]",
// and tags that stand right before the double quote opening a name. Since
// every such tag ends in that quote, one look at each double quote of a
// piece finds them all. walk_block() does this for a whole block in one
// sweep over 64-byte windows, reading each short line through bit masks of
// its line feeds, quotes, brackets and equals signs rather than byte by
// byte, and hands over only the pieces that hold one of the tags; pieces of lines longer than one piece go through
// scan_piece() instead.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tools/convlint/blockreader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum Marker { kPage, kLeft, kRight, kGoto, kLinkto, kNextpage, kAppend, kRandom, kMarkers };

// ORDER Marker
inline constexpr std::string_view kMarkerText[kMarkers] = {
    "[page=\"",   "[left=\"",     "[right=\"",  "[goto=\"",
    "[linkto=\"", "[nextpage=\"", "[append=\"", "random_page=\"",
};
static_assert(sizeof kMarkerText / sizeof kMarkerText[0] == kMarkers);

inline constexpr std::string_view kEndTag = "[endpage]";
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Positions within one piece: its first, second and last double quote, the
// quote that ends the first occurrence of each marker, and whether
// "[endpage]" occurs. Cleared once per line, so it keeps the clearing small:
// a marker's position counts only while its bit is in `found`.
struct LineScan {
  std::size_t first;
  std::size_t second;
  std::size_t last;
  std::size_t marker[kMarkers];
  unsigned found;
  bool ended;

  void clear() {
    first = second = last = kNone;
    found = 0;
    ended = false;
  }
  // Whether the piece holds any tag the checker acts on.
  bool interesting() const { return found != 0 || ended; }
  bool has(Marker m) const { return found & (1u << m); }

  // Records the double quote at `q` of `piece`.
  void quote(const char* piece, std::size_t q) {
    if (first == kNone) {
      first = q;
    } else if (second == kNone) {
      second = q;
    }
    last = q;
    if (q != 0 && piece[q - 1] == '=') marker_at(piece, q);
  }
  // Records a marker, if any, ending at the quote `q`, which follows a '='.
  // One byte before the '=' and one more tell the tags apart, so only one
  // candidate is compared in full.
  void marker_at(const char* piece, std::size_t q) {
    if (q < 6) return;  // the shortest tag, with '=' and quote, has 7 bytes
    int m;
    switch (piece[q - 2]) {
      case 'e': m = piece[q - 6] == '[' ? kPage : piece[q - 6] == 't' ? kNextpage : kRandom; break;
      case 't': m = piece[q - 3] == 'f' ? kLeft : kRight; break;
      case 'o': m = piece[q - 4] == 'o' ? kGoto : kLinkto; break;
      case 'd': m = kAppend; break;
      default: return;
    }
    std::string_view t = kMarkerText[m];
    if (has(static_cast<Marker>(m)) || q + 1 < t.size()) return;
    const char* start = piece + q + 1 - t.size();
    for (std::size_t i = t.size() - 2; i-- > 0;) {
      if (start[i] != t[i]) return;
    }
    marker[m] = q;
    found |= 1u << m;
  }
  // Records the '[' at `b` of a piece of `size` bytes.
  void bracket(const char* piece, std::size_t b, std::size_t size) {
    if (!ended && size - b >= kEndTag.size() &&
        std::memcmp(piece + b, kEndTag.data(), kEndTag.size()) == 0) {
      ended = true;
    }
  }
};

// Scans one piece byte by byte.
void scan_piece(std::string_view piece, LineScan& s);

// Bit masks of one 64-byte window of text: bit i stands for byte i.
struct WindowMasks {
  std::uint64_t nl, quote, bracket, equals;
};

// Fills the masks for the 64 bytes at `p` (all readable).
inline WindowMasks window_masks(const char* p) {
  WindowMasks m{0, 0, 0, 0};
#if defined(__SSE2__)
  const __m128i nl = _mm_set1_epi8('\n');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i bracket = _mm_set1_epi8('[');
  const __m128i equals = _mm_set1_epi8('=');
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    auto bits = [&](__m128i c) {
      return static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))))
             << (16 * i);
    };
    m.nl |= bits(nl);
    m.quote |= bits(quote);
    m.bracket |= bits(bracket);
    m.equals |= bits(equals);
  }
#else
  for (int i = 0; i < 64; ++i) {
    std::uint64_t bit = 1ull << i;
    switch (p[i]) {
      case '\n': m.nl |= bit; break;
      case '"': m.quote |= bit; break;
      case '[': m.bracket |= bit; break;
      case '=': m.equals |= bit; break;
      default: break;
    }
  }
#endif
  return m;
}

// The masks of the 64-byte window at offset w of the n bytes at b. The last,
// short window is padded with zero bytes, which match nothing.
inline WindowMasks window_masks_at(const char* b, std::size_t n, std::size_t w) {
  if (n - w >= 64) return window_masks(b + w);
  char tail[64];
  std::memset(tail, 0, sizeof tail);
  std::memcpy(tail, b + w, n - w);
  return window_masks(tail);
}

// Calls on_piece(piece, scan, line) for each piece of `block` that holds a
// marker or (when Brackets) "[endpage]", in order; `line` is the
// running line number and advances for every piece. Short lines are read
// through the window masks, a whole line at a time; pieces of longer lines
// through scan_piece().
template <bool Brackets, typename OnPiece>
void walk_block(const Block& block, std::int64_t& line, OnPiece&& on_piece) {
  const char* b = block.text.data();
  const std::size_t n = block.text.size();
  std::size_t line_start = 0;   // start of the current line within the block
  std::size_t col = block.col;  // bytes of it that came in earlier blocks
  LineScan s;
  s.clear();

  // Pieces of a long line start at multiples of kPieceMax from `from`:
  // blocks begin on piece boundaries.
  auto slow_line = [&](std::size_t from, std::size_t to) {
    while (from < to) {
      std::size_t len = to - from < kPieceMax ? to - from : kPieceMax;
      std::string_view piece(b + from, len);
      ++line;
      LineScan p;
      scan_piece(piece, p);
      if (p.interesting()) on_piece(piece, p, line);
      from += len;
    }
  };

  std::uint64_t equals_carry = 0;  // '=' as the last byte of the previous window
  for (std::size_t w = 0; w < n; w += 64) {
    WindowMasks m = window_masks_at(b, n, w);
    std::uint64_t after_equals = (m.equals << 1) | equals_carry;
    equals_carry = m.equals >> 63;
    std::uint64_t marked = m.quote & after_equals;
    std::uint64_t nl = m.nl;
    unsigned from_bit = 0;
    for (;;) {
      // The part of the window that belongs to the current line.
      unsigned to_bit = nl ? static_cast<unsigned>(std::countr_zero(nl)) : 63;
      std::uint64_t seg = (~0ull >> (63 - to_bit)) & (~0ull << from_bit);
      std::uint64_t q = m.quote & seg;
      if (q) {
        std::size_t base = w - line_start;
        if (s.first == kNone) {
          s.first = base + static_cast<unsigned>(std::countr_zero(q));
          q &= q - 1;
        }
        if (s.second == kNone && q) s.second = base + static_cast<unsigned>(std::countr_zero(q));
        s.last = base + 63 - static_cast<unsigned>(std::countl_zero(m.quote & seg));
        for (std::uint64_t e = marked & seg; e; e &= e - 1) {
          s.marker_at(b + line_start, base + static_cast<unsigned>(std::countr_zero(e)));
        }
      }
      if (Brackets) {
        for (std::uint64_t k = m.bracket & seg; k && !s.ended; k &= k - 1) {
          std::size_t at = w + static_cast<unsigned>(std::countr_zero(k));
          s.bracket(b + line_start, at - line_start, n - line_start);
        }
      }
      if (!nl) break;
      std::size_t end = w + to_bit + 1;
      if (col == 0 && end - line_start <= kPieceMax) {
        ++line;
        if (s.interesting()) on_piece(std::string_view(b + line_start, end - line_start), s, line);
      } else {
        slow_line(line_start, end);
      }
      s.clear();
      line_start = end;
      col = 0;
      nl &= nl - 1;
      from_bit = to_bit + 1;
      if (from_bit == 64) break;
    }
  }
  // What follows the last line feed is whole pieces of a long line, or the
  // unterminated end of the file.
  if (line_start < n) slow_line(line_start, n);
}

// Like walk_block(), for the indexing pass, which needs only the pieces
// holding "[page=" before a quote: those are found from the window masks
// alone, and the other lines are merely counted.
template <typename OnPiece>
void walk_pages(const Block& block, std::int64_t& line, OnPiece&& on_piece) {
  const char* b = block.text.data();
  const std::size_t n = block.text.size();
  std::size_t line_start = 0;   // start of the current line within the block
  std::size_t col = block.col;  // bytes of it that came in earlier blocks
  std::size_t next_nl = 0;      // a line feed at or after the last hit, or n
  bool have_next_nl = false;
  std::size_t done_line = kNone;  // start of the last page line handed over

  auto slow_line = [&](std::size_t from, std::size_t to) {
    while (from < to) {
      std::size_t len = to - from < kPieceMax ? to - from : kPieceMax;
      std::string_view piece(b + from, len);
      ++line;
      LineScan p;
      scan_piece(piece, p);
      if (p.has(kPage)) on_piece(piece, p, line);
      from += len;
    }
  };
  auto is_page_tag = [&](std::size_t q) {
    constexpr std::string_view t = kMarkerText[kPage];
    return q + 1 >= t.size() && std::memcmp(b + q + 1 - t.size(), t.data(), t.size() - 1) == 0;
  };

  std::uint64_t equals_carry = 0;
  for (std::size_t w = 0; w < n; w += 64) {
    WindowMasks m = window_masks_at(b, n, w);
    std::uint64_t after_equals = (m.equals << 1) | equals_carry;
    equals_carry = m.equals >> 63;
    std::uint64_t nl = m.nl;

    // A line that ends in this window after more than one piece.
    if (nl) {
      std::size_t first_nl = w + static_cast<unsigned>(std::countr_zero(nl));
      if (col != 0 || first_nl + 1 - line_start > kPieceMax) {
        slow_line(line_start, first_nl + 1);
        line_start = first_nl + 1;
        col = 0;
        nl &= nl - 1;
      }
    }

    for (std::uint64_t e = m.quote & after_equals; e; e &= e - 1) {
      unsigned bit = static_cast<unsigned>(std::countr_zero(e));
      std::size_t q = w + bit;
      if (q < line_start || !is_page_tag(q)) continue;
      std::uint64_t lower = nl & ((1ull << bit) - 1);
      std::size_t begin =
          lower ? w + 64 - static_cast<unsigned>(std::countl_zero(lower)) : line_start;
      if (begin == done_line) continue;  // one page count per line
      if (begin == line_start && col != 0) continue;  // a long line: later
      if (!have_next_nl || next_nl < q) {
        const void* p = std::memchr(b + q, '\n', n - q);
        next_nl = p ? static_cast<std::size_t>(static_cast<const char*>(p) - b) : n;
        have_next_nl = true;
      }
      // Without a line feed it is the block's tail; longer than a piece, a
      // long line. Both are taken piece by piece further on.
      if (next_nl == n || next_nl + 1 - begin > kPieceMax) continue;
      done_line = begin;
      std::string_view piece(b + begin, next_nl + 1 - begin);
      LineScan p;
      scan_piece(piece, p);
      on_piece(piece, p, line + std::popcount(lower) + 1);
    }

    if (nl) {
      line += std::popcount(nl);
      line_start = w + 64 - static_cast<unsigned>(std::countl_zero(nl));
      col = 0;
    }
  }
  if (line_start < n) slow_line(line_start, n);
}
