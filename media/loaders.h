// PICTURE AND SOUND LOADERS
//
// Every picture of the game enters through iload_bitmap, which turns a CEL,
// PCX or JPEG file into an Allegro bitmap of the screen depth zar_bpp whose
// see-through pixels hold zar_transparent:
//   CEL   index 0 is see-through whatever its palette entry says; in 8-bit
//         mode the other indices are remapped into the media palette and a
//         remap that lands on index 0 is stored as 1, so it stays visible.
//   PCX   1 plane: index 0 is see-through. 3 planes: nothing is forced
//         see-through; only a pixel that converts to the magenta of
//         zar_transparent is.
//   JPEG  greyscale: pure black (0) is see-through; colour: as 3-plane PCX.
// Light maps are CEL files whose pixel bytes are light intensities; their
// palette is never applied.
//
// Picture files are outside input. Everything is read through the file layer
// into one buffer and every header field is checked against the bytes that
// are really there before anything is allocated, so a truncated file, a run
// of packed data that ends early or a header claiming a picture of 0 or of
// more than ZAR_MAX_PICTURE_SIDE pixels a side ends in quil_panic naming the
// file, never in a read past the buffer or a gigantic allocation. The only
// non-fatal outcome of iload_bitmap is null for a name it has no format for.
// A JPEG is decoded straight into its picture, one row at a time, so the
// picture is the only full-size copy; data that runs out before the last
// row (end of file, or the end marker early) is a truncated file too, and
// every report comes after the loader has freed what it allocated.
//
// The WAVE reader is forgiving instead: a file it cannot make sense of
// (wrong magic, unsupported format, a chunk that runs past the end of the
// file) gives null or the sample built so far, never a fatal stop.
#pragma once

#include <allegro.h>

#include <cstddef>

// Largest width or height accepted for any picture or light map.
constexpr int ZAR_MAX_PICTURE_SIDE = 8192;

// New bitmap at zar_bpp (the caller frees it), or null when the path holds
// none of ".cel", ".pcx", ".jpg", ".CEL", ".PCX", ".JPG" (first found in that
// order picks the format, anywhere in the path) or is null. Every other
// failure is fatal.
BITMAP *iload_bitmap(const char *path);

// New 8-bit bitmap whose pixels are the CEL file's pixel bytes. Fatal on a
// bad header, a size out of range or a truncated file.
BITMAP *load_lightmap(const char *path);

// New sample from a RIFF WAVE file (PCM, 1 or 2 channels, 8 or 16 bits), or
// null when the file holds no usable data chunk. A missing file is fatal (the
// file layer's report); nothing else is.
SAMPLE *iload_wav(const char *path);

// The same reader over a whole WAVE file already in memory (the sound layer
// reads its files through its own callbacks). Null data gives null.
SAMPLE *iload_wav_memory(const unsigned char *data, size_t size);
