// Atomic saves: temporary file, fsync, rename (see saveatomic.h).
#include "core/saveatomic.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int (*save_atomic_fault)(SaveStep step, size_t offset) = nullptr;

namespace {

// The errno a test asks this step to fail with, or 0.
int injected(SaveStep step, size_t offset = 0) { return save_atomic_fault ? save_atomic_fault(step, offset) : 0; }

MwStatus failed(const char *path, const char *what, int err) {
  return MwStatus::failure(std::string("Could not save ") + path + ": " + what + ": " + strerror(err));
}

// The directory part of path, for syncing the rename; "." for a bare name.
std::string directory_of(const char *path) {
  const char *slash = strrchr(path, '/');
  if (!slash) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<size_t>(slash - path));
}

int write_all(int fd, const unsigned char *data, size_t size) {
  for (size_t done = 0; done < size;) {
    if (int err = injected(SaveStep::write, done)) return err;
    size_t piece = size - done < SAVE_ATOMIC_CHUNK ? size - done : SAVE_ATOMIC_CHUNK;
    ssize_t put = write(fd, data + done, piece);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return ENOSPC;  // no progress and no error: the device is full
    done += static_cast<size_t>(put);
  }
  return 0;
}

}  // namespace

MwStatus save_atomic(const char *path, const void *data, size_t size) {
  if (!path || !*path) return MwStatus::failure("Could not save: no file name given");
  if (!data && size) return MwStatus::failure(std::string("Could not save ") + path + ": no data");
  const std::string tmp = std::string(path) + ".tmp";

  // A leftover from a save that was killed half-way; if it is a link, this
  // removes the link, never what it points at.
  unlink(tmp.c_str());

  struct stat old;
  const bool had_old = stat(path, &old) == 0 && S_ISREG(old.st_mode);

  int err = injected(SaveStep::open);
  int fd = -1;
  if (!err) {
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) err = errno;
  }
  if (err) return failed(path, "cannot create the temporary file", err);
  if (had_old) fchmod(fd, old.st_mode & 07777);  // best effort: a save should not change who may read the file

  const char *what = nullptr;
  if ((err = write_all(fd, static_cast<const unsigned char *>(data), size))) {
    what = "write failed";
  } else if ((err = injected(SaveStep::fsync)) || (fsync(fd) != 0 && (err = errno))) {
    what = "flush to disk failed";
  }
  // Close even after an error; on some file systems close reports the write
  // error that write itself did not.
  int close_err = injected(SaveStep::close);
  if (close(fd) != 0 && !close_err) close_err = errno;
  if (!what && close_err) {
    what = "write failed";
    err = close_err;
  }
  if (!what && ((err = injected(SaveStep::rename)) || (rename(tmp.c_str(), path) != 0 && (err = errno)))) {
    what = "cannot replace the file";
  }
  if (what) {
    unlink(tmp.c_str());
    return failed(path, what, err);
  }

  // The rename is only durable once the directory is on disk too. The new
  // file is already in place, so a failure here is not reported as a lost save.
  int dir = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return MwStatus::success();
}
