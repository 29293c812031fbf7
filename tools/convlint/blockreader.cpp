#include "tools/convlint/blockreader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// One past the last line feed in [from, to), or `from` if there is none.
std::size_t after_last_newline(const char* base, std::size_t from, std::size_t to) {
#if defined(__GLIBC__)
  const void* p = memrchr(base + from, '\n', to - from);
  return p ? static_cast<std::size_t>(static_cast<const char*>(p) - base) + 1 : from;
#else
  while (to > from && base[to - 1] != '\n') --to;
  return to;
#endif
}

ssize_t read_at(int fd, char* into, std::size_t n, std::uint64_t at) {
  ssize_t got;
  do {
    got = pread(fd, into, n, static_cast<off_t>(at));
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

BlockReader::BlockReader() : buf_(kChunk + kPieceMax + kBlockSlack) {}

void BlockReader::reset(int fd, std::uint64_t from, std::uint64_t to) {
  fd_ = fd;
  at_ = from;
  to_ = to;
  pos_ = end_ = col_ = 0;
  eof_ = false;
}

bool BlockReader::refill() {
  // Less than one piece is left over, so a whole chunk fits behind it.
  std::size_t left = end_ - pos_;
  if (left != 0 && pos_ != 0) std::memmove(buf_.data(), buf_.data() + pos_, left);
  pos_ = 0;
  end_ = left;
  std::size_t want = kChunk;
  if (to_ - at_ < want) want = static_cast<std::size_t>(to_ - at_);
  ssize_t n = want == 0 ? 0 : read_at(fd_, buf_.data() + end_, want, at_);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(n);
  at_ += static_cast<std::uint64_t>(n);
  return true;
}

bool BlockReader::next(Block& block) {
  for (;;) {
    const char* base = buf_.data();
    std::size_t last = after_last_newline(base, pos_, end_);
    std::size_t cut;
    std::size_t col = col_;
    if (last > pos_) {
      // Up to the last line feed; a long unfinished line after it is
      // handed out piece by piece on the next calls.
      cut = last;
      col_ = 0;
    } else if (end_ - pos_ >= kPieceMax) {
      cut = pos_ + (end_ - pos_) / kPieceMax * kPieceMax;
      col_ += cut - pos_;
    } else if (!eof_ && refill()) {
      continue;
    } else {
      cut = end_;  // the unterminated tail of the file
      col_ = 0;
    }
    if (cut == pos_) return false;
    block.text = std::string_view(base + pos_, cut - pos_);
    block.col = col;
    pos_ = cut;
    return true;
  }
}

std::uint64_t line_start_at(int fd, std::uint64_t offset) {
  if (offset == 0) return 0;
  char buf[4096];
  std::uint64_t at = offset - 1;  // a line feed here makes `offset` a line start
  for (;;) {
    ssize_t n = read_at(fd, buf, sizeof buf, at);
    if (n <= 0) return at;
    const void* p = std::memchr(buf, '\n', static_cast<std::size_t>(n));
    if (p) return at + static_cast<std::uint64_t>(static_cast<const char*>(p) - buf) + 1;
    at += static_cast<std::uint64_t>(n);
  }
}
