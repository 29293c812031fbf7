// A real temporary directory that file-layer tests run inside. The test runs inside it
// (the current directory is switched and restored) and the file layer's
// global state is reset on both sides, so tests do not see each other.
#pragma once

#include <string>

class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir &) = delete;
  WorkDir &operator=(const WorkDir &) = delete;

  const std::string &path() const { return path_; }
  // Writes bytes to a file relative to the directory, creating parents.
  void write(const std::string &rel, const std::string &bytes) const;
  // Sets a file's modification time (seconds since the epoch).
  void touch(const std::string &rel, long when) const;

 private:
  std::string path_;
  std::string oldcwd_;
};

// The whole content of a file, or "<missing>".
std::string slurp(const std::string &path);
