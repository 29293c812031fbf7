// Test helpers for the lighting operations: headless Allegro at a chosen
// depth with the darkening operations chosen for it, owned bitmaps and raw
// pixel access.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <memory>
#include <vector>

// As the media start-up leaves things for `bpp` (see loaders_use_depth),
// then darken_init(bpp).
void lighting_use_depth(int bpp);

struct BitmapDeleter {
  void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using Bitmap = std::unique_ptr<BITMAP, BitmapDeleter>;

// A memory bitmap of that depth cleared to `fill`.
Bitmap make_bitmap(int depth, int w, int h, int fill = 0);

// Raw pixel value at (x, y) of a memory bitmap of any depth, and its store.
uint32_t pixel_at(BITMAP *b, int x, int y);
void set_pixel(BITMAP *b, int x, int y, uint32_t v);

// Restores Allegro's cpu_capabilities when it goes out of scope.
class CpuCapabilities {
 public:
  explicit CpuCapabilities(int caps) : saved_(cpu_capabilities) { cpu_capabilities = caps; }
  ~CpuCapabilities() { cpu_capabilities = saved_; }

 private:
  int saved_;
};

// The ways darken_init can choose the operations: plain, packed, and packed
// on 256-bit and 512-bit registers where this processor has them.
struct DarkenWay {
  const char *name;
  int caps;  // cpu_capabilities
  int wide;  // darken_wide
};
std::vector<DarkenWay> darken_ways();

// Uses a way (then calls darken_init(depth)); puts the processor settings
// back when it goes out of scope.
class UseDarkenWay {
 public:
  UseDarkenWay(const DarkenWay &way, int depth);
  ~UseDarkenWay();

 private:
  CpuCapabilities caps_;
  int wide_;
};
