// Byte order of fields in memory buffers. Every file format of the system
// stores its numbers little-endian ("native") except where a format says
// otherwise; a field is read or written one byte at a time through these,
// whatever the machine's order, and never by casting the buffer to a wider
// type (which would also read unaligned). The file-handle forms (igetl_native
// and kin in core/ifile.h) are built on the same functions.
#pragma once

#include <cstdint>

// The n-byte (1..8) unsigned field at b, least significant byte first.
constexpr uint64_t get_le(const unsigned char *b, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = (v << 8) | b[i];
  return v;
}

// The n-byte (1..8) unsigned field at b, most significant byte first.
constexpr uint64_t get_be(const unsigned char *b, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v = (v << 8) | b[i];
  return v;
}

// Stores the low n bytes (1..8) of v at b, least significant byte first.
constexpr void put_le(unsigned char *b, uint64_t v, int n) {
  for (int i = 0; i < n; i++) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Stores the low n bytes (1..8) of v at b, most significant byte first.
constexpr void put_be(unsigned char *b, uint64_t v, int n) {
  for (int i = 0; i < n; i++) b[n - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr uint16_t get_le16(const unsigned char *b) { return static_cast<uint16_t>(get_le(b, 2)); }
constexpr uint32_t get_le32(const unsigned char *b) { return static_cast<uint32_t>(get_le(b, 4)); }
constexpr uint64_t get_le64(const unsigned char *b) { return get_le(b, 8); }
constexpr void put_le16(unsigned char *b, uint16_t v) { put_le(b, v, 2); }
constexpr void put_le32(unsigned char *b, uint32_t v) { put_le(b, v, 4); }
constexpr void put_le64(unsigned char *b, uint64_t v) { put_le(b, v, 8); }
