// PLACEHOLDER declarations of names other folders have not landed yet; the
// definitions are weak stand-ins in resources/placeholders.cpp. Delete each
// line when its owner's header declares it.
#pragma once

#include <allegro.h>

// media/media.h
constexpr int PLACEHOLDER_IMGCACHEDIR_SIZE = 1024;
extern char imgcachedir[PLACEHOLDER_IMGCACHEDIR_SIZE];
void Plot(int n);
int WaitForKey();
void zarcon_colour(int r, int g, int b);
