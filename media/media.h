// Media: screen, colour depth, clock and keyboard; mouse ranges; picture and
// sound loaders; lighting; the text console; sound.
#pragma once

#include <allegro.h>

// Colour depth of the screen and of every picture, in bits (8, 15, 16, 24, 32).
extern int zar_bpp;

// The see-through pixel value of pictures at zar_bpp.
extern int zar_transparent;

// The picture and sound file loaders have their own header.
#if __has_include("media/loaders.h")
#include "media/loaders.h"
#endif

// Lighting: the darkening operations, colour maps and the light preview.
#if __has_include("media/lighting.h")
#include "media/lighting.h"
#endif
