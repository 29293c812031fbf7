/*
 * Defines the globals that the media code shares, with starting values; the bitmap pointers start
 * null.
 */
#include "media/media.h"

int zar_bpp = 8;
int zar_transparent = 0;
unsigned char zar_transparent_r = 0, zar_transparent_g = 0, zar_transparent_b = 0;
int zar_black = 1;
COLOR_MAP light_table;
BITMAP *swapscreen = nullptr;
char imgcachedir[IMGCACHEDIR_SIZE];
int ilog_break = 1;
BITMAP *lightsmap = nullptr;
BITMAP *darkmap = nullptr;
