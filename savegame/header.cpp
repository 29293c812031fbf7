// The slot header: its bytes, its reader, and the files of a slot.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/byteorder.h"
#include "core/saveatomic.h"
#include "mapfiles/mapfiles.h"
#include "savegame/savegame.h"

static_assert(sizeof("On 4/4/98 a Cessna citation was killed\x1a") == 40, "the cookie is 40 bytes");
const char SGHEADER_COOKIE[40] = "On 4/4/98 a Cessna citation was killed\x1a";

FILE *savefile_open(const char *path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  FILE *f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

namespace {

// The first bytes of a file; false when it cannot be opened.
bool read_head(const char *path, size_t max, std::string *bytes) {
  FILE *f = savefile_open(path);
  if (!f) return false;
  bytes->assign(max, '\0');
  size_t n = std::fread(bytes->data(), 1, max, f);
  std::fclose(f);
  bytes->resize(n);
  return true;
}

}  // namespace

std::string sgheader_bytes(int number, const char *title) {
  std::string out(SGHEADER_COOKIE, 40);
  unsigned char n[4];
  put_le32(n, static_cast<uint32_t>(number));
  out.append(reinterpret_cast<char *>(n), 4);
  std::string field(SG_TITLELEN, '\0');
  if (title) std::memcpy(field.data(), title, strnlen(title, SG_TITLELEN - 1));
  return out + field;
}

bool parse_sgheader(const std::string &bytes, std::string *title, int *number, std::string *why) {
  if (bytes.size() < 40 || std::memcmp(bytes.data(), SGHEADER_COOKIE, 40) != 0) {
    if (why) *why = "it is not a saved game's header: it does not start with the right cookie";
    return false;
  }
  if (bytes.size() < static_cast<size_t>(SGHEADER_SIZE)) {
    if (why) *why = "it is too short for a header (" + std::to_string(bytes.size()) + " bytes of 84)";
    return false;
  }
  if (number) *number = static_cast<int32_t>(get_le32(reinterpret_cast<const unsigned char *>(bytes.data()) + 40));
  char field[SG_TITLELEN + 1] = {};
  std::memcpy(field, bytes.data() + 44, SG_TITLELEN);
  if (title) *title = field;
  return true;
}

MwStatus write_sgheader(int slot, int number, const char *title) {
  const char *name = mapfile_name(0, slot, ".sav");
  if (!name) return MwStatus::failure("The saved game's header was not written: HOME is not set.");
  std::string bytes = sgheader_bytes(number, title);
  makepath(name);
  return save_atomic(name, bytes.data(), bytes.size());
}

char *read_sgheader(int slot, int *number) {
  static char title[SG_TITLELEN + 1];
  const char *name = mapfile_name(0, slot, ".sav");
  std::string bytes, text;
  if (!name || !read_head(name, SGHEADER_SIZE, &bytes)) return nullptr;
  int n = 0;
  if (!parse_sgheader(bytes, &text, &n, nullptr)) return nullptr;
  std::snprintf(title, sizeof title, "%s", text.c_str());
  if (number) *number = n;
  return title;
}

std::string savefile_name(const std::string &dir, int number, const char *ext) {
  const char *name = mapfile_name(number, 0, ext);
  std::string base = name ? name : "";
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  if (dir.empty()) return base;
  return dir.back() == '/' ? dir + base : dir + "/" + base;
}
