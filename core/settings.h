// The editor's settings: one flat set of globals filled by the option reader
// shared by the command line and the INI files. They live in core so that
// every layer can read them without reaching up into start-up.
#pragma once

// Project directory name (at most 51 characters), "" when none was given.
constexpr int PROJECTNAME_MAX = 51;
extern char projectname[PROJECTNAME_MAX + 1];
