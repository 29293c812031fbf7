// Data archives: RAR files (format of versions 1.5 to 2.x) whose members are
// stored uncompressed, so that a member can be read in place at its offset.
//
// An archive is a chain of blocks from offset 0, all numbers little-endian;
// the 7-byte marker "Rar!" 1A 07 00 reads as an ordinary block:
//
//   +0  2  header CRC (not checked)      +3  2  flags (0x8000: add size follows)
//   +2  1  block type (0x74 file)        +5  2  header size
//   +7  4  additional size (only with flag 0x8000; packed size of a member)
//
// A file header goes on with: +11 unpacked size, +15 host, +16 file CRC,
// +20 time, +24 version, +25 method ('0' = stored), +26 name size N,
// +28 attributes, +32 the N bytes of the name. Data starts at block + header
// size; the next block at block + header size + additional size.
//
// The walk refuses a chain that does not hold together (a header shorter
// than its fixed part, sizes running past the end of the file, a stored
// member longer than its block, offsets beyond 32 bits) instead of
// following it: a damaged archive could otherwise loop forever or point
// reads outside the file.
#include "core/byteorder.h"
#include "core/quillib.h"

#include <algorithm>
#include <iterator>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

unsigned char datafile_warning = 0;

namespace {

std::vector<std::string> g_datafiles;

constexpr unsigned char RAR_MAGIC[4] = {'R', 'a', 'r', '!'};
constexpr int BLOCK_FIXED = 7;
constexpr int FILE_FIXED = 32;
constexpr int TYPE_FILE = 0x74;
constexpr int FLAG_ADDSIZE = 0x8000;
constexpr int METHOD_STORE = 0x30;

struct RarMember {
  std::string name;
  int64_t datastart;
  uint32_t unpacked;
  int method;
};

enum class Walk { Done, NotRar, Broken, Stopped };


bool readat(FILE *fp, int64_t pos, unsigned char *buf, size_t n) {
  if (fseeko(fp, pos, SEEK_SET) != 0) return false;
  return fread(buf, 1, n, fp) == n;
}

bool has_magic(FILE *fp) {
  unsigned char b[4];
  return readat(fp, 0, b, 4) && memcmp(b, RAR_MAGIC, 4) == 0;
}

// Walks every block of the archive, handing each file header to visit,
// which returns false to stop the walk early.
template <typename Visit>
Walk rar_walk(FILE *fp, const char *path, Visit visit) {
  struct stat st {};
  if (fstat(fileno(fp), &st) != 0) return Walk::Broken;
  const int64_t size = st.st_size;
  if (!has_magic(fp)) return Walk::NotRar;

  int64_t pos = 0;
  while (pos < size) {
    unsigned char h[FILE_FIXED];
    if (size - pos < BLOCK_FIXED || !readat(fp, pos, h, BLOCK_FIXED)) return Walk::Broken;
    const int type = h[2];
    const uint32_t flags = get_le16(h + 3);
    const uint32_t hsize = get_le16(h + 5);
    if (hsize < BLOCK_FIXED) return Walk::Broken;  // also catches the size-0 loop
    uint32_t add = 0;
    if (flags & FLAG_ADDSIZE) {
      if (hsize < 11 || !readat(fp, pos + 7, h + 7, 4)) return Walk::Broken;
      add = get_le32(h + 7);
    }
    const int64_t next = pos + hsize + add;
    if (next > size) return Walk::Broken;

    if (type == TYPE_FILE) {
      if (hsize < FILE_FIXED || !readat(fp, pos, h, FILE_FIXED)) return Walk::Broken;
      RarMember m;
      m.unpacked = get_le32(h + 11);
      m.method = h[25];
      const uint32_t namesize = get_le16(h + 26);
      if (namesize >= static_cast<uint32_t>(IFILE_NAMEMAX))
        quil_panic("Archive member name too long (over 2047 bytes) in file:", path);
      if (FILE_FIXED + namesize > hsize) return Walk::Broken;
      std::string name(namesize, '\0');
      if (namesize && !readat(fp, pos + FILE_FIXED, reinterpret_cast<unsigned char *>(name.data()), namesize))
        return Walk::Broken;
      // Names with a Unicode part carry it after a zero byte; the plain part is the name.
      name.resize(strlen(name.c_str()));
      m.name = std::move(name);
      m.datastart = pos + hsize;
      if (m.method == METHOD_STORE && m.unpacked > add) return Walk::Broken;
      if (m.datastart + m.unpacked > INT32_MAX) return Walk::Broken;
      if (!visit(m)) return Walk::Stopped;
    }
    pos = next;
  }
  return Walk::Done;
}

// Opens an archive for reading. A directory opens on this system but is no
// readable file, so it counts as unreadable rather than as a foreign file.
FILE *open_archive(const char *path) {
  FILE *fp = path ? fopen(path, "rb") : nullptr;
  struct stat st {};
  if (fp && (fstat(fileno(fp), &st) != 0 || S_ISDIR(st.st_mode))) {
    fclose(fp);
    fp = nullptr;
  }
  return fp;
}

// What checkdatafiles logs for each result of check_rar_file; every line but
// "Ok" sets datafile_warning.
constexpr struct {
  int code;
  const char *line;
} CHECK_LINES[] = {
    {0, "  %s - Ok\n"},
    {-1, "  %s - Warning: could not find datafile\n"},
    {-2, "  %s - Warning: Not a proper RAR file\n"},
    {-3, "  %s - Warning: RAR file must be uncompressed (use STORE method)\n"},
};

}  // namespace

void adddatafile(const char *path) {
  if (g_datafiles.size() >= static_cast<size_t>(IFILE_MAXDATAFILES)) {
    // Shown on stdout only: the log has never carried this report.
    printf("\n\nToo many datafiles! (maximum %d)\n", IFILE_MAXDATAFILES);
    quil_fatal(QuilReport::shown, false, nullptr, nullptr);
  }
  g_datafiles.emplace_back(path ? path : "");
}

int check_rar_file(const char *path) {
  FILE *fp = open_archive(path);
  if (!fp) return -1;
  bool compressed = false;
  Walk w = rar_walk(fp, path, [&](const RarMember &m) {
    if (m.method != METHOD_STORE) compressed = true;
    return !compressed;
  });
  fclose(fp);
  if (compressed) return -3;
  if (w != Walk::Done) return -2;
  return 0;
}

void checkdatafiles() {
  ilog_printf("Checking datafiles:\n");
  if (g_datafiles.empty()) {
    ilog_printf("  No datafiles, loading straight from disk\n");
    return;
  }
  for (size_t i = g_datafiles.size(); i-- > 0;) {
    const char *path = g_datafiles[i].c_str();
    const int code = check_rar_file(path);
    const auto *row = std::find_if(std::begin(CHECK_LINES), std::end(CHECK_LINES),
                                   [code](const auto &r) { return r.code == code; });
    if (row != std::end(CHECK_LINES))
      ilog_printf(row->line, path);
    else
      ilog_printf("  %s - Warning: Uck.. don't understand error code %d\n", path, code);
    if (code != 0) datafile_warning = 1;
  }
}

int scan_rar_file(const char *path) {
  FILE *fp = open_archive(path);
  if (!fp) return 1;
  std::vector<RarMember> found;
  Walk w = rar_walk(fp, path, [&](const RarMember &m) {
    found.push_back(m);
    return true;
  });
  fclose(fp);
  if (w == Walk::NotRar) return 0;
  if (w != Walk::Done) return 2;  // a damaged archive adds nothing
  for (RarMember &m : found) {
    // A packed member cannot be read in place, and its unpacked size says
    // nothing about the bytes that are there: only stored members are
    // indexed (the check has already warned about the others).
    if (m.method != METHOD_STORE) continue;
    strslash(strlwr(m.name.data()));
    ifile_attach(m.name.c_str(), path, static_cast<int>(m.unpacked), static_cast<int>(m.datastart));
  }
  return 0;
}

void mountdatafiles() {
  if (g_datafiles.empty()) return;
  ilog_printf("Mounting datafiles:\n");
  // Last to first: a later attachment replaces an earlier one, so the first
  // registered archive wins.
  for (size_t i = g_datafiles.size(); i-- > 0;) {
    ilog_printf("  %s\n", g_datafiles[i].c_str());
    scan_rar_file(g_datafiles[i].c_str());
  }
  ifile_hash();
}

void ifile_reset() {
  std::vector<std::string>().swap(g_datafiles);
  ifile_clear_index();
}
