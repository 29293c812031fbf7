// maptool import-tmx: a TMX map (as export-tmx writes it, or as a TMX map
// editor saved it after changes) back into a map's files.
//
// The TMX is outside input: it is read whole (up to MAX_FILE bytes), parsed
// with pugixml (which expands no entities of its own), and every value is
// checked before anything changes: sizes, encodings, compressed lengths,
// gids against the tilesets' ranges, object squares, templates and numbers.
// Every problem is reported with its line; when there is any, the map's
// files are left as they were. Only a TMX without problems is applied to the
// map loaded from its files, which the map-file code then saves.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/quillib.h"
#include "mapfiles/mapfiles.h"
#include "resources/resources.h"
#include "tools/maptool/maptool.h"
#include "tools/maptool/tmxshared.h"
#include "world/world.h"

namespace {

using namespace tmx;

constexpr long long MAX_FILE = 512LL << 20;    // bytes of a TMX read at all
constexpr size_t MAX_OBJECTS = 1000000;        // objects in the object layer
constexpr size_t MAX_NEW_OBJECTS = 250000;     // objects it may add (each takes kilobytes)
constexpr int MAX_REPORTS_PER_LAYER = 10;      // then one line tells how many more
constexpr int MAX_REPORTS = 100;               // problems printed of one TMX

class Reader {
 public:
  Reader(std::string path, std::string shown) : path_(std::move(path)), shown_(std::move(shown)) {}

  bool read(std::string *why);
  const std::string &text() const { return text_; }
  // The text for parsing in place (pugixml then keeps offsets into it, which
  // the lines were counted from before).
  std::string &text_to_parse() { return text_; }

  int line_of(const pugi::xml_node &n) const {
    ptrdiff_t at = n.offset_debug();
    if (at < 0) return 0;
    return static_cast<int>(std::upper_bound(newlines_.begin(), newlines_.end(), static_cast<size_t>(at)) -
                            newlines_.begin()) +
           1;
  }
  int line_at(size_t offset) const {
    return static_cast<int>(std::upper_bound(newlines_.begin(), newlines_.end(), offset) - newlines_.begin()) + 1;
  }
  // Only the first MAX_REPORTS problems are printed; the summary counts all.
  void error(int line, const std::string &text) {
    if (++errors_ <= MAX_REPORTS) maptool::problem_as_named(shown_, line, text);
  }
  void error(const pugi::xml_node &n, const std::string &text) { error(line_of(n), text); }
  int errors() const { return errors_; }

 private:
  std::string path_, shown_, text_;
  std::vector<size_t> newlines_;
  int errors_ = 0;
};

bool Reader::read(std::string *why) {
  FILE *f = fopen(path_.c_str(), "rb");
  if (!f) {
    *why = strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    fclose(f);
    *why = "not a file";
    return false;
  }
  if (st.st_size > MAX_FILE) {
    fclose(f);
    *why = "larger than " + std::to_string(MAX_FILE >> 20) + " MiB";
    return false;
  }
  text_.resize(static_cast<size_t>(st.st_size));
  size_t got = text_.empty() ? 0 : fread(&text_[0], 1, text_.size(), f);
  fclose(f);
  if (got != text_.size()) {
    *why = "could not be read whole";
    return false;
  }
  newlines_.reserve(text_.size() / 32);
  const char *begin = text_.data(), *end = begin + text_.size();
  for (const char *p = begin; (p = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p))));)
    newlines_.push_back(static_cast<size_t>(p++ - begin));
  return true;
}

// ---------------------------------------------------------------- values

std::string trimmed(const char *s) {
  std::string t = s ? s : "";
  size_t a = t.find_first_not_of(" \t\r\n"), b = t.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : t.substr(a, b - a + 1);
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A whole decimal number within [lo, hi], blanks around it allowed. Read in
// place: it is called for every property of every object.
bool integer(const char *text, long long lo, long long hi, long long *out) {
  if (!text) return false;
  while (blank(*text)) text++;
  const bool minus = *text == '-';
  if (*text == '-' || *text == '+') text++;
  const char *digits = text;
  unsigned long long v = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    if (text - digits >= 19) return false;  // more than fits, whatever it is
    v = v * 10 + static_cast<unsigned>(*text - '0');
  }
  if (text == digits) return false;
  while (blank(*text)) text++;
  if (*text) return false;
  const long long n = minus ? -static_cast<long long>(v) : static_cast<long long>(v);
  if (n < lo || n > hi) return false;
  *out = n;
  return true;
}

bool real(const char *text, double *out) {
  std::string t = trimmed(text);
  if (t.empty() || t.size() > 64) return false;
  char *end = nullptr;
  errno = 0;
  double v = strtod(t.c_str(), &end);
  if (errno || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The value of a property: its value attribute, or its text for a
// multi-line string.
const char *property_value(const pugi::xml_node &p) {
  pugi::xml_attribute v = p.attribute("value");
  return v ? v.value() : p.text().get();
}

// ---------------------------------------------------------------- tilesets

struct Range {
  bool present = false;
  long long first = 0, end = 0;  // gids first .. end-1 belong to the set
  int line = 0;
};

// The set a tileset element stands for: its name when it is in the TMX
// itself, else the last "-WORD" of its file's name ("m-tiles.tsx": tiles).
std::string set_of(const pugi::xml_node &ts) {
  const char *source = ts.attribute("source").value();
  if (!*source) return ts.attribute("name").value();
  std::string base = base_name(source);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".tsx") == 0) base.resize(base.size() - 4);
  size_t dash = base.rfind('-');
  return dash == std::string::npos ? base : base.substr(dash + 1);
}

// ---------------------------------------------------------------- layer data

bool base64(const char *text, std::string *out) {
  static int8_t value[256];
  static bool ready = false;
  if (!ready) {
    memset(value, -1, sizeof value);
    const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int k = 0; k < 64; k++) value[static_cast<unsigned char>(abc[k])] = static_cast<int8_t>(k);
    ready = true;
  }
  unsigned bits = 0;
  int held = 0, pad = 0;
  for (const char *p = text; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      pad++;
      continue;
    }
    if (pad || value[c] < 0) return false;
    bits = (bits << 6) | static_cast<unsigned>(value[c]);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out->push_back(static_cast<char>((bits >> held) & 0xff));
    }
  }
  return pad <= 2;
}

// Inflates zlib or gzip data into exactly `size` bytes; false for data that
// is damaged, shorter or longer.
bool inflate_exact(const std::string &in, size_t size, std::string *out, std::string *why) {
  out->assign(size, '\0');
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) {
    *why = "cannot start zlib";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef *>(out->empty() ? nullptr : &(*out)[0]);
  z.avail_out = static_cast<uInt>(size);
  int rc = inflate(&z, Z_FINISH);
  bool ok = rc == Z_STREAM_END && z.avail_out == 0;
  if (!ok) {
    if (rc == Z_STREAM_END)
      *why = "holds fewer squares than the layer";
    else if ((rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_out == 0)
      *why = "holds more squares than the layer";
    else if (rc == Z_BUF_ERROR)
      *why = "is cut short";
    else
      *why = std::string("is damaged (") + (z.msg ? z.msg : "zlib error " + std::to_string(rc)) + ")";
  }
  inflateEnd(&z);
  return ok;
}

constexpr uint32_t FLIP_BITS = 0xf0000000u;

// A tile layer's gids, width x height of them; false when its data cannot be
// used (reported).
bool layer_gids(Reader &rd, const pugi::xml_node &layer, const char *name, int w, int h,
                std::vector<uint32_t> *gids) {
  const size_t count = static_cast<size_t>(w) * h;
  long long lw = 0, lh = 0;
  if (!integer(layer.attribute("width").value(), 1, 1LL << 31, &lw) ||
      !integer(layer.attribute("height").value(), 1, 1LL << 31, &lh) || lw != w || lh != h) {
    rd.error(layer, std::string("layer '") + name + "' is " + layer.attribute("width").value() + " x " +
                        layer.attribute("height").value() + " squares; the map is " + std::to_string(w) + " x " +
                        std::to_string(h));
    return false;
  }
  pugi::xml_node data = layer.child("data");
  if (!data) {
    rd.error(layer, std::string("layer '") + name + "' has no data");
    return false;
  }
  if (data.child("chunk")) {
    rd.error(data, std::string("layer '") + name + "' is in chunks (an infinite map); save the map as a fixed-size map");
    return false;
  }
  const std::string encoding = data.attribute("encoding").value(),
                    compression = data.attribute("compression").value();
  gids->clear();
  gids->reserve(count);
  if (encoding.empty()) {
    for (pugi::xml_node t = data.child("tile"); t; t = t.next_sibling("tile")) {
      if (gids->size() == count) {
        rd.error(t, std::string("layer '") + name + "' holds more than " + std::to_string(count) + " squares");
        return false;
      }
      long long g = 0;
      const char *v = t.attribute("gid").value();
      if (*v && !integer(v, 0, 0xffffffffLL, &g)) {
        rd.error(t, std::string("layer '") + name + "': '" + v + "' is not a tile number");
        return false;
      }
      gids->push_back(static_cast<uint32_t>(g));
    }
  } else if (encoding == "csv") {
    if (!compression.empty()) {
      rd.error(data, "CSV layer data cannot be compressed ('" + compression + "')");
      return false;
    }
    const char *p = data.text().get();
    const size_t base = static_cast<size_t>(data.first_child().offset_debug() >= 0 ? data.first_child().offset_debug() : 0);
    const char *start = p;
    while (true) {
      while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
      if (!*p) break;
      const char *q = p;
      unsigned long long v = 0;
      while (*q >= '0' && *q <= '9' && v <= 0xffffffffULL) v = v * 10 + static_cast<unsigned>(*q++ - '0');
      if (q == p || v > 0xffffffffULL || gids->size() == count) {
        int line = rd.line_at(base + static_cast<size_t>(p - start));
        rd.error(line, gids->size() == count ? std::string("layer '") + name + "' holds more than " +
                                                   std::to_string(count) + " squares"
                                             : std::string("layer '") + name + "': '" +
                                                   std::string(p, std::min<size_t>(strcspn(p, ",\n"), 20)) +
                                                   "' is not a tile number");
        return false;
      }
      gids->push_back(static_cast<uint32_t>(v));
      p = q;
      while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
      if (*p == ',') p++;
      else if (*p) {
        rd.error(rd.line_at(base + static_cast<size_t>(p - start)),
                 std::string("layer '") + name + "': the CSV data holds '" + std::string(1, *p) + "'");
        return false;
      }
    }
  } else if (encoding == "base64") {
    std::string raw, bytes, why;
    if (!base64(data.text().get(), &raw)) {
      rd.error(data, std::string("layer '") + name + "': the base64 data is damaged");
      return false;
    }
    if (compression.empty()) {
      bytes = std::move(raw);
      if (bytes.size() != count * 4) {
        rd.error(data, std::string("layer '") + name + "' holds " + std::to_string(bytes.size() / 4) +
                           " squares; the map has " + std::to_string(count));
        return false;
      }
    } else if (compression == "zlib" || compression == "gzip") {
      if (!inflate_exact(raw, count * 4, &bytes, &why)) {
        rd.error(data, std::string("layer '") + name + "': the " + compression + " data " + why);
        return false;
      }
    } else {
      rd.error(data, "layer data compressed with '" + compression + "' cannot be read; use zlib, gzip or none");
      return false;
    }
    for (size_t k = 0; k < count; k++) {
      const unsigned char *b = reinterpret_cast<const unsigned char *>(&bytes[k * 4]);
      gids->push_back(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
  } else {
    rd.error(data, "layer data of encoding '" + encoding + "' cannot be read; use csv or base64");
    return false;
  }
  if (gids->size() != count) {
    rd.error(data, std::string("layer '") + name + "' holds " + std::to_string(gids->size()) +
                       " squares; the map has " + std::to_string(count));
    return false;
  }
  return true;
}

// Turns a layer's gids into table numbers: gid 0 is `none`, gids of the
// set's range are first + n. Everything else is reported (the first few).
bool layer_numbers(Reader &rd, const pugi::xml_node &layer, const char *name, const Range &range, long long count,
                   long long none, int w, std::vector<uint32_t> *gids) {
  int bad = 0;
  for (size_t k = 0; k < gids->size(); k++) {
    uint32_t g = (*gids)[k];
    if (g == 0) {
      (*gids)[k] = static_cast<uint32_t>(none);
      continue;
    }
    const bool flipped = g & FLIP_BITS;
    const long long n = static_cast<long long>(g) - range.first;
    if (!flipped && range.present && g >= range.first && g < range.end && n < count) {
      (*gids)[k] = static_cast<uint32_t>(n);
      continue;
    }
    if (++bad <= MAX_REPORTS_PER_LAYER) {
      std::string where = std::to_string(k % w) + "," + std::to_string(k / w);
      if (flipped)
        rd.error(layer, std::string("layer '") + name + "': the tile at " + where +
                            " is flipped or turned, which the map cannot hold");
      else
        rd.error(layer, std::string("layer '") + name + "': gid " + std::to_string(g) + " at " + where +
                            " is not in the tileset '" + name + "' (gids " + std::to_string(range.first) + " to " +
                            std::to_string(range.first + count - 1) + ")");
    }
  }
  if (bad > MAX_REPORTS_PER_LAYER)
    rd.error(layer, std::string("layer '") + name + "': " + std::to_string(bad - MAX_REPORTS_PER_LAYER) +
                        " more squares like these");
  return bad == 0;
}

// ---------------------------------------------------------------- objects

struct Wanted {
  pugi::xml_node node;         // its element (its line is looked up only for a report)
  bool inside = false;         // in the layer of contents
  int square = 0;              // on the map: the square it lies on
  long long id = 0;            // its TMX object id (0: none)
  long long container = 0;     // inside: the TMX id of the object holding it
  int parent = -1;             // inside: that object's index among the wanted
  std::string type;            // the template's name as the table writes it
  bool decorative = false;
  long long saveid = 0;        // 0: none
  OBJECT *existing = nullptr;  // matched by save id
  OBJECT *made = nullptr;      // what it is in the world once applied
  bool dropped = false;        // inside a container the TMX removes: goes with it
  bool holds = false;          // the TMX puts objects inside it
  bool has_name = false, has_tag = false, has_owner = false, has_facing = false;
  std::string name;
  long long tag = 0, owner = 0, facing = 0;
};

bool is_decorative(const OBJECT *o) { return (o->flags & IS_DECOR) || (o->user && o->user->decorstate != 0); }

void set_name(OBJECT *o, const std::string &name) {
  if (!o->personalname || utf8_name(o->personalname) == name) return;
  size_t n = std::min(name.size(), static_cast<size_t>(PERSONALNAME_LEN - 1));
  // Never end the cut name inside a UTF-8 letter.
  while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xc0) == 0x80) n--;
  memcpy(o->personalname, name.data(), n);
  o->personalname[n] = 0;
}

// Takes o out of the chain holding it (its container's or its square's):
// it is in none until it is put somewhere again.
void detach(OBJECT *o) {
  if (o->parent) {
    LL_Remove(&o->parent->pocket, o);
    o->parent = nullptr;
  } else {
    LL_Remove(&curmap->matrix[ytab[o->y] + o->x], o);
  }
}

// Puts a detached object last into the container, where the object file's
// order puts what is read into it.
void put_inside(OBJECT *o, OBJECT *container) {
  LL_Add(&container->pocket, o);
  o->parent = container;
  o->flags |= IS_FIXED;
}

void clear_grids(MAP *m) {
  const size_t n = static_cast<size_t>(m->width) * m->height;
  memset(m->tiles, 0, n * sizeof *m->tiles);
  memset(m->matrix, 0, n * sizeof *m->matrix);
  memset(m->roof, 0, n);
  memset(m->light, 0, n);
  memset(m->lightstate, 0, n);
  map_W = m->width;
  map_H = m->height;
}

// Gives the loaded map the size w x h. The squares' chains stay where their
// squares are still on the map; an object whose square is not is put on the
// nearest square of the new map (every object the TMX keeps is then moved to
// its square; the others are removed), and a decoration there goes. The
// tiles, roofs and lights are all the TMX's. Returns the decorations gone;
// those with records of their own are put on the map for *doomed to remove.
int resize(MAP *m, int w, int h, std::vector<OBJECT *> *doomed) {
  struct Held {
    int x, y;
    OBJECT *o;
  };
  std::vector<Held> held;
  for (int y = 0; y < m->height; y++)
    for (int x = 0; x < m->width; x++)
      for (OBJECT *o = m->matrix[ytab[y] + x], *next; o; o = next) {
        next = o->next;
        o->next = nullptr;
        held.push_back({x, y, o});
      }
  MAP_Alloc(m, w, h);
  clear_grids(m);
  int gone = 0;
  std::vector<OBJECT *> off;
  for (size_t k = 0; k < held.size(); k++) {
    const Held &e = held[k];
    if (e.x < w && e.y < h) {
      // A square's objects are together in the list, in their chain's order.
      if (k > 0 && held[k - 1].x == e.x && held[k - 1].y == e.y)
        held[k - 1].o->next = e.o;
      else
        m->matrix[ytab[e.y] + e.x] = e.o;
    } else if (e.o->flags & IS_DECOR) {
      gone++;  // a shared decoration: the square only pointed to it
    } else {
      off.push_back(e.o);
    }
  }
  for (OBJECT *o : off) {
    ForceDropObject(std::min(o->x, w - 1), std::min(o->y, h - 1), o);
    if (is_decorative(o)) {
      doomed->push_back(o);
      gone++;
    }
  }
  return gone;
}

// Removes these objects, each with what it holds, at once. One by one, each
// removal would look through the whole world twice, for references to it
// and for its node in the object list (25 seconds for 1,500 of 100,000
// objects). As the editor's bulk removal does, all of them are marked dead
// and the references to them cleared in one pass (which also takes what a
// dead container holds out onto a square); their nodes are moved to the
// front of the list, in the order they are then destroyed, so that each
// removal finds its own at once. Contents go before their containers.
void destroy_all(const std::vector<OBJECT *> &roots) {
  if (roots.empty()) return;
  std::unordered_set<const OBJECT *> doomed;
  std::vector<OBJECT *> stack(roots.begin(), roots.end()), order;
  while (!stack.empty()) {
    OBJECT *o = stack.back();
    stack.pop_back();
    if (!doomed.insert(o).second) continue;
    order.push_back(o);
    o->flags &= ~IS_ON;
    for (OBJECT *c = o->pocket; c; c = c->next) stack.push_back(c);
  }
  std::reverse(order.begin(), order.end());
  MassCheckDepend();
  ML_DelMarked(
      &MasterList,
      [](const OBJECT *o, void *set) { return static_cast<std::unordered_set<const OBJECT *> *>(set)->count(o) > 0; },
      &doomed);
  std::vector<int> index(order.size());
  for (size_t k = 0; k < index.size(); k++) index[k] = static_cast<int>(k);
  ML_InsertAt(&MasterList, index.data(), order.data(), static_cast<int>(order.size()));
  NoDeps = 1;
  for (OBJECT *o : order) DestroyObject(o);
  NoDeps = 0;
}

// A table by object number (a saveid or a TMX object id). The numbers of a
// file come dense from 1, so a vector holds them; one far beyond the count
// (a TMX may say anything) goes to a hash table. A hash table for all of
// them cost a tenth of an import of 100,000 objects.
template <class T>
class IdTable {
 public:
  void reserve(size_t n) { dense_.resize(2 * n + 1024); }
  // False (and nothing changed) when id is there already.
  bool insert(long long id, const T &value) {
    if (id >= 0 && static_cast<unsigned long long>(id) < dense_.size()) {
      if (dense_[id].first) return false;
      dense_[id] = {true, value};
      return true;
    }
    return sparse_.emplace(id, value).second;
  }
  const T *find(long long id) const {
    if (id >= 0 && static_cast<unsigned long long>(id) < dense_.size())
      return dense_[id].first ? &dense_[id].second : nullptr;
    auto it = sparse_.find(id);
    return it == sparse_.end() ? nullptr : &it->second;
  }
  bool count(long long id) const { return find(id) != nullptr; }

 private:
  std::vector<std::pair<bool, T>> dense_;
  std::unordered_map<long long, T> sparse_;
};

// The objects of an import: what the TMX wants, and what the map has.
struct Objects {
  std::vector<Wanted> wanted;                                     // the TMX's, in its order
  IdTable<OBJECT *> existing;              // the map's numbered ones by saveid
  std::vector<OBJECT *> numbered;           // the same in the object file's order
  IdTable<pugi::xml_node> node_of_saveid;  // the TMX's by saveid
  IdTable<size_t> index_of_id;              // wanted by TMX object id
  std::vector<OBJECT *> doomed;  // decorations off a resized map, removed with the others
};

// Where an existing object was before the import, to tell whether it moved.
struct Was {
  int x = 0, y = 0;
  OBJECT *parent = nullptr;
};

std::vector<Was> places_of(const std::vector<Wanted> &wanted) {
  std::vector<Was> was(wanted.size());
  for (size_t i = 0; i < wanted.size(); i++)
    if (OBJECT *o = wanted[i].existing) was[i] = {o->x, o->y, o->parent};
  return was;
}

struct Changes {
  int moved = 0, added = 0, removed = 0;
};

// Reads the two object layers into ob, each object checked on its own: its
// template, numbers, place, layer and saveid.
void read_objects(Reader &rd, const pugi::xml_node &map, bool made_new, int w, int h, Objects *ob) {
  auto &existing = ob->existing;
  auto &numbered = ob->numbered;
  auto &wanted = ob->wanted;
  auto &node_of_saveid = ob->node_of_saveid;
  auto &index_of_id = ob->index_of_id;
  // The objects the map has with a save id: on squares and inside containers.
  if (!made_new) {
    const std::vector<OBJECT *> all = objectfile_objects();
    existing.reserve(all.size());
    numbered.reserve(all.size());
    for (OBJECT *o : all)
      if (o->saveid > 0 && existing.insert(o->saveid, o)) numbered.push_back(o);
  }

  // The two object layers: what lies on the squares, what is inside containers.
  const char *const group_names[2] = {G_OBJECTS, G_CONTENTS};
  pugi::xml_node groups[2];
  for (pugi::xml_node g = map.child("objectgroup"); g; g = g.next_sibling("objectgroup"))
    for (int k = 0; k < 2; k++)
      if (!strcmp(g.attribute("name").value(), group_names[k])) {
        if (groups[k])
          rd.error(g, std::string("a second object layer '") + group_names[k] + "' (the first is at line " +
                          std::to_string(rd.line_of(groups[k])) + ")");
        else
          groups[k] = g;
      }
  if (!groups[0]) rd.error(map, "the map has no object layer 'objects'");

  IdTable<pugi::xml_node> node_of_id;
  size_t new_objects = 0;
  bool full = false;
  {
    size_t n = 0;
    for (const pugi::xml_node &g : groups)
      for (pugi::xml_node o = g.child("object"); o && n < MAX_OBJECTS; o = o.next_sibling("object")) n++;
    wanted.reserve(n);
    node_of_saveid.reserve(n);
    node_of_id.reserve(n);
    index_of_id.reserve(n);
  }
  for (int g = 0; g < 2 && !full; g++)
    for (pugi::xml_node o = groups[g].child("object"); o; o = o.next_sibling("object")) {
      if (wanted.size() == MAX_OBJECTS) {
        rd.error(o, "more than " + std::to_string(MAX_OBJECTS) + " objects");
        full = true;
        break;
      }
      Wanted x;
      x.node = o;
      x.inside = g == 1;
      if (o.attribute("template")) {
        rd.error(o, "an object made from an object template (.tx) cannot be read; detach it from the template");
        continue;
      }
      x.type = o.attribute("type") ? o.attribute("type").value() : o.attribute("class").value();
      int t = x.type.empty() ? -1 : getnum4char(x.type.c_str());
      if (t < 0) {
        rd.error(o, x.type.empty() ? std::string("an object without a type (its template's name)")
                                   : "unknown template '" + x.type + "'");
        continue;
      }
      x.type = CHlist[t].name;
      if (o.attribute("id")) {
        if (!integer(o.attribute("id").value(), 1, 0x7fffffff, &x.id)) {
          rd.error(o, std::string("object id '") + o.attribute("id").value() + "' is not a number from 1");
          continue;
        }
        if (!node_of_id.insert(x.id, o)) {
          rd.error(o, "object id " + std::to_string(x.id) + " is used a second time (first at line " +
                          std::to_string(rd.line_of(*node_of_id.find(x.id))) + ")");
          continue;
        }
      }
      bool has_saveid = false, bad = false;
      for (pugi::xml_node p = o.child("properties").child("property"); p; p = p.next_sibling("property")) {
        const char *name = p.attribute("name").value(), *value = property_value(p);
        auto number = [&](long long lo, long long hi, long long *out, const char *what) {
          if (integer(value, lo, hi, out)) return true;
          rd.error(p, std::string("property '") + name + "' must be " + what + ", not '" + value + "'");
          bad = true;
          return false;
        };
        if (!strcmp(name, P_SAVEID))
          has_saveid = number(1, 0x7fffffff, &x.saveid, "an object number from 1");
        else if (!strcmp(name, P_DECORATIVE))
          x.decorative = !strcmp(value, "true") || !strcmp(value, "1");
        else if (!strcmp(name, P_TAG))
          x.has_tag = number(INT32_MIN, INT32_MAX, &x.tag, "a number");
        else if (!strcmp(name, P_OWNER))
          x.has_owner = number(0, 0x7fffffff, &x.owner, "an object number (0: none)");
        else if (!strcmp(name, P_FACING))
          x.has_facing = number(0, 3, &x.facing, "0 (north), 1 (south), 2 (west) or 3 (east)");
        else if (!strcmp(name, P_CONTAINER)) {
          if (strcmp(p.attribute("type").value(), "object") != 0) {
            rd.error(p, "property 'container' must be an object property (the object holding this one), not '" +
                            std::string(p.attribute("type") ? p.attribute("type").value() : "string") + "'");
            bad = true;
          } else {
            number(0, 0x7fffffff, &x.container, "the id of the object holding this one (0: none)");
          }
        }
      }
      if (!has_saveid) x.saveid = 0;
      const bool decorative_template =
          (CHlist[t].flags & IS_DECOR) || (CHlist[t].user && CHlist[t].user->decorstate != 0);
      // Contents are numbered objects whatever their template: the object
      // file holds a block for each.
      if (x.inside)
        x.decorative = false;
      else if (decorative_template)
        x.decorative = true;
      if (o.attribute("name")) {
        x.has_name = true;
        x.name = utf8_name(o.attribute("name").value());
      }
      if (!x.inside) {
        double px = 0, py = 0, ph = 0;
        const bool tile_object = !o.attribute("gid").empty();
        if (!real(o.attribute("x").value(), &px) || !real(o.attribute("y").value(), &py) ||
            (tile_object && o.attribute("height") && !real(o.attribute("height").value(), &ph))) {
          rd.error(o, "an object whose place is not a number");
          continue;
        }
        if (tile_object && !o.attribute("height")) ph = SQUARE;
        // A tile object stands on its bottom edge; a square holds what lies
        // nearest its top left corner.
        const double top_y = tile_object ? py - ph : py;
        const double cx = std::floor((px + SQUARE / 2.0) / SQUARE), cy = std::floor((top_y + SQUARE / 2.0) / SQUARE);
        if (!(cx >= 0 && cy >= 0 && cx < w && cy < h)) {
          rd.error(o, "object '" + x.type + "' lies outside the map (at pixel " + trimmed(o.attribute("x").value()) +
                          "," + trimmed(o.attribute("y").value()) + "); move it onto the map or remove it");
          continue;
        }
        x.square = static_cast<int>(cy) * w + static_cast<int>(cx);
      }
      if (bad) continue;
      // The layer says where an object is, the property which container holds it.
      if (x.inside && !x.container) {
        rd.error(o, "object '" + x.type + "' is in the layer 'contents' without a 'container' property naming the "
                        "object holding it; to put it on the map, move it to the layer 'objects'");
        continue;
      }
      if (!x.inside && x.container) {
        rd.error(o, "object '" + x.type + "' is in the layer 'objects' but has a 'container' property; move it to "
                        "the layer 'contents' to put it into that container, or remove the property");
        continue;
      }
      if (!x.decorative && x.saveid) {
        if (const pugi::xml_node *seen = node_of_saveid.find(x.saveid)) {
          rd.error(o, "object " + std::to_string(x.saveid) + " is here a second time (first at line " +
                          std::to_string(rd.line_of(*seen)) + "); a copy must lose its saveid property");
          continue;
        }
        node_of_saveid.insert(x.saveid, o);
        if (OBJECT *const *it = existing.find(x.saveid)) {
          if (istricmp((*it)->name, x.type.c_str()) != 0) {
            rd.error(o, "object " + std::to_string(x.saveid) + " is a " + (*it)->name + ", not a " + x.type +
                            "; to change what it is, remove it and add a new object");
            continue;
          }
          x.existing = *it;
        } else if (!made_new) {
          // A new map has none yet: the TMX's numbers only tie owners to objects.
          rd.error(o, "there is no object " + std::to_string(x.saveid) + " on this map");
          continue;
        }
      }
      // What the editor's contents list refuses; one a file already holds stays.
      if (x.inside && decorative_template && !x.existing) {
        rd.error(o, "object '" + x.type + "' is decorative and cannot be inside a container");
        continue;
      }
      if (!x.decorative && !x.existing && ++new_objects > MAX_NEW_OBJECTS) {
        rd.error(o, "more than " + std::to_string(MAX_NEW_OBJECTS) + " new objects");
        full = true;
        break;
      }
      if (x.id) index_of_id.insert(x.id, wanted.size());
      wanted.push_back(std::move(x));
    }

}

// Checks what the objects say of each other: containers, owners.
void check_containers(Reader &rd, Objects *ob) {
  auto &wanted = ob->wanted;
  const auto &existing = ob->existing;
  const auto &node_of_saveid = ob->node_of_saveid;
  const auto &index_of_id = ob->index_of_id;
  // Every content names an object of the TMX that can hold it, and no
  // container ends up inside itself.
  for (Wanted &x : wanted) {
    if (!x.container) continue;
    const size_t *it = index_of_id.find(x.container);
    // A container removed in the TMX editor leaves its contents naming it:
    // they go with it, as they would in the editor.
    const OBJECT *holder = x.existing ? x.existing->parent : nullptr;
    if (!it && holder && holder->saveid > 0 && !node_of_saveid.count(holder->saveid))
      x.dropped = true;
    else if (!it)
      rd.error(x.node, "object '" + x.type + "' is inside object " + std::to_string(x.container) +
                           ", which is no object of this TMX (property 'container')");
    else if (wanted[*it].decorative)
      rd.error(x.node, "object '" + x.type + "' is inside '" + wanted[*it].type +
                           "', a decorative object, which cannot hold anything");
    else {
      x.parent = static_cast<int>(*it);
      wanted[*it].holds = true;
    }
  }
  {
    std::vector<char> state(wanted.size(), 0);  // 1: on the path followed, 2: ends on the map
    std::vector<int> path;
    for (size_t i = 0; i < wanted.size(); i++) {
      int j = static_cast<int>(i);
      path.clear();
      while (j >= 0 && state[j] == 0) {
        state[j] = 1;
        path.push_back(j);
        j = wanted[j].parent;
      }
      if (j >= 0 && state[j] == 1)
        rd.error(wanted[j].node, "object '" + wanted[j].type + "' would be inside its own contents (property "
                                 "'container')");
      for (int k : path) state[k] = 2;
    }
  }
  // An owner the TMX removes is forgotten, as the editor forgets a removed
  // object wherever it was named.
  for (const Wanted &x : wanted)
    if (x.has_owner && x.owner && !node_of_saveid.count(x.owner) && !existing.count(x.owner))
      rd.error(x.node, "owner " + std::to_string(x.owner) + " is no object of this map (no object of the TMX has "
                       "saveid " + std::to_string(x.owner) + ")");

}

// What lies inside a dropped object goes too.
void drop_contents(std::vector<Wanted> &wanted) {
  std::vector<char> state(wanted.size(), 0);  // 1: dropped, 2: stays
  std::vector<int> path;
  for (size_t i = 0; i < wanted.size(); i++) {
    int j = static_cast<int>(i);
    path.clear();
    while (j >= 0 && !state[j] && !wanted[j].dropped) {
      path.push_back(j);
      j = wanted[j].parent;
    }
    const char end = j < 0 ? 2 : wanted[j].dropped ? 1 : state[j];
    for (int k : path) {
      state[k] = end;
      wanted[k].dropped = end == 1;
    }
  }
}

// Puts every object where the TMX has it, makes the new ones and removes
// those it no longer has. was: where the existing ones were before.
Changes apply_objects(Objects *ob, MAP *m, const std::vector<Was> &was) {
  auto &wanted = ob->wanted;
  const auto &numbered = ob->numbered;
  const int w = m->width;
  const size_t squares = static_cast<size_t>(m->width) * m->height;
  int moved = 0, added = 0, removed = 0;
  // Existing objects on the map go to their squares (out of a container
  // if they were in one).
  // By saveid: every numbered object has its own.
  IdTable<char> kept, gone;
  kept.reserve(numbered.size());
  gone.reserve(numbered.size());
  for (Wanted &x : wanted) {
    if (x.dropped) continue;
    OBJECT *o = x.made = x.existing;
    if (!o) continue;
    kept.insert(o->saveid, 1);
    if (x.inside) continue;
    const int cx = x.square % w, cy = x.square / w;
    if (o->parent)
      ForceFromPocket(o, o->parent, cx, cy);
    else
      TransferObject(o, cx, cy);
  }
  // Existing objects that change containers leave the old place first, so
  // that no step on the way puts a container inside itself. (A new
  // container is made below: whatever goes into it changes containers.)
  for (Wanted &x : wanted) {
    const OBJECT *holder = x.made && x.inside ? wanted[x.parent].existing : nullptr;
    if (x.made && x.inside && (!holder || x.made->parent != holder)) detach(x.made);
  }
  // The others go, each with what it still holds.
  for (OBJECT *o : numbered)
    if (!kept.count(o->saveid)) {
      gone.insert(o->saveid, 1);
      removed++;
    }
  std::vector<OBJECT *> roots = std::move(ob->doomed);
  for (OBJECT *o : numbered)
    if (gone.count(o->saveid) && !(o->parent && gone.count(o->parent->saveid))) roots.push_back(o);

  // Decorative objects have no numbers: those the TMX has on their squares
  // stay, the others go, and those it adds are made.
  std::multimap<std::pair<size_t, std::string>, OBJECT *> present;
  for (size_t k = 0; k < squares; k++)
    for (OBJECT *o = m->matrix[k]; o; o = o->next)
      if (is_decorative(o)) present.insert({{k, o->name}, o});
  std::vector<Wanted *> fresh;
  for (Wanted &x : wanted) {
    if (x.existing || x.dropped) continue;
    if (x.decorative) {
      auto it = present.find({static_cast<size_t>(x.square), x.type});
      if (it != present.end()) {
        present.erase(it);
        continue;
      }
    }
    fresh.push_back(&x);
  }
  for (auto &[key, o] : present) {
    if (o->flags & IS_DECOR)
      DelDecor(static_cast<int>(key.first % w), static_cast<int>(key.first / w), o);
    else
      roots.push_back(o);
    removed++;
  }
  destroy_all(roots);
  // New objects: on the map as the editor places them, inside containers
  // as its contents list adds them (detached, put inside below).
  for (Wanted *x : fresh) {
    const int cx = x->square % w, cy = x->square / w;
    if (!x->inside)
      if (OBJECT *shared = OB_Decor(x->type.c_str())) {
        ForceDropObject(cx, cy, shared);
        added++;
        continue;
      }
    OBJECT *o = OB_Alloc();
    o->flags |= IS_ON;
    OB_Init(o, x->type.c_str());
    added++;
    if (x->inside) {
      // One of a heap, as the editor's contents list makes it; an exported
      // object keeps its template's quantity, as it had.
      if (!x->saveid && (o->flags & IS_QUANTITY) && o->stats) OB_Own(o, &OBJECT::stats)->quantity = 1;
      // Out of the loose objects at once (each new one would be appended
      // behind all the others), detached until it is put inside.
      LL_Remove(&m->anchor->next, o);
      x->made = o;
      continue;
    }
    if (!MoveToMap(cx, cy, o)) {
      OB_Free(o);
      added--;
      continue;
    }
    ShrinkDecor(o);
    if (is_decorative(o)) continue;
    // Its template's contents, as the editor's placing gives them, unless
    // the TMX says what it holds: it puts objects in it, or it is an
    // exported object (with a saveid), whose contents are all listed.
    if (!(o->flags & IS_SYSTEM) && !x->holds && !x->saveid) CreateContents(o);
    x->made = o;
  }
  // Into their containers, in the TMX's order.
  for (Wanted &x : wanted) {
    if (!x.inside || !x.made) continue;
    OBJECT *o = x.made, *c = wanted[x.parent].made;
    if (o->parent == c) continue;
    put_inside(o, c);
  }
  // Contents are where their outermost container is.
  for (Wanted &x : wanted)
    if (!x.inside && x.made && x.made->pocket) UpdatePocketCoords(x.made, x.made->x, x.made->y);

  IdTable<OBJECT *> by_saveid;
  by_saveid.reserve(wanted.size());
  for (Wanted &x : wanted)
    if (x.saveid && x.made) by_saveid.insert(x.saveid, x.made);
  for (size_t i = 0; i < wanted.size(); i++) {
    const Wanted &x = wanted[i];
    OBJECT *o = x.made;
    if (!o) continue;
    if (x.has_name) set_name(o, x.name);
    if (x.has_tag) o->tag = static_cast<int32_t>(x.tag);
    if (x.has_facing && o->curdir != x.facing) {
      OB_SetDir(o, static_cast<int>(x.facing), 1);
      CalcSize(o);
    }
    if (x.has_owner && o->stats) {
      OBJECT *const *it = x.owner ? by_saveid.find(x.owner) : nullptr;
      OBJECT *owner = it ? *it : nullptr;
      if (o->stats->owner != owner) OB_Own(o, &OBJECT::stats)->owner = owner;
    }
    if (x.existing && (was[i].parent != o->parent || (!o->parent && (was[i].x != o->x || was[i].y != o->y))))
      moved++;
  }
  return {moved, added, removed};
}

constexpr int MAX_WIDTH = 32767;                // squares a map can be wide
constexpr long long MAX_MADE_SQUARES = 1 << 24;  // of a map made or resized by an import

}  // namespace

int maptool::import_tmx(int number, const std::string &in, const std::string &shown_in) {
  // A map that does not exist yet is made from the TMX.
  const char *tile_name = mapfile_name(number, 0, ".map");
  const bool made_new = tile_name && mapfile_where(tile_name, nullptr) == MAP_NOWHERE;
  MapRead r;
  if (made_new) {
    r.file[MAPFILE_MAP] = mapfile_savepath(tile_name);
  } else {
    if (!load(number, &r, false)) return 1;
    if (problem_count() || (curmap->anchor && curmap->anchor->next)) {
      fprintf(stderr,
              "maptool: map %d was not changed: its files have problems (above); fix them in the editor, or save "
              "it with 'maptool resave --force' first\n",
              number);
      return 1;
    }
  }
  MAP *m = curmap;
  const int w0 = made_new ? 0 : m->width, h0 = made_new ? 0 : m->height;

  Reader rd(in, shown_in);
  std::string why;
  if (!rd.read(&why)) fail("cannot read '" + shown_in + "': " + why);
  auto refused = [&] {
    fprintf(stderr, "maptool: map %d was not %s: %s has %d problem%s (%s)\n", number, made_new ? "made" : "changed",
            shown_in.c_str(), rd.errors(), rd.errors() == 1 ? "" : "s",
            rd.errors() > MAX_REPORTS ? "the first 100 above" : "above");
    return 1;
  };
  pugi::xml_document doc;
  std::string &text = rd.text_to_parse();
  pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(text.empty() ? nullptr : &text[0], text.size(), pugi::parse_default);
  if (!parsed) {
    rd.error(rd.line_at(static_cast<size_t>(std::max<ptrdiff_t>(parsed.offset, 0))),
             std::string("not a TMX map: ") + parsed.description());
    return refused();
  }
  pugi::xml_node map = doc.child("map");
  if (!map) {
    rd.error(doc.first_child(), "not a TMX map: it has no <map> element");
    return refused();
  }

  // The map element: its size is the map's.
  long long v = 0;
  if (strcmp(map.attribute("orientation").value(), "orthogonal") != 0)
    rd.error(map, std::string("the map is ") + map.attribute("orientation").value() + "; only orthogonal maps fit");
  if (!strcmp(map.attribute("infinite").value(), "1"))
    rd.error(map, "the map is infinite; save it as a fixed-size map");
  if (!integer(map.attribute("tilewidth").value(), 1, 1 << 20, &v) || v != SQUARE ||
      !integer(map.attribute("tileheight").value(), 1, 1 << 20, &v) || v != SQUARE)
    rd.error(map, std::string("the map's tiles are ") + map.attribute("tilewidth").value() + " x " +
                      map.attribute("tileheight").value() + " pixels; they must be 32 x 32");
  long long tw = 0, th = 0;
  if (!integer(map.attribute("width").value(), 1, MAX_WIDTH, &tw) ||
      !integer(map.attribute("height").value(), 1, YTAB_ROWS, &th)) {
    rd.error(map, std::string("the TMX map is ") + map.attribute("width").value() + " x " +
                      map.attribute("height").value() + " squares; a map is 1 to " + std::to_string(MAX_WIDTH) +
                      " squares wide and 1 to " + std::to_string(YTAB_ROWS) + " high");
    return refused();
  }
  const bool resized = !made_new && (tw != w0 || th != h0);
  if ((made_new || resized) && tw * th > MAX_MADE_SQUARES) {
    rd.error(map, "the TMX map is " + std::to_string(tw) + " x " + std::to_string(th) + " squares; a map " +
                      (made_new ? "made" : "resized") + " by import-tmx has at most " +
                      std::to_string(MAX_MADE_SQUARES) + " squares");
    return refused();
  }
  const int w = static_cast<int>(tw), h = static_cast<int>(th);
  const size_t squares = static_cast<size_t>(w) * h;

  // Map properties.
  int32_t neighbours[4] = {};
  uint8_t extra[sizeof m->extra] = {};
  if (!made_new) {
    const int32_t now[4] = {m->north, m->south, m->east, m->west};
    memcpy(neighbours, now, sizeof neighbours);
    memcpy(extra, m->extra, sizeof extra);
  }
  for (pugi::xml_node p = map.child("properties").child("property"); p; p = p.next_sibling("property")) {
    const std::string name = p.attribute("name").value(), value = property_value(p);
    for (int k = 0; k < 4; k++)
      if (name == P_NEIGHBOURS[k]) {
        if (integer(value.c_str(), 0, 9999, &v))
          neighbours[k] = static_cast<int32_t>(v);
        else
          rd.error(p, "map property '" + name + "' must be a map number 0 to 9999 (0: none), not '" + value + "'");
      }
    if (name == P_EXTRA) {
      std::string hex = trimmed(value.c_str());
      bool ok = hex.size() == 2 * sizeof extra;
      for (size_t k = 0; ok && k < sizeof extra; k++) {
        char pair[3] = {hex[2 * k], hex[2 * k + 1], 0};
        char *end = nullptr;
        extra[k] = static_cast<uint8_t>(strtoul(pair, &end, 16));
        ok = isxdigit(static_cast<unsigned char>(pair[0])) && isxdigit(static_cast<unsigned char>(pair[1]));
      }
      if (!ok) rd.error(p, "map property 'extra' must be 200 hexadecimal digits (the tile file's 100 extra bytes)");
    }
  }

  // Tilesets: each set's gids run from its firstgid to the next tileset's.
  Range ranges[SETS];
  std::vector<long long> firsts;
  for (pugi::xml_node ts = map.child("tileset"); ts; ts = ts.next_sibling("tileset")) {
    long long first = 0;
    if (!integer(ts.attribute("firstgid").value(), 1, 0x0fffffffLL, &first)) {
      rd.error(ts, std::string("tileset firstgid '") + ts.attribute("firstgid").value() + "' is not a number from 1");
      continue;
    }
    firsts.push_back(first);
    const std::string set = set_of(ts);
    for (int k = 0; k < SETS; k++)
      if (set == set_names[k]) {
        if (ranges[k].present)
          rd.error(ts, "a second tileset '" + set + "' (the first is at line " + std::to_string(ranges[k].line) + ")");
        ranges[k].present = true;
        ranges[k].first = first;
        ranges[k].line = rd.line_of(ts);
      }
  }
  std::sort(firsts.begin(), firsts.end());
  for (int k = 0; k < SETS; k++) {
    auto next = std::upper_bound(firsts.begin(), firsts.end(), ranges[k].first);
    ranges[k].end = next == firsts.end() ? (1LL << 32) : *next;
  }
  for (int k = 0; k < OBJECTS; k++)
    if (!ranges[k].present)
      rd.error(map, std::string("the map has no tileset '") + set_names[k] + "' (a tileset named so, or a file " +
                        "ending in -" + set_names[k] + ".tsx)");

  // The three layers.
  // Tile numbers must be the project's tiles; roof and light numbers are
  // bytes, and one past its table (drawn as nothing) is kept as it is.
  const long long numbers[OBJECTS] = {std::min<long long>(TItot, NO_TILE), 256, 256};
  const long long nones[OBJECTS] = {NO_TILE, 0, 0};
  std::vector<uint32_t> grid[OBJECTS];
  pugi::xml_node layer_of[OBJECTS];
  for (pugi::xml_node l = map.child("layer"); l; l = l.next_sibling("layer"))
    for (int k = 0; k < OBJECTS; k++)
      if (!strcmp(l.attribute("name").value(), set_names[k])) {
        if (layer_of[k])
          rd.error(l, std::string("a second layer '") + set_names[k] + "' (the first is at line " +
                          std::to_string(rd.line_of(layer_of[k])) + ")");
        else
          layer_of[k] = l;
      }
  for (int k = 0; k < OBJECTS; k++) {
    if (!layer_of[k]) {
      rd.error(map, std::string("the map has no tile layer '") + set_names[k] + "'");
      continue;
    }
    if (!layer_gids(rd, layer_of[k], set_names[k], w, h, &grid[k]) || !ranges[k].present) continue;
    layer_numbers(rd, layer_of[k], set_names[k], ranges[k],
                  std::min(numbers[k], ranges[k].end - ranges[k].first), nones[k], w, &grid[k]);
  }

  Objects ob;
  read_objects(rd, map, made_new, w, h, &ob);
  check_containers(rd, &ob);
  if (rd.errors()) return refused();
  drop_contents(ob.wanted);

  // ---- everything checked: apply it to the map.
  gen_largemap_hold();
  const std::vector<Was> was = places_of(ob.wanted);
  int removed = 0;
  if (made_new) {
    MAP_Alloc(m, w, h);
    clear_grids(m);
    m->version = MAP_VERSION;
  } else if (resized) {
    removed += resize(m, w, h, &ob.doomed);
  }
  for (size_t k = 0; k < squares; k++) {
    m->tiles[k] = static_cast<uint16_t>(grid[TILES][k]);
    m->roof[k] = static_cast<uint8_t>(grid[ROOF][k]);
    m->light[k] = static_cast<uint8_t>(grid[LIGHTS][k]);
  }
  m->north = neighbours[0];
  m->south = neighbours[1];
  m->east = neighbours[2];
  m->west = neighbours[3];
  memcpy(m->extra, extra, sizeof extra);
  const Changes changes = apply_objects(&ob, m, was);
  removed += changes.removed;
  gen_largemap_release();

  MwStatus s = save_mapfiles(number);
  if (!s) fail(s.message);
  std::string how;
  if (made_new)
    how = " (a new map of " + std::to_string(w) + " x " + std::to_string(h) + " squares)";
  else if (resized)
    how = " (resized from " + std::to_string(w0) + " x " + std::to_string(h0) + " to " + std::to_string(w) + " x " +
          std::to_string(h) + " squares)";
  printf("map %d imported from %s%s: %d moved, %d added, %d removed; saved %s\n", number, shown_in.c_str(),
         how.c_str(), changes.moved, changes.added, removed, shown(r.file[MAPFILE_MAP]).c_str());
  return 0;
}
