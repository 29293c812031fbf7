/*
 * Moves the whole process into a fresh directory and back. The constructor remembers the old
 * directory before it switches, and the destructor returns there before it deletes the tree. The
 * file layer is reset at both ends, since its settings are global.
 */
#include "core/workdir.h"

#include "core/quillib.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

int remove_one(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

void reset_file_layer() {
  ifile_reset();
  ifile_prefix = nullptr;
  quil_devmode = 0;
  datafile_warning = 0;
}

}  // namespace

WorkDir::WorkDir() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) throw std::runtime_error("getcwd");
  oldcwd_ = buf;
  const char *tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mwcore.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so tmpl holds the real path afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
  reset_file_layer();
}

WorkDir::~WorkDir() {
  reset_file_layer();
  if (chdir(oldcwd_.c_str()) != 0) perror("chdir");
  // FTW_DEPTH visits contents before their directory, so remove() finds it empty; FTW_PHYS does
  // not follow symbolic links.
  nftw(path_.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

void WorkDir::write(const std::string &rel, const std::string &bytes) const {
  std::string full = path_ + "/" + rel;
  makepath(full.c_str());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void WorkDir::touch(const std::string &rel, long when) const {
  std::string full = path_ + "/" + rel;
  struct timeval tv[2] = {{when, 0}, {when, 0}};
  utimes(full.c_str(), tv);
}

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
