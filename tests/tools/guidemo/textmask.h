// Which pixels of a w x h box the editor's font sets for a text.
#pragma once

#include <string>
#include <vector>

struct TextMask {
  int w = 0, h = 0;
  std::vector<bool> ink;  // row by row
};

TextMask text_mask(const std::string &text);
