// Darkening primitives, their tables and the light preview. See lighting.h
// for the contract; the notes here are about how.

#include "media/lighting.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/quillib.h"

COLOR_MAP light_cmap;
COLOR_MAP dark_cmap;
extern int darken_wide;

namespace {

// ------------------------------------------------------------ tables

// 8-bit: table8[level][index], 256 levels (32 and above are all black).
uint8_t *table8 = nullptr;
// 15/16-bit: table16[level * 65536 + pixel], 32 levels (darkness / 8).
uint16_t *table16 = nullptr;
// 15/16-bit lightning: lightning16[pixel].
uint16_t *lightning16 = nullptr;
// Depth the 15/16-bit tables were built for (15 and 16 differ in format).
int table16_depth = 0;

constexpr int LEVELS16 = 32;
constexpr int PIXELS16 = 65536;

int clamp_byte(int v) { return std::clamp(v, 0, 255); }

// The rectangle an operation may touch: w x h cut down to the bitmap.
void clip_to(const BITMAP *bmp, int &w, int &h) {
  w = std::min(w, bmp->w);
  h = std::min(h, bmp->h);
}

bool fast_path_ok(BITMAP *bmp, int depth) {
  return is_memory_bitmap(bmp) && bitmap_color_depth(bmp) == depth;
}

bool darkness_ok(BITMAP *darkness) {
  if (darkness && bitmap_color_depth(darkness) == 8 && is_memory_bitmap(darkness))
    return true;
  Bug("darken: the darkness map is not an 8-bit memory bitmap\n");
  return false;
}

// ------------------------------------------------------------ general routines
//
// putpixel honours the bitmap's clipping rectangle and the table paths do
// not; the general routines lift it while they run so that every path
// changes the same pixels.

class WholeBitmap {
 public:
  explicit WholeBitmap(BITMAP *bmp) : bmp_(bmp) {
    get_clip_rect(bmp, &x1_, &y1_, &x2_, &y2_);
    clip_ = get_clip_state(bmp);
    set_clip_rect(bmp, 0, 0, bmp->w - 1, bmp->h - 1);
  }
  ~WholeBitmap() {
    set_clip_rect(bmp_, x1_, y1_, x2_, y2_);
    set_clip_state(bmp_, clip_);
  }

 private:
  BITMAP *bmp_;
  int x1_, y1_, x2_, y2_, clip_;
};

int darker(int depth, int c, int d) {
  return makecol_depth(depth, std::max(getr_depth(depth, c) - d, 0),
                       std::max(getg_depth(depth, c) - d, 0),
                       std::max(getb_depth(depth, c) - d, 0));
}

void darken_general(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !darkness_ok(darkness))
    return;
  clip_to(dest, w, h);
  clip_to(darkness, w, h);
  const int depth = bitmap_color_depth(dest);
  WholeBitmap whole(dest);
  for (int y = 0; y < h; y++) {
    const uint8_t *dk = darkness->line[y];
    for (int x = 0; x < w; x++)
      putpixel(dest, x, y, darker(depth, getpixel(dest, x, y), dk[x]));
  }
}

void darken_s_general(BITMAP *dest, int level, int w, int h) {
  if (!dest)
    return;
  level = clamp_byte(level);
  clip_to(dest, w, h);
  const int depth = bitmap_color_depth(dest);
  WholeBitmap whole(dest);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      putpixel(dest, x, y, darker(depth, getpixel(dest, x, y), level));
}

void darken_blit_none(void *, const void *, int) {}

int brighter(int depth, int c) {
  return makecol_depth(depth, std::min(2 * getr_depth(depth, c), 255),
                       std::min(2 * getg_depth(depth, c), 255),
                       std::min(4 * getb_depth(depth, c), 255));
}

void lightning_general(BITMAP *bmp) {
  if (!bmp)
    return;
  const int depth = bitmap_color_depth(bmp);
  WholeBitmap whole(bmp);
  for (int y = 0; y < bmp->h; y++)
    for (int x = 0; x < bmp->w; x++)
      putpixel(bmp, x, y, brighter(depth, getpixel(bmp, x, y)));
}

// ------------------------------------------------------------ masked copies

// Sixteen bytes at a time where the build has SSE2 (every x86-64): the
// units of the source that are 0 keep the destination's.
template <typename Unit>
void darken_blit_units(void *dest, const void *src, int count) {
  Unit *d = static_cast<Unit *>(dest);
  const Unit *s = static_cast<const Unit *>(src);
  int i = 0;
#if defined(__SSE2__)
  constexpr int per = 16 / sizeof(Unit);
  const __m128i zero = _mm_setzero_si128();
  for (; i + per <= count; i += per) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
    __m128i hole;
    if constexpr (sizeof(Unit) == 1)
      hole = _mm_cmpeq_epi8(sv, zero);
    else if constexpr (sizeof(Unit) == 2)
      hole = _mm_cmpeq_epi16(sv, zero);
    else
      hole = _mm_cmpeq_epi32(sv, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_or_si128(_mm_and_si128(hole, dv), sv));
  }
#endif
  for (; i < count; i++)
    if (s[i] != 0)
      d[i] = s[i];
}

// ------------------------------------------------------------ row walkers
//
// The table and packed paths differ only in what they do to one row; the
// checks, the clipping and the walk over the rows are the same for all.

// Hands row_fn(pixels, darkness_row, n) each row of dest under the darkness
// map, once the map has passed its check and w x h is cut to both bitmaps;
// n is the cut width.
template <typename Pixel, typename RowFn>
void darken_rows(BITMAP *dest, BITMAP *darkness, int w, int h, RowFn row_fn) {
  if (!darkness_ok(darkness))
    return;
  clip_to(dest, w, h);
  clip_to(darkness, w, h);
  for (int y = 0; y < h; y++)
    row_fn(reinterpret_cast<Pixel *>(dest->line[y]), darkness->line[y], w);
}

// Hands row_fn(pixels, n) each row of dest once w x h is cut to the bitmap;
// n is the cut width.
template <typename Pixel, typename RowFn>
void darken_s_rows(BITMAP *dest, int w, int h, RowFn row_fn) {
  clip_to(dest, w, h);
  for (int y = 0; y < h; y++)
    row_fn(reinterpret_cast<Pixel *>(dest->line[y]), w);
}

// ------------------------------------------------------------ 8 bits

void darken8(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !table8 || !fast_path_ok(dest, 8))
    return darken_general(dest, darkness, w, h);
  darken_rows<uint8_t>(dest, darkness, w, h, [](uint8_t *p, const uint8_t *dk, int n) {
    for (int x = 0; x < n; x++)
      p[x] = table8[dk[x] * 256 + p[x]];
  });
}

void darken_s8(BITMAP *dest, int level, int w, int h) {
  if (!dest || !table8 || !fast_path_ok(dest, 8))
    return darken_s_general(dest, level, w, h);
  const uint8_t *row = table8 + clamp_byte(level) * 256;
  darken_s_rows<uint8_t>(dest, w, h, [row](uint8_t *p, int n) {
    for (int x = 0; x < n; x++)
      p[x] = row[p[x]];
  });
}

#if defined(__SSE2__)
// Darkness 32 and above leaves only black, so the table's rows from 32 on
// hold one value for the see-through index 0 and one for every other index.
// Sixteen pixels are made black at once, and then those under darkness 31
// or less are looked up in the table one by one. The light preview's
// darkness map is mostly the ambient 125, so most of the view takes only
// the first step.
void darken8_packed(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !table8 || !fast_path_ok(dest, 8))
    return darken_general(dest, darkness, w, h);
  const __m128i black_zero = _mm_set1_epi8(static_cast<char>(table8[32 * 256 + 0]));
  const __m128i black = _mm_set1_epi8(static_cast<char>(table8[32 * 256 + 1]));
  const __m128i below32 = _mm_set1_epi8(31);
  const __m128i zero = _mm_setzero_si128();
  darken_rows<uint8_t>(dest, darkness, w, h, [=](uint8_t *p, const uint8_t *dk, int n) {
    int x = 0;
    for (; x + 16 <= n; x += 16) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dk + x));
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + x));
      const __m128i is0 = _mm_cmpeq_epi8(px, zero);
      const __m128i v = _mm_or_si128(_mm_and_si128(is0, black_zero), _mm_andnot_si128(is0, black));
      // The pixels under darkness 31 or less go through the table.
      unsigned lit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, below32), d)));
      if (!lit) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + x), v);
        continue;
      }
      alignas(16) uint8_t was[16];
      _mm_store_si128(reinterpret_cast<__m128i *>(was), px);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + x), v);
      for (; lit; lit &= lit - 1) {
        const int k = __builtin_ctz(lit);
        p[x + k] = table8[dk[x + k] * 256 + was[k]];
      }
    }
    for (; x < n; x++)
      p[x] = table8[dk[x] * 256 + p[x]];
  });
}
#endif

#if defined(__SSE2__)
// One level for the whole picture: from 32 on it is black everywhere (the
// see-through index keeps its own black), sixteen pixels at a time.
void darken_s8_packed(BITMAP *dest, int level, int w, int h) {
  if (!dest || !table8 || !fast_path_ok(dest, 8) || clamp_byte(level) < 32)
    return darken_s8(dest, level, w, h);
  const __m128i black_zero = _mm_set1_epi8(static_cast<char>(table8[32 * 256 + 0]));
  const __m128i black = _mm_set1_epi8(static_cast<char>(table8[32 * 256 + 1]));
  const __m128i zero = _mm_setzero_si128();
  darken_s_rows<uint8_t>(dest, w, h, [=](uint8_t *p, int n) {
    int x = 0;
    for (; x + 16 <= n; x += 16) {
      const __m128i is0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + x)), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + x),
                       _mm_or_si128(_mm_and_si128(is0, black_zero), _mm_andnot_si128(is0, black)));
    }
    for (; x < n; x++)
      p[x] = table8[32 * 256 + p[x]];
  });
}
#endif

void build_table8() {
  table8 = static_cast<uint8_t *>(M_get(256 * 256, 1));
  for (int level = 0; level < 256; level++) {
    uint8_t *row = table8 + level * 256;
    if (level > 32) {
      // Every level from 32 on takes at least 256 off: all rows are black.
      std::memcpy(row, table8 + 32 * 256, 256);
      continue;
    }
    for (int c = 0; c < 256; c++) {
      int v = darker(8, c, 8 * level);
      // Index 0 is see-through: a visible pixel stays visible.
      if (c != 0 && v == 0)
        v = 1;
      row[c] = static_cast<uint8_t>(v);
    }
  }
}

// ------------------------------------------------------------ 15 and 16 bits

bool table16_ok(BITMAP *bmp) { return table16 && fast_path_ok(bmp, table16_depth); }

void darken16(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !table16_ok(dest))
    return darken_general(dest, darkness, w, h);
  darken_rows<uint16_t>(dest, darkness, w, h, [](uint16_t *p, const uint8_t *dk, int n) {
    for (int x = 0; x < n; x++)
      p[x] = table16[(dk[x] >> 3) * PIXELS16 + p[x]];
  });
}

void darken_s16(BITMAP *dest, int level, int w, int h) {
  if (!dest || !table16_ok(dest))
    return darken_s_general(dest, level, w, h);
  const uint16_t *row = table16 + (clamp_byte(level) >> 3) * PIXELS16;
  darken_s_rows<uint16_t>(dest, w, h, [row](uint16_t *p, int n) {
    for (int x = 0; x < n; x++)
      p[x] = row[p[x]];
  });
}

void lightning_16(BITMAP *bmp) {
  if (!bmp || !lightning16 || !fast_path_ok(bmp, table16_depth))
    return lightning_general(bmp);
  for (int y = 0; y < bmp->h; y++) {
    uint16_t *p = reinterpret_cast<uint16_t *>(bmp->line[y]);
    for (int x = 0; x < bmp->w; x++)
      p[x] = lightning16[p[x]];
  }
}

#if defined(__SSE2__)
// The 15- and 16-bit table comes down to this: each five- or six-bit field
// loses darkness / 8 steps (the six-bit green two per step), stopping at
// 0, and a visible pixel that would become 0 becomes 1. (Allegro's scaling
// of five and six bits to eight adds less than one step, so it never
// changes a field.) fields16_match checks that against the table built from
// Allegro's own conversions before this version is used.
struct Fields16 {
  uint16_t r_mask, g_mask, b_mask;
  int r_shift, g_shift;  // where one step of darkness lands in each field
};

Fields16 fields_for(int depth) {
  if (depth == 15) return {0x7C00, 0x03E0, 0x001F, 10, 5};
  return {0xF800, 0x07E0, 0x001F, 11, 6};
}

uint16_t fields16_pixel(const Fields16 &f, uint16_t p, int level) {
  const int r = std::max((p & f.r_mask) - (level << f.r_shift), 0);
  const int g = std::max((p & f.g_mask) - (level << f.g_shift), 0);
  const int b = std::max((p & f.b_mask) - level, 0);
  const uint16_t v = static_cast<uint16_t>(r | g | b);
  return v == 0 && p != 0 ? 1 : v;
}

bool fields16_match(int depth) {
  const Fields16 f = fields_for(depth);
  for (int level = 0; level < LEVELS16; level++)
    for (int c = 0; c < PIXELS16; c++)
      if (fields16_pixel(f, static_cast<uint16_t>(c), level) != table16[level * PIXELS16 + c])
        return false;
  return true;
}

bool fields16_ok = false;
Fields16 fields16;

void darken16_packed(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !fields16_ok || !table16_ok(dest))
    return darken16(dest, darkness, w, h);
  const Fields16 f = fields16;
  const __m128i r_mask = _mm_set1_epi16(static_cast<short>(f.r_mask));
  const __m128i g_mask = _mm_set1_epi16(static_cast<short>(f.g_mask));
  const __m128i b_mask = _mm_set1_epi16(static_cast<short>(f.b_mask));
  const __m128i r_shift = _mm_cvtsi32_si128(f.r_shift), g_shift = _mm_cvtsi32_si128(f.g_shift);
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  darken_rows<uint16_t>(dest, darkness, w, h, [=](uint16_t *p, const uint8_t *dk, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + x));
      __m128i level = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(dk + x)), zero);
      level = _mm_srli_epi16(level, 3);
      const __m128i r = _mm_subs_epu16(_mm_and_si128(px, r_mask), _mm_sll_epi16(level, r_shift));
      const __m128i g = _mm_subs_epu16(_mm_and_si128(px, g_mask), _mm_sll_epi16(level, g_shift));
      const __m128i b = _mm_subs_epu16(_mm_and_si128(px, b_mask), level);
      __m128i v = _mm_or_si128(_mm_or_si128(r, g), b);
      const __m128i became0 = _mm_andnot_si128(_mm_cmpeq_epi16(px, zero), _mm_cmpeq_epi16(v, zero));
      v = _mm_or_si128(v, _mm_and_si128(became0, one));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + x), v);
    }
    for (; x < n; x++)
      p[x] = table16[(dk[x] >> 3) * PIXELS16 + p[x]];
  });
}

void darken_s16_packed(BITMAP *dest, int level, int w, int h) {
  if (!dest || !fields16_ok || !table16_ok(dest))
    return darken_s16(dest, level, w, h);
  const int steps = clamp_byte(level) >> 3;
  const Fields16 f = fields16;
  const uint16_t *row = table16 + steps * PIXELS16;
  const __m128i r_mask = _mm_set1_epi16(static_cast<short>(f.r_mask));
  const __m128i g_mask = _mm_set1_epi16(static_cast<short>(f.g_mask));
  const __m128i b_mask = _mm_set1_epi16(static_cast<short>(f.b_mask));
  const __m128i r_sub = _mm_set1_epi16(static_cast<short>(steps << f.r_shift));
  const __m128i g_sub = _mm_set1_epi16(static_cast<short>(steps << f.g_shift));
  const __m128i b_sub = _mm_set1_epi16(static_cast<short>(steps));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  darken_s_rows<uint16_t>(dest, w, h, [=](uint16_t *p, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + x));
      const __m128i r = _mm_subs_epu16(_mm_and_si128(px, r_mask), r_sub);
      const __m128i g = _mm_subs_epu16(_mm_and_si128(px, g_mask), g_sub);
      const __m128i b = _mm_subs_epu16(_mm_and_si128(px, b_mask), b_sub);
      __m128i v = _mm_or_si128(_mm_or_si128(r, g), b);
      const __m128i became0 = _mm_andnot_si128(_mm_cmpeq_epi16(px, zero), _mm_cmpeq_epi16(v, zero));
      v = _mm_or_si128(v, _mm_and_si128(became0, one));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + x), v);
    }
    for (; x < n; x++)
      p[x] = row[p[x]];
  });
}
#endif

void build_tables16(int depth) {
  table16_depth = depth;
  table16 = static_cast<uint16_t *>(M_get(long(LEVELS16) * PIXELS16, 2));
  lightning16 = static_cast<uint16_t *>(M_get(PIXELS16, 2));
  for (int c = 0; c < PIXELS16; c++) {
    const int r = getr_depth(depth, c), g = getg_depth(depth, c), b = getb_depth(depth, c);
    for (int level = 0; level < LEVELS16; level++) {
      const int d = 8 * level;
      int v = makecol_depth(depth, std::max(r - d, 0), std::max(g - d, 0), std::max(b - d, 0));
      if (c != 0 && v == 0)
        v = 1;
      table16[level * PIXELS16 + c] = static_cast<uint16_t>(v);
    }
    lightning16[c] = static_cast<uint16_t>(
        makecol_depth(depth, std::min(2 * r, 255), std::min(2 * g, 255), std::min(4 * b, 255)));
  }
}

// ------------------------------------------------------------ 32 bits
//
// Each byte of a pixel loses the darkness, stopping at 0. The plain versions
// look the bytes up in light_cmap (row = darkness); the packed versions use
// saturating byte subtraction on four pixels at a time. darken_s leaves the
// top byte alone and only sets it to 1 when a pixel that was not 0 would
// become 0, so a darkened picture keeps its black for later masked copies;
// both versions give the same result.

uint32_t sub_pixel(uint32_t p, int d) {
  const uint8_t *row = light_cmap.data[d];
  return uint32_t(row[p & 0xFF]) | uint32_t(row[(p >> 8) & 0xFF]) << 8 |
         uint32_t(row[(p >> 16) & 0xFF]) << 16 | uint32_t(row[p >> 24]) << 24;
}

uint32_t sub_pixel_s(uint32_t p, int level) {
  if (p == 0)
    return 0;
  const uint8_t *row = light_cmap.data[level];
  uint32_t v = uint32_t(row[p & 0xFF]) | uint32_t(row[(p >> 8) & 0xFF]) << 8 |
               uint32_t(row[(p >> 16) & 0xFF]) << 16 | (p & 0xFF000000u);
  return v ? v : 0x01000000u;
}

void darken32_plain(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !fast_path_ok(dest, 32))
    return darken_general(dest, darkness, w, h);
  darken_rows<uint32_t>(dest, darkness, w, h, [](uint32_t *p, const uint8_t *dk, int n) {
    for (int x = 0; x < n; x++)
      p[x] = sub_pixel(p[x], dk[x]);
  });
}

void darken_s32_plain(BITMAP *dest, int level, int w, int h) {
  if (!dest || !fast_path_ok(dest, 32))
    return darken_s_general(dest, level, w, h);
  level = clamp_byte(level);
  darken_s_rows<uint32_t>(dest, w, h, [level](uint32_t *p, int n) {
    for (int x = 0; x < n; x++)
      p[x] = sub_pixel_s(p[x], level);
  });
}

#if defined(__SSE2__)
constexpr bool have_packed = true;

void darken32_packed(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !fast_path_ok(dest, 32))
    return darken_general(dest, darkness, w, h);
  darken_rows<uint32_t>(dest, darkness, w, h, [](uint32_t *p, const uint8_t *dk, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
      int32_t four;
      std::memcpy(&four, dk + x, 4);
      // Spread each darkness byte over the four bytes of its pixel.
      __m128i d = _mm_cvtsi32_si128(four);
      d = _mm_unpacklo_epi8(d, d);
      d = _mm_unpacklo_epi16(d, d);
      __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + x));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + x), _mm_subs_epu8(px, d));
    }
    for (; x < n; x++)
      p[x] = sub_pixel(p[x], dk[x]);
  });
}

void darken_s32_packed(BITMAP *dest, int level, int w, int h) {
  if (!dest || !fast_path_ok(dest, 32))
    return darken_s_general(dest, level, w, h);
  level = clamp_byte(level);
  // The level on the three colour bytes only; the top byte is kept.
  const __m128i sub = _mm_set1_epi32(level * 0x010101);
  const __m128i zero = _mm_setzero_si128();
  const __m128i one_top = _mm_set1_epi32(0x01000000);
  darken_s_rows<uint32_t>(dest, w, h, [=](uint32_t *p, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
      __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + x));
      __m128i v = _mm_subs_epu8(px, sub);
      // Pixels that became 0 but were not 0 get a top byte of 1.
      __m128i became_zero = _mm_andnot_si128(_mm_cmpeq_epi32(px, zero), _mm_cmpeq_epi32(v, zero));
      v = _mm_or_si128(v, _mm_and_si128(became_zero, one_top));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + x), v);
    }
    for (; x < n; x++)
      p[x] = sub_pixel_s(p[x], level);
  });
}
#else
constexpr bool have_packed = false;
void darken32_packed(BITMAP *dest, BITMAP *darkness, int w, int h) { darken32_plain(dest, darkness, w, h); }
void darken_s32_packed(BITMAP *dest, int level, int w, int h) { darken_s32_plain(dest, level, w, h); }
void darken8_packed(BITMAP *dest, BITMAP *darkness, int w, int h) { darken8(dest, darkness, w, h); }
void darken_s8_packed(BITMAP *dest, int level, int w, int h) { darken_s8(dest, level, w, h); }
#endif

// The packed versions run when this build has them and the processor
// reports the instructions they use (Allegro's cpu_capabilities).
bool packed_ok(int needs) { return have_packed && (cpu_capabilities & needs) == needs; }

// ------------------------------------------------------------ 32 bytes at a time
//
// The same packed versions on 256-bit registers, for processors with AVX2
// (darken_wide). They are compiled for AVX2 alone, so they are written as
// plain loops: a lambda would not carry the target over.

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
constexpr bool have_wide = true;

// w x h cut to both bitmaps, as darken_rows does; false when there is
// nothing to do.
bool wide_rows(BITMAP *dest, BITMAP *darkness, int &w, int &h) {
  if (!darkness_ok(darkness))
    return false;
  clip_to(dest, w, h);
  clip_to(darkness, w, h);
  return w > 0 && h > 0;
}

// How many rows from row y on follow each other in memory in both bitmaps
// (in whole bitmaps all do): the 8-bit walks take them as one long row, so
// that a row's short end costs once, not once a row.
int rows_in_a_run(BITMAP *dest, BITMAP *darkness, int y, int w, int h) {
  const uint8_t *p = dest->line[y], *dk = darkness->line[y];
  int rows = 1;
  while (y + rows < h && dest->line[y + rows] == p + long(rows) * w && darkness->line[y + rows] == dk + long(rows) * w)
    rows++;
  return rows;
}

// 32 pixels at 8 bits: black, and those under darkness below 32 from the
// table one by one.
__attribute__((target("avx2"))) inline __attribute__((always_inline)) void darken8_wide_block(
    uint8_t *p, const uint8_t *dk, __m256i black, __m256i black_zero) {
  const __m256i below32 = _mm256_set1_epi8(31);
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dk));
  const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  const __m256i v = _mm256_blendv_epi8(black, black_zero, _mm256_cmpeq_epi8(px, _mm256_setzero_si256()));
  unsigned lit = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(d, below32), d)));
  if (!lit) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    return;
  }
  alignas(32) uint8_t was[32];
  _mm256_store_si256(reinterpret_cast<__m256i *>(was), px);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
  for (; lit; lit &= lit - 1) {
    const int k = __builtin_ctz(lit);
    p[k] = table8[dk[k] * 256 + was[k]];
  }
}

__attribute__((target("avx2"))) void darken8_wide(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !table8 || !fast_path_ok(dest, 8))
    return darken_general(dest, darkness, w, h);
  if (!wide_rows(dest, darkness, w, h))
    return;
  const __m256i black_zero = _mm256_set1_epi8(static_cast<char>(table8[32 * 256 + 0]));
  const __m256i black = _mm256_set1_epi8(static_cast<char>(table8[32 * 256 + 1]));
  const __m256i below32 = _mm256_set1_epi8(31);
  const __m256i zero = _mm256_setzero_si256();
  for (int y = 0; y < h;) {
    uint8_t *p = dest->line[y];
    const uint8_t *dk = darkness->line[y];
    const int rows = rows_in_a_run(dest, darkness, y, w, h);
    y += rows;
    const long n = long(rows) * w;
    long x = 0;
    // Sixty-four pixels under full darkness, the common case, at once.
    for (; x + 64 <= n; x += 64) {
      const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dk + x));
      const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dk + x + 32));
      const __m256i lit = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(d0, below32), d0),
                                          _mm256_cmpeq_epi8(_mm256_min_epu8(d1, below32), d1));
      if (!_mm256_testz_si256(lit, lit)) {
        darken8_wide_block(p + x, dk + x, black, black_zero);
        darken8_wide_block(p + x + 32, dk + x + 32, black, black_zero);
        continue;
      }
      const __m256i px0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + x));
      const __m256i px1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + x + 32));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + x),
                          _mm256_blendv_epi8(black, black_zero, _mm256_cmpeq_epi8(px0, zero)));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + x + 32),
                          _mm256_blendv_epi8(black, black_zero, _mm256_cmpeq_epi8(px1, zero)));
    }
    if (x + 32 <= n) {
      darken8_wide_block(p + x, dk + x, black, black_zero);
      x += 32;
    }
    for (; x < n; x++)
      p[x] = table8[dk[x] * 256 + p[x]];
  }
}

__attribute__((target("avx2"))) void darken16_wide(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !fields16_ok || !table16_ok(dest))
    return darken16(dest, darkness, w, h);
  if (!wide_rows(dest, darkness, w, h))
    return;
  const Fields16 f = fields16;
  const __m256i r_mask = _mm256_set1_epi16(static_cast<short>(f.r_mask));
  const __m256i g_mask = _mm256_set1_epi16(static_cast<short>(f.g_mask));
  const __m256i b_mask = _mm256_set1_epi16(static_cast<short>(f.b_mask));
  const __m128i r_shift = _mm_cvtsi32_si128(f.r_shift), g_shift = _mm_cvtsi32_si128(f.g_shift);
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1);
  for (int y = 0; y < h; y++) {
    uint16_t *p = reinterpret_cast<uint16_t *>(dest->line[y]);
    const uint8_t *dk = darkness->line[y];
    int x = 0;
    for (; x + 16 <= w; x += 16) {
      const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + x));
      const __m256i level =
          _mm256_srli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(dk + x))), 3);
      const __m256i r = _mm256_subs_epu16(_mm256_and_si256(px, r_mask), _mm256_sll_epi16(level, r_shift));
      const __m256i g = _mm256_subs_epu16(_mm256_and_si256(px, g_mask), _mm256_sll_epi16(level, g_shift));
      const __m256i b = _mm256_subs_epu16(_mm256_and_si256(px, b_mask), level);
      __m256i v = _mm256_or_si256(_mm256_or_si256(r, g), b);
      const __m256i became0 = _mm256_andnot_si256(_mm256_cmpeq_epi16(px, zero), _mm256_cmpeq_epi16(v, zero));
      v = _mm256_or_si256(v, _mm256_and_si256(became0, one));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + x), v);
    }
    for (; x < w; x++)
      p[x] = table16[(dk[x] >> 3) * PIXELS16 + p[x]];
  }
}

__attribute__((target("avx2"))) void darken32_wide(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !fast_path_ok(dest, 32))
    return darken_general(dest, darkness, w, h);
  if (!wide_rows(dest, darkness, w, h))
    return;
  const __m256i spread = _mm256_set1_epi32(0x01010101);
  for (int y = 0; y < h; y++) {
    uint32_t *p = reinterpret_cast<uint32_t *>(dest->line[y]);
    const uint8_t *dk = darkness->line[y];
    int x = 0;
    for (; x + 8 <= w; x += 8) {
      // Each darkness byte over the four bytes of its pixel.
      const __m256i d = _mm256_mullo_epi32(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(dk + x))), spread);
      const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + x));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + x), _mm256_subs_epu8(px, d));
    }
    for (; x < w; x++)
      p[x] = sub_pixel(p[x], dk[x]);
  }
}

// ------------------------------------------------------------ 64 bytes at a time
//
// At 8 bits with AVX-512 (darken_wide 2) the table lookups themselves are
// taken out of the walk over the picture, because on noise one pixel in
// eight is under darkness below 32, and looking each up where it is found
// costs a mispredicted branch per block of pixels. The walk makes each block
// of 64 pixels black in one go and, where some of them are lit, notes the
// block and packs the indices and darkness bytes of its lit pixels one
// after another. They are then looked up in one straight loop, and each
// noted block gets its looked-up pixels back in their places. The
// processor's gather instruction is no faster than that loop here.

// How many noted blocks are gathered before they are looked up; the lists
// hold 64 pixels a block, and 64 more because the packing stores whole
// registers and the lookup reads whole rounds.
constexpr int LIT_BLOCKS = 1024;
constexpr int LIT_PIXELS = LIT_BLOCKS * 64 + 64;

struct LitBlocks {
  uint8_t index[LIT_PIXELS], dark[LIT_PIXELS];
  alignas(64) uint16_t keys[LIT_PIXELS];  // dark * 256 + index
  uint8_t looked[LIT_PIXELS];
  uint8_t *where[LIT_BLOCKS];
  uint64_t lit[LIT_BLOCKS];
};
// Made by darken_init when it chooses the AVX-512 walk, kept to the end
// (darken runs on the drawing thread only).
LitBlocks *lit_blocks = nullptr;

void make_lit_blocks() {
  if (!lit_blocks)
    lit_blocks = new LitBlocks;
}

#define DARKEN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt")))

DARKEN_AVX512 void look_up_lit(int blocks, int count) {
  LitBlocks &lb = *lit_blocks;
  for (int j = 0; j < count; j += 32) {
    const __m512i index = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(lb.index + j)));
    const __m512i dark = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(lb.dark + j)));
    _mm512_store_si512(lb.keys + j, _mm512_or_si512(index, _mm512_slli_epi16(dark, 8)));
  }
  // Eight keys a round, the bytes put together into one store; the keys
  // read past the last one are left-overs whose lookups nobody uses (every
  // 16-bit key lies inside the 256 x 256 table).
  for (int j = 0; j < count; j += 8) {
    uint64_t a, b;
    std::memcpy(&a, lb.keys + j, 8);
    std::memcpy(&b, lb.keys + j + 4, 8);
    const uint64_t v = uint64_t(table8[a & 0xFFFF]) | uint64_t(table8[(a >> 16) & 0xFFFF]) << 8 |
                       uint64_t(table8[(a >> 32) & 0xFFFF]) << 16 | uint64_t(table8[a >> 48]) << 24 |
                       uint64_t(table8[b & 0xFFFF]) << 32 | uint64_t(table8[(b >> 16) & 0xFFFF]) << 40 |
                       uint64_t(table8[(b >> 32) & 0xFFFF]) << 48 | uint64_t(table8[b >> 48]) << 56;
    std::memcpy(lb.looked + j, &v, 8);
  }
  int at = 0;
  for (int k = 0; k < blocks; k++) {
    const __mmask64 lit = lb.lit[k];
    const __m512i px = _mm512_maskz_loadu_epi8(lit, lb.where[k]);
    const __m512i back = _mm512_mask_expand_epi8(px, lit, _mm512_loadu_si512(lb.looked + at));
    _mm512_mask_storeu_epi8(lb.where[k], lit, back);
    at += int(__builtin_popcountll(lit));
  }
}

// One block of up to 64 pixels of a row: the pixels in `in` are made black,
// and if some are lit the block is noted and their bytes packed.
struct LitWalk {
  __m512i black_zero, black, full;
  int blocks = 0, count = 0;
};

DARKEN_AVX512 inline __attribute__((always_inline)) void darken8_block(LitWalk &walk, uint8_t *p,
                                                                        const uint8_t *dk, __mmask64 in) {
  LitBlocks &lb = *lit_blocks;
  const __m512i d = _mm512_maskz_loadu_epi8(in, dk);
  const __m512i px = _mm512_maskz_loadu_epi8(in, p);
  const __mmask64 lit = _mm512_mask_cmplt_epu8_mask(in, d, walk.full);
  _mm512_mask_storeu_epi8(
      p, in, _mm512_mask_blend_epi8(_mm512_cmpeq_epi8_mask(px, _mm512_setzero_si512()), walk.black, walk.black_zero));
  if (!lit)
    return;
  lb.where[walk.blocks] = p;
  lb.lit[walk.blocks] = lit;
  walk.blocks++;
  _mm512_storeu_si512(lb.index + walk.count, _mm512_maskz_compress_epi8(lit, px));
  _mm512_storeu_si512(lb.dark + walk.count, _mm512_maskz_compress_epi8(lit, d));
  walk.count += int(__builtin_popcountll(lit));
  if (walk.blocks == LIT_BLOCKS) {
    look_up_lit(walk.blocks, walk.count);
    walk.blocks = walk.count = 0;
  }
}

DARKEN_AVX512 void darken8_avx512(BITMAP *dest, BITMAP *darkness, int w, int h) {
  if (!dest || !table8 || !fast_path_ok(dest, 8))
    return darken_general(dest, darkness, w, h);
  if (!lit_blocks)
    return darken8_wide(dest, darkness, w, h);
  if (!wide_rows(dest, darkness, w, h))
    return;
  LitWalk walk;
  walk.black_zero = _mm512_set1_epi8(static_cast<char>(table8[32 * 256 + 0]));
  walk.black = _mm512_set1_epi8(static_cast<char>(table8[32 * 256 + 1]));
  walk.full = _mm512_set1_epi8(32);
  for (int y = 0; y < h;) {
    uint8_t *p = dest->line[y];
    const uint8_t *dk = darkness->line[y];
    const int rows = rows_in_a_run(dest, darkness, y, w, h);
    y += rows;
    const long n = long(rows) * w;
    // A short first block brings the picture onto a 64-byte line: blocks
    // that straddle two cache lines cost a fifth more. The last block may
    // be short too; only the pixels of the row are read and written.
    long x = std::min(long(-reinterpret_cast<uintptr_t>(p) & 63), n);
    if (x > 0)
      darken8_block(walk, p, dk, _bzhi_u64(~0ULL, unsigned(x)));
    for (; x + 64 <= n; x += 64)
      darken8_block(walk, p + x, dk + x, ~0ULL);
    if (x < n)
      darken8_block(walk, p + x, dk + x, _bzhi_u64(~0ULL, unsigned(n - x)));
  }
  look_up_lit(walk.blocks, walk.count);
}

bool wide_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// What darken8_avx512 needs besides AVX-512 itself: byte and word masks
// (BW), 256-bit loads under AVX-512 (VL), packing by mask (VBMI2),
// _bzhi_u64 (BMI2) and popcnt.
bool avx512_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}
#else
constexpr bool have_wide = false;
void darken8_wide(BITMAP *dest, BITMAP *darkness, int w, int h) { darken8_packed(dest, darkness, w, h); }
void darken16_wide(BITMAP *dest, BITMAP *darkness, int w, int h) { darken16(dest, darkness, w, h); }
void darken32_wide(BITMAP *dest, BITMAP *darkness, int w, int h) { darken32_packed(dest, darkness, w, h); }
void darken8_avx512(BITMAP *dest, BITMAP *darkness, int w, int h) { darken8_wide(dest, darkness, w, h); }
void make_lit_blocks() {}
bool wide_supported() { return false; }
bool avx512_supported() { return false; }
#endif

// The wide versions take over from the packed ones where both may run.
bool wide_ok() { return have_wide && darken_wide >= 1; }
bool avx512_ok() { return have_wide && darken_wide >= 2; }

void release_tables() {
  if (table8)
    M_free(table8);
  if (table16)
    M_free(table16);
  if (lightning16)
    M_free(lightning16);
  table8 = nullptr;
  table16 = nullptr;
  lightning16 = nullptr;
  table16_depth = 0;
#if defined(__SSE2__)
  fields16_ok = false;
#endif
}

}  // namespace

int darken_wide = 0;
darken_op darken = darken_general;
darken_s_op darken_s = darken_s_general;
darken_blit_op darken_blit = darken_blit_none;
lightning_op lightning = lightning_general;

void darken_detect_cpu() {
  darken_wide = avx512_supported() ? 2 : wide_supported() ? 1 : 0;
  if (cpu_capabilities)
    return;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // The feature names must be constants, so one line each.
  int caps = CPU_ID | CPU_FPU;
  if (__builtin_cpu_supports("cmov")) caps |= CPU_CMOV;
  if (__builtin_cpu_supports("mmx")) caps |= CPU_MMX;
  if (__builtin_cpu_supports("sse")) caps |= CPU_SSE;
  if (__builtin_cpu_supports("sse2")) caps |= CPU_SSE2;
  if (__builtin_cpu_supports("sse3")) caps |= CPU_SSE3;
  if (__builtin_cpu_supports("ssse3")) caps |= CPU_SSSE3;
  if (__builtin_cpu_supports("sse4.1")) caps |= CPU_SSE41;
  if (__builtin_cpu_supports("sse4.2")) caps |= CPU_SSE42;
#if defined(__x86_64__)
  caps |= CPU_AMD64;
#endif
  cpu_capabilities = caps;
#endif
}

void darken_init(int depth) {
  release_tables();
  lightning = lightning_general;
  switch (depth) {
    case 8:
      build_table8();
      darken = !packed_ok(CPU_SSE2) ? darken8
               : avx512_ok()        ? darken8_avx512
               : wide_ok()          ? darken8_wide
                                    : darken8_packed;
      // Its lists are 200 KB: on the heap, only where they are used. (In
      // the program's static data they also slowed the 16-bit routines by a
      // sixth on the benchmark machine, by where they put other data.)
      if (darken == darken8_avx512)
        make_lit_blocks();
      darken_s = packed_ok(CPU_SSE2) ? darken_s8_packed : darken_s8;
      darken_blit = darken_blit_units<uint8_t>;
      break;
    case 15:
    case 16:
      build_tables16(depth);
      darken = darken16;
      darken_s = darken_s16;
#if defined(__SSE2__)
      fields16 = fields_for(depth);
      fields16_ok = fields16_match(depth);
      if (fields16_ok && packed_ok(CPU_SSE2)) {
        darken = wide_ok() ? darken16_wide : darken16_packed;
        darken_s = darken_s16_packed;
      }
#endif
      darken_blit = darken_blit_units<uint16_t>;
      lightning = lightning_16;
      break;
    case 32:
      if (packed_ok(CPU_MMX)) {
        darken = wide_ok() ? darken32_wide : darken32_packed;
        darken_s = darken_s32_packed;
      } else {
        darken = darken32_plain;
        darken_s = darken_s32_plain;
      }
      darken_blit = darken_blit_units<uint32_t>;
      break;
    default:
      if (depth == 24)
        ilog_quiet("WARNING: 24bpp not fully supported\n");
      else
        ilog_quiet("WARNING: unrecognised colour depth (%d bpp)\n", depth);
      darken = darken_general;
      darken_s = darken_s_general;
      darken_blit = darken_blit_none;
      break;
  }
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) {
      light_cmap.data[a][b] = static_cast<unsigned char>(std::max(b - a, 0));
      dark_cmap.data[a][b] = static_cast<unsigned char>(std::min(a + b, 255));
    }
}

namespace {

// What Allegro's translucent sprite draw does with light_cmap as colour map
// (each darkness byte d under intensity i becomes light_cmap[i][d], that is
// max(d - i, 0); see-through 0 changes nothing either way), done as a
// saturating subtraction on whole rows, clipped to the darkness map.
void subtract_light(BITMAP *dark, BITMAP *light, int px, int py) {
  const int x0 = std::max(px, 0), y0 = std::max(py, 0);
  const int x1 = std::min(px + light->w, dark->w), y1 = std::min(py + light->h, dark->h);
  for (int y = y0; y < y1; y++) {
    uint8_t *d = dark->line[y] + x0;
    const uint8_t *l = light->line[y - py] + (x0 - px);
    const int n = x1 - x0;
    int x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16) {
      const __m128i v = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + x)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i *>(l + x)));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), v);
    }
#endif
    for (; x < n; x++)
      d[x] = light_cmap.data[l[x]][d[x]];
  }
}

}  // namespace

void darken_project_lights(BITMAP *dest, BITMAP *darkmap, const unsigned char *lights, int map_w,
                           int map_h, int view_x, int view_y, int view_w, int view_h,
                           darken_lightmap_of lightmap_of, int count) {
  if (!dest || !darkness_ok(darkmap))
    return;
  COLOR_MAP *previous = color_map;
  color_map = &light_cmap;
  clear_to_color(darkmap, DARKEN_AMBIENT);
  if (lights && lightmap_of) {
    for (int row = 0; row < view_h; row++) {
      const int my = view_y + row;
      if (row * 32 >= darkmap->h)
        break;
      if (my < 0 || my >= map_h)
        continue;
      for (int col = 0; col < view_w; col++) {
        const int mx = view_x + col;
        if (col * 32 >= darkmap->w)
          break;
        if (mx < 0 || mx >= map_w)
          continue;
        const int n = lights[long(my) * map_w + mx];
        if (n == 0 || n >= count)
          continue;
        BITMAP *light = lightmap_of(n);
        // Only an 8-bit light can be drawn onto the 8-bit darkness map;
        // Allegro's RGBA routine has no 8-bit destination.
        if (!light || bitmap_color_depth(light) != 8 || !is_memory_bitmap(light))
          continue;
        subtract_light(darkmap, light, col * 32, row * 32);
      }
    }
  }
  darken(dest, darkmap, darkmap->w, darkmap->h);
  color_map = previous;
}
