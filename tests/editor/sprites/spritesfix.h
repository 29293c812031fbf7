// Sprites mode without a screen: Allegro with no display, the work screen
// and the map view in memory, the world fixture's templates and sequences,
// a few compiled functions, the real toolkit with scripted mouse and keys,
// and scripted answers for every dialog the mode asks.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/sprites.h"
#include "gui/gui.h"
#include "world/worldfix.h"

// What the dialogs were asked and what they answer next.
struct Answers {
  std::vector<std::string> notices;      // "line1 / line2"
  std::deque<int> confirms;              // 1 yes, 0 no; none left: no
  std::deque<long long> numbers;         // none left: the default
  std::deque<std::string> texts;         // typed texts (InputIString, InputString, file)
  std::deque<std::string> picks;         // list and chooser answers; "" cancels
  std::vector<std::vector<std::string>> lists;  // every list offered, in order
  std::vector<std::string> prompts;      // every prompt, in order
  std::vector<std::string> starts;       // the text each template chooser started from
  bool noticed(const std::string &fragment) const;
};
extern Answers ask;

class SpritesTest : public WorldTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // An object of the template on cell (x, y).
  OBJECT *At(const char *tmpl, int x, int y) { return Make(tmpl, x, y); }
  // A person with an individual name on cell (x, y).
  OBJECT *Person(const char *name, int x, int y);
  // The toolkit's pointer over pixel (px, py) with the buttons held, for
  // handlers that read x, y and z.
  void Point(int px, int py, int buttons = 1);
  // The pixel at the middle of view cell (col, row).
  static int CellX(int col) { return VIEW_X + 32 * col + 16; }
  static int CellY(int row) { return VIEW_Y + 32 * row + 16; }
  // One dispatch with the pointer at screen pixel (px, py) (toolkit
  // coordinates) and these buttons held, or a key.
  void Dispatch(int px, int py, int buttons);
  void Press(int scancode);
  // Objects on the map's cells, in the holder and everywhere.
  int OnMap() const;
  int Held() const;
  int Live() const;
  // Builds the mode screen afresh.
  void Enter();
};

// The compiled functions of the fixture: name and kind letter.
extern const struct FixFunction {
  const char *name;
  char kind;
} kFunctions[];
extern const int kFunctionCount;
