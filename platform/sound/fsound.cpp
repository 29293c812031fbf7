// Channels, samples and streams on Allegro's digital sound.
//
// A stream is an Allegro audio stream: a looping sample of two halves, each
// of `bufcount` fragments of `len` frames. Allegro hands out a fragment to
// refill only while the voice plays the other half, so fragment k has been
// heard completely once the first fragment of its half is handed out again,
// two halves later. That is how the end of a song is found: the refill that
// ran out of data notes its fragment, and the stream is over when that
// fragment's half comes round again.
#include "platform/sound/fsound.h"

#include <allegro.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/decoders.h"

struct FSOUND_SAMPLE {
  SAMPLE *smp = nullptr;
};

struct FSOUND_STREAM {
  std::string name;                     // to reopen it for a second play
  std::unique_ptr<fsound::Decoder> dec;
  AUDIOSTREAM *as = nullptr;            // while it plays
  int channel = -1;                     // while it plays
  int length = 0;                       // what GetLength reports
  bool played = false;                  // the decoder is no longer at the start
  bool finished = false;                // played to its end
  long next_fragment = 0;               // index of the next refill
  long last_fragment = -1;              // the refill that ran out of data
  long data_frames = 0;                 // frames decoded into fragments
};

namespace {

// Frames per stream fragment: about 93 ms at 44.1 kHz, so the refill thread,
// which wakes every few milliseconds, is never late.
constexpr int kFragmentFrames = 4096;
constexpr auto kRefillPause = std::chrono::milliseconds(4);
constexpr auto kRefillLockWait = std::chrono::milliseconds(10);
// Largest sound file loaded whole as a sample.
constexpr long kMaxSampleFile = 256L << 20;

std::recursive_timed_mutex layer_lock;
thread_local int layer_depth = 0;  // > 0 while this thread is inside the layer

class Guard {
 public:
  Guard() {
    layer_lock.lock();
    layer_depth++;
  }
  ~Guard() {
    layer_depth--;
    layer_lock.unlock();
  }
  Guard(const Guard &) = delete;
  Guard &operator=(const Guard &) = delete;
};

struct Channel {
  int voice = -1;                  // Allegro voice of an effect, -1 for none
  FSOUND_SAMPLE *sample = nullptr; // what that voice plays
  FSOUND_STREAM *stream = nullptr; // or the stream playing here
  bool reserved = false;
  int volume = 255;
};

std::atomic<bool> started{false};
std::vector<Channel> channels;
std::vector<FSOUND_SAMPLE *> samples;  // slots; a freed slot is null
std::vector<FSOUND_STREAM *> streams;
int last_error = FSOUND_ERR_NONE;
std::string last_error_text = "no error";

// The refill thread lives on the heap and is joined by FSOUND_Close, which
// also runs at exit, so no thread object is ever destroyed while joinable.
std::thread *refill_thread = nullptr;
std::atomic<bool> refill_stop{false};

template <class T>
T fail(int code, const std::string &text, T result) {
  last_error = code;
  last_error_text = text;
  return result;
}

int clamp_volume(int v) { return std::clamp(v, 0, 255); }

// ---------------------------------------------------------------- files

// Plain paths until the caller installs its callbacks; the handle is an
// index + 1 into this table because a FILE pointer does not fit a handle.
std::vector<FILE *> plain_files;

unsigned int plain_open(const char *name) {
  FILE *f = name ? std::fopen(name, "rb") : nullptr;
  if (!f) return 0;
  for (size_t i = 0; i < plain_files.size(); i++)
    if (!plain_files[i]) {
      plain_files[i] = f;
      return static_cast<unsigned>(i + 1);
    }
  plain_files.push_back(f);
  return static_cast<unsigned>(plain_files.size());
}
FILE *plain_file(unsigned int h) { return h >= 1 && h <= plain_files.size() ? plain_files[h - 1] : nullptr; }
void plain_close(unsigned int h) {
  if (FILE *f = plain_file(h)) {
    std::fclose(f);
    plain_files[h - 1] = nullptr;
  }
}
int plain_read(void *buffer, int size, unsigned int h) {
  FILE *f = plain_file(h);
  return f && size > 0 ? static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), f)) : 0;
}
int plain_seek(unsigned int h, int position, signed char mode) {
  FILE *f = plain_file(h);
  if (f) std::fseek(f, position, mode == 0 ? SEEK_SET : mode == 2 ? SEEK_END : SEEK_CUR);
  return 0;
}
int plain_tell(unsigned int h) {
  FILE *f = plain_file(h);
  return f ? static_cast<int>(std::ftell(f)) : 0;
}

struct Callbacks {
  FSOUND_OPENCALLBACK open = plain_open;
  FSOUND_CLOSECALLBACK close = plain_close;
  FSOUND_READCALLBACK read = plain_read;
  FSOUND_SEEKCALLBACK seek = plain_seek;
  FSOUND_TELLCALLBACK tell = plain_tell;
};
Callbacks callbacks;

// A file read through the callbacks it was opened with. The callbacks only
// ever run with the layer's lock held.
class CallbackSource : public fsound::Source {
 public:
  static std::unique_ptr<CallbackSource> open(const char *name) {
    const Callbacks cb = callbacks;
    unsigned int h = name ? cb.open(name) : 0;
    if (!h) return nullptr;
    auto s = std::unique_ptr<CallbackSource>(new CallbackSource(cb, h));
    cb.seek(h, 0, 2);
    s->size_ = std::max(0, cb.tell(h));
    cb.seek(h, 0, 0);
    return s;
  }
  ~CallbackSource() override { cb_.close(handle_); }
  long read(void *buffer, long count) override {
    if (count <= 0) return 0;
    int got = cb_.read(buffer, static_cast<int>(std::min<long>(count, INT_MAX)), handle_);
    return got > 0 ? std::min<long>(got, count) : 0;
  }
  bool seek(long offset, int whence) override {
    long base = whence == 0 ? 0 : whence == 2 ? size_ : tell();
    long to = base + offset;
    if (to < 0 || to > size_) return false;
    cb_.seek(handle_, static_cast<int>(to), 0);
    return true;
  }
  long tell() override { return cb_.tell(handle_); }
  long size() override { return size_; }

 private:
  CallbackSource(const Callbacks &cb, unsigned int h) : cb_(cb), handle_(h) {}
  Callbacks cb_;
  unsigned int handle_;
  long size_ = 0;
};

// ---------------------------------------------------------------- channels

bool valid_channel(int ch) { return ch >= 0 && ch < static_cast<int>(channels.size()); }

bool channel_playing(const Channel &c) {
  if (c.voice >= 0 && voice_get_position(c.voice) >= 0) return true;
  return c.stream && !c.stream->finished;
}

void stop_stream(FSOUND_STREAM *s) {
  if (s->as) stop_audio_stream(s->as);
  s->as = nullptr;
  if (valid_channel(s->channel) && channels[s->channel].stream == s) channels[s->channel].stream = nullptr;
  s->channel = -1;
}

// Whatever the channel plays stops, and its voice goes back to Allegro.
void clear_channel(int ch) {
  Channel &c = channels[ch];
  if (c.voice >= 0) deallocate_voice(c.voice);
  c.voice = -1;
  c.sample = nullptr;
  if (c.stream) stop_stream(c.stream);
}

int pick_channel(int channel) {
  if (channel != FSOUND_FREE) return valid_channel(channel) ? channel : -1;
  for (int ch = 0; ch < static_cast<int>(channels.size()); ch++)
    if (!channels[ch].reserved && !channel_playing(channels[ch])) return ch;
  return -1;
}

// ---------------------------------------------------------------- streams

void fill_fragment(FSOUND_STREAM *s, void *buffer) {
  const int ch = s->dec->channels;
  const long values = static_cast<long>(s->as->len) * ch;
  auto *out = static_cast<uint16_t *>(buffer);
  long got = 0;
  if (s->last_fragment < 0) {
    // Decoded straight into the fragment, then turned into Allegro's
    // unsigned form in place.
    auto *pcm = reinterpret_cast<int16_t *>(buffer);
    while (got < s->as->len) {
      long n = s->dec->decode(pcm + got * ch, s->as->len - got);
      if (n <= 0) break;
      got += n;
    }
    for (long i = 0; i < got * ch; i++) out[i] = static_cast<uint16_t>(pcm[i]) ^ 0x8000;
    s->data_frames += got;
    if (got < s->as->len) s->last_fragment = s->next_fragment;
  }
  for (long i = got * ch; i < values; i++) out[i] = 0x8000;
}

void refill(FSOUND_STREAM *s) {
  if (!s->as || s->finished) return;
  const long halves = 2L * s->as->bufcount;
  for (long n = 0; n < halves; n++) {
    void *buffer = get_audio_stream_buffer(s->as);
    if (!buffer) return;
    const long k = s->next_fragment;
    const bool heard_all =
        s->last_fragment >= 0 && k >= s->last_fragment - s->last_fragment % s->as->bufcount + halves;
    if (heard_all) {
      const long values = static_cast<long>(s->as->len) * s->dec->channels;
      std::fill_n(static_cast<uint16_t *>(buffer), values, static_cast<uint16_t>(0x8000));
      free_audio_stream_buffer(s->as);
      s->finished = true;
      stop_stream(s);
      return;
    }
    fill_fragment(s, buffer);
    s->next_fragment++;
    free_audio_stream_buffer(s->as);
  }
}

void refill_loop() {
  while (!refill_stop.load()) {
    if (layer_lock.try_lock_for(kRefillLockWait)) {
      layer_depth++;
      for (FSOUND_STREAM *s : streams) refill(s);
      layer_depth--;
      layer_lock.unlock();
    }
    std::this_thread::sleep_for(kRefillPause);
  }
}

void stop_refill_thread() {
  if (!refill_thread) return;
  refill_stop = true;
  refill_thread->join();
  delete refill_thread;
  refill_thread = nullptr;
}

void close_at_exit() { FSOUND_Close(); }

}  // namespace

// ---------------------------------------------------------------- start and stop

int FSOUND_Init(int mixrate, int maxchannels, unsigned int) {
  Guard g;
  if (started) return 1;
  if (maxchannels < 1 || maxchannels > FSOUND_MAX_CHANNELS || mixrate < 8000 || mixrate > 192000)
    return fail(FSOUND_ERR_INVALID_PARAM, "mixing rate or channel count out of range", 0);
  if (!system_driver && allegro_init() != 0)
    return fail(FSOUND_ERR_INIT, std::string("Allegro could not start: ") + allegro_error, 0);
  // The mixing rate is the caller's, not the user's Allegro configuration's;
  // an override is never written back to the user's file.
  char cfg[64];
  std::snprintf(cfg, sizeof cfg, "[sound]\nsound_freq = %d\n", mixrate);
  override_config_data(cfg, static_cast<int>(std::strlen(cfg)));
  reserve_voices(maxchannels, -1);
  // When no device answers, Allegro falls back on its silent driver, which
  // has no voices, and says only that there are too few voices.
  if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0)
    return fail(FSOUND_ERR_INIT,
                std::string("no sound driver could start: no sound device could be opened (Allegro: ") +
                    allegro_error + ")",
                0);
  channels.assign(static_cast<size_t>(maxchannels), Channel{});
  refill_stop = false;
  refill_thread = new std::thread(refill_loop);
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(close_at_exit) == 0;
  started = true;
  last_error = FSOUND_ERR_NONE;
  last_error_text = "no error";
  return 1;
}

void FSOUND_Close() {
  if (!started) return;
  stop_refill_thread();
  if (layer_depth > 0) {
    // Called from inside one of this layer's own calls (a fatal stop in a
    // file callback): the objects in use there stay as they are, only the
    // sound stops.
    remove_sound();
    started = false;
    return;
  }
  Guard g;
  for (int ch = 0; ch < static_cast<int>(channels.size()); ch++) clear_channel(ch);
  for (FSOUND_STREAM *s : streams) delete s;
  streams.clear();
  for (FSOUND_SAMPLE *s : samples)
    if (s) {
      destroy_sample(s->smp);
      delete s;
    }
  samples.clear();
  channels.clear();
  remove_sound();
  started = false;
}

int FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close, FSOUND_READCALLBACK read,
                             FSOUND_SEEKCALLBACK seek, FSOUND_TELLCALLBACK tell) {
  Guard g;
  if (!open || !close || !read || !seek || !tell) {
    callbacks = Callbacks{};
    return fail(FSOUND_ERR_INVALID_PARAM, "a file callback is missing", 0);
  }
  callbacks = Callbacks{open, close, read, seek, tell};
  return 1;
}

int FSOUND_SetReserved(int channel, int reserved) {
  Guard g;
  if (!valid_channel(channel)) return fail(FSOUND_ERR_INVALID_PARAM, "no such channel", 0);
  channels[channel].reserved = reserved != 0;
  return 1;
}

// ---------------------------------------------------------------- samples

FSOUND_SAMPLE *FSOUND_Sample_Load(int index, const char *name, unsigned int, int) {
  Guard g;
  if (!started) return fail(FSOUND_ERR_INIT, "sound is not started", nullptr);
  std::unique_ptr<CallbackSource> src = CallbackSource::open(name);
  if (!src) return fail(FSOUND_ERR_FILE_NOTFOUND, std::string("cannot open ") + (name ? name : "(null)"), nullptr);
  const long size = src->size();
  if (size <= 0 || size > kMaxSampleFile) return fail(FSOUND_ERR_FILE_FORMAT, "not a sound file", nullptr);
  std::vector<unsigned char> data(static_cast<size_t>(size));
  long got = 0;
  while (got < size) {
    long n = src->read(data.data() + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  src.reset();
  SAMPLE *smp = fsound::decode_sample(data.data(), static_cast<size_t>(got));
  if (!smp) return fail(FSOUND_ERR_FILE_FORMAT, "nothing playable in the file", nullptr);

  auto *sample = new FSOUND_SAMPLE{smp};
  if (index >= 0 && index < static_cast<int>(samples.size()) && samples[index]) {
    FSOUND_Sample_Free(samples[index]);
  }
  if (index >= 0) {
    if (index >= static_cast<int>(samples.size())) samples.resize(static_cast<size_t>(index) + 1, nullptr);
    samples[index] = sample;
  } else {
    samples.push_back(sample);
  }
  return sample;
}

void FSOUND_Sample_Free(FSOUND_SAMPLE *sample) {
  Guard g;
  if (!sample) return;
  auto it = std::find(samples.begin(), samples.end(), sample);
  if (it == samples.end()) return;
  for (int ch = 0; ch < static_cast<int>(channels.size()); ch++)
    if (channels[ch].sample == sample) clear_channel(ch);
  *it = nullptr;
  destroy_sample(sample->smp);
  delete sample;
}

int FSOUND_PlaySound(int channel, FSOUND_SAMPLE *sample) {
  Guard g;
  if (!started) return fail(FSOUND_ERR_INIT, "sound is not started", -1);
  if (!sample || std::find(samples.begin(), samples.end(), sample) == samples.end())
    return fail(FSOUND_ERR_INVALID_PARAM, "no such sample", -1);
  const int ch = pick_channel(channel);
  if (ch < 0) return fail(FSOUND_ERR_CHANNEL_ALLOC, "no free channel", -1);
  clear_channel(ch);
  const int voice = allocate_voice(sample->smp);
  if (voice < 0) return fail(FSOUND_ERR_CHANNEL_ALLOC, "no free voice", -1);
  Channel &c = channels[ch];
  c.voice = voice;
  c.sample = sample;
  c.volume = 255;
  voice_set_volume(voice, c.volume);
  voice_set_pan(voice, 128);
  voice_start(voice);
  return ch;
}

// ---------------------------------------------------------------- channels

int FSOUND_SetVolume(int channel, int volume) {
  Guard g;
  if (!valid_channel(channel)) return fail(FSOUND_ERR_INVALID_PARAM, "no such channel", 0);
  Channel &c = channels[channel];
  c.volume = clamp_volume(volume);
  if (c.voice >= 0) voice_set_volume(c.voice, c.volume);
  if (c.stream && c.stream->as) voice_set_volume(c.stream->as->voice, c.volume);
  return 1;
}

int FSOUND_SetVolumeAbsolute(int channel, int volume) { return FSOUND_SetVolume(channel, volume); }

int FSOUND_GetVolume(int channel) {
  Guard g;
  return valid_channel(channel) ? channels[channel].volume : 0;
}

int FSOUND_IsPlaying(int channel) {
  Guard g;
  return valid_channel(channel) && channel_playing(channels[channel]) ? 1 : 0;
}

int FSOUND_GetChannelsPlaying() {
  Guard g;
  return static_cast<int>(std::count_if(channels.begin(), channels.end(), channel_playing));
}

// ---------------------------------------------------------------- streams

FSOUND_STREAM *FSOUND_Stream_OpenFile(const char *name, unsigned int, int) {
  Guard g;
  if (!started) return fail(FSOUND_ERR_INIT, "sound is not started", nullptr);
  std::unique_ptr<CallbackSource> src = CallbackSource::open(name);
  if (!src) return fail(FSOUND_ERR_FILE_NOTFOUND, std::string("cannot open ") + (name ? name : "(null)"), nullptr);
  std::unique_ptr<fsound::Decoder> dec = fsound::open_decoder(std::move(src));
  if (!dec) return fail(FSOUND_ERR_FILE_FORMAT, "nothing playable in the file", nullptr);
  // A file whose header promises no sound at all (an Ogg cut down to its
  // headers) is reported like one that does not decode, not played as silence.
  if (dec->length == 0) return fail(FSOUND_ERR_FILE_FORMAT, "no sound in the file", nullptr);
  auto *s = new FSOUND_STREAM;
  s->name = name;
  s->length = dec->length >= 0 ? static_cast<int>(std::min<long>(dec->length, INT_MAX)) : INT_MAX;
  s->dec = std::move(dec);
  streams.push_back(s);
  return s;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM *stream) {
  Guard g;
  if (!started) return fail(FSOUND_ERR_INIT, "sound is not started", -1);
  if (!stream || std::find(streams.begin(), streams.end(), stream) == streams.end())
    return fail(FSOUND_ERR_INVALID_PARAM, "no such stream", -1);
  stop_stream(stream);
  if (stream->played) {
    // Decoders only go forwards: a second play starts from a fresh one.
    std::unique_ptr<fsound::Decoder> dec = fsound::open_decoder(CallbackSource::open(stream->name.c_str()));
    if (!dec) return fail(FSOUND_ERR_FILE_FORMAT, "the file can no longer be read", -1);
    stream->dec = std::move(dec);
  }
  const int ch = pick_channel(channel);
  if (ch < 0) return fail(FSOUND_ERR_CHANNEL_ALLOC, "no free channel", -1);
  clear_channel(ch);
  Channel &c = channels[ch];
  c.volume = 255;
  AUDIOSTREAM *as = play_audio_stream(kFragmentFrames, 16, stream->dec->channels == 2, stream->dec->rate, c.volume, 128);
  if (!as) return fail(FSOUND_ERR_CHANNEL_ALLOC, "no free voice", -1);
  stream->as = as;
  stream->channel = ch;
  stream->played = true;
  stream->finished = false;
  stream->next_fragment = 0;
  stream->last_fragment = -1;
  stream->data_frames = 0;
  c.stream = stream;
  refill(stream);
  return ch;
}

int FSOUND_Stream_Stop(FSOUND_STREAM *stream) {
  Guard g;
  if (!stream || std::find(streams.begin(), streams.end(), stream) == streams.end()) return 0;
  stop_stream(stream);
  return 1;
}

int FSOUND_Stream_Close(FSOUND_STREAM *stream) {
  Guard g;
  auto it = std::find(streams.begin(), streams.end(), stream);
  if (!stream || it == streams.end()) return 0;
  stop_stream(stream);
  streams.erase(it);
  delete stream;
  return 1;
}

int FSOUND_Stream_GetLength(FSOUND_STREAM *stream) {
  Guard g;
  return stream ? stream->length : 0;
}

int FSOUND_Stream_GetPosition(FSOUND_STREAM *stream) {
  Guard g;
  if (!stream || !stream->played) return 0;
  if (stream->finished) return stream->length;
  if (!stream->as) return 0;
  const long heard_fragments = std::max(0L, stream->next_fragment - 2L * stream->as->bufcount);
  long heard = std::min(heard_fragments * stream->as->len, stream->data_frames);
  if (stream->length > 0) heard = std::min<long>(heard, stream->length - 1);
  return static_cast<int>(heard);
}

int FSOUND_Stream_GetLengthMs(FSOUND_STREAM *stream) {
  Guard g;
  if (!stream || !stream->dec || stream->dec->length < 0) return 0;
  return static_cast<int>(std::min<long long>(stream->dec->length * 1000LL / stream->dec->rate, INT_MAX));
}

int FSOUND_GetError() {
  Guard g;
  return last_error;
}

const char *fsound_error_text() {
  Guard g;
  return last_error_text.c_str();
}
