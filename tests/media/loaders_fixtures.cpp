#include "loaders_fixtures.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "media/media.h"
#include "picwrite.h"
#include "support/celwrite.h"

void loaders_use_depth(int bpp) {
  // system_driver is null until Allegro is installed, so later calls skip this. A failed ASSERT_EQ
  // leaves only this function, not the calling test.
  if (!system_driver) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  }
  // Allegro may run threads of its own; keep death tests safe with them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set_color_depth(bpp);
  zar_bpp = bpp;
  if (bpp == 8) {
    // The media start-up's 8-bit palette and its grey RGB table.
    static PALETTE grey;
    // Static because rgb_map keeps pointing at it after the return. The largest entry is (31 * 3 *
    // 8) / 3 = 248, which fits a byte.
    static RGB_MAP grey_map;
    for (int i = 0; i < PAL_SIZE; i++) grey[i].r = grey[i].g = grey[i].b = i / 4;
    for (int r = 0; r < 32; r++)
      for (int g = 0; g < 32; g++)
        for (int b = 0; b < 32; b++) grey_map.data[r][g][b] = ((r + g + b) * 8) / 3;
    set_palette(grey);
    rgb_map = &grey_map;
    zar_transparent = 0;
  } else {
    zar_transparent = makecol_depth(bpp, 255, 0, 255);
  }
}

ScratchDir::ScratchDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "loaders.XXXXXX").string();
  // mkdtemp replaces the X's in place, so templ holds the real name afterwards.
  char *made = mkdtemp(templ.data());
  EXPECT_NE(made, nullptr);
  dir_ = templ;
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports failure without throwing, which would end the program in
  // a destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string ScratchDir::write(const std::string &name, const Bytes &data) const {
  std::string p = path(name);
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
  return p;
}

void put16(Bytes &b, unsigned v) {
  // Low byte first, and bits above 16 are dropped: 40000 is stored as 0x40, 0x9C.
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}

void put32(Bytes &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

Bytes make_cel(int w, int h, const std::vector<Rgb> &palette, const Bytes &pixels) {
  std::string file = testutil::cel_file(w, h, std::string(pixels.begin(), pixels.end()), [&](int i) {
    Rgb c = i < static_cast<int>(palette.size()) ? palette[i] : Rgb{0, 0, 0};
    return testutil::CelEntry{c.r, c.g, c.b};
  });
  return Bytes(file.begin(), file.end());
}

Bytes pcx_pack(const Bytes &raw) {
  Bytes out;
  for (size_t i = 0; i < raw.size();) {
    size_t n = 1;
    while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) n++;
    // A lone byte from 0xC0 up would be read as a count, so it needs a count byte too. The count
    // has six bits, hence the limit of 63.
    if (n == 1 && raw[i] < 0xC0) {
      out.push_back(raw[i]);
    } else {
      out.push_back(0xC0 | n);
      out.push_back(raw[i]);
    }
    i += n;
  }
  return out;
}

Bytes make_pcx(int w, int h, int planes, const Bytes &lines, const std::vector<Rgb> &palette) {
  Bytes b(128, 0);
  b[0] = 0x0A;  // maker
  b[1] = 5;     // version
  b[2] = 1;     // run-length encoded
  b[3] = 8;     // bits per pixel per plane
  // The header holds the last column and row, not the size: width 5 is stored as 4.
  b[8] = (w - 1) & 0xFF;
  b[9] = ((w - 1) >> 8) & 0xFF;
  b[10] = (h - 1) & 0xFF;
  b[11] = ((h - 1) >> 8) & 0xFF;
  b[65] = planes;
  b[66] = w & 0xFF;
  b[67] = (w >> 8) & 0xFF;
  Bytes packed = pcx_pack(lines);
  b.insert(b.end(), packed.begin(), packed.end());
  if (planes == 1) {
    b.push_back(0x0C);
    for (int i = 0; i < 256; i++) {
      Rgb c = i < static_cast<int>(palette.size()) ? palette[i] : Rgb{0, 0, 0};
      b.push_back(c.r);
      b.push_back(c.g);
      b.push_back(c.b);
    }
  }
  return b;
}

Bytes make_jpeg(int w, int h, int components, const Bytes &pixels, bool progressive) {
  std::string file = jpeg_bytes(w, h, components, pixels, 100, progressive);
  return Bytes(file.begin(), file.end());
}

Bytes riff_chunk(const char *name, const Bytes &body, long length) {
  Bytes b(name, name + 4);
  // A negative length means the real body size; any other value is written even if it disagrees
  // with the body.
  put32(b, length < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(length));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes make_wave(const std::vector<Bytes> &chunks) {
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const Bytes &c : chunks) body.insert(body.end(), c.begin(), c.end());
  return riff_chunk("RIFF", body);
}

Bytes wave_fmt(int format, int channels, int rate, int bits) {
  Bytes b;
  put16(b, format);
  put16(b, channels);
  put32(b, rate);
  // Bytes per second, then bytes per sample frame: 22050 Hz, 2 channels and 16 bits give 88200 and
  // 4.
  put32(b, rate * channels * bits / 8);
  put16(b, channels * bits / 8);
  put16(b, bits);
  return b;
}
