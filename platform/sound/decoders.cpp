// WAVE, Ogg Vorbis and MP3 decoding over the layer's byte sources.
#include "platform/sound/decoders.h"

#include <vorbis/vorbisfile.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "media/loaders.h"

namespace fsound {

namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;

bool rate_ok(long rate) { return rate >= kMinRate && rate <= kMaxRate; }

class MemorySource : public Source {
 public:
  MemorySource(const unsigned char *data, size_t size) : data_(data), size_(static_cast<long>(size)) {}
  long read(void *buffer, long count) override {
    long n = std::max(0L, std::min(count, size_ - pos_));
    if (n > 0) std::memcpy(buffer, data_ + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }
  bool seek(long offset, int whence) override {
    long base = whence == 0 ? 0 : whence == 2 ? size_ : pos_;
    long to = base + offset;
    if (to < 0 || to > size_) return false;
    pos_ = to;
    return true;
  }
  long tell() override { return pos_; }
  long size() override { return size_; }

 private:
  const unsigned char *data_;
  long size_;
  long pos_ = 0;
};

uint32_t le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
unsigned le16(const unsigned char *p) { return p[0] | (p[1] << 8); }

// ---------------------------------------------------------------- WAVE

// The same reading rules as the media layer's WAVE reader (defaults 22050 Hz,
// 8 bits, mono; PCM 1 or 2 channels of 8 or 16 bits; other chunks skipped),
// but the data is streamed from the source instead of read at once.
class WaveDecoder : public Decoder {
 public:
  static std::unique_ptr<Decoder> open(std::unique_ptr<Source> src) {
    unsigned char head[12];
    if (src->read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "WAVE", 4))
      return nullptr;
    const long size = src->size();
    long rate = 22050;
    int bits = 8, channels = 1;
    long pos = 12;
    for (;;) {
      unsigned char chunk[8];
      if (src->read(chunk, 8) != 8) return nullptr;  // no data chunk
      pos += 8;
      const long length = static_cast<long>(le32(chunk + 4));
      if (length > size - pos) {
        // A data chunk that claims more than the file holds plays what is
        // there (a recording cut short); any other such chunk ends the parse.
        if (std::memcmp(chunk, "data", 4)) return nullptr;
      }
      if (!std::memcmp(chunk, "fmt ", 4)) {
        unsigned char fmt[16];
        if (length < 16 || src->read(fmt, 16) != 16) return nullptr;
        if (le16(fmt) != 1) return nullptr;
        channels = static_cast<int>(le16(fmt + 2));
        rate = static_cast<long>(le32(fmt + 4));
        bits = static_cast<int>(le16(fmt + 14));
        if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return nullptr;
        if (!src->seek(pos + length, 0)) return nullptr;
        pos += length;
      } else if (!std::memcmp(chunk, "data", 4)) {
        if (!rate_ok(rate)) return nullptr;
        auto d = std::unique_ptr<WaveDecoder>(new WaveDecoder);
        d->format = Format::wave;
        d->rate = static_cast<int>(rate);
        d->channels = channels;
        d->bytes_per_value_ = bits / 8;
        const long available = std::min(length, size - pos);
        d->length = available / (channels * d->bytes_per_value_);
        if (d->length > DECODER_MAX_FRAMES) return nullptr;
        d->remaining_ = d->length;
        d->src_ = std::move(src);
        return d;
      } else {
        if (!src->seek(pos + length, 0)) return nullptr;
        pos += length;
      }
    }
  }

  long decode(int16_t *out, long frames) override {
    frames = std::min(frames, remaining_);
    if (frames <= 0) return 0;
    const long values = frames * channels;
    buffer_.resize(static_cast<size_t>(values * bytes_per_value_));
    const long got = src_->read(buffer_.data(), static_cast<long>(buffer_.size()));
    const long whole = got / (channels * bytes_per_value_);
    const unsigned char *p = buffer_.data();
    for (long i = 0; i < whole * channels; i++) {
      if (bytes_per_value_ == 1)
        out[i] = static_cast<int16_t>((p[i] - 128) * 256);
      else
        out[i] = static_cast<int16_t>(le16(p + 2 * i));
    }
    remaining_ = whole < frames ? 0 : remaining_ - whole;
    return whole;
  }

 private:
  WaveDecoder() = default;
  std::unique_ptr<Source> src_;
  int bytes_per_value_ = 1;
  long remaining_ = 0;
  std::vector<unsigned char> buffer_;
};

// ---------------------------------------------------------------- Ogg Vorbis

size_t ogg_read(void *ptr, size_t size, size_t nmemb, void *ds) {
  if (size == 0) return 0;
  long want = static_cast<long>(std::min<size_t>(size * nmemb, 1 << 24));
  return static_cast<size_t>(static_cast<Source *>(ds)->read(ptr, want)) / size;
}
int ogg_seek(void *ds, ogg_int64_t offset, int whence) {
  return static_cast<Source *>(ds)->seek(static_cast<long>(offset), whence) ? 0 : -1;
}
long ogg_tell(void *ds) { return static_cast<Source *>(ds)->tell(); }

class OggDecoder : public Decoder {
 public:
  static std::unique_ptr<Decoder> open(std::unique_ptr<Source> src) {
    auto d = std::unique_ptr<OggDecoder>(new OggDecoder);
    d->src_ = std::move(src);
    ov_callbacks cb{ogg_read, ogg_seek, nullptr, ogg_tell};
    if (ov_open_callbacks(d->src_.get(), &d->vf_, nullptr, 0, cb) != 0) return nullptr;
    d->open_ = true;
    vorbis_info *info = ov_info(&d->vf_, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || !rate_ok(info->rate)) return nullptr;
    d->format = Format::ogg;
    d->rate = static_cast<int>(info->rate);
    d->channels = info->channels;
    ogg_int64_t total = ov_pcm_total(&d->vf_, -1);
    if (total > DECODER_MAX_FRAMES) return nullptr;
    d->length = total >= 0 ? static_cast<long>(total) : -1;
    return d;
  }
  ~OggDecoder() override {
    if (open_) ov_clear(&vf_);
  }

  long decode(int16_t *out, long frames) override {
    long done = 0;
    int holes = 0;
    while (done < frames && !ended_) {
      int section = 0;
      const long bytes = (frames - done) * channels * 2;
      long got = ov_read(&vf_, reinterpret_cast<char *>(out + done * channels), static_cast<int>(bytes), 0, 2, 1,
                         &section);
      if (got == OV_HOLE && ++holes < 64) continue;  // a gap in the data; decoding goes on after it
      if (got <= 0) {
        ended_ = true;
        break;
      }
      // A chained file whose next link changes the layout cannot go on
      // through the same output.
      vorbis_info *info = ov_info(&vf_, section);
      if (!info || info->channels != channels || info->rate != rate) {
        ended_ = true;
        break;
      }
      done += got / (channels * 2);
    }
    return done;
  }

 private:
  OggDecoder() = default;
  std::unique_ptr<Source> src_;
  OggVorbis_File vf_{};
  bool open_ = false;
  bool ended_ = false;
};

// ---------------------------------------------------------------- MP3

ssize_t mp3_read(void *handle, void *buffer, size_t count) {
  return static_cast<Source *>(handle)->read(buffer, static_cast<long>(std::min<size_t>(count, 1 << 24)));
}
off_t mp3_seek(void *handle, off_t offset, int whence) {
  Source *s = static_cast<Source *>(handle);
  return s->seek(static_cast<long>(offset), whence) ? static_cast<off_t>(s->tell()) : -1;
}

bool mp3_library_ready() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
  return ok;
}

class Mp3Decoder : public Decoder {
 public:
  static std::unique_ptr<Decoder> open(std::unique_ptr<Source> src) {
    if (!mp3_library_ready()) return nullptr;
    auto d = std::unique_ptr<Mp3Decoder>(new Mp3Decoder);
    d->src_ = std::move(src);
    d->mh_ = mpg123_new(nullptr, nullptr);
    if (!d->mh_) return nullptr;
    mpg123_param(d->mh_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Every rate the library knows, always as signed 16 bits, so that the
    // format cannot change under the output.
    mpg123_format_none(d->mh_);
    const long *rates;
    size_t count;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; i++)
      mpg123_format(d->mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(d->mh_, mp3_read, mp3_seek, nullptr) != MPG123_OK) return nullptr;
    if (mpg123_open_handle(d->mh_, d->src_.get()) != MPG123_OK) return nullptr;
    d->open_ = true;
    long r;
    int ch, enc;
    if (mpg123_getformat(d->mh_, &r, &ch, &enc) != MPG123_OK) return nullptr;
    if ((ch != 1 && ch != 2) || enc != MPG123_ENC_SIGNED_16 || !rate_ok(r)) return nullptr;
    d->format = Format::mp3;
    d->rate = static_cast<int>(r);
    d->channels = ch;
    // The exact length needs one pass over the frames; it reads headers only.
    if (mpg123_scan(d->mh_) == MPG123_OK) {
      off_t total = mpg123_length(d->mh_);
      if (total > DECODER_MAX_FRAMES) return nullptr;
      d->length = total >= 0 ? static_cast<long>(total) : -1;
    }
    return d;
  }
  ~Mp3Decoder() override {
    if (mh_) {
      if (open_) mpg123_close(mh_);
      mpg123_delete(mh_);
    }
  }

  long decode(int16_t *out, long frames) override {
    long done = 0;
    while (done < frames && !ended_) {
      size_t got = 0;
      const size_t bytes = static_cast<size_t>((frames - done) * channels * 2);
      int err = mpg123_read(mh_, reinterpret_cast<unsigned char *>(out + done * channels), bytes, &got);
      done += static_cast<long>(got) / (channels * 2);
      if (err == MPG123_NEW_FORMAT) {
        long r;
        int ch, enc;
        if (mpg123_getformat(mh_, &r, &ch, &enc) != MPG123_OK || r != rate || ch != channels) ended_ = true;
        continue;
      }
      if (err != MPG123_OK || got == 0) ended_ = true;
    }
    return done;
  }

 private:
  Mp3Decoder() = default;
  std::unique_ptr<Source> src_;
  mpg123_handle *mh_ = nullptr;
  bool open_ = false;
  bool ended_ = false;
};

// A frame header: sync, a defined version and layer, a bitrate index that is
// neither free-form nor invalid, a defined sample rate.
bool mpeg_frame_header(const unsigned char *p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3;
  const int bitrate = p[2] >> 4, samplerate = (p[2] >> 2) & 3;
  return version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 && samplerate != 3;
}

}  // namespace

std::unique_ptr<Source> memory_source(const unsigned char *data, size_t size) {
  return std::make_unique<MemorySource>(data, size);
}

Format sniff_format(const unsigned char *head, size_t size) {
  if (size >= 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4)) return Format::wave;
  if (size >= 4 && !std::memcmp(head, "OggS", 4)) return Format::ogg;
  if (size >= 3 && !std::memcmp(head, "ID3", 3)) return Format::mp3;
  if (size >= 4 && mpeg_frame_header(head)) return Format::mp3;
  return Format::unknown;
}

std::unique_ptr<Decoder> open_decoder(std::unique_ptr<Source> source) {
  if (!source) return nullptr;
  unsigned char head[12] = {};
  const long got = source->read(head, sizeof head);
  if (got <= 0 || !source->seek(0, 0)) return nullptr;
  switch (sniff_format(head, static_cast<size_t>(got))) {
    case Format::wave: return WaveDecoder::open(std::move(source));
    case Format::ogg: return OggDecoder::open(std::move(source));
    case Format::mp3: return Mp3Decoder::open(std::move(source));
    case Format::unknown: break;
  }
  return nullptr;
}

SAMPLE *decode_sample(const unsigned char *data, size_t size) {
  if (!data) return nullptr;
  const Format format = sniff_format(data, size);
  if (format == Format::wave) {
    SAMPLE *s = iload_wav_memory(data, size);
    if (s && (s->len == 0 || !rate_ok(s->freq))) {
      destroy_sample(s);
      return nullptr;
    }
    return s;
  }
  if (format == Format::unknown) return nullptr;

  std::unique_ptr<Decoder> d = open_decoder(memory_source(data, size));
  if (!d) return nullptr;
  std::vector<int16_t> pcm;
  constexpr long kChunk = 16384;
  for (;;) {
    const size_t at = pcm.size();
    if (static_cast<long>(at / d->channels) + kChunk > DECODER_MAX_FRAMES) break;
    pcm.resize(at + static_cast<size_t>(kChunk * d->channels));
    const long got = d->decode(pcm.data() + at, kChunk);
    pcm.resize(at + static_cast<size_t>(got * d->channels));
    if (got == 0) break;
  }
  const long frames = static_cast<long>(pcm.size()) / d->channels;
  if (frames == 0) return nullptr;
  SAMPLE *s = create_sample(16, d->channels == 2, d->rate, static_cast<int>(frames));
  if (!s) return nullptr;
  auto *out = static_cast<uint16_t *>(s->data);
  for (size_t i = 0; i < pcm.size(); i++) out[i] = static_cast<uint16_t>(pcm[i] ^ 0x8000);
  return s;
}

}  // namespace fsound
