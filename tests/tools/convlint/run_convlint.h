// Runs the built checker as a child process for the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
  std::string out;  // everything it wrote to standard output
  int status = -1;  // exit status, or 128 + signal number
};

// Runs convlint with `args` in `dir`, so that it prints the names as given.
// A non-zero `data_limit` (bytes) caps the memory the program may allocate.
// With `stdout_path`, standard output goes to that file instead of the pipe.
// With `range_bytes`, it cuts each file into ranges of about that many bytes
// (CONVLINT_RANGE_BYTES), so that small files take the paths of large ones.
RunResult run_convlint(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       long data_limit = 0, const char* stdout_path = nullptr,
                       const char* range_bytes = nullptr);
