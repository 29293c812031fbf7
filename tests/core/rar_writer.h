// Builds small RAR archives (the block format of versions 1.5 to 2.x) for
// the archive tests. Stored members carry their bytes as they are; a
// "compressed" member is marked with a packing method other than store and
// carries arbitrary packed bytes, which is all a reader that refuses
// compression needs to see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rartest {

struct Member {
  std::string name;
  std::string data;
  bool compressed = false;
};

// One raw block: CRC, type, flags, header size, then body (the rest of the
// header, starting at block offset 7) and the additional data. When add is
// not empty, flag 0x8000 is set and its size is put first in the body.
std::string block(int type, int flags, const std::string &body, const std::string &add = "");

// The marker block "Rar!" 1A 07 00.
std::string marker();

// The archive header block that follows the marker.
std::string archive_header();

// A file header block with its data.
std::string file_block(const Member &m);

// A whole archive: marker, archive header, then each member.
std::string archive(const std::vector<Member> &members);

// Little-endian fields, for hand-made damaged blocks.
std::string le16(uint32_t v);
std::string le32(uint32_t v);

}  // namespace rartest
