#include "picwrite.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern "C" {
#include <jpeglib.h>
}

namespace {

void put16(std::string &b, unsigned v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// The ramps' darkest and brightest colours.
constexpr uint8_t ramps[8][2][3] = {
    {{10, 40, 8}, {120, 220, 90}},    // green
    {{8, 16, 70}, {120, 190, 255}},   // blue
    {{40, 24, 10}, {200, 150, 90}},   // brown
    {{30, 30, 34}, {220, 220, 228}},  // grey
    {{60, 6, 6}, {255, 110, 90}},     // red
    {{90, 60, 0}, {255, 245, 140}},   // yellow
    {{110, 70, 50}, {255, 210, 180}}, // skin
    {{40, 10, 60}, {210, 140, 255}},  // purple
};

// PCX run-length packing of one scan line.
void pcx_pack(std::string &out, const uint8_t *line, int n) {
  int i = 0;
  while (i < n) {
    int run = 1;
    while (i + run < n && run < 63 && line[i + run] == line[i]) run++;
    // A count byte has its top two bits set, which leaves six for the run and limits it to 63. A
    // lone byte of 0xC0 or more would be read as a count, so it gets one too: 0xC5 becomes C1 C5,
    // while a lone 0x20 stays as it is.
    if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<char>(0xC0 | run));
    out.push_back(static_cast<char>(line[i]));
    i += run;
  }
}

std::string pcx_header(int w, int h, int planes) {
  std::string b;
  b.push_back(10);  // maker
  b.push_back(5);   // version
  b.push_back(1);   // run-length encoding
  b.push_back(8);   // bits per pixel per plane
  put16(b, 0);
  put16(b, 0);
  put16(b, w - 1);
  put16(b, h - 1);
  put16(b, 72);
  put16(b, 72);
  b.resize(65, 0);
  b.push_back(static_cast<char>(planes));
  put16(b, w);  // bytes per line per plane
  put16(b, 1);
  b.resize(128, 0);
  return b;
}

void make_dirs(const std::string &path) {
  // For a/b/c.cel this makes a and then a/b. Starting at 1 skips the leading slash of an absolute
  // path. Results are ignored because the directories often exist already.
  for (size_t i = 1; i < path.size(); i++)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

}  // namespace

const Palette &demo_palette() {
  static Palette pal = [] {
    Palette p;
    for (int r = 0; r < 8; r++)
      for (int s = 0; s < 32 && 1 + r * 32 + s < 256; s++)
        for (int c = 0; c < 3; c++) {
          int lo = ramps[r][0][c], hi = ramps[r][1][c];
          // Dividing by 31 makes shade 31 the brightest colour exactly; green's red part at shade
          // 15 is 10 + 110 * 15 / 31 = 63.
          p.rgb[1 + r * 32 + s][c] = static_cast<uint8_t>(lo + (hi - lo) * s / 31);
        }
    return p;
  }();
  return pal;
}

int shade(int ramp, int s) {
  if (s < 0) s = 0;
  // The last ramp starts at index 225, so shade 31 would be 256, which a pixel byte turns into 0,
  // the see-through index.
  if (s > 30) s = 30;
  return 1 + ramp * 32 + s;
}

std::string cel_bytes(const Picture &p, const Palette &pal) {
  std::string b = {'\x19', '\x91'};
  put16(b, p.w);
  put16(b, p.h);
  put16(b, 0);
  put16(b, 0);
  put16(b, 8);  // bits per pixel
  b.resize(32, 0);
  // Dividing by 4 brings each colour part into 0..63.
  for (int i = 0; i < 256; i++)
    for (int c = 0; c < 3; c++) b.push_back(static_cast<char>(pal.rgb[i][c] / 4));
  b.append(reinterpret_cast<const char *>(p.px.data()), p.px.size());
  return b;
}

std::string lightmap_bytes(int w, int h, const std::vector<uint8_t> &intensity) {
  Picture p(w, h);
  p.px = intensity;
  Palette grey;
  for (int i = 0; i < 256; i++) grey.rgb[i][0] = grey.rgb[i][1] = grey.rgb[i][2] = i;
  return cel_bytes(p, grey);
}

std::string pcx8_bytes(const Picture &p, const Palette &pal) {
  std::string b = pcx_header(p.w, p.h, 1);
  for (int y = 0; y < p.h; y++) pcx_pack(b, &p.px[static_cast<size_t>(y) * p.w], p.w);
  b.push_back(12);  // palette marker
  for (int i = 0; i < 256; i++)
    for (int c = 0; c < 3; c++) b.push_back(static_cast<char>(pal.rgb[i][c]));
  return b;
}

std::string pcx24_bytes(int w, int h, const std::vector<uint8_t> &rgb) {
  std::string b = pcx_header(w, h, 3);
  std::vector<uint8_t> plane(w);
  for (int y = 0; y < h; y++)
    for (int c = 0; c < 3; c++) {
      // Each row is stored as all its reds, then its greens, then its blues.
      for (int x = 0; x < w; x++) plane[x] = rgb[(static_cast<size_t>(y) * w + x) * 3 + c];
      pcx_pack(b, plane.data(), w);
    }
  return b;
}

std::string jpeg_bytes(int w, int h, int components, const std::vector<uint8_t> &pixels, int quality,
                       bool progressive, int restart) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char *mem = nullptr;
  unsigned long memsize = 0;
  jpeg_mem_dest(&cinfo, &mem, &memsize);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = restart;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&pixels[static_cast<size_t>(cinfo.next_scanline) * w * components]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<char *>(mem), memsize);
  jpeg_destroy_compress(&cinfo);
  free(mem);
  return out;
}

bool write_if_changed(const std::string &path, const std::string &bytes) {
  {
    // The inner block closes the file before it is opened again for writing.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream s;
      s << in.rdbuf();
      if (s.str() == bytes) return true;
    }
  }
  make_dirs(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int noise(int x, int y, int seed, int n) {
  // The unsigned products wrap around harmlessly, even for negative positions. n must be above 0,
  // as it is the divisor at the end.
  uint32_t v = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(seed) * 83492791u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  return static_cast<int>(v % static_cast<uint32_t>(n));
}
