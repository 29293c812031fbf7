// Cache files of converted sprites, so that pictures need converting only
// when their source changes. One file holds one Allegro run-length sprite
// (numbers 32-bit little-endian):
//
//   0  size S of the run-length data (above 0)     8  width
//   4  colour depth in bits                       12  height
//  16  S bytes of run-length data             16 + S  extra value
//
// A cache file can be damaged (truncated by a crash, written by another
// build): load_rle_sprite then reports it missing, so the sprite is simply
// converted again. Besides the sizes, the run-length data itself is walked
// once, because drawing follows it blindly: a row that never ends would
// read past the sprite.
#include "core/byteorder.h"
#include "core/quillib.h"

#include <allegro.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long CACHE_HEADER = 16;
constexpr long CACHE_TRAILER = 4;

bool get32(FILE *fp, int32_t *v) {
  unsigned char b[4];
  if (fread(b, 1, 4, fp) != 4) return false;
  *v = static_cast<int32_t>(get_le32(b));
  return true;
}

// Width in bytes of one count or pixel, and the end-of-row marker, by depth.
bool rle_units(int depth, int *unit, uint32_t *eol) {
  switch (depth) {
    case 8: *unit = 1; *eol = 0; return true;
    case 15: *unit = 2; *eol = MASK_COLOR_15; return true;
    case 16: *unit = 2; *eol = MASK_COLOR_16; return true;
    case 24: *unit = 4; *eol = MASK_COLOR_24; return true;
    case 32: *unit = 4; *eol = MASK_COLOR_32; return true;
    default: return false;
  }
}

// True when every row of the data ends inside it and stays within the width.
bool rle_wellformed(const unsigned char *p, long size, int depth, int w, int h) {
  int unit;
  uint32_t eol;
  if (!rle_units(depth, &unit, &eol)) return false;
  long at = 0;
  for (int y = 0; y < h; y++) {
    long x = 0;
    for (;;) {
      if (at + unit > size) return false;
      uint32_t raw = 0;
      memcpy(&raw, p + at, static_cast<size_t>(unit));  // data is in the machine's order
      at += unit;
      if (raw == eol) break;
      long count = unit == 1 ? static_cast<signed char>(raw)
                 : unit == 2 ? static_cast<int16_t>(raw)
                             : static_cast<int32_t>(raw);
      if (count > 0) {
        if (count > w - x || at + count * unit > size) return false;
        at += count * unit;
        x += count;
      } else {
        if (-count > w - x) return false;
        x -= count;
      }
    }
  }
  return true;
}

}  // namespace

size_t rle_sprite_file_size(const RLE_SPRITE *sprite) {
  if (!sprite || sprite->size <= 0) return 0;
  return static_cast<size_t>(CACHE_HEADER + sprite->size + CACHE_TRAILER);
}

void rle_sprite_file(const RLE_SPRITE *sprite, int extra, unsigned char *out) {
  put_le32(out, static_cast<uint32_t>(sprite->size));
  put_le32(out + 4, static_cast<uint32_t>(sprite->color_depth));
  put_le32(out + 8, static_cast<uint32_t>(sprite->w));
  put_le32(out + 12, static_cast<uint32_t>(sprite->h));
  memcpy(out + CACHE_HEADER, sprite->dat, static_cast<size_t>(sprite->size));
  put_le32(out + CACHE_HEADER + sprite->size, static_cast<uint32_t>(extra));
}

int save_rle_file(const char *path, const unsigned char *data, size_t size) {
  if (!path || !data || size == 0) return 0;
  FILE *fp = fopen(path, "wb");
  if (!fp) {
    makepath(path);
    fp = fopen(path, "wb");
    if (!fp) return 0;
  }
  bool ok = fwrite(data, 1, size, fp) == size;
  if (fclose(fp) != 0) ok = false;
  // A half-written cache would only be refused later; leave none behind.
  if (!ok) unlink(path);
  return ok ? 1 : 0;
}

int save_rle_sprite(const RLE_SPRITE *sprite, const char *path, int extra) {
  size_t size = rle_sprite_file_size(sprite);
  if (size == 0 || !path) return 0;
  unsigned char *bytes = static_cast<unsigned char *>(malloc(size));
  if (!bytes) return 0;
  rle_sprite_file(sprite, extra, bytes);
  int ok = save_rle_file(path, bytes, size);
  free(bytes);
  return ok;
}

RLE_SPRITE *load_rle_sprite(const char *path, int *extra) {
  if (!path) return nullptr;
  FILE *fp = fopen(path, "rb");
  if (!fp) return nullptr;
  struct stat st {};
  int32_t size = 0, depth = 0, w = 0, h = 0, value = 0;
  RLE_SPRITE *s = nullptr;
  if (fstat(fileno(fp), &st) != 0 || !get32(fp, &size) || !get32(fp, &depth) || !get32(fp, &w) ||
      !get32(fp, &h))
    goto fail;
  if (size <= 0 || w < 0 || h < 0 || CACHE_HEADER + size + CACHE_TRAILER > st.st_size) goto fail;
  // Allegro frees a run-length sprite with free(), so it must come from malloc.
  s = static_cast<RLE_SPRITE *>(malloc(sizeof(RLE_SPRITE) + static_cast<size_t>(size)));
  if (!s) goto fail;
  s->w = w;
  s->h = h;
  s->color_depth = depth;
  s->size = size;
  if (fread(s->dat, 1, static_cast<size_t>(size), fp) != static_cast<size_t>(size) || !get32(fp, &value))
    goto fail;
  if (!rle_wellformed(reinterpret_cast<const unsigned char *>(s->dat), size, depth, w, h)) goto fail;
  fclose(fp);
  if (extra) *extra = value;
  return s;

fail:
  free(s);
  fclose(fp);
  return nullptr;
}
