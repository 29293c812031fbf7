// Reads a file in large blocks that always begin and end on line-piece
// boundaries. A piece is what a 1024-byte line buffer takes at once: a line
// with its line feed, or the first 1023 bytes of a longer line (the rest
// being further pieces), or the unterminated tail of the file; every piece
// counts as one line in messages. Memory is one fixed buffer, however long
// the lines are.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

constexpr std::size_t kPieceMax = 1023;
// Bytes after the end of every block that may be read (their values are
// unspecified), so that scanners can load whole words.
constexpr std::size_t kBlockSlack = 16;

struct Block {
  std::string_view text;  // whole pieces only, followed by kBlockSlack readable bytes
  std::size_t col;        // bytes of its first line handed out in earlier blocks
};

class BlockReader {
 public:
  // Takes ownership of an open descriptor; closes it on destruction.
  explicit BlockReader(int fd);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Starts again from the first byte. False if the file cannot be rewound.
  bool rewind();
  // The next block, valid until the next call; false at the end of the file.
  // A read error ends the file where it happened.
  bool next(Block& block);

 private:
  bool refill();

  int fd_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;  // first byte not yet handed out
  std::size_t end_ = 0;  // end of the bytes read
  std::size_t col_ = 0;  // bytes of the current line handed out so far
  bool eof_ = false;
};
