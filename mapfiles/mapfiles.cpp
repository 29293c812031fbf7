// What the map-file readers and writers share: the cookies, the globals, the
// ways a fault stops the editor and a survived problem is reported, and the
// in-memory file the writers build.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mapfiles/local.h"
#include "media/media.h"

// ORDER: each cookie is its text, byte 0x1A and byte 0x00 (40 bytes).
const char MAP_COOKIE[40] = "On 25 November '97 an F15 was murdered\x1a";
const char MZ1_COOKIE[] = "On Wed 18 Feb 1998 a B-1B was murdered.";
const char MZ2_COOKIE[40] = "Two F16s were murdered on 7,8 Jan 1998\x1a";
const char MZ3_COOKIE[40] = "Weep for the MiG29s murdered in Kosovo\x1a";
const char LSD_COOKIE[40] = "On 4/4/98 a Cessna 172 was also slain \x1a";

unsigned char MZ1_SavingGame;
unsigned char change_map;
int new_x, new_y;
void (*mapfiles_problem)(const char *file, int line, const char *text);

MapFault mapfault(MapFault::Form form, std::string message, std::string detail, std::string file,
                  int line) {
  MapFault f;
  f.form = form;
  f.message = std::move(message);
  f.detail = std::move(detail);
  f.file = std::move(file);
  f.line = line;
  return f;
}

void mapfiles_stop(const MapFault &fault) {
  if (fault.form == MapFault::LOGEXIT) {
    ilog_printf("%s", fault.message.c_str());
    mapfiles_exit();
  }
  quil_panic(fault.message.c_str(), fault.detail.empty() ? nullptr : fault.detail.c_str());
}

void mapfiles_report(const std::string &file, int line, const char *text, const char *fmt, ...) {
  if (mapfiles_problem) mapfiles_problem(file.c_str(), line, text);
  char message[4096];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(message, sizeof message, fmt, ap);
  va_end(ap);
  Bug("%s", message);
}

void mapfiles_exit() { quil_fatal(QuilReport::shown, true, nullptr, nullptr); }

bool ask_yes() {
  int k = WaitForAscii();
  return k == 'y' || k == 'Y';
}

MemFile::MemFile() {
  FILE *fp = open_memstream(&data_, &size_);
  if (!fp) quil_panic("MemFile: out of memory", nullptr);
  handle_ = static_cast<IHANDLE *>(M_get(1, sizeof(IHANDLE)));
  handle_->stream = fp;
  handle_->writing = 1;
}

MemFile::~MemFile() {
  if (handle_) iclose(handle_);
  free(data_);
}

std::string MemFile::take() {
  if (handle_) {
    iclose(handle_);
    handle_ = nullptr;
  }
  std::string out(data_ ? data_ : "", size_);
  free(data_);
  data_ = nullptr;
  size_ = 0;
  return out;
}
