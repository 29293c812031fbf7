// Project resources: the resource script reader, one loader per section, the
// name lookups and the binding of template behaviours to script functions.
#pragma once

#include "core/quillib.h"

// The resource script as LoadResources cleaned it; section parsers read
// resource_txt.line[k] for k in (first, last].
extern TEXTFILE resource_txt;

// Reports an error in the resource script at 0-based line index `line` and
// ends the process (status 1) after a key. hint may be null.
[[noreturn]] void ResourceError(long line, const char *message, const char *hint);

// Section parsers built outside this folder's core reader. `first` is the
// index of the section's "SECTION:" line, `last` its last line.
void PreScan_Characters(long first, long last);  // first pass of CHARACTERS
void Parse_Characters(long first, long last);    // second pass of CHARACTERS
void Parse_Scripts(long first, long last);       // the "scripts" section

// The compiled script functions (PElist) have their own header.
#if __has_include("resources/scripts.h")
#include "resources/scripts.h"
#endif
