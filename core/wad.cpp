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
