// playsound as a designer runs it, on a private X server with ALSA's file
// plugin as the sound card: what it played is read back from the recording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/xsession.h"
#include "support/audiocapture.h"
#include "support/testutil.h"
#include "support/wavwrite.h"

namespace {

struct Outcome {
  int status;
  std::string output;  // stdout and stderr
  testutil::Recording recording;
};

class Playsound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new e2e::Xvfb; }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(xvfb_->ok()); }

  // Runs playsound in cwd with the display and a fresh recording output
  // (display "" runs it without one).
  // alsa_config, when given, replaces the recording's ALSA configuration.
  Outcome run(const std::vector<std::string> &args, const std::string &cwd, const std::string &display = "default",
              const std::string &alsa_config = "") {
    testutil::AlsaCapture capture;
    testutil::TempDir out;
    std::vector<std::string> argv = {PLAYSOUND};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = capture.env();
    env.push_back("DISPLAY=" + (display == "default" ? xvfb_->display() : display));
    if (!alsa_config.empty()) env.push_back("ALSA_CONFIG_PATH=" + alsa_config);
    e2e::Process p(argv, env, cwd, out.file("out.txt"));
    Outcome r;
    r.status = p.wait(30);
    r.output = testutil::read_file(out.file("out.txt"));
    r.recording = testutil::read_recording(capture.wav());
    return r;
  }

  static e2e::Xvfb *xvfb_;
};
e2e::Xvfb *Playsound::xvfb_;

// A project directory holding resource.txt: a 1000 Hz effect of 0.5 s and
// a 1.5 s Ogg song of 500 Hz.
class Project {
 public:
  Project() {
    testutil::write_file(dir_.file("proj/sfx/beep.wav"),
                         testutil::wave_bytes(testutil::tone(22050, 1, 0.5, 1000, 0, 0.6), 16));
    testutil::write_file(dir_.file("master.wav"),
                         testutil::wave_bytes(testutil::tone(44100, 2, 1.5, 500, 500, 0.6), 16));
    testutil::write_file(dir_.file("proj/music/song.ogg"), "");
    ok_ = testutil::sox_convert(dir_.file("master.wav"), dir_.file("proj/music/song.ogg"));
    testutil::write_file(dir_.file("proj/resource.txt"),
                         "SECTION: SOUNDS\nBeep sfx/beep.wav\n"
                         "SECTION: MUSIC\nSong music/song.ogg loop\nGone music/gone.mp3\n");
  }
  bool ok() const { return ok_; }
  std::string dir() const { return dir_.path(); }

 private:
  testutil::TempDir dir_;
  bool ok_ = false;
};

TEST_F(Playsound, PlaysAnEffectAndASongToTheirEnds) {
  Project p;
  ASSERT_TRUE(p.ok());
  struct Case {
    const char *name;
    double seconds, hz;
    const char *said;
  };
  const Case cases[] = {
      {"beep", 0.5, 1000, "Playing sound 'Beep' (sfx/beep.wav)\n"},
      {"SONG", 1.5, 500, "Playing song 'Song' (music/song.ogg)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = run({"proj", c.name}, p.dir());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    ASSERT_TRUE(r.recording.ok());
    EXPECT_EQ(r.recording.rate, 44100);
    for (const auto *side : {&r.recording.left, &r.recording.right}) {
      testutil::Tone t = testutil::find_tone(*side, r.recording.rate);
      EXPECT_NEAR(t.seconds, c.seconds, 0.05);
      EXPECT_NEAR(t.frequency, c.hz, c.hz * 0.02);
      // 0.6 of full scale, through the default volumes, panned to the middle.
      EXPECT_GT(t.rms, 32767 * 0.6 / std::sqrt(2.0) * 0.4);
      EXPECT_LT(t.rms, 32767 * 0.6 / std::sqrt(2.0) * 0.6);
    }
  }
}

TEST_F(Playsound, EveryDemoSoundAndSongPlays) {
  Outcome list = run({"--list", "demo"}, MW_SOURCE_DIR);
  ASSERT_EQ(list.status, 0) << list.output;
  for (const char *line : {"sound  bell", "sound  door", "sound  chime", "song   theme", "song   fanfare"})
    EXPECT_NE(list.output.find(line), std::string::npos) << list.output;
  EXPECT_EQ(list.output.find("missing"), std::string::npos) << list.output;

  for (const char *name : {"bell", "door", "chime", "theme", "fanfare"}) {
    SCOPED_TRACE(name);
    Outcome r = run({"demo", name}, MW_SOURCE_DIR);
    EXPECT_EQ(r.status, 0) << r.output;
    testutil::Tone t = testutil::find_tone(r.recording.left, r.recording.rate);
    EXPECT_GT(t.seconds, 0.2);
    EXPECT_GT(t.rms, 500);
  }
}

TEST_F(Playsound, ProblemsAreToldOnStderrWithTheirStatus) {
  Project p;
  ASSERT_TRUE(p.ok());
  // A machine whose only sound device is a card that is not there.
  const std::string no_card = p.dir() + "/nocard.conf";
  testutil::write_file(no_card, "pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n");
  struct Case {
    std::vector<std::string> args;
    std::string display;
    int status;
    const char *said;
    std::string alsa_config = "";
  };
  const Case cases[] = {
      {{"proj", "nosuch"}, "default", 1, "playsound: the project has no sound or song called 'nosuch' (see --list)"},
      {{"proj", "gone"}, "default", 1, "playsound: the file of song 'Gone' was not found: music/gone.mp3"},
      {{"nowhere", "beep"}, "default", 1, "playsound: cannot enter 'nowhere'"},
      {{".", "beep"}, "default", 1, "playsound: . holds neither editor.ini nor resource.txt"},
      {{"proj", "beep"}, "", 1, "playsound: cannot start sound: Allegro could not start"},
      {{"proj", "beep"}, "default", 1, "playsound: cannot start sound: no sound driver could start: no sound device",
       no_card},
      {{"proj"}, "default", 2, "usage: playsound [--verbose] GAMEDIR NAME"},
      {{"--list", "proj", "beep"}, "default", 2, "usage: playsound"},
      {{"--loud", "proj", "beep"}, "default", 2, "playsound: unknown option '--loud'"},
      {{"--help"}, "default", 0, "Plays a project's sound effect or song by the name the scripts use."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    Outcome r = run(c.args, p.dir(), c.display, c.alsa_config);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
  }
}

}  // namespace
