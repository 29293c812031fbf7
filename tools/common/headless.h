#pragma once

// Puts the media layer in true colour for a tool that has no display, so
// pictures keep the project's colours as the editor shows them. Allegro
// must already be installed.
void tool_true_colour_without_display();

// Sends a fatal report to standard error: a tool's standard output holds
// its results, and the fatal frame would otherwise land among them.
void tool_fatal_to_stderr();
