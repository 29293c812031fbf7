// Helpers shared by the section parsers of this folder only.
#pragma once

#include "resources/resources.h"

// Empties every table this folder owns (and their name indexes), so that a
// second LoadResources in one process starts from nothing.
void Resources_Clear();

// Builds the tile name index; called once the TILES section is read.
void Init_TileLookup();

// The line's first word equals `keyword`, without regard to case.
bool res_iskeyword(const char *line, const char *keyword);

// Number of words on the line.
inline int res_words(const char *line) { return strcount(line); }

// An owned copy of text (M_get).
char *res_strdup(const char *text);
