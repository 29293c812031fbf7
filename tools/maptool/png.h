// PNG pictures for maptool's exports, made in memory so that they are
// written through save_atomic like every other file maptool writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Encodes a width x height picture of 8-bit RGBA (alpha) or RGB pixels; row(y,
// out) fills row y (width * 4 or width * 3 bytes), called for y = 0, 1, ...
// in order. Empty on failure (*why says what failed).
std::string png_encode(int width, int height, bool alpha, const std::function<void(int, uint8_t *)> &row,
                       std::string *why);

// A PNG read back into 8-bit RGBA rows, for comparing pictures: false (and
// *why) for bytes that are not a PNG.
bool png_decode(const std::string &bytes, int *width, int *height, std::string *rgba, std::string *why);
