// What maptool's commands share: the reporting in compiler style and the
// loading of one map with the editor's readers.
#pragma once

#include <string>

#include "mapfiles/mapfiles.h"

namespace maptool {

// Prints "maptool: WHAT" on standard error and ends with status 1.
[[noreturn]] void fail(const std::string &what);

// A file's name as the user wrote GAMEDIR (maptool works inside it).
std::string shown(const std::string &file);

// Prints FILE[:LINE]: error: TEXT on standard error and counts it.
void problem(const std::string &file, int line, const std::string &text);

// The same for a file named as the user named it (not inside GAMEDIR).
void problem_as_named(const std::string &file, int line, const std::string &text);

// Problems printed since the last load began.
int problem_count();

// Loads map number into the empty world; false when it could not be read
// (reported). Missing object, roof and light files are problems when
// missing_is_problem, else they read as empty.
bool load(int number, MapRead *r, bool missing_is_problem);

// The commands beyond info, resave and check; each returns the exit status.
// file is the absolute path of FILE, shown_file FILE as the user wrote it.
int export_tmx(int number, const std::string &file, const std::string &shown_file);
int import_tmx(int number, const std::string &file, const std::string &shown_file);

struct RenderOptions {
  int scale = 1;         // the picture shows a square as 32 / scale pixels
  bool objects = true;
  bool roofs = false;
  bool lights = false;   // the darkness preview
};
int render(int number, const std::string &file, const std::string &shown_file, const RenderOptions &options);

}  // namespace maptool
