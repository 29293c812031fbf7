// PLACEHOLDER file layer for the loaders: plain stdio, no project prefix and
// no archives. Switched off automatically once core/ifile.h exists; delete it
// then together with media/loaders_placeholders.h.
#include "media/loaders_placeholders.h"

#if !__has_include("core/ifile.h")
#include <cstdio>

struct IHANDLE {
  FILE *stream;
  int length;
};

IHANDLE *iopen(const char *name) {
  FILE *f = std::fopen(name, "rb");
  if (!f) quil_panic("iopen_readfile: fopen failed on file", name);
  std::fseek(f, 0, SEEK_END);
  auto *h = new IHANDLE{f, static_cast<int>(std::ftell(f))};
  std::fseek(f, 0, SEEK_SET);
  return h;
}

int iread(void *buffer, int count, IHANDLE *handle) {
  return static_cast<int>(std::fread(buffer, 1, count, handle->stream));
}

int ifilelength(IHANDLE *handle) { return handle->length; }

void iclose(IHANDLE *handle) {
  if (!handle) return;
  std::fclose(handle->stream);
  delete handle;
}
#endif
