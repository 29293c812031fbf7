// File handles, name resolution and the archive index.
//
// The index maps lower-case member names to (container, offset, length).
// It is filled by ifile_attach (from the archive scanner) and sorted once
// all archives are mounted; lookups are binary searches over the sorted
// array. A side table keyed by the folded name finds an existing entry when
// an attachment replaces it, so that mounting thousands of members does not
// cost a linear search each.
#include "core/byteorder.h"
#include "core/quillib.h"
#include "core/settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

char *ifile_prefix = nullptr;

namespace {

struct IndexEntry {
  std::string name;       // lower case, slashes
  int32_t offset = 0;
  int32_t length = 0;
  std::string container;  // archive path, or the loose file in developer mode
  long time = 0;
};

std::vector<IndexEntry> g_index;
std::unordered_map<std::string, size_t> g_byname;  // folded name -> position
bool g_sorted = true;

std::string fold(const char *s) {
  std::string out(s);
  strlwr(out.data());
  return out;
}

void rebuild_byname() {
  g_byname.clear();
  for (size_t i = 0; i < g_index.size(); i++) g_byname[fold(g_index[i].name.c_str())] = i;
}

// Joins a and b into out (IFILE_PATHMAX bytes); a path that does not fit is
// refused with a report naming it rather than silently cut.
void joinpath(char *out, const char *a, const char *b, const char *who) {
  size_t la = strlen(a), lb = strlen(b);
  if (la + lb >= static_cast<size_t>(IFILE_PATHMAX)) {
    std::string full = std::string(a) + b;
    std::string msg = std::string(who) + ": path too long (over 1023 characters):";
    quil_panic(msg.c_str(), full.c_str());
  }
  memcpy(out, a, la);
  memcpy(out + la, b, lb + 1);
}

const IndexEntry *index_find(const char *name) {
  if (g_index.empty() || !name) return nullptr;
  if (!g_sorted) ifile_hash();
  size_t lo = 0, hi = g_index.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int c = istricmp(g_index[mid].name.c_str(), name);
    if (c == 0) return &g_index[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// The lookup iopen does: prefixed name first, then the bare name.
const IndexEntry *index_lookup(const char *name, const char *who) {
  if (g_index.empty()) return nullptr;
  if (ifile_prefix) {
    char path[IFILE_PATHMAX];
    joinpath(path, ifile_prefix, name, who);
    if (const IndexEntry *e = index_find(path)) return e;
  }
  return index_find(name);
}

char *copytext(const char *s) {
  size_t n = strlen(s);
  char *p = static_cast<char *>(M_get(static_cast<long>(n + 1), 1));
  memcpy(p, s, n);
  return p;
}

IHANDLE *newhandle(FILE *fp, int32_t length, int32_t base, const char *name, int writing) {
  IHANDLE *h = static_cast<IHANDLE *>(M_get(1, sizeof(IHANDLE)));
  h->stream = fp;
  h->length = length;
  h->base = base;
  h->name = copytext(name);
  h->writing = writing;
  return h;
}

// Opens a regular file for reading; directories do not count as files.
FILE *openregular(const char *path, struct stat *st) {
  FILE *fp = fopen(path, "rb");
  if (!fp) return nullptr;
  if (fstat(fileno(fp), st) != 0 || S_ISDIR(st->st_mode)) {
    fclose(fp);
    return nullptr;
  }
  return fp;
}

bool statpath(const char *path, struct stat *st) { return stat(path, st) == 0; }

}  // namespace

// ---------------------------------------------------------------- opening

IHANDLE *iopen(const char *name) {
  if (!name) quil_panic("iopen: NULL filename given", nullptr);
  if (const IndexEntry *e = index_lookup(name, __func__)) {
    FILE *fp = fopen(e->container.c_str(), "rb");
    if (!fp) quil_panic("iopen_readvfs: fopen failed on file", e->container.c_str());
    fseek(fp, e->offset, SEEK_SET);
    return newhandle(fp, e->length, e->offset, e->container.c_str(), 0);
  }
  return iopen_readfile(name);
}

IHANDLE *iopen_readfile(const char *name) {
  if (!name) quil_panic("iopen_readfile: NULL filename given", nullptr);
  struct stat st {};
  FILE *fp = nullptr;
  if (ifile_prefix) {
    char path[IFILE_PATHMAX];
    joinpath(path, ifile_prefix, name, "iopen_readfile");
    fp = openregular(path, &st);
  }
  if (!fp) {
    if (strlen(name) >= static_cast<size_t>(IFILE_PATHMAX))
      quil_panic("iopen_readfile: path too long (over 1023 characters):", name);
    fp = openregular(name, &st);
  }
  if (!fp) quil_panic("iopen_readfile: fopen failed on file", name);
  // The record keeps lengths in 32 bits; a bigger file would wrap them.
  if (st.st_size > INT32_MAX) {
    fclose(fp);
    quil_panic("iopen_readfile: file too large (2 GB or more):", name);
  }
  return newhandle(fp, static_cast<int32_t>(st.st_size), 0, name, 0);
}

IHANDLE *iopen_write(const char *path) {
  if (!path) quil_panic("iopen_write: cannot create file:", "(null)");
  if (strlen(path) >= static_cast<size_t>(IFILE_PATHMAX))
    quil_panic("iopen_write: path too long (over 1023 characters):", path);
  FILE *fp = fopen(path, "w+b");
  if (!fp) quil_panic("iopen_write: cannot create file:", path);
  return newhandle(fp, 0, 0, path, 1);
}

void iclose(IHANDLE *h) {
  if (!h) return;
  if (h->stream) fclose(h->stream);
  if (h->name) M_free(h->name);
  M_free(h);
}

int iread(void *buffer, int count, IHANDLE *h) {
  if (!h || count <= 0) return 0;
  size_t want = static_cast<size_t>(count);
  if (!h->writing) {
    // Never hand out bytes outside the file: inside an archive those before
    // and after it belong to its neighbours.
    long pos = ftell(h->stream) - h->base;
    long left = static_cast<long>(h->length) - pos;
    if (pos < 0 || left <= 0) return 0;
    if (static_cast<long>(want) > left) want = static_cast<size_t>(left);
  }
  return static_cast<int>(fread(buffer, 1, want, h->stream));
}

int iwrite(const void *buffer, int count, IHANDLE *h) {
  if (!h || count <= 0) return 0;
  return static_cast<int>(fwrite(buffer, 1, static_cast<size_t>(count), h->stream));
}

int itell(IHANDLE *h) {
  if (!h) return 0;
  return static_cast<int>(ftell(h->stream) - h->base);
}

void iseek(IHANDLE *h, int position, int origin) {
  if (!h) return;
  if (origin == 0)
    fseek(h->stream, static_cast<long>(h->base) + position, SEEK_SET);
  else if (origin == 2)
    fseek(h->stream, static_cast<long>(h->base) + h->length + position, SEEK_SET);
  else
    fseek(h->stream, position, SEEK_CUR);
}

int ifilelength(IHANDLE *h) { return h ? h->length : 0; }

int ieof(IHANDLE *h) {
  if (!h) return 1;
  return ftell(h->stream) >= static_cast<long>(h->base) + h->length ? 1 : 0;
}

// ---------------------------------------------------------------- numbers

namespace {

// Reads n bytes; missing ones are zero so that a truncated field reads as 0
// rather than as leftovers.
void getbytes(IHANDLE *h, unsigned char *b, int n) {
  memset(b, 0, static_cast<size_t>(n));
  iread(b, n, h);
}

void putle(uint64_t v, int n, IHANDLE *h) {
  unsigned char b[8];
  put_le(b, v, n);
  iwrite(b, n, h);
}

void putbe(uint64_t v, int n, IHANDLE *h) {
  unsigned char b[8];
  put_be(b, v, n);
  iwrite(b, n, h);
}

}  // namespace

int igetc(IHANDLE *h) {
  unsigned char b;
  if (iread(&b, 1, h) != 1) return -1;
  return b;
}

void iputc(int value, IHANDLE *h) {
  unsigned char b = static_cast<unsigned char>(value);
  iwrite(&b, 1, h);
}

unsigned short igetsh_native(IHANDLE *h) {
  unsigned char b[2];
  getbytes(h, b, 2);
  return static_cast<unsigned short>(get_le(b, 2));
}

unsigned short igetsh_reverse(IHANDLE *h) {
  unsigned char b[2];
  getbytes(h, b, 2);
  return static_cast<unsigned short>(get_be(b, 2));
}

int32_t igetl_native(IHANDLE *h) {
  unsigned char b[4];
  getbytes(h, b, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(get_le(b, 4)));
}

int32_t igetl_reverse(IHANDLE *h) {
  unsigned char b[4];
  getbytes(h, b, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(get_be(b, 4)));
}

int64_t igetll_native(IHANDLE *h) {
  unsigned char b[8];
  getbytes(h, b, 8);
  return static_cast<int64_t>(get_le(b, 8));
}

int64_t igetll_reverse(IHANDLE *h) {
  unsigned char b[8];
  getbytes(h, b, 8);
  return static_cast<int64_t>(get_be(b, 8));
}

void iputsh_native(int value, IHANDLE *h) { putle(static_cast<uint16_t>(value), 2, h); }
void iputsh_reverse(int value, IHANDLE *h) { putbe(static_cast<uint16_t>(value), 2, h); }
void iputl_native(int32_t value, IHANDLE *h) { putle(static_cast<uint32_t>(value), 4, h); }
void iputl_reverse(int32_t value, IHANDLE *h) { putbe(static_cast<uint32_t>(value), 4, h); }
void iputll_native(int64_t value, IHANDLE *h) { putle(static_cast<uint64_t>(value), 8, h); }
void iputll_reverse(int64_t value, IHANDLE *h) { putbe(static_cast<uint64_t>(value), 8, h); }

// ---------------------------------------------------------------- names

namespace {

// Where a name resolves for iexist and igettime, in their order: 3 in the
// index (*entry set), 2 as written, 1 under ifile_prefix (*st filled for
// both), 0 nowhere.
int locate(const char *name, const char *who, const IndexEntry **entry, struct stat *st) {
  if (!name) return 0;
  if ((*entry = index_lookup(name, who))) return 3;
  if (strlen(name) < static_cast<size_t>(IFILE_PATHMAX) && statpath(name, st)) return 2;
  if (ifile_prefix) {
    char path[IFILE_PATHMAX];
    joinpath(path, ifile_prefix, name, who);
    if (statpath(path, st)) return 1;
  }
  return 0;
}

}  // namespace

int iexist(const char *name) {
  const IndexEntry *e = nullptr;
  struct stat st {};
  return locate(name, __func__, &e, &st);
}

long igettime(const char *name) {
  const IndexEntry *e = nullptr;
  struct stat st {};
  switch (locate(name, __func__, &e, &st)) {
    case 3: return e->time;
    case 0: return 0;
    default: return static_cast<long>(st.st_mtime);
  }
}

char *loadfile(const char *name, char *buffer) {
  if (!name) quil_panic("loadfile: NULL filename given", nullptr);
  size_t n = strlen(name);
  if (n >= static_cast<size_t>(IFILE_PATHMAX))
    quil_panic("loadfile: file name too long (over 1023 characters):", name);
  memcpy(buffer, name, n + 1);
  strslash(strlwr(buffer));
  return iexist(buffer) ? buffer : nullptr;
}

int fileexists(const char *name) {
  if (!name) quil_panic("fileexists: NULL filename given", nullptr);
  return iexist(name);
}

long filelength(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  return static_cast<long>(st.st_size);
}

// ---------------------------------------------------------------- index

int ifile_attach(const char *name, const char *container, int length, int offset) {
  if (!name || !container) return 0;
  struct stat st {};
  if (!statpath(container, &st)) return 0;

  std::string key = fold(name);
  size_t slot;
  auto it = g_byname.find(key);
  if (it != g_byname.end()) {
    slot = it->second;
  } else {
    if (g_index.size() + 1 > static_cast<size_t>(IFILE_MAXFILES))
      quil_panic("ifile_attach: Too many files", name);
    slot = g_index.size();
    g_index.emplace_back();
    g_byname[key] = slot;
    g_sorted = false;
  }
  IndexEntry &e = g_index[slot];
  e.name = name;
  e.offset = offset;
  e.length = length;
  e.container = container;
  e.time = static_cast<long>(st.st_mtime);

  // A designer replaces an archived file by dropping a newer copy beside the game.
  struct stat loose {};
  if (quil_devmode && statpath(name, &loose) && S_ISREG(loose.st_mode) &&
      loose.st_mtime > st.st_mtime && loose.st_size <= INT32_MAX) {
    e.container = name;
    e.offset = 0;
    e.length = static_cast<int32_t>(loose.st_size);
    e.time = static_cast<long>(loose.st_mtime);
  }
  return 1;
}

void ifile_hash() {
  std::stable_sort(g_index.begin(), g_index.end(), [](const IndexEntry &a, const IndexEntry &b) {
    return istricmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  rebuild_byname();
  g_sorted = true;
}

int ifile_count() { return static_cast<int>(g_index.size()); }

void ifile_clear_index() {
  // Swapped with empty ones, so the memory of a large index goes back too.
  std::vector<IndexEntry>().swap(g_index);
  std::unordered_map<std::string, size_t>().swap(g_byname);
  g_sorted = true;
}

const char *ifile_entryname(int i) {
  if (i < 0 || static_cast<size_t>(i) >= g_index.size()) return nullptr;
  return g_index[static_cast<size_t>(i)].name.c_str();
}
