// LIGHTING
//
// Night and indoor scenes are drawn by darkening the finished game window
// with a darkness map: an 8-bit bitmap of the same size whose bytes say how
// much to take off the pixel at the same place. Lights punch holes into the
// darkness map first (darken_project_lights). The darkening primitives sit
// behind four function pointers chosen by darken_init for the screen depth:
//
//   depth   darken / darken_s             darken_blit      lightning
//   8       table lookup, 256 levels      8-bit units      general
//   15, 16  table lookup, darkness / 8    16-bit units     table lookup
//   24      general                       copies nothing   general
//   32      bytewise saturating subtract  32-bit units     general
//   other   general                       copies nothing   general
//
// Packed versions give the same pixels faster where the processor has the
// instructions (cpu_capabilities): at 32 bits with MMX, darken and darken_s
// subtract four bytes at once; with SSE2, darken and darken_s at 8 bits
// settle sixteen pixels under full darkness (32 and above) at once, and at
// 15 and 16 bits work on the colour fields of eight pixels at once, once
// darken_init has checked that this gives the table's pixel for every pixel
// and level. With AVX2 (darken_wide) darken takes twice as many, and at 8
// bits with AVX-512 64 pixels, the lit ones looked up after the walk.
//
// How much a darkness byte d takes off each 0..255 colour component:
//   8 bits    8 * d (so 32 and above give black); the palette colour of the
//             index is darkened and mapped back through makecol
//   15, 16    8 * (d / 8): only the top five bits of d count
//   24, 32    d (32 bits: on all four bytes of the pixel, see darken_s below)
//
// Bounds: darken, darken_s and lightning work on bitmaps row by row through
// the bitmaps' own line pointers and never touch a pixel outside them. w and
// h are cut down to what the bitmaps really hold (both bitmaps for darken),
// and negative sizes do nothing, so w x h larger than a bitmap is harmless.
// A bitmap's clipping rectangle is ignored (and left as it was).
// The table paths run only on memory bitmaps of the depth they were built
// for; any other bitmap goes through the general getpixel/putpixel routines
// at its own depth, so a bitmap of an unexpected depth is still darkened
// correctly. darken_blit works on raw pixel memory and cannot check: the
// caller passes count units that exist at both addresses.
//
// See-through pixels: in 8-bit mode index 0 is see-through, so the 8-bit
// table maps a visible pixel that would darken to index 0 to index 1 (black)
// instead, as the 16-bit table does with pixel value 0.
#pragma once

#include <allegro.h>

// Darkens each pixel (x, y) of dest, 0 <= x < w, 0 <= y < h, by the byte at
// (x, y) of the 8-bit bitmap darkness.
typedef void (*darken_op)(BITMAP *dest, BITMAP *darkness, int w, int h);

// Darkens each pixel (x, y) of dest, 0 <= x < w, 0 <= y < h, by level.
// Levels are clamped to 0..255. At 32 bits only the three colour bytes lose
// the level; a pixel that was not 0 never becomes 0 (its top byte becomes 1
// if it would) and 0 stays 0.
typedef void (*darken_s_op)(BITMAP *dest, int level, int w, int h);

// Copies count pixel units from src to dest, leaving dest alone wherever the
// source unit is 0. count <= 0 copies nothing.
typedef void (*darken_blit_op)(void *dest, const void *src, int count);

// Brightens a whole bitmap for a lightning flash: (r, g, b) becomes
// (min(2r, 255), min(2g, 255), min(4b, 255)).
typedef void (*lightning_op)(BITMAP *bmp);

// The operations for the depth given to darken_init. Before darken_init they
// are the general routines (darken_blit copies nothing).
extern darken_op darken;
extern darken_s_op darken_s;
extern darken_blit_op darken_blit;
extern lightning_op lightning;

// Allegro colour maps, filled by darken_init:
//   light_cmap.data[a][b] = max(b - a, 0)   (a light of intensity a drawn
//                                             translucently over darkness b)
//   dark_cmap.data[a][b]  = min(a + b, 255)
extern COLOR_MAP light_cmap;
extern COLOR_MAP dark_cmap;

// Fills Allegro's cpu_capabilities from the processor when Allegro left it
// empty: its builds without assembler (Debian's amd64 build among them)
// find nothing, which would keep the packed versions below from ever
// running. Called by the media start-up; a value already there is kept.
// It also sets darken_wide from the processor.
void darken_detect_cpu();

// How wide the packed versions may go (set by darken_detect_cpu from the
// processor, read by darken_init; lowering it forces the narrower ones):
// 0 16 bytes at a time, 1 32 bytes (AVX2), 2 also 64 bytes for darken at 8
// bits (AVX-512 with BW and VBMI2). Every width gives the same pixels.
extern int darken_wide;

// Chooses the operations for colour depth `depth` (the screen's zar_bpp) and
// builds their tables from Allegro's getr/getg/getb/makecol of that depth
// (for 8 bits: the palette and rgb_map in force, so call it after they are
// set). 24 bits logs "WARNING: 24bpp not fully supported\n", a depth not in
// the table logs "WARNING: unrecognised colour depth (%d bpp)\n". May be
// called again for another depth; the old tables are released.
void darken_init(int depth);

// Darkness of a square that no light reaches in the light preview.
constexpr int DARKEN_AMBIENT = 125;

// Gives the light map picture of light number n (1 <= n < count), or null.
typedef BITMAP *(*darken_lightmap_of)(int n);

// The editor's darkness preview: darkens dest as the game would at night.
// darkmap (8-bit) is cleared to DARKEN_AMBIENT; for each square of the view
// (view_w x view_h squares from square (view_x, view_y)) that lies on the map
// (map_w x map_h squares, light grid `lights` indexed x + y * map_w, one byte
// a square) and holds a light number n with 0 < n < count, the 8-bit light
// map lightmap_of(n) is drawn translucently at the square's pixel position
// (32 pixels a square) with light_cmap as colour map, so each darkness byte
// d under intensity i becomes max(d - i, 0) and overlapping lights add up.
// Then darken(dest, darkmap, darkmap->w, darkmap->h). Allegro's colour map
// is restored afterwards. Squares off the map, light numbers out of range,
// missing pictures and pictures that cannot be drawn onto darkmap are
// skipped; light maps reaching past darkmap's edge are clipped.
void darken_project_lights(BITMAP *dest, BITMAP *darkmap, const unsigned char *lights, int map_w,
                           int map_h, int view_x, int view_y, int view_w, int view_h,
                           darken_lightmap_of lightmap_of, int count);
