// Picture loaders (CEL, PCX, JPEG), light maps and WAVE samples.
//
// Every loader reads its whole file through the file layer into one owned
// buffer and then decodes from memory with explicit bounds, so the decoders
// below are plain functions of bytes and the file layer is touched in one
// place (read_whole_file).
#include "media/loaders.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/byteorder.h"
#include "core/quillib.h"
#include "media/media.h"

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace {

using Bytes = std::vector<uint8_t>;

// Fatal texts shared by several formats.
constexpr const char *kCelHeaderInvalid = "CEL header invalid for image";
constexpr const char *kCreateBitmapFailed = "Create bitmap failed for image";
constexpr const char *kTruncated = "Picture file is truncated:";
constexpr const char *kSizeOutOfRange = "Picture size out of range in file:";

// CEL layout: magic, width, height, then the palette at 32 and the pixels at 800.
constexpr size_t kCelWidthAt = 2;
constexpr size_t kCelHeightAt = 4;
constexpr size_t kCelPaletteAt = 32;
constexpr size_t kCelPixelsAt = 800;
constexpr uint8_t kCelMagic0 = 0x19;
constexpr uint8_t kCelMagic1 = 0x91;

// PCX layout: largest x and y at 8 and 10, plane count at 65, packed data
// from 128; a 1-plane file ends in a 768-byte palette.
constexpr size_t kPcxMaxXAt = 8;
constexpr size_t kPcxMaxYAt = 10;
constexpr size_t kPcxPlanesAt = 65;
constexpr size_t kPcxDataAt = 128;
constexpr size_t kPcxPaletteSize = 768;


Bytes read_whole_file(const char *path) {
  IHANDLE *handle = iopen(path);
  long length = ifilelength(handle);
  Bytes data(length > 0 ? static_cast<size_t>(length) : 0);
  long got = data.empty() ? 0 : iread(data.data(), static_cast<int>(data.size()), handle);
  iclose(handle);
  data.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return data;
}

[[noreturn]] void size_out_of_range(long w, long h, const char *path) {
  char detail[1200];
  std::snprintf(detail, sizeof detail, "%ld x %ld in file %s", w, h, path);
  quil_panic(kSizeOutOfRange, detail);
}

// Rejects sizes no picture of the game can have before anything is sized by them.
void check_picture_size(long w, long h, const char *path) {
  if (w < 1 || h < 1 || w > ZAR_MAX_PICTURE_SIDE || h > ZAR_MAX_PICTURE_SIDE)
    size_out_of_range(w, h, path);
}

BITMAP *create_picture(int w, int h, const char *failure, const char *path) {
  BITMAP *bmp = create_bitmap_ex(zar_bpp, w, h);
  if (!bmp) quil_panic(failure, path);
  return bmp;
}

// ---------------------------------------------------------------- CEL

// Checks the magic, the size and that the file really holds width x height
// pixel bytes after the palette; shared by pictures and light maps.
void check_cel_header(const Bytes &file, const char *path, int *w, int *h) {
  if (file.size() < 2 || file[0] != kCelMagic0 || file[1] != kCelMagic1)
    quil_panic(kCelHeaderInvalid, path);
  if (file.size() < kCelPixelsAt) quil_panic(kTruncated, path);
  *w = static_cast<int>(get_le16(&file[kCelWidthAt]));
  *h = static_cast<int>(get_le16(&file[kCelHeightAt]));
  check_picture_size(*w, *h, path);
  if (file.size() - kCelPixelsAt < static_cast<size_t>(*w) * *h) quil_panic(kTruncated, path);
}

BITMAP *load_cel(const char *path) {
  Bytes file = read_whole_file(path);
  int w, h;
  check_cel_header(file, path, &w, &h);

  // Components above 63 are not colours on this scale, and Allegro indexes
  // its 64-entry scaling table with them: they are read as 63.
  auto component = [](uint8_t v) -> unsigned char { return v > 63 ? 63 : v; };
  PALETTE pal;
  for (int i = 0; i < PAL_SIZE; i++) {
    const uint8_t *e = &file[kCelPaletteAt + 3 * i];
    pal[i].r = component(e[0]);
    pal[i].g = component(e[1]);
    pal[i].b = component(e[2]);
    pal[i].filler = 0;
  }
  // Allegro converts 8-bit sources through the selected palette when it
  // blits them into a picture of another depth.
  select_palette(pal);

  BITMAP *pic = create_picture(w, h, kCreateBitmapFailed, path);
  clear_to_color(pic, zar_transparent);
  BITMAP *icb = create_bitmap_ex(8, w, 2);
  if (!icb) quil_panic("Create icb failed for image", path);

  for (int y = 0; y < h; y++) {
    const uint8_t *row = &file[kCelPixelsAt + static_cast<size_t>(y) * w];
    std::memcpy(icb->line[0], row, w);
    blit(icb, pic, 0, 0, 0, y, w, 1);
    // Index 0 is see-through whatever colour the palette gives it.
    for (int x = 0; x < w; x++)
      if (row[x] == 0) putpixel(pic, x, y, zar_transparent);
  }
  destroy_bitmap(icb);
  unselect_palette();

  if (zar_bpp == 8) {
    // The picture holds CEL indices; move them into the media palette. The
    // components go in as stored (0 to 63). Index 0 is kept for see-through
    // pixels, so a colour that lands on it is nudged to 1.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int p = getpixel(pic, x, y);
        if (p == 0) continue;
        int c = makecol8(pal[p].r, pal[p].g, pal[p].b);
        putpixel(pic, x, y, c == 0 ? 1 : c);
      }
  }
  return pic;
}

// ---------------------------------------------------------------- PCX

// Run-length decoding: a byte below 0xC0 is itself; otherwise its low six
// bits count copies of the next byte. A run passing `want` is cut there.
// False when the packed bytes end before `want` bytes came out.
bool pcx_unpack(const uint8_t *src, size_t srclen, uint8_t *dst, size_t want) {
  size_t in = 0, out = 0;
  while (out < want) {
    if (in >= srclen) return false;
    uint8_t b = src[in++];
    if (b < 0xC0) {
      dst[out++] = b;
      continue;
    }
    if (in >= srclen) return false;
    uint8_t v = src[in++];
    size_t n = b & 63;
    if (n > want - out) n = want - out;
    std::memset(dst + out, v, n);
    out += n;
  }
  return true;
}

BITMAP *load_pcx(const char *path) {
  Bytes file = read_whole_file(path);
  if (file.size() < kPcxDataAt) quil_panic(kTruncated, path);
  const long w = static_cast<long>(get_le16(&file[kPcxMaxXAt])) + 1;
  const long h = static_cast<long>(get_le16(&file[kPcxMaxYAt])) + 1;
  const int planes = file[kPcxPlanesAt];
  if (planes != 1 && planes != 3) {
    char detail[1200];
    std::snprintf(detail, sizeof detail, "%d planes in file %s", planes, path);
    quil_panic("Funny number of bitplanes in PCX file:", detail);
  }
  check_picture_size(w, h, path);

  // For 1 plane the palette closes the file and is not packed data.
  size_t packed_end = file.size();
  if (planes == 1) {
    if (file.size() < kPcxDataAt + kPcxPaletteSize) quil_panic(kTruncated, path);
    packed_end -= kPcxPaletteSize;
  }
  // A pointer, not an element: a 3-plane file may end right at offset 128.
  const uint8_t *packed = file.data() + kPcxDataAt;
  const size_t packed_len = packed_end - kPcxDataAt;
  const size_t want = static_cast<size_t>(w) * h * planes;
  // Two packed bytes give at most 63 pixels: a header promising more than
  // the data can hold is refused before the buffer is sized by it.
  if (want > (packed_len / 2 + 1) * 63) quil_panic(kTruncated, path);
  Bytes pixels(want);
  if (!pcx_unpack(packed, packed_len, pixels.data(), want)) quil_panic(kTruncated, path);

  BITMAP *pic = create_picture(w, h, kCreateBitmapFailed, path);
  if (planes == 1) {
    const uint8_t *pal = &file[file.size() - kPcxPaletteSize];
    for (long y = 0; y < h; y++)
      for (long x = 0; x < w; x++) {
        int i = pixels[y * w + x];
        int c = i == 0 ? zar_transparent
                       : makecol_depth(zar_bpp, pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
        putpixel(pic, x, y, c);
      }
  } else {
    for (long y = 0; y < h; y++) {
      const uint8_t *line = &pixels[y * w * 3];
      for (long x = 0; x < w; x++)
        putpixel(pic, x, y, makecol_depth(zar_bpp, line[x], line[w + x], line[2 * w + x]));
    }
  }
  return pic;
}

// ---------------------------------------------------------------- JPEG

// Where libjpeg's errors and warnings go. Errors jump back into
// decode_jpeg, which frees what it holds before the fatal report; running
// out of data while rows are still to come marks the file as truncated
// (libjpeg itself would pad the picture with grey and go on).
struct JpegError {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer is also ours
  jmp_buf jump;
  bool decoding;       // between the start of decompression and the last row
  bool truncated;
};

[[noreturn]] void jpeg_error_exit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1);
}

// Warnings (corrupt data that libjpeg works around) go to the boot log, not
// to standard error where nobody reads them.
void jpeg_emit_message(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto *err = reinterpret_cast<JpegError *>(cinfo->err);
  err->pub.num_warnings++;
  // The data ran out (end of file, or a marker such as the end marker
  // where picture data was still due): the rest would only be padding.
  const int code = err->pub.msg_code;
  if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && err->decoding) err->truncated = true;
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  ilog_quiet("Jpeg warning: %s\n", message);
}

// Why a JPEG did not load: the fatal report's two lines.
struct JpegFailure {
  char message[80];
  char detail[JMSG_LENGTH_MAX + 1100];
};

// Pixel rows of the decoder's output into the picture: greyscale black is
// see-through; colour pixels start with red, green, blue and a fourth
// component is stepped over so that the row stays aligned.
void jpeg_row_to_picture(BITMAP *pic, int y, const uint8_t *px, long w, int comps) {
  for (long x = 0; x < w; x++, px += comps) {
    int c = comps == 1 ? (px[0] == 0 ? zar_transparent : makecol_depth(zar_bpp, px[0], px[0], px[0]))
                       : makecol_depth(zar_bpp, px[0], px[1], px[2]);
    putpixel(pic, x, y, c);
  }
}

// Decodes straight into the final picture, one row at a time, so that the
// picture is the only full-size copy. Null with *fail filled on any failure,
// everything it allocated freed again.
BITMAP *decode_jpeg(const uint8_t *data, size_t size, const char *path, JpegFailure *fail) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = jpeg_error_exit;
  jerr.pub.emit_message = jpeg_emit_message;
  jerr.decoding = false;
  jerr.truncated = false;
  BITMAP *volatile pic = nullptr;
  uint8_t *volatile row = nullptr;
  if (setjmp(jerr.jump)) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo), message);
    jpeg_destroy_decompress(&cinfo);
    std::free(row);
    if (pic) destroy_bitmap(pic);
    std::snprintf(fail->message, sizeof fail->message, "%s", "Jpeg decompression error:");
    std::snprintf(fail->detail, sizeof fail->detail, "%s in file %s", message, path);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_calc_output_dimensions(&cinfo);

  const long w = cinfo.output_width;
  const long h = cinfo.output_height;
  const int comps = cinfo.output_components;
  const int depth = comps * 8;
  auto stop = [&](const char *message, const char *detail) -> BITMAP * {
    jpeg_destroy_decompress(&cinfo);
    std::free(row);
    if (pic) destroy_bitmap(pic);
    std::snprintf(fail->message, sizeof fail->message, "%s", message);
    std::snprintf(fail->detail, sizeof fail->detail, "%s", detail);
    return nullptr;
  };
  if (w < 1 || h < 1 || w > ZAR_MAX_PICTURE_SIDE || h > ZAR_MAX_PICTURE_SIDE) {
    char detail[1200];
    std::snprintf(detail, sizeof detail, "%ld x %ld in file %s", w, h, path);
    return stop(kSizeOutOfRange, detail);
  }
  if (depth != 8 && depth != 24 && depth != 32) {
    char message[64];
    std::snprintf(message, sizeof message, "Jpeg: Unsupported bit depth %d in JPEG file", depth);
    return stop(message, path);
  }
  row = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(w) * comps));
  if (!row) {
    ilog_printf("alloc (%d*%d*%d) failed in load_jpeg\n", static_cast<int>(w), static_cast<int>(h), comps);
    return stop("Jpeg: Could not allocate memory to decompress", path);
  }

  // A multi-scan file is read whole here; a single-scan one row by row below.
  jerr.decoding = true;
  jpeg_start_decompress(&cinfo);
  if (jerr.truncated) return stop(kTruncated, path);
  pic = create_bitmap_ex(zar_bpp, w, h);
  if (!pic) return stop("Jpeg: Out of memory loading .JPG file :", path);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1 || jerr.truncated) return stop(kTruncated, path);
    jpeg_row_to_picture(pic, y, row, w, comps);
  }
  // Past the last row only the end marker is missing at worst.
  jerr.decoding = false;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(row);
  return pic;
}

BITMAP *load_jpeg(const char *path) {
  JpegFailure fail;
  BITMAP *pic;
  {
    // Decoding from memory keeps libjpeg inside the file's own bytes, also
    // for a member of a data archive.
    Bytes file = read_whole_file(path);
    pic = decode_jpeg(file.data(), file.size(), path, &fail);
  }
  // The report comes once the file's bytes are given back too.
  if (!pic) quil_panic(fail.message, fail.detail);
  return pic;
}

// ---------------------------------------------------------------- WAVE

bool tag_is(const uint8_t *p, const char *tag) { return std::memcmp(p, tag, 4) == 0; }

// RIFF WAVE: "RIFF", length, "WAVE", then chunks of a 4-byte name and a
// 32-bit length. Only "fmt " and "data" are used; the rest is skipped.
SAMPLE *parse_wav(const uint8_t *file, size_t size) {
  if (size < 12 || !tag_is(file, "RIFF") || !tag_is(file + 8, "WAVE")) return nullptr;
  int rate = 22050, bits = 8, channels = 1;
  SAMPLE *sample = nullptr;
  size_t pos = 12;
  while (size - pos >= 8) {
    const uint8_t *name = file + pos;
    const size_t length = get_le32(file + pos + 4);
    pos += 8;
    // A chunk that claims more than the file holds ends the parse: its
    // length must not size a sample or move the reader out of the file.
    if (length > size - pos) break;
    // An empty chunk may end the file: body may point just past it.
    const uint8_t *body = file + pos;
    if (tag_is(name, "fmt ")) {
      if (length < 16) break;
      if (get_le16(body) != 1) break;  // PCM only
      channels = static_cast<int>(get_le16(body + 2));
      if (channels != 1 && channels != 2) break;
      rate = static_cast<int>(get_le32(body + 4));
      bits = static_cast<int>(get_le16(body + 14));
      if (bits != 8 && bits != 16) break;
    } else if (tag_is(name, "data")) {
      size_t frames = length / channels;
      if (bits == 16) frames /= 2;
      if (sample) destroy_sample(sample);  // a later data chunk wins
      sample = create_sample(bits, channels == 2, rate, static_cast<int>(frames));
      if (!sample) break;
      const size_t values = frames * channels;
      if (bits == 8) {
        std::memcpy(sample->data, body, values);
      } else {
        // Signed little-endian to Allegro's unsigned form.
        auto *out = static_cast<uint16_t *>(sample->data);
        for (size_t i = 0; i < values; i++) out[i] = static_cast<uint16_t>(get_le16(body + 2 * i) - 0x8000);
      }
    }
    pos += length;
  }
  return sample;
}

}  // namespace

BITMAP *iload_bitmap(const char *path) {
  // Tested in this order on purpose: the first extension found anywhere in
  // the path picks the format, so "hero.cel.bak" is still a CEL.
  struct Format {
    const char *ext;
    BITMAP *(*load)(const char *);
  };
  static constexpr Format formats[] = {
      {".cel", load_cel}, {".pcx", load_pcx}, {".jpg", load_jpeg},
      {".CEL", load_cel}, {".PCX", load_pcx}, {".JPG", load_jpeg},
  };
  // A name that did not resolve (loadfile gives null) is "nothing loaded",
  // so callers can report it in their own words.
  if (!path) return nullptr;
  for (const Format &f : formats)
    if (std::strstr(path, f.ext)) return f.load(path);
  return nullptr;
}

BITMAP *load_lightmap(const char *path) {
  Bytes file = read_whole_file(path);
  int w, h;
  check_cel_header(file, path, &w, &h);

  select_palette(default_palette);
  BITMAP *map = create_bitmap_ex(8, w, h);
  if (!map) quil_panic(kCreateBitmapFailed, path);
  for (int y = 0; y < h; y++)
    std::memcpy(map->line[y], &file[kCelPixelsAt + static_cast<size_t>(y) * w], w);
  unselect_palette();
  return map;
}

SAMPLE *iload_wav(const char *path) {
  *allegro_errno = 0;
  Bytes file = read_whole_file(path);
  return parse_wav(file.data(), file.size());
}

SAMPLE *iload_wav_memory(const unsigned char *data, size_t size) {
  *allegro_errno = 0;
  return data ? parse_wav(data, size) : nullptr;
}
