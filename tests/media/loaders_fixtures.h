// Test helpers for the picture and sound loaders: headless Allegro set to a
// chosen colour depth, a scratch directory, and builders that make small
// CEL, PCX, JPEG and WAVE files in memory.
#pragma once

#include <allegro.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

// Installs Allegro without a display (once per process), sets the colour
// depth and the media globals as the media start-up does for that depth:
// zar_bpp, zar_transparent, and in 8-bit mode the grey-ramp palette with its
// RGB table.
void loaders_use_depth(int bpp);

// A fresh directory for one test's files, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  // Writes data to name inside the directory and returns the full path.
  std::string write(const std::string &name, const Bytes &data) const;
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

struct Rgb {
  uint8_t r, g, b;
};

// A CEL file: palette entries given (0..63 scale; the rest are black) and
// width*height pixel indices. Width and height are written as given.
Bytes make_cel(int w, int h, const std::vector<Rgb> &palette, const Bytes &pixels);

// A PCX file with `planes` planes whose decoded lines are `lines` (each line
// is w bytes per plane), run-length encoded; 1-plane files get the palette
// (0..255 scale; the rest black) appended.
Bytes make_pcx(int w, int h, int planes, const Bytes &lines, const std::vector<Rgb> &palette = {});

// PCX run-length encoding of raw bytes.
Bytes pcx_pack(const Bytes &raw);

// A JPEG made with libjpeg's compressor: components 1 (greyscale),
// 3 (RGB) or 4 (CMYK), pixels row by row, at the best quality; progressive
// files hold several scans.
Bytes make_jpeg(int w, int h, int components, const Bytes &pixels, bool progressive = false);

// One RIFF chunk: name, 32-bit length (as given, or the body's size) and body.
Bytes riff_chunk(const char *name, const Bytes &body, long length = -1);

// "RIFF", length, "WAVE" and the chunks.
Bytes make_wave(const std::vector<Bytes> &chunks);

// A PCM "fmt " chunk body.
Bytes wave_fmt(int format, int channels, int rate, int bits);

void put16(Bytes &b, unsigned v);
void put32(Bytes &b, uint32_t v);

// Death-test body: the fatal report goes to standard output, so point it at
// standard error where the death-test matcher looks.
#define LOADER_EXPECT_PANIC(statement, regex)                       \
  EXPECT_EXIT(                                                      \
      {                                                             \
        dup2(2, 1);                                                 \
        statement;                                                  \
      },                                                            \
      testing::ExitedWithCode(1), regex)
