// Every cut-short copy of a valid file either loads or ends in the fatal
// report; none may crash or read past its buffer (the sanitizer build turns
// such reads into failures here).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>

#include "loaders_fixtures.h"
#include "media/media.h"

namespace {

// Lengths to cut at: the header region densely, then a spread to the end.
std::vector<size_t> cut_points(size_t size) {
  std::set<size_t> cuts = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 31, 32, 33, 64, 65, 66, 127, 128, 129, 130};
  for (size_t i = 1; i <= 8; i++) cuts.insert(size * i / 9);
  cuts.insert(size - 1);
  cuts.insert(size - 768);
  cuts.insert(size - 769);
  std::vector<size_t> out;
  for (size_t c : cuts)
    if (c < size) out.push_back(c);
  return out;
}

// Exit 1 is the fatal report; 3 is the child's own "loaded" exit.
bool panicked_or_loaded(int status) {
  return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 3);
}

struct Whole {
  const char *label;
  const char *name;
  Bytes data;
  // A 1-plane PCX cut only in its marker byte still holds all packed data
  // and takes its palette from the last 768 bytes. The others must stop.
  bool may_load;
};

std::vector<Whole> wholes() {
  Bytes grey;
  for (int i = 0; i < 16 * 16; i++) grey.push_back(static_cast<uint8_t>(i * 7));
  Bytes rgb;
  for (int i = 0; i < 16 * 16 * 3; i++) rgb.push_back(static_cast<uint8_t>(i * 13));
  std::vector<Rgb> pal;
  for (int i = 0; i < 256; i++) pal.push_back({static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)});
  return {
      {"Cel", "t.cel", make_cel(16, 16, {{1, 2, 3}, {60, 50, 40}}, grey), false},
      {"PcxOnePlane", "t.pcx", make_pcx(16, 16, 1, grey, pal), true},
      {"PcxThreePlanes", "t3.pcx", make_pcx(16, 16, 3, rgb), false},
      {"JpegGrey", "t.jpg", make_jpeg(16, 16, 1, grey), false},
      {"JpegColour", "t3.jpg", make_jpeg(16, 16, 3, rgb), false},
      {"JpegProgressive", "tp.jpg", make_jpeg(16, 16, 3, rgb, true), false},
  };
}

class LoaderTruncation : public testing::TestWithParam<Whole> {};

TEST_P(LoaderTruncation, CutShortPicturesLoadOrStop) {
  loaders_use_depth(16);
  ScratchDir dir;
  const Whole &w = GetParam();
  for (size_t cut : cut_points(w.data.size())) {
    std::string path = dir.write(w.name, Bytes(w.data.begin(), w.data.begin() + cut));
    EXPECT_EXIT(
        {
          dup2(2, 1);
          BITMAP *pic = iload_bitmap(path.c_str());
          if (pic && pic->w <= 16 && pic->h <= 16) {
            fputs("loaded\n", stderr);
            exit(3);
          }
          exit(0);
        },
        panicked_or_loaded, w.may_load ? "PANIC|loaded" : "PANIC")
        << "cut at " << cut << " of " << w.data.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderTruncation, testing::ValuesIn(wholes()),
                         [](const testing::TestParamInfo<Whole> &info) { return info.param.label; });

TEST(LoaderTruncationWav, EveryCutShortWaveGivesNullOrAShorterSample) {
  loaders_use_depth(16);
  ScratchDir dir;
  Bytes data;
  for (int i = 0; i < 40; i++) put16(data, static_cast<unsigned>(i * 1000));
  const Bytes whole = make_wave({riff_chunk("LIST", {1, 2, 3, 4}), riff_chunk("fmt ", wave_fmt(1, 2, 8000, 16)),
                                 riff_chunk("data", data)});
  for (size_t cut = 0; cut < whole.size(); cut++) {
    SAMPLE *s = iload_wav(dir.write("c.wav", Bytes(whole.begin(), whole.begin() + cut)).c_str());
    if (s) {
      EXPECT_LE(s->len, 20u) << "cut at " << cut;
      destroy_sample(s);
    }
  }
}

}  // namespace
