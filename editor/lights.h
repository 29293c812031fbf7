// Lights mode: painting the map's light grid.
//
// One light-map number per cell (0 = no light), from the project's light
// maps (LTlist, LTtot). Painting, fills and the screen copy work as in the
// Roof mode (editor/layerpaint.h); "<<" and ">>" scroll by ten with the left
// button only. Four display tabs choose how the view shows the lights:
// hidden ("Off", lightdepth 0), half-transparent patches ("1/2", 128),
// opaque patches ("On ", 255), or the darkness the game computes ("Preview
// Light": preview_light). Changing the display never changes the grid.
// Entered with the "Lights" tab or KEY_5 (focus 5); no update function.
#pragma once

#include "editor/layerpaint.h"

// The mode's state (L and R light, strip start, screen buffer) and its ties
// to the light-map table and grid. lightdepth and preview_light are the
// shell's (editor/editor.h): they govern the light projection everywhere.
extern LAYER_PAINT LT_paint;

// The display tabs, in the order they stand on the screen.
enum LT_DISPLAY { LT_OFF, LT_HALF, LT_ON, LT_PREVIEW, LT_DISPLAYS };

// The tab that shows the display settings: LT_PREVIEW when preview_light is
// set, else the tab of lightdepth 0, 128 or 255; any other lightdepth is
// put back to 128 and gives LT_HALF.
LT_DISPLAY LT_Display();

// The mode (focus 5).
void LT_GoFocal();

// View moves by one cell, kept on the map; redraw.
void LT_up();
void LT_down();
void LT_left();
void LT_right();

// Draws the light strip.
void LT_bar();

// Draws the view as the mode shows it.
void LT_redraw();
