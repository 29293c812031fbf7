// A real sound output for tests: ALSA's "file" plugin records everything
// played through the default device into a WAVE file (16-bit stereo,
// converted by a "plug" in front of it), with a "null" device behind it so
// nothing reaches a sound card. The configuration is the whole of ALSA's
// configuration for the program (ALSA_CONFIG_PATH), so neither the
// machine's nor the user's settings can send the sound elsewhere; HOME is a
// private one too, so no user's Allegro configuration is read. Plus the
// small analyses the tests make of a recording: where the sound is, how
// loud, and the frequency of a tone from its zero crossings.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace testutil {

class AlsaCapture {
 public:
  AlsaCapture() {
    write_file(config(),
               "pcm.!default {\n"
               "  type plug\n"
               "  slave {\n"
               "    pcm { type file  slave.pcm { type null }  file \"" + wav() + "\"  format \"wav\" }\n"
               "    format S16_LE\n"
               "    channels 2\n"
               "  }\n"
               "}\n"
               // Allegro also opens the default mixer; without a card it
               // only says so on stderr.
               "ctl.!default { type hw card 0 }\n");
  }
  const std::string &home() const { return home_.path(); }
  std::string config() const { return home_.file("alsa.conf"); }
  std::string wav() const { return home_.file("capture.wav"); }
  // Environment entries for a child process: this HOME and this ALSA
  // configuration.
  std::vector<std::string> env() const { return {"HOME=" + home(), "ALSA_CONFIG_PATH=" + config()}; }

 private:
  TempDir home_;
};

// One channel of a recording, as numbers -32768..32767.
struct Recording {
  int rate = 0;
  std::vector<int16_t> left, right;
  bool ok() const { return rate > 0; }
};

// Reads a 16-bit stereo WAVE file as the file plugin writes it. The plugin
// writes its header when it starts and fixes the lengths when it closes; a
// recording still open is read up to the end of the file.
inline Recording read_recording(const std::string &path) {
  Recording r;
  std::string f = read_file(path);
  if (f.size() < 44 || f.compare(0, 4, "RIFF") || f.compare(8, 4, "WAVE")) return r;
  size_t pos = 12;
  while (pos + 8 <= f.size()) {
    auto u32 = [&](size_t at) {
      return static_cast<uint32_t>(static_cast<unsigned char>(f[at])) |
             static_cast<uint32_t>(static_cast<unsigned char>(f[at + 1])) << 8 |
             static_cast<uint32_t>(static_cast<unsigned char>(f[at + 2])) << 16 |
             static_cast<uint32_t>(static_cast<unsigned char>(f[at + 3])) << 24;
    };
    std::string id = f.substr(pos, 4);
    size_t len = u32(pos + 4);
    pos += 8;
    if (id == "fmt ") {
      if (pos + 16 > f.size()) return r;
      unsigned channels = static_cast<unsigned char>(f[pos + 2]);
      unsigned bits = static_cast<unsigned char>(f[pos + 14]);
      if (channels != 2 || bits != 16) return r;
      r.rate = static_cast<int>(u32(pos + 4));
    } else if (id == "data") {
      size_t end = (len == 0 || pos + len > f.size()) ? f.size() : pos + len;
      for (size_t at = pos; at + 4 <= end; at += 4) {
        int16_t lv, rv;
        std::memcpy(&lv, &f[at], 2);
        std::memcpy(&rv, &f[at + 2], 2);
        r.left.push_back(lv);
        r.right.push_back(rv);
      }
      return r;
    }
    pos += len;
  }
  return r;
}

// The part of a channel above a threshold: first and last loud frame, and
// what lies between them.
struct Tone {
  long first = -1, last = -1;   // frames; -1 when all is quiet
  double seconds = 0;           // (last - first) / rate
  double frequency = 0;         // upward zero crossings per second in the span
  double rms = 0;               // root mean square in the span, 0..32768
};

inline Tone find_tone(const std::vector<int16_t> &v, int rate, long from = 0, long to = -1, int threshold = 200) {
  Tone t;
  if (to < 0 || to > static_cast<long>(v.size())) to = static_cast<long>(v.size());
  for (long i = from; i < to; i++)
    if (std::abs(v[i]) > threshold) {
      if (t.first < 0) t.first = i;
      t.last = i;
    }
  if (t.first < 0 || t.last <= t.first || rate <= 0) return t;
  t.seconds = static_cast<double>(t.last - t.first) / rate;
  long crossings = 0;
  double sum = 0;
  for (long i = t.first; i < t.last; i++) {
    if (v[i] < 0 && v[i + 1] >= 0) crossings++;
    sum += static_cast<double>(v[i]) * v[i];
  }
  t.frequency = crossings / t.seconds;
  t.rms = std::sqrt(sum / static_cast<double>(t.last - t.first));
  return t;
}

// The loud stretches of a channel, split wherever it stays quiet for at
// least `gap` frames.
inline std::vector<Tone> find_tones(const std::vector<int16_t> &v, int rate, long gap, int threshold = 200) {
  std::vector<Tone> tones;
  long start = -1, quiet = 0;
  for (long i = 0; i <= static_cast<long>(v.size()); i++) {
    const bool loud = i < static_cast<long>(v.size()) && std::abs(v[i]) > threshold;
    if (loud) {
      if (start < 0) start = i;
      quiet = 0;
    } else if (start >= 0 && (++quiet >= gap || i == static_cast<long>(v.size()))) {
      tones.push_back(find_tone(v, rate, start, i, threshold));
      start = -1;
    }
  }
  return tones;
}

}  // namespace testutil
