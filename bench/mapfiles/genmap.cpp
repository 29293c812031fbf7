// Writes a game with one large map for the map-file benchmark, and the same
// map as a TMX file for a peer editor's round trip:
//   mapbench_gen <directory> [objects [size]]
// defaults 100,000 objects on a 1024 x 1024 map. Objects come in groups of
// five on two squares: a chest holding a bag holding a purse holding coins
// (containers three deep), and a person with a name and two schedule entries.
// The map files are written exactly as the editor writes them, so that a
// resave gives back the same bytes.
//
//   <directory>/editor.ini, <directory>/bench/...   the game and its project
//   <directory>/bench/bench0001.map .mz1 .mz2 .mz3  map 1
//   <directory>/map.tmx, <directory>/tiles.png      the TMX equivalent
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picwrite.h"

namespace {

const char kScript[] =
    "section: sprites\n"
    "s1 gfx/s1.cel\n"
    "section: sequences\n"
    "name base\n"
    "framelist:\n"
    "s1\n"
    "end\n"
    "section: tiles\n"
    "name grass\nsequence base\n"
    "name wall\nsequence base\nsolid\n"
    "name water\nsequence base\nwater\n"
    "name sand\nsequence base\n"
    "section: scripts\n"
    "scripts/bench.pe\n"
    "section: characters\n"
    "name person\nup base\ndown base\nleft base\nright base\nperson\nhp 10\n"
    "name chest\nup base\ndown base\nleft base\nright base\ncontainer\nsolid\n"
    "name bag\nup base\ndown base\nleft base\nright base\ncontainer\n"
    "name purse\nup base\ndown base\nleft base\nright base\ncontainer\n"
    "name coin\nup base\ndown base\nleft base\nright base\nquantity 5\n";

const char kFunctions[] =
    "function trackstop\nend\n"
    "function update_life\nend\n"
    "function erase\nend\n"
    "function wakeup\nend\n"
    "function follower\n activity\nend\n"
    "function scheduler\nend\n"
    "function status\nend\n"
    "function splash\nend\n"
    "function dawn\nend\n"
    "function dusk\nend\n";

void put32le(std::string &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<char>(v >> (8 * i)));
}
void put32be(std::string &b, uint32_t v) {
  for (int i = 3; i >= 0; i--) b.push_back(static_cast<char>(v >> (8 * i)));
}

// ---------------------------------------------------------------- a PNG for the TMX tileset

uint32_t crc32(const std::string &data) {
  uint32_t c = 0xffffffffu;
  for (unsigned char byte : data) {
    c ^= byte;
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return ~c;
}

void chunk(std::string &png, const char *type, const std::string &data) {
  put32be(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32be(png, crc32(body));
}

// An RGB picture of four 32 x 32 tiles in a row, stored without compression.
std::string tiles_png() {
  const int w = 128, h = 32;
  static const uint8_t colour[4][3] = {{60, 160, 60}, {120, 120, 120}, {40, 80, 200}, {220, 200, 120}};
  std::string raw;
  for (int y = 0; y < h; y++) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; x++)
      for (int c = 0; c < 3; c++) raw.push_back(static_cast<char>(colour[x / 32][c]));
  }
  std::string z = {'\x78', '\x01'};
  for (size_t at = 0; at < raw.size();) {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xff));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xff));
    z.push_back(static_cast<char>((~n >> 8) & 0xff));
    z.append(raw, at, n);
    at += n;
  }
  uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32be(z, (b << 16) | a);
  std::string ihdr;
  put32be(ihdr, w);
  put32be(ihdr, h);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

// ---------------------------------------------------------------- the map

struct Square {
  int x, y;
};

bool write(const std::string &path, const std::string &bytes) {
  if (write_if_changed(path, bytes)) return true;
  std::fprintf(stderr, "mapbench_gen: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: mapbench_gen <directory> [objects [size]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const long objects = argc > 2 ? std::atol(argv[2]) : 100000;
  const int size = argc > 3 ? std::atoi(argv[3]) : 1024;
  const long groups = objects / 5;
  if (groups < 1 || size < 2 || size > 8192 || groups * 2 > static_cast<long>(size) * size) {
    std::fprintf(stderr, "mapbench_gen: objects must be 5 or more and fit two squares per five on the map\n");
    return 2;
  }
  const int w = size, h = size;
  const long squares = static_cast<long>(w) * h;

  Picture pic(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) pic.at(x, y) = static_cast<uint8_t>(shade(GREEN, 8 + noise(x, y, 1, 16)));
  if (!write(dir + "/editor.ini", "-project bench\n") || !write(dir + "/bench/resource.txt", kScript) ||
      !write(dir + "/bench/scripts/bench.pe", kFunctions) ||
      !write(dir + "/bench/gfx/s1.cel", cel_bytes(pic, demo_palette())))
    return 1;

  std::vector<uint16_t> tiles(squares);
  std::vector<uint8_t> roof(squares), light(squares);
  for (long k = 0; k < squares; k++) {
    int x = static_cast<int>(k % w), y = static_cast<int>(k / w);
    tiles[k] = static_cast<uint16_t>(noise(x, y, 7, 4));
    roof[k] = noise(x, y, 8, 10) == 0 ? 1 : 0;
    light[k] = noise(x, y, 9, 50) == 0 ? 2 : 0;
  }

  // The tile file.
  std::string map("On 25 November '97 an F15 was murdered\x1a\0", 40);
  put32be(map, 0xF15E0005u);
  put32le(map, w);
  put32le(map, h);
  for (int k = 0; k < 10; k++) put32le(map, 0);  // six slot words, no neighbours
  map.append(100, '\0');
  for (uint16_t t : tiles) {
    map.push_back(static_cast<char>(t & 0xff));
    map.push_back(static_cast<char>(t >> 8));
  }
  std::string mz2("Two F16s were murdered on 7,8 Jan 1998\x1a\0", 40);
  mz2.append(roof.begin(), roof.end());
  std::string mz3("Weep for the MiG29s murdered in Kosovo\x1a\0", 40);
  mz3.append(light.begin(), light.end());

  // The object file in the writer's order: squares row by row, a
  // container's contents (depth first) before it; save ids in that order.
  std::string mz1 = "On Wed 18 Feb 1998 a B-1B was murdered.\n\n";
  std::string tmx_objects;
  long id = 0, tmx_id = 0;
  auto tmx_object = [&](const char *type, int x, int y, const std::string &props, const std::string &name) {
    tmx_id++;
    tmx_objects += "  <object id=\"" + std::to_string(tmx_id) + "\"" +
                   (name.empty() ? std::string() : " name=\"" + name + "\"") + " type=\"" + type + "\" x=\"" +
                   std::to_string(x * 32) + "\" y=\"" + std::to_string(y * 32) + "\" width=\"32\" height=\"32\">\n";
    if (!props.empty()) tmx_objects += "   <properties>\n" + props + "   </properties>\n";
    tmx_objects += "  </object>\n";
  };
  auto prop = [](const char *name, const std::string &value, const char *type = nullptr) {
    return std::string("    <property name=\"") + name + "\"" + (type ? std::string(" type=\"") + type + "\"" : "") +
           " value=\"" + value + "\"/>\n";
  };
  const long step = squares / (groups * 2);
  for (long g = 0; g < groups; g++) {
    long at = g * 2 * step;
    Square chest = {static_cast<int>(at % w), static_cast<int>(at / w)};
    Square person = {static_cast<int>((at + step) % w), static_cast<int>((at + step) / w)};
    const long bag = id + 1, purse = id + 2, coin = id + 3, box = id + 4, man = id + 5;
    id += 5;
    const std::string at_chest = std::to_string(chest.x) + " " + std::to_string(chest.y);
    mz1 += "\tobject " + std::to_string(bag) + "\n\t\ttype bag\n\t\tinside " + std::to_string(box) +
           "\n\t\tcurdir 0\n\n";
    mz1 += "\tobject " + std::to_string(purse) + "\n\t\ttype purse\n\t\tinside " + std::to_string(bag) +
           "\n\t\tcurdir 0\n\n";
    mz1 += "\tobject " + std::to_string(coin) + "\n\t\ttype coin\n\t\tinside " + std::to_string(purse) +
           "\n\t\tcurdir 0\n\t\tstats->quantity " + std::to_string(6 + g % 50) + "\n\n";
    mz1 += "\tobject " + std::to_string(box) + "\n\t\ttype chest\n\t\tat " + at_chest + "\n\t\tcurdir 0\n\n";
    const std::string name = "Villager " + std::to_string(g);
    mz1 += "\tobject " + std::to_string(man) + "\n\t\ttype person\n\t\tat " + std::to_string(person.x) + " " +
           std::to_string(person.y) + "\n\t\tcurdir " + std::to_string(g % 4) + "\n\t\tname " + name +
           "\n\t\tschedule 8 0 dawn " + std::to_string(box) + "\n\t\tschedule 20 30 dusk 0\n\n";

    tmx_object("chest", chest.x, chest.y, "", "");
    const long tbox = tmx_id;
    tmx_object("bag", chest.x, chest.y, prop("inside", std::to_string(tbox), "object"), "");
    tmx_object("purse", chest.x, chest.y, prop("inside", std::to_string(tmx_id), "object"), "");
    tmx_object("coin", chest.x, chest.y,
               prop("inside", std::to_string(tmx_id), "object") + prop("quantity", std::to_string(6 + g % 50), "int"),
               "");
    tmx_object("person", person.x, person.y,
               prop("curdir", std::to_string(g % 4), "int") + prop("schedule0", "8 0 dawn") +
                   prop("schedule0_target", std::to_string(tbox), "object") + prop("schedule1", "20 30 dusk"),
               name);
  }

  const std::string base = dir + "/bench/bench0001";
  if (!write(base + ".map", map) || !write(base + ".mz1", mz1) || !write(base + ".mz2", mz2) ||
      !write(base + ".mz3", mz3))
    return 1;

  // The TMX: the three grids as CSV tile layers, the objects in one group.
  auto csv = [&](auto gid) {
    std::string out;
    out.reserve(static_cast<size_t>(squares) * 3);
    for (long k = 0; k < squares; k++) {
      out += std::to_string(gid(k));
      if (k + 1 < squares) out += ',';
      if ((k + 1) % w == 0) out += '\n';
    }
    return out;
  };
  auto layer = [&](int lid, const char *name, const std::string &data) {
    return " <layer id=\"" + std::to_string(lid) + "\" name=\"" + name + "\" width=\"" + std::to_string(w) +
           "\" height=\"" + std::to_string(h) + "\">\n  <data encoding=\"csv\">\n" + data + "</data>\n </layer>\n";
  };
  std::string tmx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
                    "renderorder=\"right-down\" width=\"" +
                    std::to_string(w) + "\" height=\"" + std::to_string(h) +
                    "\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\" nextlayerid=\"5\" nextobjectid=\"" +
                    std::to_string(tmx_id + 1) + "\">\n";
  tmx += " <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"4\" columns=\"4\">\n"
         "  <image source=\"tiles.png\" width=\"128\" height=\"32\"/>\n </tileset>\n";
  tmx += layer(1, "tiles", csv([&](long k) { return tiles[k] + 1; }));
  tmx += layer(2, "roof", csv([&](long k) { return roof[k] ? 1 + roof[k] : 0; }));
  tmx += layer(3, "light", csv([&](long k) { return light[k] ? 1 + light[k] : 0; }));
  tmx += " <objectgroup id=\"4\" name=\"objects\">\n" + tmx_objects + " </objectgroup>\n</map>\n";
  if (!write(dir + "/map.tmx", tmx) || !write(dir + "/tiles.png", tiles_png())) return 1;
  std::printf("%ld objects on a %d x %d map in %s\n", id, w, h, dir.c_str());
  return 0;
}
