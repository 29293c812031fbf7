// Temporary copies of project files, for library loaders that can only
// open a real path (the file may lie inside an archive).
#include "core/quillib.h"

#include <allegro.h>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

int iload_tempfile(const char *name, char *out) {
  char resolved[IFILE_PATHMAX];
  if (!name || !loadfile(name, resolved)) return 0;

  IHANDLE *h = iopen(resolved);
  const int length = ifilelength(h);
  char *data = static_cast<char *>(M_get(static_cast<long>(length) + 1, 1));  // length may be INT32_MAX
  const int got = iread(data, length, h);
  iclose(h);

  char tmpl[] = "/tmp/ZAXXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) {
    M_free(data);
    return 0;
  }
  bool ok = got == length;
  for (int done = 0; ok && done < got;) {
    ssize_t put = write(fd, data + done, static_cast<size_t>(got - done));
    if (put <= 0) ok = false;
    else done += static_cast<int>(put);
  }
  if (close(fd) != 0) ok = false;
  M_free(data);
  // A short copy would hand the loader a damaged file under a good name.
  if (!ok) {
    unlink(tmpl);
    return 0;
  }
  memcpy(out, tmpl, sizeof tmpl);
  return 1;
}

DATAFILE *iload_datafile(const char *name) {
  char path[IFILE_PATHMAX];
  if (!iload_tempfile(name, path)) quil_panic("iload_datafile: could not make temp file for font", name);
  DATAFILE *d = load_datafile(path);
  unlink(path);
  return d;
}
