// What maptool's TMX export and import agree on: the file names beside the
// TMX, the tilesets and their global tile numbers (gids), and how the
// object layer's properties are named.
//
// Layers, in drawing order: tile layer tiles, object groups objects and
// contents, tile layers lights and roof.
//
// Tilesets, in gid order, each starting where the one before ends:
//   tiles    tile n of the tile table    <-> gid first + n; no tile (65535) <-> gid 0
//   roof     roof tile n of its table    <-> gid first + n; roof 0 <-> gid 0
//   lights   light map n of its table    <-> gid first + n; light 0 <-> gid 0
//   objects  one picture per sprite the exported objects show (import ignores it)
// A tileset's picture holds its entries in table order, 16 a row, each in a
// cell as large as its largest entry (at least 32 x 32), at the cell's top
// left; a tileset of larger cells carries a tile offset so that Tiled draws
// the entry from the square's top left, as the editor does.
#pragma once

#include <string>

namespace tmx {

enum Set { TILES, ROOF, LIGHTS, OBJECTS, SETS };
constexpr const char *set_names[SETS] = {"tiles", "roof", "lights", "objects"};

constexpr int SQUARE = 32;   // pixels of a map square
constexpr int COLUMNS = 16;  // entries in a row of a tileset picture

// The stem of OUT.tmx (the path without ".tmx"); the tilesets are STEM-NAME.tsx
// and STEM-NAME.png.
inline std::string stem_of(const std::string &path) {
  size_t n = path.size();
  if (n > 4 && path.compare(n - 4, 4, ".tmx") == 0) return path.substr(0, n - 4);
  return path;
}
inline std::string base_name(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Object properties.
constexpr const char *P_SAVEID = "saveid";          // int: the object's number in the object file
constexpr const char *P_DECORATIVE = "decorative";  // bool: a decorative object (no number)
constexpr const char *P_TAG = "tag";                // int
constexpr const char *P_OWNER = "owner";            // int: the owner's saveid, 0 for none
constexpr const char *P_FACING = "facing";          // int: 0 north, 1 south, 2 west, 3 east
constexpr const char *P_CONTAINER = "container";    // object: the TMX object that holds it
constexpr const char *P_CONTENTS = "contents";      // int: objects inside, at every depth (shown only)

// The object layers: what lies on the squares, and what is inside a
// container (hidden at first: each is drawn on its outermost container's
// square, where it would cover what the map shows).
constexpr const char *G_OBJECTS = "objects";
constexpr const char *G_CONTENTS = "contents";

// Map properties: the neighbours and the tile file's 100 extra bytes in hex.
constexpr const char *P_NEIGHBOURS[4] = {"north", "south", "east", "west"};
constexpr const char *P_EXTRA = "extra";

// Object names as UTF-8 text: a name that is not UTF-8 already is taken as
// Latin-1; control characters become blanks (XML cannot hold them).
inline std::string utf8_name(const char *s) {
  std::string in = s ? s : "", out;
  bool valid = true;
  for (size_t i = 0; i < in.size() && valid;) {
    unsigned char c = in[i];
    int more = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    if (more < 0 || (more == 1 && c < 0xc2)) valid = false;
    for (int k = 1; valid && k <= more; k++)
      if (i + k >= in.size() || (static_cast<unsigned char>(in[i + k]) & 0xc0) != 0x80) valid = false;
    i += more + 1;
  }
  for (unsigned char c : in) {
    if (c < 0x20 || c == 0x7f)
      out.push_back(' ');
    else if (c < 0x80 || valid)
      out.push_back(static_cast<char>(c));
    else {
      out.push_back(static_cast<char>(0xc0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

}  // namespace tmx
