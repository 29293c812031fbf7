// The sound layer: effects and songs by project name.
#include "sound/sound.h"

#include "core/quillib.h"
#include "media/media.h"
#include "platform/sound/fsound.h"
#include "resources/resources.h"

int sf_volume = 255;
int mu_volume = 255;

namespace {

// The values the sound library is started and called with.
constexpr int kMixRate = 44100;
constexpr int kChannels = 32;
constexpr unsigned kInitFlags = 8;
constexpr unsigned kSampleMode = 0x130;
constexpr unsigned kStreamMode = 0x2000;
constexpr int kMusicChannel = 0;

int sound_on = 0;
FSOUND_STREAM *song = nullptr;
int song_length = 0;

const char *shown(const char *name) { return name ? name : "(null)"; }

// ---------------------------------------------------------------- file callbacks

// The library's file handles are 32-bit numbers and a file-layer handle is
// a pointer, so the library gets an index + 1 into this table. A few slots
// are plenty: the layer has at most one song and one effect file open.
constexpr unsigned kMaxOpenFiles = 16;
IHANDLE *open_files[kMaxOpenFiles];

IHANDLE *file_of(unsigned int handle) {
  return handle >= 1 && handle <= kMaxOpenFiles ? open_files[handle - 1] : nullptr;
}

unsigned int sound_open(const char *name) {
  for (unsigned i = 0; i < kMaxOpenFiles; i++)
    if (!open_files[i]) {
      open_files[i] = iopen(name);
      return i + 1;
    }
  return 0;
}

void sound_close(unsigned int handle) {
  if (IHANDLE *h = file_of(handle)) {
    iclose(h);
    open_files[handle - 1] = nullptr;
  }
}

int sound_read(void *buffer, int size, unsigned int handle) {
  IHANDLE *h = file_of(handle);
  return h && size > 0 ? iread(buffer, size, h) : 0;
}

int sound_seek(unsigned int handle, int position, signed char mode) {
  iseek(file_of(handle), position, mode);
  return 0;
}

int sound_tell(unsigned int handle) {
  IHANDLE *h = file_of(handle);
  return h ? itell(h) : 0;
}

WAVEENTRY *find_sound(const char *name) {
  if (!name) return nullptr;
  for (int i = 0; i < Waves; i++)
    if (wavtab[i].name && !istricmp(wavtab[i].name, name)) return &wavtab[i];
  return nullptr;
}

MUSICENTRY *find_song(const char *name) {
  if (!name) return nullptr;
  for (int i = 0; i < Songs; i++)
    if (mustab[i].name && !istricmp(mustab[i].name, name)) return &mustab[i];
  return nullptr;
}

}  // namespace

int S_Init() {
  if (sound_on) return 1;
  if (!FSOUND_Init(kMixRate, kChannels, kInitFlags)) return 0;
  FSOUND_File_SetCallbacks(sound_open, sound_close, sound_read, sound_seek, sound_tell);
  FSOUND_SetReserved(kMusicChannel, -1);
  sound_on = 1;
  return 1;
}

void S_Term() {
  if (sound_on) FSOUND_Close();
  sound_on = 0;
  // The library freed every sample and stream when it closed.
  song = nullptr;
  song_length = 0;
  for (int i = 0; i < Waves && wavtab; i++) wavtab[i].sample = nullptr;
}

int S_Available() { return sound_on; }

void S_Load() {
  if (!sound_on) return;
  char located[IFILE_PATHMAX];

  ilog_printf("  Checking music.. ");
  for (int i = 0; i < Songs; i++) {
    MUSICENTRY &m = mustab[i];
    if (!m.file || !m.file[0] || loadfile(m.file, located)) continue;
    ilog_quiet("Warning: Could not load music file '%s'\n", m.file);
    m.file[0] = 0;  // never played
  }
  ilog_printf("done.\n");

  // Both kinds of file go to the library under the located name: the open
  // callback is iopen, which puts the project directory in front itself.
  ilog_printf("  Loading sounds");
  Plot(Waves);
  for (int i = 0; i < Waves; i++) {
    WAVEENTRY &w = wavtab[i];
    if (!loadfile(w.file, located)) quil_panic("LoadWavs: Cannot open WAV file", w.file);
    FSOUND_SAMPLE *sample = FSOUND_Sample_Load(-1, located, kSampleMode, 0);
    if (!sample) quil_panic("LoadWavs: Invalid WAV file", located);
    w.sample = sample;
    Plot(0);
  }
  ilog_printf("\n");
}

void S_PlaySample(const char *name, int volume) {
  if (!sound_on) return;
  WAVEENTRY *w = find_sound(name);
  if (!w) {
    Bug("S_PlaySample- could not find sound '%s'\n", shown(name));
    return;
  }
  int channel = FSOUND_PlaySound(FSOUND_FREE, static_cast<FSOUND_SAMPLE *>(w->sample));
  if (channel > 0) FSOUND_SetVolume(channel, volume * 2);
}

void S_PlayMusic(const char *name) {
  if (!sound_on) return;
  MUSICENTRY *m = find_song(name);
  if (!m) {
    Bug("S_PlayMusic - could not find song '%s'\n", shown(name));
    return;
  }
  if (!m->file || !m->file[0]) return;
  char located[IFILE_PATHMAX];
  if (!loadfile(m->file, located)) {
    Bug("S_PlayMusic - could play song %s, could not find file '%s'\n", m->name, m->file);
    return;
  }
  if (!StreamSong_start(located)) Bug("S_PlayMusic - could not play song '%s'\n", m->name);
}

int StreamSong_start(const char *path) {
  if (!sound_on) return 0;
  StreamSong_stop();
  song_length = 0;
  song = FSOUND_Stream_OpenFile(path, kStreamMode, 0);
  if (!song) return 0;
  // A stream that opened but cannot play would count as playing for ever.
  if (FSOUND_Stream_Play(kMusicChannel, song) < 0) {
    FSOUND_Stream_Close(song);
    song = nullptr;
    return 0;
  }
  FSOUND_SetVolumeAbsolute(kMusicChannel, mu_volume);
  song_length = FSOUND_Stream_GetLength(song);
  return 1;
}

int StreamSong_stop() {
  if (!sound_on || !song) return 0;
  FSOUND_Stream_Stop(song);
  FSOUND_Stream_Close(song);
  song = nullptr;
  song_length = 0;
  return 1;
}

int S_StopMusic() { return StreamSong_stop(); }

int S_IsPlaying() {
  if (!sound_on || !song) return 0;
  return FSOUND_Stream_GetPosition(song) < song_length ? 1 : 0;
}

void S_SoundVolume(int volume) {
  if (!sound_on) return;
  sf_volume = volume;
}

void S_MusicVolume(int volume) {
  if (!sound_on) return;
  mu_volume = volume;
  FSOUND_SetVolumeAbsolute(kMusicChannel, volume);
}
