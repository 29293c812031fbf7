// Per-user directories, map file names and saved-game slots.
//
// Everything here works on the file system directly (mkdir, opendir,
// unlink, plain byte copies): no path ever reaches a shell, so a project or
// home directory with odd characters in its name cannot run anything.
#include "core/quillib.h"
#include "core/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int COPY_BLOCK = 4096;

// Formats into a rotating buffer; a text that does not fit is refused.
template <typename... Args>
char *rotating(const char *who, const char *detail, const char *fmt, Args... args) {
  char *buf = strLocalBuf();
  int n = snprintf(buf, QUIL_BUFSIZE, fmt, args...);
  if (n < 0 || n >= QUIL_BUFSIZE) {
    std::string msg = std::string(who) + ": name too long:";
    quil_panic(msg.c_str(), detail);
  }
  return buf;
}

bool is_regular(const std::string &path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies src to dst in blocks; false (and no partial dst left) on failure.
bool copy_fd(int in, int out) {
  char block[COPY_BLOCK];
  for (;;) {
    ssize_t got = read(in, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, block + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

}  // namespace

char *ihome(char *buffer) {
  const char *home = getenv("HOME");
  if (!home) home = ".";
  std::string dir = std::string(home) + "/.zar";
  if (dir.size() + 1 >= static_cast<size_t>(IFILE_PATHMAX))
    quil_panic("ihome: home directory path too long (over 1023 characters):", home);
  mkdir(dir.c_str(), 0700);
  dir += "/";
  memcpy(buffer, dir.c_str(), dir.size() + 1);
  return buffer;
}

int cpfile(const char *destdir, const char *srcdir, const char *name) {
  std::string dst = std::string(destdir) + name;
  std::string src = std::string(srcdir) + name;
  struct stat st {};
  if (stat(dst.c_str(), &st) == 0) return 0;
  int in = open(src.c_str(), O_RDONLY);
  if (in < 0) return 1;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return 1;
  }
  int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (out < 0) {
    close(in);
    return 2;
  }
  bool ok = copy_fd(in, out);
  close(in);
  if (close(out) != 0) ok = false;
  if (!ok) {
    unlink(dst.c_str());
    return 2;
  }
  return 0;
}

void makepath(const char *path) {
  if (!path) return;
  std::string p(path);
  for (char &c : p)
    if (c == '\\') c = '/';
  for (size_t i = 1; i < p.size(); i++) {
    if (p[i] != '/') continue;
    mkdir(p.substr(0, i).c_str(), 0700);
  }
}

char *clean_path(char *path) {
  if (!path || !projectname[0]) return nullptr;
  auto norm = [](std::string s) {
    strslash(strlwr(s.data()));
    return s;
  };
  std::string hay = norm(std::string("/") + path);
  std::string needle = norm(std::string("/") + projectname + "/");
  size_t at = hay.find(needle);
  if (at == std::string::npos) return nullptr;
  // hay has one extra leading byte, so the rest of path starts one earlier.
  size_t from = at + needle.size() - 1;
  memmove(path, path + from, strlen(path + from) + 1);
  return path;
}

char *getsavegamedir(int slot) {
  const char *home = getenv("HOME");
  if (!home) return nullptr;
  return rotating("getsavegamedir", home, "%s/.zarsaves/%s/slot%02d/", home, projectname, slot);
}

char *makemapname(int mapno, int slot, const char *ext) {
  if (!ext) ext = "";
  if (slot == 0) return rotating("makemapname", ext, "%s%04d%s", projectname, mapno, ext);
  const char *dir = getsavegamedir(slot);
  if (!dir) return nullptr;
  char *name = rotating("makemapname", dir, "%s%s%04d%s", dir, projectname, mapno, ext);
  return strslash(name);
}

int makesavegamedir(int slot) {
  const char *home = getenv("HOME");
  if (!home) return 0;
  std::string base = std::string(home) + "/.zarsaves";
  mkdir(base.c_str(), 0700);
  base += std::string("/") + projectname;
  mkdir(base.c_str(), 0700);
  char tail[32];
  snprintf(tail, sizeof tail, "/slot%02d", slot);
  base += tail;
  mkdir(base.c_str(), 0700);

  // Every entry but a directory goes, links included: a link left in the
  // slot would make the next save write through it to wherever it points.
  if (DIR *d = opendir(base.c_str())) {
    while (struct dirent *e = readdir(d)) {
      std::string f = base + "/" + e->d_name;
      struct stat st {};
      if (lstat(f.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(f.c_str());
    }
    closedir(d);
  }
  return 1;
}

void copysavegamedir(int srcslot, int destslot) {
  const char *s = getsavegamedir(srcslot);
  const char *d = getsavegamedir(destslot);
  if (!s || !d) return;
  std::string srcdir = s, dstdir = d;
  ilog_quiet("Try to copy: %s %s\n", (srcdir + "*").c_str(), dstdir.c_str());
  // Copying a slot onto itself would truncate every file before reading it.
  if (srcslot == destslot) return;

  DIR *dir = opendir(srcdir.c_str());
  if (!dir) return;
  while (struct dirent *e = readdir(dir)) {
    std::string from = srcdir + e->d_name;
    if (!is_regular(from)) continue;
    std::string to = dstdir + e->d_name;
    int in = open(from.c_str(), O_RDONLY);
    if (in < 0) {
      ilog_quiet("COPY: sourcename: can't open '%s'\n", from.c_str());
      continue;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
      ilog_quiet("COPY: destname: can't create '%s'\n", to.c_str());
      close(in);
      continue;
    }
    copy_fd(in, out);
    close(in);
    close(out);
  }
  closedir(dir);
}
