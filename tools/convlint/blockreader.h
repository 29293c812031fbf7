// Reads a byte range of a file in large blocks that always begin and end on
// line-piece boundaries. A piece is what a 1024-byte line buffer takes at
// once: a line with its line feed, or the first 1023 bytes of a longer line
// (the rest being further pieces), or the unterminated tail of the file;
// every piece counts as one line in messages. A range starts at the start of
// a line, so its pieces are the file's. Memory is one fixed buffer, however
// long the lines are.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

constexpr std::size_t kPieceMax = 1023;
// Bytes after the end of every block that may be read (their values are
// unspecified), so that scanners can load whole words.
constexpr std::size_t kBlockSlack = 16;
// A range end meaning "to the end of the file, however long it is then".
constexpr std::uint64_t kToTheEnd = UINT64_MAX;

struct Block {
  std::string_view text;  // whole pieces only, followed by kBlockSlack readable bytes
  std::size_t col;        // bytes of its first line handed out in earlier blocks
};

class BlockReader {
 public:
  BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Reads the bytes [from, to) of the open descriptor `fd` from now on
  // (`from` the start of a line). The descriptor is only read with pread(),
  // so several readers may share it.
  void reset(int fd, std::uint64_t from, std::uint64_t to);
  // The next block, valid until the next call; false at the end of the
  // range. A read error ends the range where it happened.
  bool next(Block& block);

 private:
  bool refill();

  int fd_ = -1;
  std::uint64_t at_ = 0;  // file offset of the next read
  std::uint64_t to_ = 0;
  std::vector<char> buf_;
  std::size_t pos_ = 0;  // first byte not yet handed out
  std::size_t end_ = 0;  // end of the bytes read
  std::size_t col_ = 0;  // bytes of the current line handed out so far
  bool eof_ = false;
};

// The start of the first line that begins at or after `offset` in `fd`
// (the file's end if none does): where a range of lines can begin.
std::uint64_t line_start_at(int fd, std::uint64_t offset);
