/*
 * Hands out pieces as views straight into one buffer, so no text is copied out. next() cuts at the
 * known line feed and calls refill() only when the unread bytes hold neither a line feed nor a
 * full piece. refill() moves those bytes to the front, which is what ends the life of the previous
 * view.
 */
#include "tools/convlint/piecereader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
constexpr std::size_t kChunk = 128 * 1024;
}

PieceReader::PieceReader(int fd) : fd_(fd), buf_(kChunk + kPieceMax) {}

PieceReader::~PieceReader() {
  if (fd_ >= 0) close(fd_);
}

bool PieceReader::rewind() {
  pos_ = end_ = nl_ = 0;
  eof_ = false;
  return lseek(fd_, 0, SEEK_SET) == 0;
}

bool PieceReader::refill() {
  // Less than one piece is left over, so the chunk always fits behind it.
  std::size_t left = end_ - pos_;
  if (left != 0 && pos_ != 0) std::memmove(buf_.data(), buf_.data() + pos_, left);
  // next() calls here with nl_ equal to end_, so after the shift only the new bytes need
  // searching.
  nl_ -= pos_;
  pos_ = 0;
  end_ = left;
  ssize_t n;
  do {
    n = read(fd_, buf_.data() + end_, kChunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  std::size_t scanned = end_;
  end_ += static_cast<std::size_t>(n);
  if (nl_ == scanned) {
    const void* p = std::memchr(buf_.data() + scanned, '\n', end_ - scanned);
    nl_ = p ? static_cast<std::size_t>(static_cast<const char*>(p) - buf_.data()) : end_;
  }
  return true;
}

bool PieceReader::next(std::string_view& piece) {
  for (;;) {
    if (nl_ < pos_) {
      const void* p = std::memchr(buf_.data() + pos_, '\n', end_ - pos_);
      nl_ = p ? static_cast<std::size_t>(static_cast<const char*>(p) - buf_.data()) : end_;
    }
    std::size_t len = 0;
    if (nl_ < end_) {
      len = nl_ - pos_ + 1;
    } else if (end_ - pos_ >= kPieceMax || eof_) {
      len = end_ - pos_;
    } else if (refill()) {
      continue;
    } else {
      len = end_ - pos_;
    }
    if (len == 0) return false;
    // A line feed at offset 1500 gives 1023 bytes now and 478 on the next call.
    if (len > kPieceMax) len = kPieceMax;
    piece = std::string_view(buf_.data() + pos_, len);
    pos_ += len;
    return true;
  }
}
