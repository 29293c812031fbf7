#include "media/media.h"

int zar_bpp = 8;
int zar_transparent = 0;
