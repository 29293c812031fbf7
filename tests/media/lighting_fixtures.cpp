#include "lighting_fixtures.h"

#include "loaders_fixtures.h"
#include "media/lighting.h"

void lighting_use_depth(int bpp) {
  loaders_use_depth(bpp);
  darken_init(bpp);
}

Bitmap make_bitmap(int depth, int w, int h, int fill) {
  BITMAP *b = create_bitmap_ex(depth, w, h);
  EXPECT_NE(b, nullptr);
  clear_to_color(b, fill);
  return Bitmap(b);
}

uint32_t pixel_at(BITMAP *b, int x, int y) {
  switch (bitmap_color_depth(b)) {
    case 8:
      return b->line[y][x];
    case 15:
    case 16:
      return reinterpret_cast<uint16_t *>(b->line[y])[x];
    case 24: {
      const uint8_t *p = b->line[y] + 3 * x;
      // Lowest byte first: 32 64 C8 in memory reads as 0xC86432.
      return p[0] | p[1] << 8 | p[2] << 16;
    }
    default:
      return reinterpret_cast<uint32_t *>(b->line[y])[x];
  }
}

void set_pixel(BITMAP *b, int x, int y, uint32_t v) {
  switch (bitmap_color_depth(b)) {
    case 8:
      b->line[y][x] = static_cast<uint8_t>(v);
      break;
    case 15:
    case 16:
      reinterpret_cast<uint16_t *>(b->line[y])[x] = static_cast<uint16_t>(v);
      break;
    case 24: {
      uint8_t *p = b->line[y] + 3 * x;
      p[0] = v & 0xFF;
      p[1] = (v >> 8) & 0xFF;
      p[2] = (v >> 16) & 0xFF;
      break;
    }
    default:
      reinterpret_cast<uint32_t *>(b->line[y])[x] = v;
  }
}

std::vector<DarkenWay> darken_ways() {
  std::vector<DarkenWay> ways = {{"plain", 0, 0}, {"packed", CPU_MMX | CPU_SSE2, 0}};
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) ways.push_back({"wide", CPU_MMX | CPU_SSE2, 1});
  // The 64-byte way only where darken_detect_cpu would choose it.
  const int wide = darken_wide;
  {
    CpuCapabilities keep(cpu_capabilities);
    darken_detect_cpu();
    if (darken_wide >= 2) ways.push_back({"wide512", CPU_MMX | CPU_SSE2, 2});
  }
  darken_wide = wide;
#endif
  return ways;
}

UseDarkenWay::UseDarkenWay(const DarkenWay &way, int depth) : caps_(way.caps), wide_(darken_wide) {
  darken_wide = way.wide;
  darken_init(depth);
}

UseDarkenWay::~UseDarkenWay() { darken_wide = wide_; }
