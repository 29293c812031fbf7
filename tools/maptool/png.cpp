#include "tools/maptool/png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), size);
}

void no_flush(png_structp) {}

struct Source {
  const std::string *bytes;
  size_t at;
};

void take(png_structp png, png_bytep data, png_size_t size) {
  Source *s = static_cast<Source *>(png_get_io_ptr(png));
  if (s->bytes->size() - s->at < size) png_error(png, "the picture is cut short");
  memcpy(data, s->bytes->data() + s->at, size);
  s->at += size;
}

// libpng reports through longjmp; the message is kept for the caller.
void on_error(png_structp png, png_const_charp message) {
  *static_cast<std::string *>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

}  // namespace

std::string png_encode(int width, int height, bool alpha, const std::function<void(int, uint8_t *)> &row,
                       std::string *why) {
  std::string out, error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *why = "out of memory";
    return "";
  }
  std::vector<uint8_t> line(static_cast<size_t>(width) * (alpha ? 4 : 3));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *why = error;
    return "";
  }
  png_set_write_fn(png, &out, append, no_flush);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) {
    row(y, line.data());
    png_write_row(png, line.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool png_decode(const std::string &bytes, int *width, int *height, std::string *rgba, std::string *why) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
    *why = "not a PNG picture";
    return false;
  }
  std::string error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *why = "out of memory";
    return false;
  }
  Source src{&bytes, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *why = error;
    return false;
  }
  png_set_read_fn(png, &src, take);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  rgba->assign(static_cast<size_t>(*width) * *height * 4, '\0');
  for (int y = 0; y < *height; y++)
    png_read_row(png, reinterpret_cast<png_bytep>(&(*rgba)[static_cast<size_t>(y) * *width * 4]), nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
