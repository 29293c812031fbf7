// The Roof and Lights modes under test: tables of roof tiles and light maps
// of any size whose pictures tell their numbers apart, the mode opened
// through the shell, and the scripted pointer and keys.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "editor/layerpaint.h"
#include "editorfix.h"
#include "gui/gui.h"
#include "media/media.h"

// The two modes, one row each.
struct LayerModeCase {
  const char *name;
  int key;          // the scancode that opens it
  int focus;
  LAYER_PAINT *paint;
  bool roof;        // true: the roof grid and table; false: the lights
};
extern const LayerModeCase kRoofMode, kLightsMode;
inline void PrintTo(const LayerModeCase &m, std::ostream *os) { *os << m.name; }

// Entries in the fixture's tables (more than a grid byte can hold).
constexpr int LAYER_ENTRIES = 300;

// What entry n of each table shows in a 32 x 32 square: a roof tile is one
// colour, a light map one intensity, drawn as grey.
int RoofColour(int n);
int LightIntensity(int n);

class LayerModeFixture : public EditorTest {
 public:
  // What the position fields asked ("min-max def d"), and the numbers typed
  // into them in turn (none left: the default).
  static std::vector<std::string> asked;
  static std::vector<int> typed;

 protected:
  void SetUp() override;
  void TearDown() override;
  void Init(const LayerModeCase &m);

  // Only the first n entries of the mode's table are loaded.
  void Use(int n);
  // Opens the mode with its key from the About page.
  void Open();
  // The mode's grid at map cell (cx, cy).
  int Grid(int cx, int cy) const;
  void SetGrid(int cx, int cy, int v);
  // Cells of the grid holding v.
  int Count(int v) const;
  // The colour entry n shows on the strip and in the previews.
  int EntryColour(int n) const;

  // The control labelled text (at (x, y) when given), or null.
  const ZG_CONTROL *Control(const char *text, int x = -1, int y = -1) const;
  void ClickButton(const char *text, int button = 1, int x = -1, int y = -1);

  // Middle of view cell (col, row) and of strip slot k, toolkit coordinates.
  static int CellX(int col) { return VIEW_X + 32 * col + 10; }
  static int CellY(int row) { return VIEW_Y + 32 * row + 10; }
  static int SlotX(int k) { return 33 + 34 * k + 16; }
  static constexpr int SLOT_Y = 410;
  // The screen pixel in the middle of strip slot k and of the previews.
  int SlotPixel(int k) const { return getpixel(swapscreen, 33 + 34 * k + 16, 401 + 16); }
  int LPreview() const { return getpixel(swapscreen, 400 + 16, 192 + 16); }
  int RPreview() const { return getpixel(swapscreen, 448 + 16, 192 + 16); }

  const LayerModeCase *mode_ = nullptr;

 private:
  ROOFTILE *saved_rt_ = nullptr;
  int saved_rtot_ = 0;
  LIGHTMAP *saved_lt_ = nullptr;
  int saved_ltot_ = 0;
};
