// The checks of the start-up road that stand between its steps. They are
// kept apart from main() so that each can be exercised on its own.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/quillib.h"
#include "startup/startup.h"

const char *const startup_kernel_version = "0.81";

char *startup_makepath(char *out, bool logged, const char *what, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(out, STARTUP_PATH_MAX + 1, fmt, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, even when it had to cut it, so a result of
  // STARTUP_PATH_MAX still fits with its terminator and one more means truncation; a negative
  // result is a formatting error.
  if (n < 0 || n > STARTUP_PATH_MAX) {
    std::string message = std::string("Path too long for ") + what;
    std::string detail = "At most " + std::to_string(STARTUP_PATH_MAX) + " characters are allowed.";
    if (logged) quil_panic(message.c_str(), detail.c_str());
    quil_safepanic(message.c_str(), detail.c_str());
  }
  return out;
}

// Passes the pointer through so that main can wrap each create_bitmap_ex call; it reports through
// quil_panic, so it belongs after ilog_start.
BITMAP *startup_require_bitmap(BITMAP *bitmap, const char *message) {
  if (!bitmap) quil_panic(message, nullptr);
  return bitmap;
}

BITMAP *startup_load_picture(const char *name, BITMAP *(*loader)(const char *path)) {
  char path[STARTUP_PATH_MAX + 1];
  // loadfile writes the resolved path that loader then opens, while both reports show the name as
  // the caller gave it.
  if (!loadfile(name, path)) quil_panic("Could not find file", name);
  BITMAP *picture = loader(path);
  if (!picture) quil_panic("Could not load file", name);
  return picture;
}

void startup_check_resource_file() {
  if (!fileexists("resource.txt"))
    quil_panic("Resource file 'resource.txt' not found..", "Run the editor in the directory containing your .map files");
}

// main calls this between LoadResources and map loading, with TItot as the count; 1 is the lowest
// that passes.
void startup_check_tiles(int tiles) {
  if (tiles < 1) quil_panic("No tiles were defined", "Check 'section: tiles' in resource.txt");
}
