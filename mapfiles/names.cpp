// Map file names and where they lie. Reading and saving decide by the same
// search, so that whatever a save writes is what the next read finds.
#include <sys/stat.h>

#include <cstring>

#include "mapfiles/local.h"

namespace {

bool is_loose(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool fits(const std::string &path) { return path.size() < static_cast<size_t>(IFILE_PATHMAX); }

}  // namespace

char *mapfile_name(int number, int slot, const char *ext) {
  char *name = makemapname(number, slot, ext);
  if (!name) return nullptr;
  char *base = strrchr(name, '/');
  strlwr(base ? base + 1 : name);
  return name;
}

MapWhere mapfile_where(const char *name, std::string *path) {
  if (!name || !*name) return MAP_NOWHERE;
  std::string found;
  MapWhere where = MAP_NOWHERE;
  if (name[0] == '/') {
    if (is_loose(name)) {
      found = name;
      where = MAP_WORKDIR;
    }
  } else if (ifile_count() > 0 && iexist(name) == 3) {
    // iopen looks in the archive index first (where, in developer mode, a
    // newer loose copy has taken its member's place).
    found = name;
    where = MAP_ARCHIVE;
  } else if (ifile_prefix && is_loose(std::string(ifile_prefix) + name) &&
             fits(std::string(ifile_prefix) + name)) {
    found = std::string(ifile_prefix) + name;
    where = MAP_PROJECT;
  } else if (is_loose(name) && fits(name)) {
    found = name;
    where = MAP_WORKDIR;
  }
  if (path) *path = found;
  return where;
}

std::string mapfile_savepath(const char *name) {
  std::string path;
  switch (mapfile_where(name, &path)) {
    case MAP_PROJECT:
    case MAP_WORKDIR:
      return path;
    case MAP_ARCHIVE: {
      // A loose copy replaces an archive member when it lies at the member's
      // own name (relative to the game directory) and is newer, as a save
      // makes it: the project directory for a member stored under it, else
      // the working directory.
      std::string prefixed = ifile_prefix ? std::string(ifile_prefix) + name : std::string();
      if (!prefixed.empty() && fits(prefixed) && iexist(prefixed.c_str()) == 3) return prefixed;
      return name;
    }
    case MAP_NOWHERE:
      break;
  }
  return name;
}

IHANDLE *mapfile_open(const char *name, std::string *opened) {
  std::string path;
  MapWhere where = mapfile_where(name, &path);
  if (opened) *opened = path.empty() ? std::string(name ? name : "") : path;
  if (where == MAP_NOWHERE) return nullptr;
  if (where == MAP_ARCHIVE) return iopen(name);
  FILE *fp = fopen(path.c_str(), "rb");
  if (!fp) return nullptr;
  struct stat st {};
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    fclose(fp);
    return nullptr;
  }
  IHANDLE *h = static_cast<IHANDLE *>(M_get(1, sizeof(IHANDLE)));
  h->stream = fp;
  h->length = static_cast<int32_t>(st.st_size);
  h->base = 0;
  h->name = static_cast<char *>(M_get(static_cast<long>(path.size() + 1), 1));
  memcpy(h->name, path.c_str(), path.size());
  h->writing = 0;
  return h;
}

bool mapfile_slurp(const char *name, std::string *bytes, std::string *opened) {
  IHANDLE *h = mapfile_open(name, opened);
  if (!h) return false;
  bytes->assign(static_cast<size_t>(ifilelength(h)), '\0');
  int got = bytes->empty() ? 0 : iread(bytes->data(), static_cast<int>(bytes->size()), h);
  iclose(h);
  if (got < 0) got = 0;
  bytes->resize(static_cast<size_t>(got));
  return true;
}
