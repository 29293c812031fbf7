// The saved-game container. The first 40 bytes of the file belong to the
// caller's own header; the WAD starts at file offset 40 and every offset
// inside it counts from there (numbers 32-bit little-endian):
//
//   40  "PWAD"        44  entry count        48  directory offset
//   ... entry data written by the caller ...
//   40 + directory offset: 16 bytes per entry: data offset, size, 8-byte
//   name padded with zero bytes (an 8-character name has no terminator)
#include "core/quillib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/byteorder.h"

#include <sys/stat.h>

namespace {

constexpr int WAD_START = 40;
constexpr int WAD_NAMELEN = 8;
constexpr int WAD_DIRENTRY = 16;
constexpr char WAD_MAGIC[4] = {'P', 'W', 'A', 'D'};

// Bytes the file holds: a reading handle knows its length; one still being
// written has what has reached the file so far (positions stay 32-bit).
int64_t wad_extent(IHANDLE *h) {
  if (!h->writing) return h->length;
  struct stat st {};
  if (fflush(h->stream) != 0 || fstat(fileno(h->stream), &st) != 0) return 0;
  return std::min<int64_t>(st.st_size, INT32_MAX);
}

}  // namespace

void StartWad(IHANDLE *h) {
  iwrite(WAD_MAGIC, 4, h);
  iputl_native(0, h);
  iputl_native(0, h);
}

void FinishWad(IHANDLE *h, const WADENTRY *list) {
  const int dirpos = itell(h);
  int count = 0;
  for (int i = 0; list && list[i].name; i++) {
    // A longer name would be cut on disk and then never found again.
    if (strlen(list[i].name) > static_cast<size_t>(WAD_NAMELEN))
      quil_panic("FinishWad: entry name longer than 8 characters:", list[i].name);
    char name[WAD_NAMELEN] = {};
    memcpy(name, list[i].name, strlen(list[i].name));
    iputl_native(list[i].position - WAD_START, h);
    iputl_native(list[i + 1].position - list[i].position, h);
    iwrite(name, WAD_NAMELEN, h);
    count++;
  }
  iseek(h, WAD_START + 4, 0);
  iputl_native(count, h);
  iputl_native(dirpos - WAD_START, h);
  iclose(h);
}

int GetWadEntry(IHANDLE *h, const char *name) {
  if (!h || !name || strlen(name) > static_cast<size_t>(WAD_NAMELEN)) return 0;

  iseek(h, WAD_START, 0);
  char magic[4];
  if (iread(magic, 4, h) != 4 || memcmp(magic, WAD_MAGIC, 4) != 0) return 0;
  const int32_t count = igetl_native(h);
  const int32_t dir = igetl_native(h);
  // A damaged header or entry must not send the search outside the file
  // (nor overflow the position arithmetic on the way).
  const int64_t extent = wad_extent(h);
  if (count < 0 || dir < 0) return 0;
  if (WAD_START + int64_t{dir} + int64_t{count} * WAD_DIRENTRY > extent) return 0;
  iseek(h, WAD_START + dir, 0);
  for (int32_t i = 0; i < count; i++) {
    const int32_t offset = igetl_native(h);
    igetl_native(h);  // size: the caller knows its own entries' layout
    char entry[WAD_NAMELEN];
    if (iread(entry, WAD_NAMELEN, h) != WAD_NAMELEN) return 0;
    // The name ends at its first zero byte, or fills all 8.
    if (strncmp(entry, name, WAD_NAMELEN) == 0) {
      if (offset < 0 || WAD_START + int64_t{offset} > extent) return 0;
      iseek(h, WAD_START + offset, 0);
      return 1;
    }
  }
  return 0;
}

void wad_append(std::string *out, const char *const *names, const std::string *blocks, int count) {
  auto put32 = [out](int64_t v) {
    unsigned char b[4];
    put_le32(b, static_cast<uint32_t>(v));
    out->append(reinterpret_cast<char *>(b), 4);
  };
  const size_t start = out->size();  // where the caller's 40 bytes end
  out->append(WAD_MAGIC, 4);
  put32(count);
  size_t dirfield = out->size();
  put32(0);
  std::vector<int64_t> at(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; i++) {
    if (strlen(names[i]) > static_cast<size_t>(WAD_NAMELEN))
      quil_panic("FinishWad: entry name longer than 8 characters:", names[i]);
    at[i] = static_cast<int64_t>(out->size() - start);
    out->append(blocks[i]);
  }
  at[count] = static_cast<int64_t>(out->size() - start);
  unsigned char d[4];
  put_le32(d, static_cast<uint32_t>(at[count]));
  out->replace(dirfield, 4, reinterpret_cast<char *>(d), 4);
  for (int i = 0; i < count; i++) {
    put32(at[i]);
    put32(at[i + 1] - at[i]);
    char name[WAD_NAMELEN] = {};
    memcpy(name, names[i], strlen(names[i]));
    out->append(name, WAD_NAMELEN);
  }
}

WadLookup wad_find(const unsigned char *file, size_t size, const char *name, size_t *offset, size_t *length) {
  if (!file || size < WAD_START + 12 || memcmp(file + WAD_START, WAD_MAGIC, 4) != 0) return WAD_DAMAGED;
  const int64_t count = static_cast<int32_t>(get_le32(file + WAD_START + 4));
  const int64_t dir = static_cast<int32_t>(get_le32(file + WAD_START + 8));
  const int64_t extent = static_cast<int64_t>(size);
  if (count < 0 || dir < 12 || WAD_START + dir + count * WAD_DIRENTRY > extent) return WAD_DAMAGED;
  if (!name || strlen(name) > static_cast<size_t>(WAD_NAMELEN)) return WAD_ABSENT;
  for (int64_t i = 0; i < count; i++) {
    const unsigned char *e = file + WAD_START + dir + i * WAD_DIRENTRY;
    if (strncmp(reinterpret_cast<const char *>(e + 8), name, WAD_NAMELEN) != 0) continue;
    const int64_t at = static_cast<int32_t>(get_le32(e));
    const int64_t len = static_cast<int32_t>(get_le32(e + 4));
    if (at < 0 || len < 0 || WAD_START + at + len > extent) return WAD_OUTSIDE;
    if (offset) *offset = static_cast<size_t>(WAD_START + at);
    if (length) *length = static_cast<size_t>(len);
    return WAD_FOUND;
  }
  return WAD_ABSENT;
}
