// Boot log, fatal reports and the non-fatal Bug() report.
#include "core/quillib.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

ilog_printer ilog_printf = ilog_text;
int buggy = 0;
void (*quil_userexitfunction)() = nullptr;
void (*quil_bugconsole)(const char *message) = nullptr;
void (*quil_fatalhook)(QuilReport report, const char *message, const char *detail) = nullptr;

namespace {

char *logpath = nullptr;
// Set by the first quil_panic and never cleared, so a second one raised during its cleanup or
// logging takes the short way out.
int panicking = 0;

// The frame is 79 characters wide; the text line overprints its left part
// on a terminal thanks to the carriage return.
const char frame_blank[] =
    "*                                                                             *\r";
const char frame_close[] =
    "*******************************************************************************\n\n\n";

// Formats in two passes, one to measure and one to write. The first pass uses up its va_list,
// hence the copy. A formatting error gives an empty string.
std::string vformat(const char *fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  vsnprintf(out.data(), out.size() + 1, fmt, ap);
  return out;
}

// Opens and closes the log for each piece of text, so what was written survives a later crash. If
// the open fails inside quil_panic, the nested panic prints to the terminal and exits instead of
// looping.
void append_to_log(const std::string &text) {
  FILE *fp = fopen(logpath, "a");
  if (!fp) quil_panic("Could not append to log file", logpath);
  fwrite(text.data(), 1, text.size(), fp);
  fclose(fp);
}

void print_frame(const char *title, const char *message, const char *detail) {
  std::string open = std::string("* ") + title + ": ";
  // Pads the top line to the frame's 79 columns: "* PANIC: " takes 9, so 70 stars follow. The
  // title must leave the prefix no longer than 79.
  open.append(79 - open.size(), '*');
  printf("%s\n", open.c_str());
  printf("%s* %s\n", frame_blank, message ? message : "");
  if (detail) printf("%s* %s\n", frame_blank, detail);
  fputs(frame_close, stdout);
  fflush(stdout);
}

}  // namespace

const char *ilog_start(const char *newpath, const char *oldpath) {
  if (logpath) quil_panic("Bootlog already started", nullptr);
  ilog_printf = ilog_text;
  remove(oldpath);
  // Moves the last run's log aside, so that appending starts a fresh file. Failure is ignored, as
  // on a first run with no log yet.
  rename(newpath, oldpath);
  logpath = strdup(newpath);
  return logpath;
}

const char *ilog_path() { return logpath; }

int ilog_text(const char *fmt, ...) {
  if (!logpath) quil_panic("ilog_text() - Missing call to ilog_start", nullptr);
  va_list ap;
  va_start(ap, fmt);
  std::string text = vformat(fmt, ap);
  va_end(ap);
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
  append_to_log(text);
  return static_cast<int>(text.size());
}

int ilog_quiet(const char *fmt, ...) {
  // Before ilog_start the text is dropped without an error, which lets quil_panic log at any time.
  if (!logpath) return 0;
  va_list ap;
  va_start(ap, fmt);
  std::string text = vformat(fmt, ap);
  va_end(ap);
  append_to_log(text);
  return static_cast<int>(text.size());
}

void ilog_stop() {
  free(logpath);
  logpath = nullptr;
}

void quil_fatal(QuilReport report, bool userexit, const char *message, const char *detail) {
  if (quil_fatalhook) quil_fatalhook(report, message, detail);
  if (report == QuilReport::panic) {
    // A panic raised while the last one is being reported (by the exit hook,
    // or by the log it is copied to) must not start the report over.
    if (panicking) {
      printf("Panic Panic\n");
      printf("%s\n", message ? message : "");
      if (detail) printf("%s\n", detail);
      fflush(stdout);
      exit(1);
    }
    panicking = 1;
  }
  if (userexit && quil_userexitfunction) quil_userexitfunction();

  switch (report) {
    case QuilReport::panic:
      printf("(!)\n");
      print_frame("PANIC", message, detail);
      // Message and detail are literal text: never let a '%' in them act as a format.
      ilog_quiet("PANIC:\n");
      ilog_quiet("\n");
      ilog_quiet("%s", message ? message : "");
      ilog_quiet("\n");
      if (detail) ilog_quiet("%s", detail);
      ilog_quiet("\n");
      if (getenv("SUPERPANIC")) quil_superpanic();
      break;
    case QuilReport::safepanic:
      print_frame("SAFEPANIC", message, detail);
      break;
    case QuilReport::plain:
      for (const char *text : {message, detail}) {
        if (!text) continue;
        ilog_quiet("%s", text);
        fputs(text, stdout);
      }
      break;
    case QuilReport::shown:
      break;
  }
  fflush(stdout);
  exit(1);
}

void quil_panic(const char *message, const char *detail) { quil_fatal(QuilReport::panic, true, message, detail); }

void quil_safepanic(const char *message, const char *detail) {
  quil_fatal(QuilReport::safepanic, false, message, detail);
}

void quil_superpanic() {
  fprintf(stderr, "Causing an exception...\n");
  raise(SIGTRAP);
}

void quil_complain(const char *text) {
  printf("%s\n", text);
  printf("Press enter to continue.\n");
  fflush(stdout);
  getchar();
}

const char *quil_get_version() { return "V1.21 (built " __DATE__ " at " __TIME__ ")"; }

void Bug(const char *fmt, ...) {
  char message[4096];
  va_list ap;
  va_start(ap, fmt);
  // Longer reports are cut to 4095 characters.
  vsnprintf(message, sizeof message, fmt, ap);
  va_end(ap);
  ilog_quiet("BUG: %s", message);
  // Without a console the report lives in the log alone; buggy still tells
  // the user at exit to look there.
  if (quil_bugconsole) quil_bugconsole(message);
  buggy = 1;
}
