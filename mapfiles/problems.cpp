// A map read told as a tool tells it: one line per problem, in the words
// maptool check and mwcheck print.
#include <cstdio>
#include <string>
#include <vector>

#include "mapfiles/mapfiles.h"

namespace {

const char *const layer_words[MAPFILE_COUNT] = {"tile", "object", "roof", "light"};

std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char &c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

bool ends_with(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), std::string::npos, tail) == 0;
}

}  // namespace

std::vector<MapProblem> mapread_problems(int number, const MapRead &r, bool ok, bool missing_is_problem) {
  std::vector<MapProblem> out;
  if (!ok) {
    if (r.missing[MAPFILE_MAP]) {
      out.push_back({r.file[MAPFILE_MAP], 0, "map " + std::to_string(number) + " does not exist"});
      return out;
    }
    const MapFault &f = r.fault;
    std::string text = f.message;
    // The readers' second line is the file's name, which the line already shows.
    if (!f.detail.empty() && !ends_with(f.file, f.detail) && text.find(f.detail) == std::string::npos)
      text = one_line(text) + ": " + f.detail;
    out.push_back({f.file, f.line, text});
    return out;
  }
  if (missing_is_problem)
    for (int k = MAPFILE_MZ1; k < MAPFILE_COUNT; k++)
      if (r.missing[k])
        out.push_back({r.file[k], 0,
                       std::string("missing: the map has no ") + layer_words[k] +
                           " file (the editor asks whether to start without one)"});
  long bad = count_invalid_tiles(curmap);
  if (bad > 0) {
    long long n = static_cast<long long>(curmap->width) * curmap->height, first = 0;
    while (first < n && (curmap->tiles[first] == NO_TILE || curmap->tiles[first] < TItot)) first++;
    char text[200];
    snprintf(text, sizeof text,
             "%ld square%s hold%s a tile number the project has no tile for (first at %lld,%lld: tile %d of %d)",
             bad, bad == 1 ? "" : "s", bad == 1 ? "s" : "", first % curmap->width, first / curmap->width,
             curmap->tiles[first], TItot);
    out.push_back({r.file[MAPFILE_MAP], 0, text});
  }
  return out;
}
