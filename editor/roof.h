// Roof mode: painting the map's roof grid.
//
// One roof-tile number per cell (0 = no roof), drawn over everything else in
// the map view. The mode keeps a roof tile on each mouse button, chosen from
// a strip of the project's roof tiles (RTlist, RTtot), paints cells, fills
// the view and copies an 8 x 8 screen of roof values; the shared machinery
// is editor/layerpaint.h. The view is drawn with roofs always, objects as the
// "Sprites" toggle says and no lights. Entered with the "Roof" tab or KEY_4
// (focus 3); no update function.
#pragma once

#include "editor/layerpaint.h"

// The mode's state (L and R roof, strip start, screen buffer) and its ties
// to the roof table and grid.
extern LAYER_PAINT TL_paint;

// The mode (focus 3).
void TL_GoFocal();

// View moves by one cell, kept on the map; redraw.
void TL_up();
void TL_down();
void TL_left();
void TL_right();

// Draws the roof strip.
void TL_bar();

// Draws the view as the mode shows it.
void TL_redraw();
