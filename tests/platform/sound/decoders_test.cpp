// The sound layer's decoders against the samples their files were made from:
// WAVE written here, Ogg Vorbis and MP3 (and an 8-bit WAVE) made by sox from
// such a file; and damaged files of each kind, which must end early or be
// refused, never crash.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound/decoders.h"
#include "platform/sound/fsound.h"
#include "support/audiocapture.h"
#include "support/testutil.h"
#include "support/wavwrite.h"

namespace {

using fsound::Format;
using testutil::Pcm;

class DecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The WAVE reader clears Allegro's error number, which exists once
    // Allegro is installed.
    if (!system_driver) ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  }
};

const unsigned char *bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// The decoder reads the string in place: it must outlive the decoder.
std::unique_ptr<fsound::Decoder> open_bytes(const std::string &s) {
  return fsound::open_decoder(fsound::memory_source(bytes(s), s.size()));
}

// Everything the decoder gives, read in pieces of an odd size so that piece
// boundaries fall anywhere.
std::vector<int16_t> decode_all(fsound::Decoder &d) {
  std::vector<int16_t> out;
  for (;;) {
    std::vector<int16_t> piece(1001 * d.channels);
    long got = d.decode(piece.data(), 1001);
    if (got <= 0) break;
    out.insert(out.end(), piece.begin(), piece.begin() + got * d.channels);
  }
  return out;
}

std::vector<int16_t> channel(const std::vector<int16_t> &v, int channels, int c) {
  std::vector<int16_t> out;
  for (size_t i = c; i < v.size(); i += channels) out.push_back(v[i]);
  return out;
}

// ---------------------------------------------------------------- WAVE

struct WaveCase {
  int bits, channels, rate;
};

class WaveLayouts : public DecoderTest, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveLayouts, StreamAndSampleHoldTheValuesWritten) {
  const WaveCase c = GetParam();
  const Pcm p = testutil::tone(c.rate, c.channels, 0.3, 440, 660);
  const std::string file = testutil::wave_bytes(p, c.bits);

  auto d = open_bytes(file);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->format, Format::wave);
  EXPECT_EQ(d->rate, c.rate);
  EXPECT_EQ(d->channels, c.channels);
  EXPECT_EQ(d->length, p.frames());
  std::vector<int16_t> got = decode_all(*d);
  ASSERT_EQ(got.size(), p.values.size());
  for (size_t i = 0; i < got.size(); i++) {
    const int16_t want = c.bits == 16 ? p.values[i] : static_cast<int16_t>((testutil::to8(p.values[i]) - 128) * 256);
    ASSERT_EQ(got[i], want) << "value " << i;
  }

  SAMPLE *s = fsound::decode_sample(bytes(file), file.size());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->bits, c.bits);
  EXPECT_EQ(s->stereo != 0, c.channels == 2);
  EXPECT_EQ(s->freq, c.rate);
  EXPECT_EQ(static_cast<long>(s->len), p.frames());
  for (size_t i = 0; i < p.values.size(); i++) {
    const unsigned want = c.bits == 16 ? static_cast<uint16_t>(p.values[i]) ^ 0x8000 : testutil::to8(p.values[i]);
    const unsigned have = c.bits == 16 ? static_cast<uint16_t *>(s->data)[i] : static_cast<uint8_t *>(s->data)[i];
    ASSERT_EQ(have, want) << "value " << i;
  }
  destroy_sample(s);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaveLayouts,
                         ::testing::Values(WaveCase{8, 1, 22050}, WaveCase{8, 2, 11025}, WaveCase{16, 1, 44100},
                                           WaveCase{16, 2, 48000}));

TEST_F(DecoderTest, WaveChunksBeforeFmtAndDataBeforeFmtFollowTheReaderRules) {
  const Pcm p = testutil::tone(44100, 2, 0.05, 440, 660);
  std::string list = "LIST";
  testutil::put32(list, 6);
  list += "abcdef";
  const std::string listed = testutil::riff(list + testutil::fmt_chunk(44100, 2, 16) + testutil::data_chunk(p, 16));
  auto d = open_bytes(listed);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->rate, 44100);
  EXPECT_EQ(decode_all(*d), p.values);

  // No "fmt " before the data: 22050 Hz, 8 bits, mono.
  Pcm mono = testutil::tone(22050, 1, 0.05, 440);
  const std::string bare = testutil::riff(testutil::data_chunk(mono, 8));
  d = open_bytes(bare);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->rate, 22050);
  EXPECT_EQ(d->channels, 1);
  EXPECT_EQ(d->length, mono.frames());
}

TEST_F(DecoderTest, WaveStreamCutShortPlaysWhatIsThere) {
  const Pcm p = testutil::tone(44100, 2, 0.1, 440, 660);
  std::string file = testutil::wave_bytes(p, 16);
  file.resize(file.size() - 1001);  // the data chunk now claims more than the file holds
  auto d = open_bytes(file);
  ASSERT_TRUE(d);
  const long whole = static_cast<long>(file.size() - 44) / 4;
  EXPECT_EQ(d->length, whole);
  std::vector<int16_t> got = decode_all(*d);
  ASSERT_EQ(static_cast<long>(got.size()), whole * 2);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), p.values.begin()));
  // As an effect the same file is refused, as the media WAVE reader refuses it.
  EXPECT_EQ(fsound::decode_sample(bytes(file), file.size()), nullptr);
}

// ---------------------------------------------------------------- made by sox

class SoxFormats : public DecoderTest {
 protected:
  static void SetUpTestSuite() {
    DecoderTest::SetUpTestSuite();
    dir_ = new testutil::TempDir;
    reference_ = new Pcm(testutil::tone(44100, 2, 3.0, 440, 660));
    testutil::write_file(dir_->file("ref.wav"), testutil::wave_bytes(*reference_, 16));
    ASSERT_TRUE(testutil::sox_convert(dir_->file("ref.wav"), dir_->file("ref.ogg"), "-C 6"));
    ASSERT_TRUE(testutil::sox_convert(dir_->file("ref.wav"), dir_->file("ref.mp3"), "-C 192"));
    ASSERT_TRUE(testutil::sox_convert(dir_->file("ref.wav"), dir_->file("ref8.wav"), "-b 8 -D"));
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete reference_;
  }
  static std::string file(const char *name) { return testutil::read_file(dir_->file(name)); }
  static testutil::TempDir *dir_;
  static Pcm *reference_;
};
testutil::TempDir *SoxFormats::dir_;
Pcm *SoxFormats::reference_;

// Frequency and loudness per channel over the middle of the sound, and how
// closely the decoded waveform follows the reference there: the best
// correlation within `max_lag` frames (an MP3 encoder delays the sound).
void expect_like_reference(const std::vector<int16_t> &got, const Pcm &ref, double min_correlation, long max_lag) {
  const double hz[2] = {440, 660};
  for (int c = 0; c < 2; c++) {
    std::vector<int16_t> g = channel(got, 2, c), r = channel(ref.values, 2, c);
    const long from = static_cast<long>(r.size()) / 4, to = static_cast<long>(r.size()) * 3 / 4;
    ASSERT_GE(static_cast<long>(g.size()), to + max_lag);
    testutil::Tone tg = testutil::find_tone(g, ref.rate, from, to), tr = testutil::find_tone(r, ref.rate, from, to);
    EXPECT_NEAR(tg.frequency, hz[c], hz[c] * 0.01) << "channel " << c;
    EXPECT_NEAR(tg.rms, tr.rms, tr.rms * 0.05) << "channel " << c;
    double best = -1;
    const long window = 4096;
    for (long lag = -max_lag; lag <= max_lag; lag++) {
      double sgr = 0, sgg = 0, srr = 0;
      for (long i = from; i < from + window; i++) {
        const double a = g[i + lag], b = r[i];
        sgr += a * b;
        sgg += a * a;
        srr += b * b;
      }
      best = std::max(best, sgr / std::sqrt(sgg * srr));
    }
    EXPECT_GT(best, min_correlation) << "channel " << c;
  }
}

TEST_F(SoxFormats, OggVorbisDecodesToTheReference) {
  const std::string ogg = file("ref.ogg");
  auto d = open_bytes(ogg);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->format, Format::ogg);
  EXPECT_EQ(d->rate, 44100);
  EXPECT_EQ(d->channels, 2);
  EXPECT_EQ(d->length, reference_->frames());
  std::vector<int16_t> got = decode_all(*d);
  EXPECT_EQ(static_cast<long>(got.size()) / 2, d->length);
  expect_like_reference(got, *reference_, 0.99, 0);

  SAMPLE *s = fsound::decode_sample(bytes(ogg), ogg.size());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->bits, 16);
  EXPECT_TRUE(s->stereo);
  EXPECT_EQ(static_cast<long>(s->len), reference_->frames());
  destroy_sample(s);
}

TEST_F(SoxFormats, Mp3DecodesToTheReference) {
  const std::string mp3 = file("ref.mp3");
  auto d = open_bytes(mp3);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->format, Format::mp3);
  EXPECT_EQ(d->rate, 44100);
  EXPECT_EQ(d->channels, 2);
  // The encoder adds its delay and pads to whole frames of 1152 values.
  EXPECT_GE(d->length, reference_->frames());
  EXPECT_LE(d->length, reference_->frames() + 2 * 1152);
  std::vector<int16_t> got = decode_all(*d);
  EXPECT_EQ(static_cast<long>(got.size()) / 2, d->length);
  expect_like_reference(got, *reference_, 0.98, 2304);

  SAMPLE *s = fsound::decode_sample(bytes(mp3), mp3.size());
  ASSERT_TRUE(s);
  EXPECT_EQ(static_cast<long>(s->len), d->length);
  destroy_sample(s);
}

TEST_F(SoxFormats, EightBitWaveFromSoxMatchesTheReferenceToOneStep) {
  const std::string wav = file("ref8.wav");  // the decoder reads it in place
  auto d = open_bytes(wav);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->channels, 2);
  std::vector<int16_t> got = decode_all(*d);
  ASSERT_EQ(got.size(), reference_->values.size());
  for (size_t i = 0; i < got.size(); i++) ASSERT_NEAR(got[i], reference_->values[i], 256) << "value " << i;
}

// ---------------------------------------------------------------- damage

TEST_F(SoxFormats, DamagedFilesEndEarlyOrAreRefused) {
  const std::string ogg = file("ref.ogg"), mp3 = file("ref.mp3");
  Pcm p = testutil::tone(22050, 1, 0.1, 440);
  std::string garbage;
  srand(7);
  for (int i = 0; i < 4000; i++) garbage += static_cast<char>(rand());

  struct Case {
    const char *what;
    std::string data;
    bool opens;  // a decoder is expected (false: it must be refused)
  };
  const Case cases[] = {
      {"empty", "", false},
      {"RIFF alone", "RIFF", false},
      {"random bytes", garbage, false},
      {"24-bit WAVE", testutil::riff(testutil::fmt_chunk(22050, 1, 24) + testutil::data_chunk(p, 16)), false},
      {"float WAVE", testutil::riff(testutil::fmt_chunk(22050, 1, 16, 3) + testutil::data_chunk(p, 16)), false},
      {"WAVE at 0 Hz", testutil::riff(testutil::fmt_chunk(0, 1, 16) + testutil::data_chunk(p, 16)), false},
      {"WAVE of 5 channels", testutil::riff(testutil::fmt_chunk(22050, 5, 16) + testutil::data_chunk(p, 16)), false},
      {"WAVE without data", testutil::riff(testutil::fmt_chunk(22050, 1, 16)), false},
      {"Ogg header only", ogg.substr(0, 60), false},
      {"OggS then noise", "OggS" + garbage, false},
      {"MP3 sync then noise", std::string("\xFF\xFB\x90\x00", 4) + garbage, false},
      // Cut inside its last page: the pages before it still play.
      {"Ogg cut short", ogg.substr(0, ogg.rfind("OggS") + 10), true},
      {"MP3 cut in half", mp3.substr(0, mp3.size() / 2), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto d = open_bytes(c.data);
    EXPECT_EQ(static_cast<bool>(d), c.opens);
    if (d) {
      const long frames = static_cast<long>(decode_all(*d).size()) / d->channels;
      EXPECT_GT(frames, 0);
      EXPECT_LT(frames, reference_->frames());
    }
    // As a whole sample: refused, or a sample no longer than the reference.
    if (SAMPLE *s = fsound::decode_sample(bytes(c.data), c.data.size())) {
      EXPECT_LT(static_cast<long>(s->len), reference_->frames());
      destroy_sample(s);
    }
  }
}

TEST_F(DecoderTest, FormatsAreKnownByTheirFirstBytes) {
  struct Case {
    std::string head;
    Format want;
  };
  const Case cases[] = {
      {std::string("RIFF\0\0\0\0WAVE", 12), Format::wave},
      {std::string("RIFF\0\0\0\0AVI ", 12), Format::unknown},
      {"OggS", Format::ogg},
      {"ID3\x04", Format::mp3},
      {std::string("\xFF\xFB\x90\x64", 4), Format::mp3},   // MPEG-1 layer III, 128 kbit/s
      {std::string("\xFF\xFB\xF0\x64", 4), Format::unknown},  // bitrate index 15
      {std::string("\xFF\xF1\x50\x80", 4), Format::unknown},  // layer bits 0 (an AAC header)
      {"fLaC", Format::unknown},
  };
  for (const Case &c : cases)
    EXPECT_EQ(fsound::sniff_format(bytes(c.head), c.head.size()), c.want) << testing::PrintToString(c.head);
}

// ---------------------------------------------------------------- without a driver

TEST_F(DecoderTest, WithoutADriverNothingStartsAndEveryCallFailsCleanly) {
  // Allegro without its system driver has no sound driver: the editor's
  // situation without a display.
  EXPECT_EQ(FSOUND_Init(44100, 32, 8), 0);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INIT);
  EXPECT_NE(std::string(fsound_error_text()).find("no sound driver"), std::string::npos) << fsound_error_text();

  EXPECT_EQ(FSOUND_Sample_Load(-1, "/nonexistent.wav", 0x130, 0), nullptr);
  EXPECT_EQ(FSOUND_Stream_OpenFile("/nonexistent.ogg", 0x2000, 0), nullptr);
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, nullptr), -1);
  EXPECT_EQ(FSOUND_SetVolume(0, 100), 0);
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 0);
  EXPECT_EQ(FSOUND_Stream_GetLength(nullptr), 0);
  EXPECT_EQ(FSOUND_Stream_GetPosition(nullptr), 0);
  EXPECT_EQ(FSOUND_Stream_Close(nullptr), 0);
  FSOUND_Close();
  FSOUND_Close();
  EXPECT_EQ(FSOUND_Init(44100, 0, 8), 0);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
}

}  // namespace
