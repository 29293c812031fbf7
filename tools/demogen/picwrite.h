// Writers for the picture formats the editor reads (CEL, PCX, JPEG), used by
// the demo game's generator, the benchmarks' project generators, the fuzz
// seeds and the loaders' tests. Pictures are drawn in 8-bit palette indices (index 0 is
// see-through in sprites) or, for JPEG and true-colour PCX, in RGB bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // w * h palette indices, rows top to bottom
  Picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
  uint8_t &at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  void set(int x, int y, int index) {
    if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = static_cast<uint8_t>(index);
  }
};

// 256 entries of red, green, blue, each 0..255.
struct Palette {
  uint8_t rgb[256][3] = {};
};

// The palette every demo picture uses: index 0 black (see-through), then
// ramps of 32 shades each: green, blue, brown, grey, red, yellow, skin and
// purple, darkest first (ramp r, shade s is index 1 + r * 32 + s, s < 31).
const Palette &demo_palette();
int shade(int ramp, int s);  // clamps s into the ramp
enum { GREEN, BLUE, BROWN, GREY, RED, YELLOW, SKIN, PURPLE };

// File images.
std::string cel_bytes(const Picture &p, const Palette &pal);
std::string pcx8_bytes(const Picture &p, const Palette &pal);
std::string pcx24_bytes(int w, int h, const std::vector<uint8_t> &rgb);  // w*h*3, RGB order
// A JPEG of w x h pixels of `components` bytes each (1 grey, 3 RGB, 4 CMYK),
// rows top to bottom, at quality 0..100. progressive: several scans instead
// of one; restart: a restart marker every that many blocks (0: none).
std::string jpeg_bytes(int w, int h, int components, const std::vector<uint8_t> &pixels, int quality,
                       bool progressive = false, int restart = 0);

// A raw light map: a CEL whose pixel bytes are intensities 0..255.
std::string lightmap_bytes(int w, int h, const std::vector<uint8_t> &intensity);

// Writes bytes to path (parent directories made) unless the file already
// holds exactly them, so that unchanged pictures keep their time stamps and
// their cached conversions stay valid. Returns false when it cannot write.
bool write_if_changed(const std::string &path, const std::string &bytes);

// A repeatable noise value in 0..n-1 for a position and a seed.
int noise(int x, int y, int seed, int n);
