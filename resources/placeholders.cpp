// PLACEHOLDERS, to be deleted when the real definitions land:
//   PreScan_Characters, Parse_Characters -> resources/characters.cpp (world)
//   Parse_Scripts                        -> resources/scripts.cpp (compiler)
//   getnum4PE                            -> script function lookups (world)
// Until then the CHARACTERS and "scripts" sections are read by nobody and no
// tile can name a script function.
//
// Weak stand-ins for names of other folders (see placeholders.h); a real
// definition linked in replaces each of them:
//   imgcachedir, Plot, WaitForKey, zarcon_colour -> media
//   skip_unk, fixwalls                            -> core/settings (startup)
//   save_rle_sprite, load_rle_sprite              -> core sprite cache files

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "resources/placeholders.h"
#include "resources/resources.h"

void PreScan_Characters(long first, long last) {
  ilog_printf("    (placeholder) CHARACTERS section not read yet\n");
}

void Parse_Characters(long first, long last) {}

void Parse_Scripts(long first, long last) {
  ilog_printf("    (placeholder) scripts section not compiled yet\n");
}

int getnum4PE(const char *name) { return -1; }

__attribute__((weak)) char imgcachedir[PLACEHOLDER_IMGCACHEDIR_SIZE];
__attribute__((weak)) void Plot(int n) {}
__attribute__((weak)) int WaitForKey() { return 0; }
__attribute__((weak)) void zarcon_colour(int r, int g, int b) {}
__attribute__((weak)) int skip_unk = 0;
__attribute__((weak)) int fixwalls = 1;

namespace {

bool put32(FILE *f, int32_t v) {
  unsigned char b[4];
  for (int i = 0; i < 4; i++) b[i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
  return fwrite(b, 1, 4, f) == 4;
}

bool get32(FILE *f, int32_t *v) {
  unsigned char b[4];
  if (fread(b, 1, 4, f) != 4) return false;
  *v = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

}  // namespace

__attribute__((weak)) int save_rle_sprite(const RLE_SPRITE *s, const char *path, int extra) {
  FILE *f = fopen(path, "wb");
  if (!f) {
    makepath(path);
    f = fopen(path, "wb");
  }
  if (!f) return 0;
  bool ok = put32(f, s->size) && put32(f, s->color_depth) && put32(f, s->w) && put32(f, s->h) &&
            fwrite(s->dat, 1, s->size, f) == static_cast<size_t>(s->size) && put32(f, extra);
  return fclose(f) == 0 && ok;
}

__attribute__((weak)) RLE_SPRITE *load_rle_sprite(const char *path, int *extra) {
  FILE *f = fopen(path, "rb");
  if (!f) return nullptr;
  struct stat st;
  int32_t size, depth, w, h, e;
  RLE_SPRITE *s = nullptr;
  if (fstat(fileno(f), &st) == 0 && get32(f, &size) && get32(f, &depth) && get32(f, &w) &&
      get32(f, &h) && size > 0 && w > 0 && h > 0 && st.st_size == 16L + size + 4) {
    s = static_cast<RLE_SPRITE *>(malloc(sizeof(RLE_SPRITE) + size));
    s->size = size;
    s->color_depth = depth;
    s->w = w;
    s->h = h;
    if (fread(s->dat, 1, size, f) != static_cast<size_t>(size) || !get32(f, &e)) {
      free(s);
      s = nullptr;
    } else if (extra) {
      *extra = e;
    }
  }
  fclose(f);
  return s;
}
