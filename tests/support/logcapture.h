// The printers tests install in the system's printf-style hooks (ilog_printf
// and kin): ones that capture what is printed through the progress printer,
// as distinct from what is only logged quietly, sharing one capture buffer,
// and ones that pass it straight on to stdout or stderr.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/quillib.h"

namespace testutil {

// Everything the capture printers have collected since it was last cleared.
inline std::string &log_captured() {
  static std::string text;
  return text;
}

inline void log_append(const char *fmt, va_list ap, bool echo) {
  va_list again;
  va_copy(again, ap);
  char small[1024];
  int n = vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  std::string piece;
  if (static_cast<size_t>(n) < sizeof small) {
    piece.assign(small, static_cast<size_t>(n));
  } else {
    piece.resize(static_cast<size_t>(n) + 1);
    vsnprintf(piece.data(), piece.size(), fmt, again);
    piece.resize(static_cast<size_t>(n));
  }
  va_end(again);
  log_captured() += piece;
  if (echo) fputs(piece.c_str(), stderr);
}

// A progress printer that appends to log_captured().
inline int log_capture_printer(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const size_t before = log_captured().size();
  log_append(fmt, ap, false);
  va_end(ap);
  return static_cast<int>(log_captured().size() - before);
}

// The same, also copying each piece to stderr (death tests match stderr).
inline int log_capture_echo_printer(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const size_t before = log_captured().size();
  log_append(fmt, ap, true);
  va_end(ap);
  return static_cast<int>(log_captured().size() - before);
}

// Printers that pass every piece straight through, for the hooks of a child
// process whose output a death test or a pipe reads.
inline int print_to_stderr(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vfprintf(stderr, fmt, ap);
  va_end(ap);
  return n;
}

inline int print_to_stdout(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vprintf(fmt, ap);
  va_end(ap);
  return n;
}

// While alive, ilog_printf collects into an emptied log_captured(); the
// printer before it is put back afterwards.
class LogCapture {
 public:
  LogCapture() : saved_(ilog_printf) {
    log_captured().clear();
    ilog_printf = log_capture_printer;
  }
  ~LogCapture() { ilog_printf = saved_; }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;
  const std::string &text() const { return log_captured(); }

 private:
  ilog_printer saved_;
};

}  // namespace testutil
