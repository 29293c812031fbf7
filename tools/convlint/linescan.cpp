/*
 * Walks the double quotes and opening brackets of one piece in position order and passes each to
 * the LineScan, which recognises the tags.
 */
#include "tools/convlint/linescan.h"

namespace {

std::size_t find_byte(std::string_view s, std::size_t from, char c) {
  if (from >= s.size()) return s.size();
  const void* p = std::memchr(s.data() + from, c, s.size() - from);
  return p ? static_cast<std::size_t>(static_cast<const char*>(p) - s.data()) : s.size();
}

}  // namespace

void scan_piece(std::string_view piece, LineScan& s) {
  s.clear();
  const std::size_t end = piece.size();
  std::size_t q = find_byte(piece, 0, '"');
  std::size_t b = find_byte(piece, 0, '[');
  // A finished search stays at `end`, so the other byte keeps winning until both run out.
  while (q < end || b < end) {
    if (q < b) {
      s.quote(piece.data(), q);
      q = find_byte(piece, q + 1, '"');
    } else {
      s.bracket(piece.data(), b, end);
      b = find_byte(piece, b + 1, '[');
    }
  }
}
