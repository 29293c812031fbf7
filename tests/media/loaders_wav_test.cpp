// RIFF WAVE samples.
#include <gtest/gtest.h>

#include <memory>

#include "loaders_fixtures.h"
#include "media/media.h"

namespace {

struct SampleDeleter {
  void operator()(SAMPLE *s) const { destroy_sample(s); }
};
using Sound = std::unique_ptr<SAMPLE, SampleDeleter>;

class LoaderWav : public testing::Test {
 protected:
  void SetUp() override { loaders_use_depth(32); }
  // Each call writes the same s.wav again, so a test works with its latest file; the temporary
  // path string lives until iload_wav returns.
  Sound load(const Bytes &file) { return Sound(iload_wav(dir.write("s.wav", file).c_str())); }
  ScratchDir dir;
};

TEST_F(LoaderWav, EightBitMonoAfterAnUnknownChunk) {
  Sound s = load(make_wave({riff_chunk("LIST", Bytes(10, 'x')), riff_chunk("fmt ", wave_fmt(1, 1, 11025, 8)),
                            riff_chunk("data", {0, 128, 255, 7})}));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bits, 8);
  EXPECT_EQ(s->stereo, 0);
  EXPECT_EQ(s->freq, 11025);
  ASSERT_EQ(s->len, 4u);
  const auto *d = static_cast<const uint8_t *>(s->data);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 128);
  EXPECT_EQ(d[2], 255);
  EXPECT_EQ(d[3], 7);
}

TEST_F(LoaderWav, SixteenBitStereoBecomesUnsigned) {
  Bytes data;
  for (unsigned v : {0x0000u, 0xFFFFu, 0x7FFFu, 0x8000u, 0x1234u, 0xFEDCu}) put16(data, v);
  Sound s = load(make_wave({riff_chunk("fmt ", wave_fmt(1, 2, 44100, 16)), riff_chunk("data", data)}));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bits, 16);
  EXPECT_NE(s->stereo, 0);
  EXPECT_EQ(s->freq, 44100);
  ASSERT_EQ(s->len, 3u);  // frames: 12 bytes / 2 channels / 2 bytes
  const auto *d = static_cast<const uint16_t *>(s->data);
  // Moving signed samples to unsigned adds 0x8000 modulo 0x10000: silence 0x0000 becomes 0x8000,
  // the lowest value 0x8000 wraps to 0x0000, and 0xFEDC becomes 0x7EDC.
  const uint16_t want[6] = {0x8000, 0x7FFF, 0xFFFF, 0x0000, 0x9234, 0x7EDC};
  for (int i = 0; i < 6; i++) EXPECT_EQ(d[i], want[i]) << i;
}

TEST_F(LoaderWav, DefaultsApplyWithoutFormatChunk) {
  Sound s = load(make_wave({riff_chunk("data", {1, 2, 3})}));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->freq, 22050);
  EXPECT_EQ(s->bits, 8);
  EXPECT_EQ(s->stereo, 0);
  EXPECT_EQ(s->len, 3u);
}

TEST_F(LoaderWav, ALongerFormatChunkIsSkippedToItsEnd) {
  Bytes fmt = wave_fmt(1, 1, 8000, 8);
  // A loader that moved on by just the fields it reads would take these four bytes for the start
  // of the next chunk header and miss the data.
  fmt.insert(fmt.end(), {0, 0, 9, 9});  // extension bytes
  Sound s = load(make_wave({riff_chunk("fmt ", fmt), riff_chunk("data", {5, 6})}));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->freq, 8000);
  EXPECT_EQ(s->len, 2u);
}

TEST_F(LoaderWav, ChunkRunningPastTheEndAfterTheDataKeepsTheSample) {
  // The last argument is the length written in the chunk header, here far more than the two bytes
  // present. The data chunk has been met by then, so the scan may end without giving up the
  // sample.
  Bytes file = make_wave({riff_chunk("fmt ", wave_fmt(1, 1, 8000, 8)), riff_chunk("data", {5, 6}),
                          riff_chunk("junk", {1, 2}, 0x7FFFFFF0)});
  Sound s = load(file);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->len, 2u);
}

struct NullCase {
  const char *label;
  Bytes file;
};

// Overwrites four characters in its own copy, so the caller's bytes stay usable for the next case.
// The file must reach at least four bytes past at: offset 0 is the RIFF tag, offset 8 the WAVE
// tag.
Bytes retagged(Bytes file, size_t at, const char *tag) {
  std::copy(tag, tag + 4, file.begin() + at);
  return file;
}

// A length such as 0xFFFFFFF0 is -16 when held in a signed 32-bit value, and added to an unsigned
// 32-bit offset it wraps, so an end check made by plain addition would let it through.
std::vector<NullCase> null_cases() {
  const Bytes data = riff_chunk("data", {1, 2, 3, 4});
  const Bytes good = make_wave({riff_chunk("fmt ", wave_fmt(1, 1, 8000, 8)), data});
  return {
      {"NotRiff", retagged(good, 0, "RIFX")},
      {"NotWave", retagged(good, 8, "AVI ")},
      {"ShorterThanTheHeader", Bytes{'R', 'I', 'F', 'F', 0, 0}},
      {"TwentyFourBits", make_wave({riff_chunk("fmt ", wave_fmt(1, 1, 8000, 24)), data})},
      {"FloatFormat", make_wave({riff_chunk("fmt ", wave_fmt(3, 1, 8000, 16)), data})},
      {"ThreeChannels", make_wave({riff_chunk("fmt ", wave_fmt(1, 3, 8000, 8)), data})},
      {"ShortFormatChunk", make_wave({riff_chunk("fmt ", Bytes{1, 0, 1, 0}), data})},
      {"NoDataChunk", make_wave({riff_chunk("fmt ", wave_fmt(1, 1, 8000, 8))})},
      {"DataLengthPastTheEnd", make_wave({riff_chunk("fmt ", wave_fmt(1, 1, 8000, 16)),
                                          riff_chunk("data", {1, 2, 3, 4}, 0xFFFFFFF0u)})},
      {"ChunkBeforeDataPastTheEnd",
       make_wave({riff_chunk("LIST", {1, 2}, 0x40000000), riff_chunk("fmt ", wave_fmt(1, 1, 8000, 8)), data})},
      {"TruncatedChunkHeader", make_wave({Bytes{'d', 'a', 't', 'a', 4, 0}})},
      {"EmptyFormatChunkEndsTheFile", make_wave({riff_chunk("fmt ", {})})},
  };
}

class LoaderWavNull : public testing::TestWithParam<NullCase> {};

TEST_P(LoaderWavNull, UnusableFilesGiveNullWithoutStopping) {
  loaders_use_depth(32);
  ScratchDir dir;
  EXPECT_EQ(iload_wav(dir.write("n.wav", GetParam().file).c_str()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderWavNull, testing::ValuesIn(null_cases()),
                         [](const testing::TestParamInfo<NullCase> &info) { return info.param.label; });

// Damaged content gives null, but a file that cannot be opened ends the program, so a caller sees
// no null for a missing file.
TEST(LoaderWavFatal, MissingFileStopsInTheFileLayer) {
  loaders_use_depth(32);
  ScratchDir dir;
  LOADER_EXPECT_PANIC(iload_wav(dir.path("none.wav").c_str()), "fopen failed on file\n.*none.wav");
}

}  // namespace
