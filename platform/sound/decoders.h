// The sound layer's decoders: byte sources and the three formats it plays.
//
// A Source is a readable, seekable run of bytes: a file reached through the
// layer's file callbacks, or a block of memory. A Decoder turns a Source into
// signed 16-bit PCM frames (channels interleaved, 1 or 2 channels). The
// format is chosen by the first bytes, never by the file name:
//   "RIFF" .... "WAVE"      WAVE, PCM only: 8 or 16 bits, 1 or 2 channels
//   "OggS"                  Ogg Vorbis (libvorbisfile), 1 or 2 channels
//   "ID3" or an MPEG sync   MP3 (libmpg123)
// Files are outside input: a decoder never reads outside its source, never
// sizes anything by a header field that the file cannot back, and a damaged
// or truncated file simply ends the decoded sound early (or gives no decoder
// at all when not even its header makes sense).
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fsound {

class Source {
 public:
  virtual ~Source() = default;
  // Up to count bytes into buffer; bytes read (0 at the end or on failure).
  virtual long read(void *buffer, long count) = 0;
  // whence 0: from the start, 1: from here, 2: from the end. False when the
  // position would fall outside the source.
  virtual bool seek(long offset, int whence) = 0;
  virtual long tell() = 0;
  // Length in bytes.
  virtual long size() = 0;
};

// A source over bytes the caller keeps alive.
std::unique_ptr<Source> memory_source(const unsigned char *data, size_t size);

enum class Format { unknown, wave, ogg, mp3 };

// The format the first bytes announce (head holds `size` bytes, 12 suffice).
Format sniff_format(const unsigned char *head, size_t size);

// Longest sound a decoder will give, in frames: enough for an hour of music
// at 48 kHz. A header claiming more is treated as damaged.
constexpr long DECODER_MAX_FRAMES = 48000L * 3600;

class Decoder {
 public:
  virtual ~Decoder() = default;
  // Up to frames frames into out (frames * channels values); frames decoded,
  // 0 at the end of the sound or where the data is damaged.
  virtual long decode(int16_t *out, long frames) = 0;
  Format format = Format::unknown;
  int rate = 0;       // frames per second, 1000..192000
  int channels = 0;   // 1 or 2
  long length = -1;   // total frames when known, else -1
};

// A decoder for whatever the source holds, or null when it holds nothing
// playable. The decoder owns the source.
std::unique_ptr<Decoder> open_decoder(std::unique_ptr<Source> source);

// Decodes a whole sound file held in memory into a new Allegro sample: WAVE
// through the media layer's WAVE reader (8-bit data stays 8-bit), Ogg and MP3
// into 16 bits. Null when nothing playable comes out: no known format, no
// data, or a rate outside 1000..192000 Hz.
SAMPLE *decode_sample(const unsigned char *data, size_t size);

}  // namespace fsound
