// demosound: makes the demo game's sound effects and the WAVE masters of its
// songs, so that the repository carries no recorded sound.
//
//   demosound PROJECTDIR WORKDIR
//
// Effects go to PROJECTDIR/sound/ as WAVE files in the layouts the game
// reads (8 and 16 bits, mono and stereo); the songs' masters go to WORKDIR,
// from where the build turns them into Ogg Vorbis and MP3 with sox. A file
// that already holds exactly what would be written is left alone.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Sound {
  int rate;
  int channels;
  int bits;
  std::vector<double> values;  // interleaved, -1..1
  void frames(long n) { values.assign(static_cast<size_t>(n * channels), 0.0); }
  double &at(long frame, int channel) { return values[static_cast<size_t>(frame * channels + channel)]; }
  long length() const { return static_cast<long>(values.size()) / channels; }
};

void put16(std::string &s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string &s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

std::string wave(const Sound &snd) {
  std::string data;
  for (double v : snd.values) {
    const double c = std::fmax(-1.0, std::fmin(1.0, v));
    if (snd.bits == 8)
      data += static_cast<char>(std::lround(c * 127) + 128);
    else
      put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767))));
  }
  std::string s = "RIFF";
  put32(s, static_cast<uint32_t>(36 + data.size()));
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, snd.channels);
  put32(s, snd.rate);
  put32(s, snd.rate * snd.channels * snd.bits / 8);
  put16(s, snd.channels * snd.bits / 8);
  put16(s, snd.bits);
  s += "data";
  put32(s, static_cast<uint32_t>(data.size()));
  return s + data;
}

int written = 0;

void save(const std::filesystem::path &path, const std::string &bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ifstream in(path, std::ios::binary);
  if (in && std::string(std::istreambuf_iterator<char>(in), {}) == bytes) return;
  in.close();
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) {
    fprintf(stderr, "demosound: cannot write %s\n", path.c_str());
    exit(1);
  }
  written++;
}

// A struck bell: a few inharmonic partials dying away at their own speeds.
Sound bell() {
  Sound s{22050, 1, 16, {}};
  s.frames(std::lround(0.8 * s.rate));
  const double partials[][3] = {{880, 0.5, 4}, {1760 * 1.19, 0.2, 7}, {880 * 2.76, 0.12, 10}, {440, 0.1, 3}};
  for (long i = 0; i < s.length(); i++) {
    const double t = static_cast<double>(i) / s.rate;
    for (const auto &p : partials) s.at(i, 0) += p[1] * std::exp(-p[2] * t) * std::sin(2 * M_PI * p[0] * t);
  }
  return s;
}

// Two knocks on wood: short low thumps with a little grain, 8-bit.
Sound door() {
  Sound s{11025, 1, 8, {}};
  s.frames(std::lround(0.5 * s.rate));
  uint32_t seed = 12345;
  for (double start : {0.0, 0.22}) {
    for (long i = 0; i < std::lround(0.12 * s.rate); i++) {
      const double t = static_cast<double>(i) / s.rate;
      seed = seed * 1103515245 + 12345;
      const double grain = (static_cast<double>(seed >> 16 & 0x7FFF) / 0x4000 - 1) * 0.15;
      const long at = std::lround(start * s.rate) + i;
      s.at(at, 0) += std::exp(-30 * t) * (0.7 * std::sin(2 * M_PI * 140 * t) + grain);
    }
  }
  return s;
}

// Two notes, the first on the left and the second on the right.
Sound chime() {
  Sound s{44100, 2, 16, {}};
  s.frames(std::lround(0.7 * s.rate));
  const double notes[2][2] = {{1318.5, 0.0}, {1568.0, 0.2}};  // E6, then G6
  for (int n = 0; n < 2; n++)
    for (long i = std::lround(notes[n][1] * s.rate); i < s.length(); i++) {
      const double t = static_cast<double>(i) / s.rate - notes[n][1];
      s.at(i, n) += 0.4 * std::exp(-6 * t) * std::sin(2 * M_PI * notes[n][0] * t);
    }
  return s;
}

// Notes as (semitones above A4, beats); -100 is a rest.
struct Note {
  int semitone;
  double beats;
};

// A plucked melody over a soft held bass, stereo.
Sound tune(const std::vector<Note> &melody, const std::vector<Note> &bass, double bpm) {
  Sound s{44100, 2, 16, {}};
  const double beat = 60.0 / bpm;
  double beats = 0;
  for (const Note &n : melody) beats += n.beats;
  s.frames(std::lround((beats * beat + 0.5) * s.rate));
  auto play = [&](const std::vector<Note> &line, double volume, double decay, double pan) {
    double when = 0;
    for (const Note &n : line) {
      const double hz = 440 * std::pow(2.0, n.semitone / 12.0);
      const long from = std::lround(when * beat * s.rate);
      const long len = std::lround((n.beats * beat + 0.4) * s.rate);
      if (n.semitone > -100)
        for (long i = 0; i < len && from + i < s.length(); i++) {
          const double t = static_cast<double>(i) / s.rate;
          const double attack = std::fmin(1.0, t * 200);
          const double v = volume * attack * std::exp(-decay * t) *
                           (std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t));
          s.at(from + i, 0) += v * (1 - pan);
          s.at(from + i, 1) += v * pan;
        }
      when += n.beats;
    }
  };
  play(melody, 0.35, 3.0, 0.4);
  play(bass, 0.25, 0.8, 0.6);
  return s;
}

Sound theme() {
  const std::vector<Note> melody = {{3, 1}, {7, 1}, {10, 1}, {7, 1}, {5, 1}, {8, 1}, {12, 2},
                                    {10, 1}, {7, 1}, {5, 1}, {3, 1}, {2, 1}, {5, 1}, {3, 2}};
  const std::vector<Note> bass = {{-21, 4}, {-16, 4}, {-21, 4}, {-14, 2}, {-21, 2}};
  return tune(melody, bass, 120);
}

Sound fanfare() {
  const std::vector<Note> melody = {{0, 0.5}, {4, 0.5}, {7, 0.5}, {12, 1.5}, {7, 0.5}, {12, 2}};
  const std::vector<Note> bass = {{-24, 2}, {-17, 1.5}, {-24, 2}};
  return tune(melody, bass, 132);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    printf("usage: demosound PROJECTDIR WORKDIR\n"
           "Writes the demo's effects to PROJECTDIR/sound/ and its songs' WAVE masters to WORKDIR.\n");
    return 0;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: demosound PROJECTDIR WORKDIR\n");
    return 2;
  }
  const std::filesystem::path project = argv[1], work = argv[2];
  save(project / "sound/bell.wav", wave(bell()));
  save(project / "sound/door.wav", wave(door()));
  save(project / "sound/chime.wav", wave(chime()));
  save(work / "theme.wav", wave(theme()));
  save(work / "fanfare.wav", wave(fanfare()));
  printf("demosound: %d of 5 files written\n", written);
  return 0;
}
