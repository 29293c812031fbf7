// CEL pictures for test fixtures: the 800-byte head (mark, size, and the
// palette as CEL keeps it, 0..63 a channel) and the pixel indices.
#pragma once

#include <string>

namespace testutil {

struct CelEntry {
  int r, g, b;  // 0..63
};

// A CEL file of w x h pixels (w * h indices, rows top to bottom); entry(i)
// gives palette entry i. Width and height are written as given.
template <class Entry>
std::string cel_file(int w, int h, const std::string &pixels, Entry entry) {
  std::string b = {'\x19', '\x91', static_cast<char>(w & 0xFF), static_cast<char>((w >> 8) & 0xFF),
                   static_cast<char>(h & 0xFF), static_cast<char>((h >> 8) & 0xFF)};
  b.resize(32, 0);
  for (int i = 0; i < 256; i++) {
    CelEntry e = entry(i);
    b += static_cast<char>(e.r);
    b += static_cast<char>(e.g);
    b += static_cast<char>(e.b);
  }
  return b + pixels;
}

// Every pixel `index`, on the grey ramp (entry i is i / 4 in each channel).
inline std::string grey_cel(int w, int h, int index) {
  return cel_file(w, h, std::string(static_cast<size_t>(w) * h, static_cast<char>(index)),
                  [](int i) { return CelEntry{i / 4, i / 4, i / 4}; });
}

// A palette whose entries all differ: i % 64, i * 7 % 64, i * 13 % 64.
inline CelEntry distinct_entry(int i) { return CelEntry{i % 64, (i * 7) % 64, (i * 13) % 64}; }

}  // namespace testutil
