// Sound fixtures for tests: tones as PCM values and RIFF WAVE files of them,
// and other formats made from those files by sox.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace testutil {

// Interleaved signed 16-bit frames.
struct Pcm {
  int rate = 44100;
  int channels = 1;
  std::vector<int16_t> values;
  long frames() const { return static_cast<long>(values.size()) / channels; }
};

// A sine tone per channel (right_hz is used for the second channel).
inline Pcm tone(int rate, int channels, double seconds, double left_hz, double right_hz = 0, double amplitude = 0.5) {
  Pcm p;
  p.rate = rate;
  p.channels = channels;
  const long frames = std::lround(seconds * rate);
  for (long i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++) {
      const double hz = c == 0 ? left_hz : right_hz;
      p.values.push_back(static_cast<int16_t>(std::lround(32767 * amplitude * std::sin(2 * M_PI * hz * i / rate))));
    }
  return p;
}

inline void put16(std::string &s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string &s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// The 8-bit form of a value, as a WAVE file stores it (unsigned, 128 = 0).
inline unsigned char to8(int16_t v) { return static_cast<unsigned char>((v >> 8) + 128); }

// "fmt " chunk of a PCM WAVE.
inline std::string fmt_chunk(int rate, int channels, int bits, int format = 1) {
  std::string s = "fmt ";
  put32(s, 16);
  put16(s, format);
  put16(s, channels);
  put32(s, rate);
  put32(s, rate * channels * bits / 8);
  put16(s, channels * bits / 8);
  put16(s, bits);
  return s;
}

inline std::string data_chunk(const Pcm &p, int bits) {
  std::string body;
  for (int16_t v : p.values) {
    if (bits == 8)
      body += static_cast<char>(to8(v));
    else
      put16(body, static_cast<uint16_t>(v));
  }
  std::string s = "data";
  put32(s, static_cast<uint32_t>(body.size()));
  return s + body;
}

// A RIFF WAVE file of the chunks given.
inline std::string riff(const std::string &chunks) {
  std::string s = "RIFF";
  put32(s, static_cast<uint32_t>(chunks.size() + 4));
  return s + "WAVE" + chunks;
}

inline std::string wave_bytes(const Pcm &p, int bits) {
  return riff(fmt_chunk(p.rate, p.channels, bits) + data_chunk(p, bits));
}

// Converts with sox (format chosen by the output's extension); true when it
// worked. Extra options go before the output name.
inline bool sox_convert(const std::string &in, const std::string &out, const std::string &options = "") {
  int status;
  run_command("sox '" + in + "' " + options + " '" + out + "' 2>&1", &status);
  return status == 0;
}

}  // namespace testutil
