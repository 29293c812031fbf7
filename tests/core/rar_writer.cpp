/*
 * Builds RAR archives in memory as byte strings, with no shared state. An archive is the marker,
 * one archive header and a file block per member, joined in that order. Every block after the
 * marker opens with a checksum of its own header, so the header must be complete before the
 * checksum is taken.
 */
#include "core/rar_writer.h"

namespace rartest {

namespace {

// Bitwise CRC-32 with the reflected polynomial. The subtraction turns the low bit into a mask of
// all ones or all zeros, so the polynomial is applied only when that bit is set.
uint32_t crc32(const std::string &s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

constexpr int TYPE_ARCHIVE = 0x73;
constexpr int TYPE_FILE = 0x74;
constexpr int FLAG_ADDSIZE = 0x8000;
// The top seven bits count years from 1980, so 23 stands for 2003.
constexpr uint32_t DOS_TIME = (23u << 25) | (1u << 21) | (1u << 16);  // 2003-01-01

}  // namespace

// Bits above the low 16 are dropped without notice, so sizes passed here must stay below 65536.
std::string le16(uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The 7 counts checksum, type, flags and size field. With body sub and 10 added bytes the header
// is 7 + 4 + 3 = 14 bytes long and the block 24. The checksum leaves out itself and the added
// data.
std::string block(int type, int flags, const std::string &body, const std::string &add) {
  std::string rest = body;
  if (!add.empty()) {
    flags |= FLAG_ADDSIZE;
    rest = le32(static_cast<uint32_t>(add.size())) + body;
  }
  std::string head = std::string(1, static_cast<char>(type)) + le16(static_cast<uint32_t>(flags)) +
                     le16(static_cast<uint32_t>(7 + rest.size())) + rest;
  return le16(crc32(head) & 0xFFFF) + head + add;
}

// The explicit length keeps the final zero byte, which a plain C string would lose.
std::string marker() { return std::string("Rar!\x1a\x07\x00", 7); }

std::string archive_header() { return block(TYPE_ARCHIVE, 0, std::string(6, '\0')); }

std::string file_block(const Member &m) {
  // A compressed member's packed bytes are shorter than what they unpack to.
  std::string packed = m.compressed ? m.data.substr(0, (m.data.size() + 1) / 2) : m.data;
  std::string body = le32(static_cast<uint32_t>(m.data.size()))  // unpacked size
                     + std::string(1, '\x03')                     // host: Unix
                     + le32(crc32(m.data)) + le32(DOS_TIME)
                     + std::string(1, '\x14')                     // version 2.0
                     + std::string(1, m.compressed ? '\x33' : '\x30')
                     + le16(static_cast<uint32_t>(m.name.size())) + le32(0x20) + m.name;
  // block() leaves out the size field when there is no added data, so this header is put together
  // here.
  if (packed.empty()) {
    // The add size still has to be there: it is the packed size field.
    std::string rest = le32(0) + body;
    std::string head = std::string(1, static_cast<char>(TYPE_FILE)) + le16(FLAG_ADDSIZE) +
                       le16(static_cast<uint32_t>(7 + rest.size())) + rest;
    return le16(crc32(head) & 0xFFFF) + head;
  }
  return block(TYPE_FILE, 0, body, packed);
}

std::string archive(const std::vector<Member> &members) {
  std::string out = marker() + archive_header();
  for (const Member &m : members) out += file_block(m);
  return out;
}

}  // namespace rartest
