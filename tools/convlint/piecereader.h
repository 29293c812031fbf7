// Reads a file the way a 1024-byte line buffer takes it: each piece is a
// line with its line feed, or the first 1023 bytes of a longer line, or the
// unterminated tail of the file. Every piece counts as one line in messages.
// Memory is one fixed read buffer, however long the lines are.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

constexpr std::size_t kPieceMax = 1023;

class PieceReader {
 public:
  // Takes ownership of an open descriptor; closes it on destruction.
  explicit PieceReader(int fd);
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // Starts again from the first byte. False if the file cannot be rewound.
  bool rewind();
  // The next piece, valid until the next call; false at the end of the file.
  // A read error ends the file where it happened.
  bool next(std::string_view& piece);

 private:
  bool refill();

  int fd_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;  // first byte not yet handed out
  std::size_t end_ = 0;  // end of the bytes read
  std::size_t nl_ = 0;   // next line feed at or after pos_, or end_ if none read yet
  bool eof_ = false;
};
