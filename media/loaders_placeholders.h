// PLACEHOLDER until the file layer (core/ifile.h) is on main: the four calls
// the loaders make, declared as the file layer names them. Delete this file
// and media/loaders_placeholders.cpp once core/ifile.h exists (the guard
// below already switches both off then).
#pragma once

#include "core/quillib.h"

#if !__has_include("core/ifile.h")
struct IHANDLE;
IHANDLE *iopen(const char *name);
int iread(void *buffer, int count, IHANDLE *handle);
int ifilelength(IHANDLE *handle);
void iclose(IHANDLE *handle);
#endif
