// The sound layer by project name, through a real output: Allegro's ALSA
// driver on a private X server, recorded by ALSA's file plugin (see
// support/audiocapture.h), so what is checked is what was played.
#include <gtest/gtest.h>

#include <allegro.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/quillib.h"
#include "e2e/xsession.h"
#include "platform/sound/fsound.h"
#include "resources/resources.h"
#include "sound/sound.h"
#include "support/audiocapture.h"
#include "support/testutil.h"
#include "support/wavwrite.h"
#include "core/rar_writer.h"

namespace {

using testutil::Pcm;

std::vector<std::string> bugs;
void record_bug(const char *message) { bugs.push_back(message); }

// One project directory with its resource.txt and sound files, made the
// file layer's project; the boot log goes beside it.
class Project {
 public:
  Project() {
    prefix_ = dir_.path() + "/";
    ifile_prefix = prefix_.data();
    ifile_reset();
    ilog_start(dir_.file("bootlog.txt").c_str(), dir_.file("bootlog.prv").c_str());
  }
  ~Project() {
    S_Term();
    ilog_stop();
    ifile_prefix = nullptr;
    ifile_reset();
  }
  void file(const std::string &name, const std::string &data) { testutil::write_file(dir_.file(name), data); }
  void wave(const std::string &name, const Pcm &p, int bits = 16) { file(name, testutil::wave_bytes(p, bits)); }
  // Made by sox from a WAVE of p; the format follows the extension.
  void converted(const std::string &name, const Pcm &p) {
    file("tmp.wav", testutil::wave_bytes(p, 16));
    file(name, "");
    ASSERT_TRUE(testutil::sox_convert(dir_.file("tmp.wav"), dir_.file(name)));
  }
  void remove(const std::string &name) { unlink(dir_.file(name).c_str()); }
  std::string path(const std::string &name) const { return dir_.file(name); }
  // Reads the SOUNDS and MUSIC sections as a tool does.
  void load(const std::string &resource_txt) {
    file("resource.txt", resource_txt);
    static const char *const sections[] = {"sounds", "music"};
    LoadResourceSections("resource.txt", sections, 2);
  }
  std::string log() const { return testutil::read_file(dir_.file("bootlog.txt")); }

 private:
  testutil::TempDir dir_;
  std::string prefix_;
};

// ---------------------------------------------------------------- sound off

// Runs first: it needs Allegro without a display, and puts it away again.
TEST(SoundOff, EveryOperationReturnsAtOnceAndReportsNothing) {
  ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  Project p;
  // Not even the files exist: with sound off nothing looks at them.
  p.load("SECTION: SOUNDS\nbell snd/bell.wav\nSECTION: MUSIC\ntheme music/theme.ogg\n");
  bugs.clear();
  buggy = 0;
  quil_bugconsole = record_bug;

  EXPECT_EQ(S_Init(), 0);  // no sound driver without the X system driver
  EXPECT_EQ(S_Available(), 0);
  S_Load();
  EXPECT_EQ(wavtab[0].sample, nullptr);
  S_PlaySample("bell", 50);
  S_PlaySample("nosuch", 50);
  S_PlayMusic("theme");
  S_PlayMusic("nosuch");
  S_MusicVolume(10);
  S_SoundVolume(10);
  EXPECT_EQ(S_IsPlaying(), 0);
  EXPECT_EQ(StreamSong_start("music/theme.ogg"), 0);
  EXPECT_EQ(S_StopMusic(), 0);
  EXPECT_EQ(StreamSong_stop(), 0);
  S_Term();
  S_Term();
  EXPECT_TRUE(bugs.empty());
  EXPECT_EQ(buggy, 0);
  EXPECT_EQ(mu_volume, 255);
  EXPECT_EQ(p.log().find("Checking music"), std::string::npos);
  quil_bugconsole = nullptr;
  allegro_exit();
}

// ---------------------------------------------------------------- sound on

// A private X server (Allegro's sound drivers come with its X system
// driver) and a recording output for the whole program; death tests' children
// inherit both.
class SoundOutput : public ::testing::Environment {
 public:
  void SetUp() override {
    xvfb_ = new e2e::Xvfb;
    capture_ = new testutil::AlsaCapture;
    ASSERT_TRUE(xvfb_->ok());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    setenv("HOME", capture_->home().c_str(), 1);
    setenv("ALSA_CONFIG_PATH", capture_->config().c_str(), 1);
  }
  void TearDown() override {
    // Allegro's X connection goes before its server does; a broken
    // connection would end the program with an error.
    S_Term();
    allegro_exit();
    delete capture_;
    delete xvfb_;
  }
  static testutil::Recording recording() { return testutil::read_recording(capture_->wav()); }

 private:
  static e2e::Xvfb *xvfb_;
  static testutil::AlsaCapture *capture_;
};
e2e::Xvfb *SoundOutput::xvfb_;
testutil::AlsaCapture *SoundOutput::capture_;
const auto *const sound_output = ::testing::AddGlobalTestEnvironment(new SoundOutput);

class SoundOn : public ::testing::Test {
 protected:
  void SetUp() override {
    bugs.clear();
    buggy = 0;
    quil_bugconsole = record_bug;
    mu_volume = 255;
  }
  void TearDown() override { quil_bugconsole = nullptr; }
  // Starts sound and loads the project's sounds.
  void start() {
    ASSERT_EQ(S_Init(), 1) << fsound_error_text();
    S_Load();
  }
  // A pause that leaves a silence between two sounds in the recording.
  static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
  // Waits (up to 10 s) while the condition holds.
  template <class F>
  static bool wait_while(F playing) {
    for (int i = 0; i < 1000 && playing(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !playing();
  }
  // Stops sound, which closes the recording, and reads its left channel.
  static std::vector<testutil::Tone> recorded_tones() {
    S_Term();
    testutil::Recording r = SoundOutput::recording();
    EXPECT_EQ(r.rate, 44100);
    return testutil::find_tones(r.left, r.rate, 2000);
  }
};

TEST_F(SoundOn, FatalEffectFilesStopLoading) {
  struct Case {
    const char *what;
    std::string data;  // empty: no file at all
    const char *message;
  };
  const Case cases[] = {
      {"missing", "", "LoadWavs: Cannot open WAV file"},
      {"not a sound", "this is text, not sound", "LoadWavs: Invalid WAV file"},
      {"24-bit WAVE", testutil::riff(testutil::fmt_chunk(22050, 1, 24) + testutil::data_chunk(Pcm{}, 16)),
       "LoadWavs: Invalid WAV file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Project p;
    if (!c.data.empty()) p.file("snd/door.wav", c.data);
    p.load("SECTION: SOUNDS\ndoor snd/door.wav\n");
    EXPECT_EXIT(
        {
          testutil::stdout_to_stderr();
          start();
        },
        ::testing::ExitedWithCode(1), std::string(c.message) + ".*\n.*snd/door.wav");
  }
}

TEST_F(SoundOn, EffectsPlayTheFirstCaseBlindMatchAtTwiceTheirVolume) {
  Project p;
  p.wave("snd/bell.wav", testutil::tone(22050, 1, 0.4, 880, 0, 0.5));
  p.wave("snd/low.wav", testutil::tone(22050, 1, 0.4, 220, 0, 0.5), 8);
  p.load("SECTION: SOUNDS\nBell snd/bell.wav\nbell snd/low.wav nodrift\n");
  start();
  S_PlaySample("BELL", 40);
  EXPECT_EQ(FSOUND_IsPlaying(0), 0);  // kept for music
  EXPECT_EQ(FSOUND_IsPlaying(1), 1);
  EXPECT_EQ(FSOUND_GetVolume(1), 80);
  ASSERT_TRUE(wait_while([] { return FSOUND_GetChannelsPlaying() > 0; }));
  pause();
  S_PlaySample("bell", 80);
  EXPECT_EQ(FSOUND_GetVolume(1), 160);
  ASSERT_TRUE(wait_while([] { return FSOUND_GetChannelsPlaying() > 0; }));
  pause();
  // Two at once take two channels.
  S_PlaySample("bell", 127);
  S_PlaySample("bell", 127);
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 2);
  EXPECT_EQ(FSOUND_GetVolume(2), 254);
  ASSERT_TRUE(wait_while([] { return FSOUND_GetChannelsPlaying() > 0; }));
  EXPECT_TRUE(bugs.empty());

  std::vector<testutil::Tone> tones = recorded_tones();
  ASSERT_EQ(tones.size(), 3u);
  for (const testutil::Tone &t : tones) {
    EXPECT_NEAR(t.frequency, 880, 880 * 0.02);
    EXPECT_NEAR(t.seconds, 0.4, 0.02);
  }
  // Twice the volume is twice as loud; two voices at once add up.
  EXPECT_NEAR(tones[1].rms / tones[0].rms, 2.0, 0.1);
  EXPECT_NEAR(tones[2].rms / tones[1].rms, 2 * 254.0 / 160, 0.15);
}

struct SongCase {
  const char *file;
  int channels;
};

class Songs : public SoundOn, public ::testing::WithParamInterface<SongCase> {};

TEST_P(Songs, ASongStreamsToItsEndAtTheMusicVolumeAndThenStops) {
  Project p;
  const Pcm song = testutil::tone(44100, GetParam().channels, 1.2, 660, 660, 0.5);
  const std::string file = GetParam().file;
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".wav") == 0)
    p.wave(file, song);
  else
    p.converted(file, song);
  p.wave("snd/tick.wav", testutil::tone(44100, 1, 0.1, 2000));
  p.load("SECTION: SOUNDS\ntick snd/tick.wav\nSECTION: MUSIC\nTheme " + file + " loop\n");
  start();
  S_MusicVolume(200);
  EXPECT_EQ(FSOUND_GetVolume(0), 200);
  S_PlayMusic("theme");
  EXPECT_EQ(S_IsPlaying(), 1);
  EXPECT_EQ(FSOUND_IsPlaying(0), 1);
  EXPECT_EQ(FSOUND_GetVolume(0), 200);
  S_PlaySample("tick", 100);  // effects play beside the song
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 2);
  ASSERT_TRUE(wait_while(S_IsPlaying));
  EXPECT_EQ(S_IsPlaying(), 0);
  EXPECT_EQ(FSOUND_IsPlaying(0), 0);
  EXPECT_TRUE(bugs.empty());
  EXPECT_EQ(S_StopMusic(), 1);  // still open until stopped
  EXPECT_EQ(S_StopMusic(), 0);

  testutil::Recording r = (S_Term(), SoundOutput::recording());
  // The song: 1.2 s of 660 Hz (the tick is far above it and short).
  testutil::Tone t = testutil::find_tone(r.left, r.rate);
  EXPECT_NEAR(t.seconds, 1.2, 0.06);
  testutil::Tone middle = testutil::find_tone(r.left, r.rate, t.first + r.rate / 4, t.first + r.rate);
  EXPECT_NEAR(middle.frequency, 660, 660 * 0.02);
  // 0.5 of full scale at volume 200 of 255, panned to the middle.
  EXPECT_NEAR(middle.rms, 32767 * 0.5 / std::sqrt(2.0) * 200 / 255 / 2, 32767 * 0.5 * 0.1);
}

INSTANTIATE_TEST_SUITE_P(Formats, Songs,
                         ::testing::Values(SongCase{"music/theme.wav", 1}, SongCase{"music/theme.ogg", 2},
                                           SongCase{"music/theme.mp3", 2}),
                         [](const auto &info) { return std::string(info.param.file).substr(12); });

TEST_F(SoundOn, ASecondSongStopsTheFirst) {
  Project p;
  p.converted("music/long.ogg", testutil::tone(44100, 2, 3.0, 440, 440));
  p.converted("music/short.ogg", testutil::tone(44100, 2, 0.5, 880, 880));
  p.load("SECTION: MUSIC\nlong music/long.ogg\nshort music/short.ogg\n");
  start();
  S_PlayMusic("long");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  S_PlayMusic("short");
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 1);
  ASSERT_TRUE(wait_while(S_IsPlaying));
  testutil::Recording r = (S_Term(), SoundOutput::recording());
  testutil::Tone all = testutil::find_tone(r.left, r.rate);
  ASSERT_GT(all.seconds, 0.5);
  EXPECT_LT(all.seconds, 3.0);  // the first song never played to its end
  testutil::Tone first = testutil::find_tone(r.left, r.rate, all.first, all.first + r.rate / 10);
  testutil::Tone last = testutil::find_tone(r.left, r.rate, all.last - r.rate * 4 / 10, all.last);
  EXPECT_NEAR(first.frequency, 440, 440 * 0.03);
  EXPECT_NEAR(last.frequency, 880, 880 * 0.03);
}

TEST_F(SoundOn, SongsThatCannotPlayAreReportedAndMissingOnesAreSkipped) {
  Project p;
  p.file("music/broken.ogg", "OggS but nothing a decoder could use");
  p.converted("music/lost.ogg", testutil::tone(44100, 2, 0.5, 440, 440));
  p.load("SECTION: MUSIC\ngone music/gone.ogg\nbroken music/broken.ogg\nlost music/Lost.ogg\n");
  start();
  EXPECT_NE(p.log().find("  Checking music.. Warning: Could not load music file 'music/gone.ogg'\ndone.\n"),
            std::string::npos)
      << p.log();

  S_PlayMusic("gone");  // missing at load: nothing, and nothing said
  EXPECT_TRUE(bugs.empty());
  EXPECT_EQ(S_IsPlaying(), 0);

  p.remove("music/lost.ogg");
  struct Case {
    bool effect;
    const char *name;
    const char *bug;
  };
  const Case cases[] = {
      {true, "nosuch", "S_PlaySample- could not find sound 'nosuch'\n"},
      {false, "nosuch", "S_PlayMusic - could not find song 'nosuch'\n"},
      {false, "BROKEN", "S_PlayMusic - could not play song 'broken'\n"},
      {false, "lost", "S_PlayMusic - could play song lost, could not find file 'music/lost.ogg'\n"},
  };
  for (const Case &c : cases) {
    bugs.clear();
    if (c.effect)
      S_PlaySample(c.name, 10);
    else
      S_PlayMusic(c.name);
    ASSERT_EQ(bugs.size(), 1u) << c.name;
    EXPECT_EQ(bugs[0], c.bug);
    EXPECT_EQ(S_IsPlaying(), 0);
  }
  EXPECT_NE(p.log().find("BUG: S_PlayMusic - could not play song 'broken'\n"), std::string::npos);
}

TEST_F(SoundOn, EffectsAndSongsComeFromTheProjectsDataArchive) {
  Project p;
  testutil::TempDir tmp;
  testutil::write_file(tmp.file("t.wav"), testutil::wave_bytes(testutil::tone(44100, 2, 0.6, 550, 550), 16));
  ASSERT_TRUE(testutil::sox_convert(tmp.file("t.wav"), tmp.file("t.ogg")));
  const std::string archive = rartest::archive({
      {"snd/chime.wav", testutil::wave_bytes(testutil::tone(22050, 1, 0.3, 1100), 16)},
      {"music/tune.ogg", testutil::read_file(tmp.file("t.ogg"))},
  });
  p.file("sounds.rar", archive);
  adddatafile(p.path("sounds.rar").c_str());
  mountdatafiles();
  p.load("SECTION: SOUNDS\nchime SND/Chime.wav\nSECTION: MUSIC\ntune Music/Tune.ogg\n");
  start();
  S_PlaySample("chime", 127);
  ASSERT_TRUE(wait_while([] { return FSOUND_GetChannelsPlaying() > 0; }));
  pause();
  S_PlayMusic("tune");
  ASSERT_TRUE(wait_while(S_IsPlaying));
  EXPECT_TRUE(bugs.empty());
  std::vector<testutil::Tone> tones = recorded_tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].frequency, 1100, 1100 * 0.02);
  EXPECT_NEAR(tones[0].seconds, 0.3, 0.02);
  EXPECT_NEAR(tones[1].frequency, 550, 550 * 0.02);
  EXPECT_NEAR(tones[1].seconds, 0.6, 0.05);
}

}  // namespace
