// The pixels Allegro's built-in font sets for a text, rendered headless, so
// that a test can find a text on a screenshot.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>

#include "textmask.h"

TextMask text_mask(const std::string &text) {
  if (!system_driver) install_allegro(SYSTEM_NONE, &errno, atexit);
  TextMask m;
  m.w = text_length(font, text.c_str());
  m.h = text_height(font);
  BITMAP *b = create_bitmap_ex(8, m.w > 0 ? m.w : 1, m.h);
  clear_to_color(b, 0);
  textout_ex(b, font, text.c_str(), 0, 0, 1, -1);
  m.ink.resize(static_cast<size_t>(m.w) * m.h);
  for (int j = 0; j < m.h; j++)
    for (int i = 0; i < m.w; i++) m.ink[static_cast<size_t>(j) * m.w + i] = getpixel(b, i, j) == 1;
  destroy_bitmap(b);
  return m;
}
