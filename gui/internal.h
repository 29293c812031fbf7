// Private links between the dialogs' source files: the key rules of the
// hand-drawn dialogs as pure steps, so that they can be checked without a
// screen.
#pragma once

#include <string>
#include <vector>

// ---------------------------------------------------------------- number field

// The number being typed: sign and magnitude, and whether the first key has
// replaced the starting value yet.
struct NumberField {
  bool negative = false;
  long long magnitude = 0;
  bool fresh = true;
  long long value() const { return negative ? -magnitude : magnitude; }
};

// What a key did to a number field.
enum class NumberStep { KEEP, ENTER, CANCEL, LEAVE };

// The field on value.
NumberField number_field(long long value);

// Applies one readkey value ((scancode << 8) | ascii). ENTER only when the
// value lies in min..max; CANCEL on Esc; LEAVE on Tab and the arrow keys.
NumberStep number_key(NumberField &f, int key, long long min, long long max);

// ---------------------------------------------------------------- text field

struct TextField {
  std::string text;
  std::string old;
  bool fresh = true;
  size_t limit = 0;      // size - 1
  bool names = false;    // InputString: a-z upper-cased, space as "_"
};

enum class TextStep { KEEP, ACCEPT, CANCEL };

TextStep text_key(TextField &f, int key);

// ---------------------------------------------------------------- preview list

struct PickList {
  std::vector<std::string> entries;  // sorted
  std::string text;                  // typed so far
  int current = 0;                   // entry at the current position
  bool fresh = true;
  size_t longest = 1;
  int lines = 1;
  // The first entry sorting at or after text, at most the last one.
  void locate();
  bool exact() const { return !entries.empty() && entries[current] == text; }
};

enum class PickStep { KEEP, ACCEPT, CANCEL };

PickList pick_list(const char *const *list, int last, int lines, const char *start);

PickStep pick_key(PickList &p, int key);

// Copies text into a buffer of size bytes; a text that does not fit is cut
// and reported with Bug naming `what`. Returns false when it was cut.
bool copy_result(char *buffer, int size, const std::string &text, const char *what);

// Old-style text output (textout and kin) with a transparent background
// again: the kit's dialogs may have changed it.
void gui_text_transparent();
