// maptool's TMX export and import and its map pictures, on a copy of the
// demo game: round trips (also through the real TMX editor `tiled`, which
// scripts/deps.sh installs), a TMX edited as that editor writes it, every
// refusal, damaged files, and the picture against the tilesets' pictures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "maptoolfix.h"
#include "support/testutil.h"
#include "tools/maptool/png.h"

namespace {

namespace fs = std::filesystem;
using maptooltest::Outcome;

const char *const kFiles[] = {".map", ".mz1", ".mz2", ".mz3"};

// The numbers of a layer's CSV data in a TMX text.
std::vector<long> csv_layer(const std::string &tmx, const std::string &name) {
  std::vector<long> out;
  size_t at = tmx.find("name=\"" + name + "\" width=");
  if (at == std::string::npos) return out;
  size_t from = tmx.find("<data encoding=\"csv\">", at), to = tmx.find("</data>", at);
  if (from == std::string::npos || to == std::string::npos) return out;
  const char *p = tmx.c_str() + from + strlen("<data encoding=\"csv\">"), *end = tmx.c_str() + to;
  while (p < end) {
    char *q = nullptr;
    long v = strtol(p, &q, 10);
    if (q == p) {
      p++;
      continue;
    }
    out.push_back(v);
    p = q;
  }
  return out;
}

// The text between <object ...> and </object> of the object whose saveid is
// id; npos when there is none.
std::pair<size_t, size_t> object_span(const std::string &tmx, int id) {
  const std::string prop = "<property name=\"saveid\" type=\"int\" value=\"" + std::to_string(id) + "\"/>";
  size_t at = tmx.find(prop);
  if (at == std::string::npos) return {std::string::npos, 0};
  size_t begin = tmx.rfind("<object ", at), end = tmx.find("</object>", at) + strlen("</object>");
  return {begin, end};
}

// The template of every object with a saveid, by saveid, as the TMX has them.
std::map<int, std::string> objects_of(const std::string &tmx) {
  std::map<int, std::string> out;
  std::regex object(R"re(<object [^>]*type="([^"]+)"[^>]*>([\s\S]*?)</object>)re");
  std::regex saveid(R"re(name="saveid" type="int" value="(\d+)")re");
  for (auto it = std::sregex_iterator(tmx.begin(), tmx.end(), object); it != std::sregex_iterator(); ++it) {
    std::smatch id;
    std::string body = (*it)[2];
    if (std::regex_search(body, id, saveid)) out[std::stoi(id[1])] = (*it)[1];
  }
  return out;
}

std::string set_attribute(std::string element, const std::string &name, const std::string &value) {
  std::regex attr(" " + name + "=\"[^\"]*\"");
  return std::regex_replace(element, attr, " " + name + "=\"" + value + "\"", std::regex_constants::format_first_only);
}

int count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

std::string base64(const std::string &bytes) {
  static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 3; k >= 0; k--) out.push_back(abc[(v >> (6 * k)) & 63]);
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(abc[(v >> 18) & 63]);
    out.push_back(abc[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// gids as little-endian 32-bit words, zlib-packed and in base64, as a TMX
// editor writes "base64, zlib compressed" layer data.
std::string zlib_layer(const std::vector<long> &gids, size_t cut = 0) {
  std::string raw;
  for (long g : gids)
    for (int k = 0; k < 4; k++) raw.push_back(static_cast<char>((static_cast<unsigned long>(g) >> (8 * k)) & 0xff));
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef *>(&packed[0]), &size, reinterpret_cast<const Bytef *>(raw.data()), raw.size());
  packed.resize(size - cut);
  return "<data encoding=\"base64\" compression=\"zlib\">\n   " + base64(packed) + "\n  </data>";
}

std::string replace_layer_data(const std::string &tmx, const std::string &name, const std::string &data) {
  size_t at = tmx.find("name=\"" + name + "\" width=");
  size_t from = tmx.find("<data", at), to = tmx.find("</data>", at) + strlen("</data>");
  return tmx.substr(0, from) + data + tmx.substr(to);
}


// One object of a TMX text, as the TMX editor or the export writes it.
struct TmxObject {
  std::string group, type, name;
  long id = 0, saveid = 0, container = 0, x = 0, y = 0, height = 0;
  std::string text;  // the whole element
};

std::vector<TmxObject> tmx_objects(const std::string &tmx) {
  std::vector<TmxObject> out;
  std::regex group(R"re(<objectgroup [^>]*name="([^"]+)"[^>]*>([\s\S]*?)</objectgroup>)re");
  std::regex object(R"re(<object ([^>]*?)(/>|>[\s\S]*?</object>))re");
  auto attribute = [](const std::string &attrs, const std::string &name) {
    std::smatch m;
    return std::regex_search(attrs, m, std::regex("(^| )" + name + "=\"([^\"]*)\"")) ? m[2].str() : std::string();
  };
  auto number = [](const std::string &text) { return text.empty() ? 0L : std::stol(text); };
  for (auto g = std::sregex_iterator(tmx.begin(), tmx.end(), group); g != std::sregex_iterator(); ++g) {
    const std::string body = (*g)[2];
    for (auto it = std::sregex_iterator(body.begin(), body.end(), object); it != std::sregex_iterator(); ++it) {
      TmxObject o;
      const std::string attrs = (*it)[1];
      o.group = (*g)[1];
      o.text = (*it)[0];
      o.type = attribute(attrs, "type");
      o.name = attribute(attrs, "name");
      o.id = number(attribute(attrs, "id"));
      o.x = number(attribute(attrs, "x"));
      o.y = number(attribute(attrs, "y"));
      o.height = number(attribute(attrs, "height"));
      std::smatch m;
      if (std::regex_search(o.text, m, std::regex(R"re(name="saveid" type="int" value="(\d+)")re")))
        o.saveid = std::stol(m[1]);
      if (std::regex_search(o.text, m, std::regex(R"re(name="container" type="object" value="(\d+)")re")))
        o.container = std::stol(m[1]);
      out.push_back(o);
    }
  }
  return out;
}

const TmxObject *by_saveid(const std::vector<TmxObject> &objects, long saveid) {
  for (const TmxObject &o : objects)
    if (o.saveid == saveid) return &o;
  return nullptr;
}

// What each container holds, by the container's type and name: the sorted
// types of its contents ("chest: bag coin coin key").
std::map<std::string, std::string> holdings(const std::string &tmx) {
  const std::vector<TmxObject> objects = tmx_objects(tmx);
  std::map<long, const TmxObject *> by_id;
  for (const TmxObject &o : objects) by_id[o.id] = &o;
  std::map<std::string, std::vector<std::string>> held;
  for (const TmxObject &o : objects)
    if (o.container) {
      const TmxObject *c = by_id.at(o.container);
      held[c->type + (c->name.empty() ? "" : " " + c->name)].push_back(o.type);
    }
  std::map<std::string, std::string> out;
  for (auto &[holder, types] : held) {
    std::sort(types.begin(), types.end());
    for (const std::string &t : types) out[holder] += (out[holder].empty() ? "" : " ") + t;
  }
  return out;
}

// The TMX with the element of the object of that saveid replaced (by
// change's result; "" removes it).
std::string with_object(const std::string &tmx, long saveid, const std::function<std::string(std::string)> &change) {
  const std::vector<TmxObject> objects = tmx_objects(tmx);
  const TmxObject *o = by_saveid(objects, saveid);
  if (!o) return tmx;
  std::string t = tmx;
  size_t at = t.find(o->text);
  return t.replace(at, o->text.size(), change(o->text));
}

std::string set_container(const std::string &element, long id) {
  return std::regex_replace(element, std::regex(R"re(name="container" type="object" value="\d+")re"),
                            "name=\"container\" type=\"object\" value=\"" + std::to_string(id) + "\"");
}

// Puts element last into the object layer named group.
std::string into_group(const std::string &tmx, const std::string &group, const std::string &element) {
  size_t at = tmx.find("<objectgroup id=\"");
  while (at != std::string::npos && tmx.compare(tmx.find("name=\"", at) + 6, group.size() + 1, group + "\"") != 0)
    at = tmx.find("<objectgroup id=\"", at + 1);
  std::string t = tmx;
  return t.insert(t.find("</objectgroup>", at), "  " + element + "\n");
}

struct Picture {
  int w = 0, h = 0;
  std::string rgba;
  const unsigned char *at(int x, int y) const {
    return reinterpret_cast<const unsigned char *>(&rgba[(static_cast<size_t>(y) * w + x) * 4]);
  }
};

Picture picture(const std::string &path) {
  Picture p;
  std::string why;
  EXPECT_TRUE(png_decode(testutil::read_file(path), &p.w, &p.h, &p.rgba, &why)) << path << ": " << why;
  return p;
}

class TmxTest : public maptooltest::MaptoolFixture {
 protected:
  void SetUp() override {
    MaptoolFixture::SetUp();
    for (const char *ext : kFiles) before_.push_back(read(ext));
    Outcome r = maptool("export-tmx game 1 out/m.tmx");
    ASSERT_EQ(r.status, 1) << "the folder for the TMX does not exist yet";
    fs::create_directories(tmp_.file("out"));
    r = maptool("export-tmx game 1 out/m.tmx");
    ASSERT_EQ(r.status, 0) << r.err;
    tmx_ = testutil::read_file(tmp_.file("out/m.tmx"));
    std::smatch size;
    ASSERT_TRUE(std::regex_search(tmx_, size, std::regex(R"re(<map [^>]* width="(\d+)" height="(\d+)")re")));
    w_ = std::stoi(size[1]);
    h_ = std::stoi(size[2]);
  }

  // The real TMX editor's command-line export of a TMX (to "tmx" or "json").
  int tiled(const std::string &format, const std::string &in, const std::string &out) {
    int status = -1;
    testutil::run_command("cd '" + tmp_.path() + "' && QT_QPA_PLATFORM=offscreen HOME='" + tmp_.file("home") +
                              "' XDG_RUNTIME_DIR='" + tmp_.file("home") + "' tiled --export-map " + format + " '" + in +
                              "' '" + out + "' 2>&1",
                          &status);
    return status;
  }

  void expect_map_files_unchanged(const std::string &why) {
    int k = 0;
    for (const char *ext : kFiles) EXPECT_EQ(read(ext), before_[k++]) << ext << " changed: " << why;
    EXPECT_FALSE(fs::exists(map_file(".bak"))) << why;
  }

  std::vector<std::string> before_;
  std::string tmx_;
  int w_ = 0, h_ = 0;
};

TEST_F(TmxTest, ExportWritesTheMapAndItsFourTilesets) {
  EXPECT_NE(tmx_.find("<map version=\"1.8\""), std::string::npos);
  for (const char *set : {"tiles", "roof", "lights", "objects"}) {
    const std::string tsx = testutil::read_file(tmp_.file(std::string("out/m-") + set + ".tsx"));
    EXPECT_NE(tsx.find(std::string("name=\"") + set + "\""), std::string::npos) << tsx;
    EXPECT_NE(tsx.find(std::string("<image source=\"m-") + set + ".png\""), std::string::npos) << tsx;
    EXPECT_GT(picture(tmp_.file(std::string("out/m-") + set + ".png")).w, 0) << set;
    EXPECT_NE(tmx_.find(std::string("source=\"m-") + set + ".tsx\""), std::string::npos) << set;
  }
  // Tile n is gid 1 + n; a square's tile number is in the tile file after the
  // 192-byte header.
  const std::vector<long> tiles = csv_layer(tmx_, "tiles");
  ASSERT_EQ(tiles.size(), static_cast<size_t>(w_ * h_));
  const std::string map = read(".map");
  for (size_t k = 0; k < tiles.size(); k++) {
    unsigned n = static_cast<unsigned char>(map[192 + 2 * k]) | (static_cast<unsigned char>(map[193 + 2 * k]) << 8);
    ASSERT_EQ(tiles[k], n == 65535 ? 0 : 1 + static_cast<long>(n)) << "square " << k;
  }
  // Roof and light numbers 0 are gid 0, the others gid first + n.
  const std::string mz2 = read(".mz2");
  const std::vector<long> roof = csv_layer(tmx_, "roof");
  std::smatch first;
  ASSERT_TRUE(std::regex_search(tmx_, first, std::regex(R"re(firstgid="(\d+)" source="m-roof.tsx")re")));
  for (size_t k = 0; k < roof.size(); k++) {
    long n = static_cast<unsigned char>(mz2[40 + k]);
    ASSERT_EQ(roof[k], n ? std::stol(first[1]) + n : 0) << "square " << k;
  }
  EXPECT_GT(count(tmx_, "<object "), 0);
  EXPECT_NE(tmx_.find("<property name=\"north\" type=\"int\""), std::string::npos);
}

TEST_F(TmxTest, ImportingTheExportUnchangedGivesByteIdenticalMapFiles) {
  Outcome r = maptool("import-tmx game 1 out/m.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 moved, 0 added, 0 removed"), std::string::npos) << r.out;
  int k = 0;
  for (const char *ext : kFiles) EXPECT_EQ(read(ext), before_[k++]) << ext;

  // The same after the TMX editor has read the export and written it again.
  ASSERT_EQ(tiled("tmx", "out/m.tmx", "out/again.tmx"), 0);
  const std::string again = testutil::read_file(tmp_.file("out/again.tmx"));
  ASSERT_NE(again.find("tiledversion"), std::string::npos) << again;
  r = maptool("import-tmx game 1 out/again.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  k = 0;
  for (const char *ext : kFiles) EXPECT_EQ(read(ext), before_[k++]) << ext << " after the editor's rewrite";
}

// Roof and light numbers past their tables are drawn as nothing by the
// editor, but they are the map's: they come back too.
TEST_F(TmxTest, RoofAndLightNumbersPastTheirTablesComeBack) {
  std::string mz2 = read(".mz2"), mz3 = read(".mz3");
  mz2[40] = static_cast<char>(200);
  mz3[41] = static_cast<char>(255);
  write(".mz2", mz2);
  write(".mz3", mz3);
  ASSERT_EQ(maptool("export-tmx game 1 out/past.tmx").status, 0);
  ASSERT_EQ(maptool("import-tmx game 1 out/past.tmx").status, 0);
  EXPECT_EQ(read(".mz2"), mz2);
  EXPECT_EQ(read(".mz3"), mz3);
}

TEST_F(TmxTest, TheTmxEditorReadsTheLayersAndObjectsOfTheExport) {
  ASSERT_EQ(tiled("json", "out/m.tmx", "out/m.json"), 0);
  const std::string json = testutil::read_file(tmp_.file("out/m.json"));
  // Each tile layer's "data" array comes before its "name".
  std::map<std::string, std::vector<long>> layers;
  for (size_t at = json.find("\"data\":["); at != std::string::npos; at = json.find("\"data\":[", at + 1)) {
    size_t end = json.find(']', at);
    std::vector<long> gids;
    const char *p = json.c_str() + at + 8;
    while (p < json.c_str() + end) {
      char *q = nullptr;
      long v = strtol(p, &q, 10);
      if (q == p) {
        p++;
        continue;
      }
      gids.push_back(v);
      p = q;
    }
    size_t name = json.find("\"name\":\"", end) + 8;
    layers[json.substr(name, json.find('"', name) - name)] = gids;
  }
  for (const char *name : {"tiles", "roof", "lights"}) {
    ASSERT_TRUE(layers.count(name)) << name << " missing in\n" << json.substr(0, 2000);
    EXPECT_EQ(layers[name], csv_layer(tmx_, name)) << name;
  }
  // Every object of the editor's JSON has a "rotation"; the layers have none.
  EXPECT_EQ(count(json, "\"rotation\":"), count(tmx_, "<object "));
  EXPECT_NE(json.find("\"name\":\"saveid\""), std::string::npos);

  // The TMX editor's own picture of the export (its rasterizer, without the
  // lights layer's glow) is the editor's view of the map: tiles, objects
  // with their sprites at their squares, roofs over them. Only translucent
  // and shadow objects, which it draws solid, may differ.
  int status = -1;
  testutil::run_command("cd '" + tmp_.path() + "' && QT_QPA_PLATFORM=offscreen HOME='" + tmp_.file("home") +
                            "' XDG_RUNTIME_DIR='" + tmp_.file("home") +
                            "' tmxrasterizer --hide-layer lights out/m.tmx out/tiled.png 2>&1",
                        &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(maptool("render game 1 out/ours.png --roofs").status, 0);
  Picture theirs = picture(tmp_.file("out/tiled.png")), ours = picture(tmp_.file("out/ours.png"));
  ASSERT_EQ(theirs.w, ours.w);
  ASSERT_EQ(theirs.h, ours.h);
  long differ = 0;
  for (int y = 0; y < ours.h; y++)
    for (int x = 0; x < ours.w; x++) differ += memcmp(theirs.at(x, y), ours.at(x, y), 3) != 0;
  EXPECT_LT(differ, static_cast<long>(ours.w) * ours.h / 1000) << "pixels that differ";
}

TEST_F(TmxTest, AMapEditedAndSavedByTheTmxEditorIsImported) {
  ASSERT_EQ(tiled("tmx", "out/m.tmx", "out/tiled.tmx"), 0);
  std::string t = testutil::read_file(tmp_.file("out/tiled.tmx"));
  std::map<int, std::string> objects = objects_of(t);
  ASSERT_GE(objects.size(), 3u);
  // Move the first object, remove the last; add a rock.
  const int moved = objects.begin()->first, removed = objects.rbegin()->first;
  const std::string moved_type = objects[moved], removed_type = objects[removed];
  auto span = object_span(t, moved);
  ASSERT_NE(span.first, std::string::npos);
  std::string element = t.substr(span.first, span.second - span.first);
  std::smatch height;
  ASSERT_TRUE(std::regex_search(element, height, std::regex(R"re( height="(\d+)")re")));
  const int object_height = std::stoi(height[1]);
  const int to_x = w_ - 1, to_y = h_ - 1;
  const bool tile_object = element.find(" gid=") != std::string::npos;
  element = set_attribute(element, "x", std::to_string(to_x * 32 + 3));
  element = set_attribute(element, "y", std::to_string(to_y * 32 + (tile_object ? object_height : 0) - 2));
  t.replace(span.first, span.second - span.first, element);
  span = object_span(t, removed);
  t.erase(span.first, span.second - span.first);
  const std::string rock = "  <object id=\"900\" type=\"rock\" x=\"64\" y=\"96\" width=\"32\" height=\"32\"/>\n";
  t.insert(t.find("</objectgroup>"), rock);
  // Repaint the first square with another tile, put roof 1 on the second.
  std::vector<long> tiles = csv_layer(t, "tiles"), roof = csv_layer(t, "roof");
  ASSERT_EQ(tiles.size(), static_cast<size_t>(w_ * h_));
  tiles[0] = tiles[0] == 1 ? 2 : 1;
  std::smatch first;
  ASSERT_TRUE(std::regex_search(t, first, std::regex(R"re(firstgid="(\d+)" source="m-roof.tsx")re")));
  roof[1] = std::stol(first[1]) + 1;
  std::string csv;
  for (size_t k = 0; k < roof.size(); k++) csv += (k ? "," : "") + std::to_string(roof[k]);
  t = replace_layer_data(t, "roof", "<data encoding=\"csv\">\n" + csv + "\n</data>");
  t = replace_layer_data(t, "tiles", zlib_layer(tiles));
  testutil::write_file(tmp_.file("out/edited.tmx"), t);
  // Saved by the editor once more, as a designer's file would be.
  ASSERT_EQ(tiled("tmx", "out/edited.tmx", "out/saved.tmx"), 0);

  Outcome r = maptool("import-tmx game 1 out/saved.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 moved, 1 added, 1 removed"), std::string::npos) << r.out;
  const std::string map = read(".map"), mz1 = read(".mz1"), mz2 = read(".mz2");
  EXPECT_EQ(static_cast<unsigned char>(map[192]), tiles[0] - 1);
  EXPECT_EQ(mz2[41], 1);
  EXPECT_EQ(read(".bak"), before_[1]) << "saved as the editor saves: the old object file kept";
  EXPECT_NE(mz1.find("type " + moved_type + "\n\t\tat " + std::to_string(to_x) + " " + std::to_string(to_y) + "\n"),
            std::string::npos)
      << mz1;
  EXPECT_NE(mz1.find("type rock\n\t\tat 2 3\n"), std::string::npos) << mz1;
  EXPECT_EQ(count(mz1, "type " + removed_type + "\n"), count(before_[1], "type " + removed_type + "\n") - 1);
  EXPECT_EQ(maptool("check game 1").status, 0);
}

// Every object of the object file is in the TMX; those inside containers
// are in the hidden layer "contents", each naming the object holding it.
TEST_F(TmxTest, ObjectsInsideContainersAreInTheHiddenLayerContents) {
  EXPECT_NE(tmx_.find("<objectgroup id=\"5\" name=\"contents\" visible=\"0\">"), std::string::npos);
  const std::string &mz1 = before_[1];
  const std::vector<TmxObject> objects = tmx_objects(tmx_);
  EXPECT_EQ(static_cast<int>(objects.size()), count(mz1, "\n\tobject ") + count(mz1, "\n\tdecorative "));
  std::regex block(R"re(\n\tobject (\d+)\n\t\ttype \S+\n\t\t(inside (\d+)|at (\d+) (\d+))\n)re");
  int inside = 0;
  for (auto it = std::sregex_iterator(mz1.begin(), mz1.end(), block); it != std::sregex_iterator(); ++it) {
    const std::smatch &m = *it;
    const TmxObject *o = by_saveid(objects, std::stol(m[1]));
    ASSERT_NE(o, nullptr) << m[0];
    if (m[3].matched) {
      inside++;
      EXPECT_EQ(o->group, "contents") << m[0];
      const TmxObject *holder = by_saveid(objects, std::stol(m[3]));
      ASSERT_NE(holder, nullptr) << m[0];
      EXPECT_EQ(o->container, holder->id) << m[0];
    } else {
      EXPECT_EQ(o->group, "objects") << m[0];
      EXPECT_EQ(o->x, std::stol(m[4]) * 32) << m[0];
    }
  }
  EXPECT_GE(inside, 5);
  EXPECT_EQ(holdings(tmx_).at("chest"), "bag coin key");
  EXPECT_EQ(holdings(tmx_).at("bag"), "coin");

  // The TMX editor reads the layer, hidden, and the references as objects.
  ASSERT_EQ(tiled("json", "out/m.tmx", "out/m.json"), 0);
  const std::string json = testutil::read_file(tmp_.file("out/m.json"));
  EXPECT_NE(json.find("\"name\":\"contents\""), std::string::npos);
  EXPECT_NE(json.find("\"visible\":false"), std::string::npos);
  EXPECT_TRUE(std::regex_search(json, std::regex(R"re("name":"container",\s*"type":"object")re")));
}

// An object file may hold a decorative object inside a container (the
// editor's contents list would not put one there): it comes back as it was.
TEST_F(TmxTest, ADecorativeObjectInsideAContainerComesBack) {
  std::string mz1 = before_[1];
  std::smatch chest;
  ASSERT_TRUE(std::regex_search(mz1, chest, std::regex("\tobject (\\d+)\n\t\ttype chest\n")));
  mz1.insert(chest.position(0), "\tobject 999\n\t\ttype bush\n\t\tinside " + chest[1].str() + "\n\t\tcurdir 1\n\n");
  write(".mz1", mz1);
  ASSERT_EQ(maptool("resave game 1").status, 0);
  const std::string map = read(".map"), saved = read(".mz1");
  ASSERT_EQ(maptool("export-tmx game 1 out/d.tmx").status, 0);
  const std::string tmx = testutil::read_file(tmp_.file("out/d.tmx"));
  EXPECT_EQ(holdings(tmx).at("chest"), "bag bush coin key");
  Outcome r = maptool("import-tmx game 1 out/d.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read(".mz1"), saved);
  EXPECT_EQ(read(".map"), map);
}

// Contents moved, added and removed in the TMX editor come back into the
// map; a container removed there takes what it holds along.
TEST_F(TmxTest, ContentsChangedInTheTmxEditorComeBack) {
  ASSERT_EQ(tiled("tmx", "out/m.tmx", "out/tiled.tmx"), 0);
  std::string t = testutil::read_file(tmp_.file("out/tiled.tmx"));
  const std::vector<TmxObject> objects = tmx_objects(t);
  auto find = [&](const std::function<bool(const TmxObject &)> &what) {
    for (const TmxObject &o : objects)
      if (what(o)) return o;
    ADD_FAILURE() << "no such object";
    return TmxObject();
  };
  const TmxObject chest = find([](const TmxObject &o) { return o.type == "chest"; });
  const TmxObject mira = find([](const TmxObject &o) { return o.name == "Mira"; });
  const TmxObject tam = find([](const TmxObject &o) { return o.name == "Old Tam"; });
  const TmxObject key = find([&](const TmxObject &o) { return o.type == "key" && o.container == chest.id; });
  const TmxObject bag = find([&](const TmxObject &o) { return o.type == "bag" && o.container == chest.id; });
  const TmxObject bag_coin = find([&](const TmxObject &o) { return o.container == bag.id; });
  const TmxObject tam_coin = find([&](const TmxObject &o) { return o.container == tam.id; });
  std::vector<TmxObject> rocks;
  for (const TmxObject &o : objects)
    if (o.type == "rock") rocks.push_back(o);
  ASSERT_GE(rocks.size(), 2u);
  ASSERT_FALSE(HasFailure());
  // The key out of the chest onto square 3,3; the coin of the bag to Mira;
  // the bag to Old Tam, whose coin goes; a new coin into the chest.
  t.erase(t.find(key.text), key.text.size());
  std::string out = std::regex_replace(key.text, std::regex(R"re(\s*<property name="container"[^>]*/>)re"), "");
  t = into_group(t, "objects", set_attribute(set_attribute(out, "x", "96"), "y", std::to_string(96 + key.height)));
  t = with_object(t, bag_coin.saveid, [&](std::string e) { return set_container(e, mira.id); });
  t = with_object(t, bag.saveid, [&](std::string e) { return set_container(e, tam.id); });
  t = with_object(t, tam_coin.saveid, [](std::string) { return ""; });
  auto inside = [](const std::string &element, long container) {
    std::string e = element;
    return e.insert(e.find("</properties>"), "<property name=\"container\" type=\"object\" value=\"" +
                                                 std::to_string(container) + "\"/>\n");
  };
  t = into_group(t, "contents",
                 inside("<object id=\"900\" type=\"coin\" x=\"0\" y=\"0\"><properties></properties></object>",
                        chest.id));
  // A new bag on square 5,5 with a rock from the map in it; another rock
  // from the map into the chest.
  t = into_group(t, "objects", "<object id=\"901\" type=\"bag\" x=\"160\" y=\"160\"/>");
  for (size_t k = 0; k < 2; k++) {
    t.erase(t.find(rocks[k].text), rocks[k].text.size());
    t = into_group(t, "contents", inside(rocks[k].text, k == 0 ? 901 : chest.id));
  }
  testutil::write_file(tmp_.file("out/edited.tmx"), t);
  ASSERT_EQ(tiled("tmx", "out/edited.tmx", "out/saved.tmx"), 0);

  Outcome r = maptool("import-tmx game 1 out/saved.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("5 moved, 2 added, 1 removed"), std::string::npos) << r.out;
  EXPECT_EQ(maptool("check game 1").status, 0);
  ASSERT_EQ(maptool("export-tmx game 1 out/again.tmx").status, 0);
  const std::string again = testutil::read_file(tmp_.file("out/again.tmx"));
  const std::map<std::string, std::string> want = {
      {"chest", "coin coin rock"}, {"villager Mira", "coin coin"}, {"villager Old Tam", "bag"},
      {"guard Brannoc", "key"},    {"bag", "rock"}};
  EXPECT_EQ(holdings(again), want);
  EXPECT_NE(read(".mz1").find("type key\n\t\tat 3 3\n"), std::string::npos);

  EXPECT_NE(read(".mz1").find("type bag\n\t\tat 5 5\n"), std::string::npos);

  // The chest removed: its two coins and the rock go with it.
  const TmxObject *chest_now = nullptr;
  const std::vector<TmxObject> now = tmx_objects(again);
  for (const TmxObject &o : now)
    if (o.type == "chest") chest_now = &o;
  ASSERT_NE(chest_now, nullptr);
  testutil::write_file(tmp_.file("out/nochest.tmx"), with_object(again, chest_now->saveid, [](std::string) { return ""; }));
  r = maptool("import-tmx game 1 out/nochest.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 moved, 0 added, 4 removed"), std::string::npos) << r.out;
  EXPECT_EQ(count(read(".mz1"), "type coin\n"), count(before_[1], "type coin\n") - 2);
  EXPECT_EQ(maptool("check game 1").status, 0);
}

// A TMX imported as a map that does not exist yet makes its four files.
TEST_F(TmxTest, ImportOntoAMapThatDoesNotExistMakesIt) {
  const std::string made = game_ + "/demo0007";
  const std::string bad = std::regex_replace(tmx_, std::regex("type=\"tree\""), "type=\"dragon\"", std::regex_constants::format_first_only);
  testutil::write_file(tmp_.file("out/bad.tmx"), bad);
  Outcome r = maptool("import-tmx game 7 out/bad.tmx");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("error: unknown template 'dragon'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("maptool: map 7 was not made"), std::string::npos) << r.err;
  for (const char *ext : kFiles) EXPECT_FALSE(fs::exists(made + ext)) << ext;

  const size_t objects = tmx_objects(tmx_).size();
  r = maptool("import-tmx game 7 out/m.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(a new map of " + std::to_string(w_) + " x " + std::to_string(h_) + " squares): 0 moved, " +
                       std::to_string(objects) + " added, 0 removed"),
            std::string::npos)
      << r.out;
  // The grids and the header are map 1's.
  EXPECT_EQ(testutil::read_file(made + ".map"), before_[0]);
  EXPECT_EQ(testutil::read_file(made + ".mz2"), before_[2]);
  EXPECT_EQ(testutil::read_file(made + ".mz3"), before_[3]);
  EXPECT_EQ(maptool("check game 7").status, 0);
  // Its export is map 1's but for the numbers the new map gave its objects;
  // owners name the same objects.
  ASSERT_EQ(maptool("export-tmx game 7 out/n.tmx").status, 0);
  const std::string n = testutil::read_file(tmp_.file("out/n.tmx"));
  auto plain = [](const std::string &t, const std::string &stem) {
    std::string s = std::regex_replace(t, std::regex(R"re(name="(saveid|owner)" type="int" value="\d+")re"), "$1");
    return std::regex_replace(s, std::regex("source=\"" + stem + "-"), "source=\"");
  };
  EXPECT_EQ(plain(n, "n"), plain(tmx_, "m"));
  const std::vector<TmxObject> ours = tmx_objects(n);
  for (const TmxObject &o : ours) {
    std::smatch owner;
    if (o.type != "chest" || !std::regex_search(o.text, owner, std::regex(R"re(name="owner" type="int" value="(\d+)")re")))
      continue;
    const TmxObject *who = by_saveid(ours, std::stol(owner[1]));
    ASSERT_NE(who, nullptr);
    EXPECT_EQ(who->name, "Mira");
  }
}

// The TMX's size is the map's. A larger one keeps every object on its
// square; a smaller one is refused while objects lie off it, and once they
// are removed (as the TMX editor's resize offers) the map is cut.
TEST_F(TmxTest, ATmxOfAnotherSizeResizesTheMap) {
  auto resized = [&](int W, int H) {
    std::string t = std::regex_replace(tmx_, std::regex(" width=\"" + std::to_string(w_) + "\" height=\"" +
                                                        std::to_string(h_) + "\""),
                                       " width=\"" + std::to_string(W) + "\" height=\"" + std::to_string(H) + "\"");
    for (const char *name : {"tiles", "roof", "lights"}) {
      const std::vector<long> old = csv_layer(tmx_, name);
      std::string csv;
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
          long g = x < w_ && y < h_ ? old[y * w_ + x] : std::string(name) == "tiles" ? old[0] : 0;
          csv += (x || y ? "," : "") + std::to_string(g);
        }
      t = replace_layer_data(t, name, "<data encoding=\"csv\">\n" + csv + "\n</data>");
    }
    return t;
  };
  auto on_map = [](const std::string &t) {
    std::vector<std::string> out;
    for (const TmxObject &o : tmx_objects(t))
      if (o.group == "objects") out.push_back(o.type + " " + std::to_string(o.x) + "," + std::to_string(o.y));
    return out;
  };
  auto header = [&](int at) {
    const std::string map = read(".map");
    return static_cast<int>(static_cast<unsigned char>(map[at]) | static_cast<unsigned char>(map[at + 1]) << 8);
  };
  testutil::write_file(tmp_.file("out/big.tmx"), resized(w_ + 3, h_ + 2));
  Outcome r = maptool("import-tmx game 1 out/big.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(resized from " + std::to_string(w_) + " x " + std::to_string(h_) + " to " +
                       std::to_string(w_ + 3) + " x " + std::to_string(h_ + 2) + " squares): 0 moved, 0 added, 0 removed"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(header(44), w_ + 3);
  EXPECT_EQ(header(48), h_ + 2);
  EXPECT_EQ(maptool("check game 1").status, 0);
  ASSERT_EQ(maptool("export-tmx game 1 out/again.tmx").status, 0);
  const std::string again = testutil::read_file(tmp_.file("out/again.tmx"));
  EXPECT_EQ(on_map(again), on_map(tmx_));
  EXPECT_EQ(holdings(again), holdings(tmx_));
  const std::vector<long> tiles = csv_layer(tmx_, "tiles"), now = csv_layer(again, "tiles");
  ASSERT_EQ(now.size(), static_cast<size_t>((w_ + 3) * (h_ + 2)));
  for (int y = 0; y < h_; y++)
    for (int x = 0; x < w_; x++) ASSERT_EQ(now[y * (w_ + 3) + x], tiles[y * w_ + x]) << x << "," << y;

  // Half the size: the objects off it are named, and nothing is written.
  const std::string big_map = read(".map"), big_mz1 = read(".mz1");
  const int W = w_ / 2, H = h_ / 2;
  std::string small = resized(W, H);
  std::vector<std::string> off;
  for (const TmxObject &o : tmx_objects(small))
    if (o.group == "objects" && (o.x >= W * 32 || o.y - o.height >= H * 32)) off.push_back(o.text);
  ASSERT_FALSE(off.empty());
  testutil::write_file(tmp_.file("out/small.tmx"), small);
  r = maptool("import-tmx game 1 out/small.tmx");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count(r.err, "lies outside the map"), static_cast<int>(off.size())) << r.err;
  EXPECT_EQ(read(".map"), big_map);
  EXPECT_EQ(read(".mz1"), big_mz1);
  for (const std::string &e : off) small.erase(small.find(e), e.size());
  testutil::write_file(tmp_.file("out/small.tmx"), small);
  r = maptool("import-tmx game 1 out/small.tmx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("to " + std::to_string(W) + " x " + std::to_string(H) + " squares)"), std::string::npos) << r.out;
  EXPECT_EQ(header(44), W);
  EXPECT_EQ(header(48), H);
  EXPECT_EQ(maptool("check game 1").status, 0);
  ASSERT_EQ(maptool("export-tmx game 1 out/small-again.tmx").status, 0);
  EXPECT_EQ(on_map(testutil::read_file(tmp_.file("out/small-again.tmx"))), on_map(small));
}

// Everything the import cannot use is reported with its line, and no file
// is written.
TEST_F(TmxTest, AnUnusableTmxIsRefusedWithItsLineAndNothingIsWritten) {
  const std::map<int, std::string> objects = objects_of(tmx_);
  ASSERT_FALSE(objects.empty());
  const int id = objects.begin()->first;
  auto object = [&](const std::function<std::string(std::string)> &change) {
    auto span = object_span(tmx_, id);
    std::string t = tmx_;
    t.replace(span.first, span.second - span.first, change(t.substr(span.first, span.second - span.first)));
    return t;
  };
  auto line_of = [](const std::string &t, const std::string &what) {
    size_t at = t.find(what);
    return at == std::string::npos ? -1 : 1 + count(t.substr(0, at), "\n");
  };
  std::vector<long> tiles = csv_layer(tmx_, "tiles");
  std::vector<long> bad_gid = tiles;
  bad_gid[w_ + 1] = 60000;
  std::vector<long> flipped = tiles;
  flipped[2] |= 0x80000000L;
  const std::string wider = std::regex_replace(tmx_, std::regex("name=\"lights\" width=\"\\d+\""),
                                               "name=\"lights\" width=\"" + std::to_string(w_ + 1) + "\"");
  // The chest, the bag in it, the coin in the bag, a decoration.
  const std::vector<TmxObject> all = tmx_objects(tmx_);
  TmxObject chest, bag, coin, bush;
  for (const TmxObject &o : all) {
    if (o.type == "chest") chest = o;
    if (o.type == "bush") bush = o;
  }
  for (const TmxObject &o : all)
    if (o.type == "bag" && o.container == chest.id) bag = o;
  for (const TmxObject &o : all)
    if (o.container == bag.id && bag.id) coin = o;
  ASSERT_TRUE(chest.id && bag.id && coin.id && bush.id);
  auto content = [&](long container) {
    return "<object id=\"900\" type=\"coin\" x=\"0\" y=\"0\"><properties><property name=\"container\" "
           "type=\"object\" value=\"" + std::to_string(container) + "\"/></properties></object>";
  };
  auto change = [&](const TmxObject &o, const std::function<std::string(std::string)> &f) {
    return with_object(tmx_, o.saveid, f);
  };
  struct Case {
    const char *name;
    std::string tmx;
    std::string line;  // the error's "FILE:LINE: error: " part and text
  } cases[] = {
      {"unknown template", object([](std::string e) { return set_attribute(e, "type", "dragon"); }),
       ":" + std::to_string(line_of(tmx_, "<object ")) + ": error: unknown template 'dragon'"},
      {"gid outside the tilesets", replace_layer_data(tmx_, "tiles", zlib_layer(bad_gid)),
       "error: layer 'tiles': gid 60000 at 1,1 is not in the tileset 'tiles'"},
      {"flipped tile", replace_layer_data(tmx_, "tiles", zlib_layer(flipped)),
       "error: layer 'tiles': the tile at 2,0 is flipped or turned"},
      {"layer of another size", wider,
       ":" + std::to_string(line_of(wider, "name=\"lights\"")) + ": error: layer 'lights' is " +
           std::to_string(w_ + 1) + " x " + std::to_string(h_) + " squares; the map is"},
      {"zlib data cut short", replace_layer_data(tmx_, "tiles", zlib_layer(tiles, 6)),
       "error: layer 'tiles': the zlib data is cut short"},
      {"too few squares", replace_layer_data(tmx_, "roof", "<data encoding=\"csv\">0,0,0</data>"),
       "error: layer 'roof' holds 3 squares; the map has " + std::to_string(w_ * h_)},
      {"not a number", replace_layer_data(tmx_, "roof", "<data encoding=\"csv\">0,x,0</data>"),
       "error: layer 'roof': 'x' is not a tile number"},
      {"zstd", replace_layer_data(tmx_, "roof", "<data encoding=\"base64\" compression=\"zstd\">AAAA</data>"),
       "error: layer data compressed with 'zstd' cannot be read"},
      {"object outside the map", object([](std::string e) { return set_attribute(e, "x", "-500"); }),
       "error: object '" + objects.begin()->second + "' lies outside the map"},
      {"object number twice", std::string(tmx_).insert(
                                  tmx_.find("</objectgroup>"),
                                  set_attribute(tmx_.substr(object_span(tmx_, id).first,
                                                            object_span(tmx_, id).second - object_span(tmx_, id).first),
                                                "id", "999")),
       "error: object " + std::to_string(id) + " is here a second time"},
      {"no such object", object([&](std::string e) {
         return std::regex_replace(e, std::regex("name=\"saveid\" type=\"int\" value=\"\\d+\""),
                                   "name=\"saveid\" type=\"int\" value=\"77777\"");
       }),
       "error: there is no object 77777 on this map"},
      {"another template for an object", object([&](std::string e) {
         return set_attribute(e, "type", objects.begin()->second == "rock" ? "tree" : "rock");
       }),
       "error: object " + std::to_string(id) + " is a "},
      {"bad facing", object([](std::string e) {
         return std::regex_replace(e, std::regex("name=\"facing\" type=\"int\" value=\"\\d\""),
                                   "name=\"facing\" type=\"int\" value=\"7\"");
       }),
       "error: property 'facing' must be 0 (north), 1 (south), 2 (west) or 3 (east), not '7'"},
      {"infinite map", std::regex_replace(tmx_, std::regex("infinite=\"0\""), "infinite=\"1\""),
       ":2: error: the map is infinite"},
      {"other tile size", std::regex_replace(tmx_, std::regex("tilewidth=\"32\" tileheight=\"32\""),
                                             "tilewidth=\"16\" tileheight=\"16\""),
       ":2: error: the map's tiles are 16 x 16 pixels; they must be 32 x 32"},
      {"missing layer", std::regex_replace(tmx_, std::regex("name=\"lights\""), "name=\"glow\""),
       "error: the map has no tile layer 'lights'"},
      {"not XML", tmx_.substr(0, tmx_.size() / 2), "error: not a TMX map: "},
      {"not a map", "<?xml version=\"1.0\"?>\n<tileset/>\n", ":2: error: not a TMX map: it has no <map> element"},
      {"content without its container", change(coin, [](std::string e) {
         return std::regex_replace(e, std::regex(R"re(<property name="container"[^>]*/>)re"), "");
       }),
       "error: object 'coin' is in the layer 'contents' without a 'container' property"},
      {"container named in the objects layer", change(chest, [&](std::string e) {
         return e.insert(e.find("</properties>"), "<property name=\"container\" type=\"object\" value=\"" +
                                                      std::to_string(bag.id) + "\"/>\n");
       }),
       "error: object 'chest' is in the layer 'objects' but has a 'container' property"},
      {"no such container", change(coin, [](std::string e) { return set_container(e, 77777); }),
       "error: object 'coin' is inside object 77777, which is no object of this TMX"},
      {"container as a number", change(coin, [](std::string e) {
         return std::regex_replace(e, std::regex("name=\"container\" type=\"object\""), "name=\"container\" type=\"int\"");
       }),
       "error: property 'container' must be an object property (the object holding this one), not 'int'"},
      {"decoration inside", into_group(tmx_, "contents", std::regex_replace(content(chest.id), std::regex("coin"), "bush")),
       "error: object 'bush' is decorative and cannot be inside a container"},
      {"inside a decoration", into_group(tmx_, "contents", content(bush.id)),
       "error: object 'coin' is inside 'bush', a decorative object, which cannot hold anything"},
      {"container inside itself", change(bag, [&](std::string e) { return set_container(e, coin.id); }),
       "' would be inside its own contents"},
      {"object id twice", into_group(tmx_, "contents", set_attribute(content(chest.id), "id", std::to_string(chest.id))),
       "error: object id " + std::to_string(chest.id) + " is used a second time"},
      {"map too wide", std::regex_replace(tmx_, std::regex("<map ([^>]*) width=\"\\d+\""), "<map $1 width=\"40000\""),
       ":2: error: the TMX map is 40000 x " + std::to_string(h_) + " squares; a map is 1 to 32767 squares wide"},
      {"map resized too large", std::regex_replace(tmx_, std::regex("<map ([^>]*) width=\"\\d+\" height=\"\\d+\""),
                                                   "<map $1 width=\"5000\" height=\"5000\""),
       ":2: error: the TMX map is 5000 x 5000 squares; a map resized by import-tmx has at most 16777216 squares"},
      {"neighbour out of range", std::regex_replace(tmx_, std::regex("name=\"north\" type=\"int\" value=\"\\d+\""),
                                                    "name=\"north\" type=\"int\" value=\"123456789012\""),
       "error: map property 'north' must be a map number 0 to 9999"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testutil::write_file(tmp_.file("out/bad.tmx"), c.tmx);
    Outcome r = maptool("import-tmx game 1 out/bad.tmx");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("(^|\n)out/bad.tmx:[0-9]+: error: "))) << r.err;
    EXPECT_NE(r.err.find(c.line[0] == ':' ? "out/bad.tmx" + c.line : c.line), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("maptool: map 1 was not changed"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    expect_map_files_unchanged(c.name);
  }
  // A TMX with very many problems: the first hundred are listed.
  std::string dragons;
  for (int k = 0; k < 150; k++) dragons += "  <object type=\"dragon\" x=\"0\" y=\"0\"/>\n";
  testutil::write_file(tmp_.file("out/bad.tmx"), std::string(tmx_).insert(tmx_.find("</objectgroup>"), dragons));
  Outcome many = maptool("import-tmx game 1 out/bad.tmx");
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(count(many.err, ": error: unknown template 'dragon'"), 100) << many.err;
  EXPECT_NE(many.err.find("out/bad.tmx has 150 problems (the first 100 above)"), std::string::npos) << many.err;
  expect_map_files_unchanged("many problems");

  Outcome missing = maptool("import-tmx game 1 out/none.tmx");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("maptool: cannot read 'out/none.tmx': No such file or directory"), std::string::npos)
      << missing.err;
  expect_map_files_unchanged("a missing TMX");
}

// Damaged files of every kind end in a clear refusal or an import, never in
// a crash: bytes of the export overwritten, cut, and doubled at random.
TEST_F(TmxTest, DamagedTmxFilesNeverBringTheImportDown) {
  std::mt19937 random(23);
  // Elements nested 200,000 deep, and entities that would grow to ten
  // gigabytes if they were expanded.
  const size_t group = tmx_.find("<objectgroup");
  std::string open, close;
  for (int k = 0; k < 200000; k++) open += "<a>", close += "</a>";
  std::string deep = tmx_;
  deep.insert(deep.find('>', group) + 1, open + close);
  std::string dtd = "<!DOCTYPE map [<!ENTITY a \"aaaaaaaaaa\">";
  for (char e = 'b'; e <= 'j'; e++) {
    std::string ten;
    for (int k = 0; k < 10; k++) ten += std::string("&") + static_cast<char>(e - 1) + ";";
    dtd += std::string("<!ENTITY ") + e + " \"" + ten + "\">";
  }
  std::string laughs = tmx_;
  laughs.insert(laughs.find("<map "), dtd + "]>\n");
  laughs.insert(laughs.find("name=\"extra\" value=\"") + 21, "&j;");
  const std::string fixed[] = {deep, laughs};
  for (int round = 0; round < 26; round++) {
    std::string t = round < 2 ? fixed[round] : tmx_;
    const int kind = round < 2 ? -1 : round % 3;
    if (kind == 0) {
      for (int k = 0; k < 8; k++) t[random() % t.size()] = static_cast<char>(random() % 256);
    } else if (kind == 1) {
      t.resize(random() % t.size());
    } else if (kind == 2) {
      size_t at = random() % t.size(), n = random() % 200;
      t.insert(at, t.substr(at, n));
    }
    testutil::write_file(tmp_.file("out/damaged.tmx"), t);
    Outcome r = maptool("import-tmx game 1 out/damaged.tmx");
    EXPECT_TRUE(r.status == 0 || r.status == 1) << "round " << round << ": status " << r.status << "\n" << r.err;
    if (round == 0) EXPECT_EQ(r.status, 0) << "elements of its own are left alone\n" << r.err;
    if (round == 1)
      EXPECT_NE(r.err.find("map property 'extra' must be 200 hexadecimal digits"), std::string::npos)
          << "the entity is not expanded\n" << r.err;
    if (r.status == 1) {
      EXPECT_NE(r.err.find("out/damaged.tmx"), std::string::npos) << r.err;
      int k = 0;
      for (const char *ext : kFiles) EXPECT_EQ(read(ext), before_[k++]) << ext << " round " << round;
    } else {
      for (int k = 0; k < 4; k++) write(kFiles[k], before_[k]);
    }
  }
}

// The picture is the map's size, and each square without objects shows its
// tile's first frame, as the tileset picture of the export has it.
TEST_F(TmxTest, RenderDrawsEverySquaresTile) {
  Outcome r = maptool("render game 1 out/tiles.png --no-objects");
  ASSERT_EQ(r.status, 0) << r.err;
  Picture map = picture(tmp_.file("out/tiles.png"));
  ASSERT_EQ(map.w, w_ * 32);
  ASSERT_EQ(map.h, h_ * 32);
  Picture set = picture(tmp_.file("out/m-tiles.png"));
  std::smatch cell;
  const std::string tsx = testutil::read_file(tmp_.file("out/m-tiles.tsx"));
  ASSERT_TRUE(std::regex_search(tsx, cell, std::regex(R"re(tilewidth="(\d+)" tileheight="(\d+)")re")));
  const int cw = std::stoi(cell[1]), ch = std::stoi(cell[2]);
  const std::vector<long> tiles = csv_layer(tmx_, "tiles");
  int compared = 0;
  for (int sq = 0; sq < w_ * h_; sq++) {
    if (tiles[sq] == 0) continue;
    const int n = static_cast<int>(tiles[sq] - 1), sx = n % 16 * cw, sy = n / 16 * ch;
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        const unsigned char *want = set.at(sx + x, sy + y), *got = map.at(sq % w_ * 32 + x, sq / w_ * 32 + y);
        if (want[3] == 0) continue;  // a tile's transparent pixel shows black
        ASSERT_TRUE(memcmp(want, got, 3) == 0) << "square " << sq % w_ << "," << sq / w_ << " pixel " << x << "," << y;
      }
    compared++;
  }
  EXPECT_GT(compared, 0);

  // Objects, roofs and the darkness change the picture; a smaller scale
  // keeps its proportions.
  ASSERT_EQ(maptool("render game 1 out/all.png --roofs --lights").status, 0);
  ASSERT_EQ(maptool("render game 1 out/objects.png").status, 0);
  Picture all = picture(tmp_.file("out/all.png")), objects = picture(tmp_.file("out/objects.png"));
  EXPECT_NE(objects.rgba, map.rgba);
  EXPECT_NE(all.rgba, objects.rgba);
  ASSERT_EQ(maptool("render game 1 out/small.png --scale 8").status, 0);
  Picture small = picture(tmp_.file("out/small.png"));
  EXPECT_EQ(small.w, w_ * 4);
  EXPECT_EQ(small.h, h_ * 4);
}

}  // namespace
