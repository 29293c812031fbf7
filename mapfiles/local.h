// Helpers shared by the map-file sources; not part of the interface.
#pragma once

#include <string>

#include "mapfiles/mapfiles.h"

// Opens the file called name where mapfile_where finds it, for reading; null
// when it is nowhere or cannot be opened. *opened (may be null) receives the
// path tried (the name itself when the file is nowhere).
IHANDLE *mapfile_open(const char *name, std::string *opened);

// The whole file called name, read as mapfile_open finds it; false when it
// is nowhere or cannot be opened.
bool mapfile_slurp(const char *name, std::string *bytes, std::string *opened);

// A fault with the framed report's two lines.
MapFault mapfault(MapFault::Form form, std::string message, std::string detail, std::string file,
                  int line = 0);

// Reports a problem that loading survives: text for the problem hook (the
// few words, without file and line), then Bug() with the system's full text.
void mapfiles_report(const std::string &file, int line, const char *text, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Squares of the current map, in 64 bits.
inline long long map_squares(const MAP *m) {
  return static_cast<long long>(m->width) * static_cast<long long>(m->height);
}

// Ends the editor with status 1 after a refused question or a logged
// fault: the screen goes back to text mode first, as for any fatal stop.
[[noreturn]] void mapfiles_exit();

// Waits for Y or N from the console's keys; true for y or Y. Without a
// keyboard there is no answer, which counts as no.
bool ask_yes();

// An IHANDLE whose bytes collect in memory, so that the byte-order writers
// can build a file that save_atomic then writes in one piece.
class MemFile {
 public:
  MemFile();
  ~MemFile();
  MemFile(const MemFile &) = delete;
  MemFile &operator=(const MemFile &) = delete;
  IHANDLE *handle() { return handle_; }
  // Closes the handle and returns everything written.
  std::string take();

 private:
  IHANDLE *handle_ = nullptr;
  char *data_ = nullptr;
  size_t size_ = 0;
};

// Appends one object's block to out.
void write_block(std::string &out, OBJECT *object);
