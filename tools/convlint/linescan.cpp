#include "tools/convlint/linescan.h"

void scan_piece(std::string_view piece, LineScan& s) {
  s.clear();
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '"') {
      s.quote(piece.data(), i);
    } else if (piece[i] == '[') {
      s.bracket(piece.data(), i, piece.size());
    }
  }
}

