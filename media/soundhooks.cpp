// Hooks into the sound layer, which lies above media (see media.h).
#include "media/media.h"

int (*media_sound_init)() = nullptr;
void (*media_sound_term)() = nullptr;

void media_stopsound() {
  if (media_sound_term) media_sound_term();
}
