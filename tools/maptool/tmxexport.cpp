// maptool export-tmx: a map as a TMX map with external tilesets, for a TMX
// map editor. What the export and the import agree on is in tmxshared.h.
#include <allegro.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/saveatomic.h"
#include "mapfiles/mapfiles.h"
#include "resources/resources.h"
#include "tools/maptool/maptool.h"
#include "tools/maptool/png.h"
#include "tools/maptool/tmxshared.h"
#include "world/world.h"

namespace {

using namespace tmx;

// One entry of a tileset picture: its pixels as RGBA bytes.
struct Entry {
  int w = 0, h = 0;
  std::string rgba;
};

Entry from_rle(const RLE_SPRITE *s) {
  Entry e;
  if (!s || s->w <= 0 || s->h <= 0) return e;
  BITMAP *b = create_bitmap_ex(s->color_depth, s->w, s->h);
  if (!b) return e;
  const int mask = bitmap_mask_color(b);
  clear_to_color(b, mask);
  draw_rle_sprite(b, const_cast<RLE_SPRITE *>(s), 0, 0);
  e.w = s->w;
  e.h = s->h;
  e.rgba.assign(static_cast<size_t>(e.w) * e.h * 4, '\0');
  const int depth = bitmap_color_depth(b);
  for (int y = 0; y < e.h; y++)
    for (int x = 0; x < e.w; x++) {
      int c = getpixel(b, x, y);
      if (c == mask) continue;
      char *p = &e.rgba[(static_cast<size_t>(y) * e.w + x) * 4];
      p[0] = static_cast<char>(getr_depth(depth, c));
      p[1] = static_cast<char>(getg_depth(depth, c));
      p[2] = static_cast<char>(getb_depth(depth, c));
      p[3] = static_cast<char>(255);
    }
  destroy_bitmap(b);
  return e;
}

// A light map's intensities as a warm glow whose opacity is the intensity.
Entry from_lightmap(const BITMAP *m) {
  Entry e;
  if (!m || bitmap_color_depth(const_cast<BITMAP *>(m)) != 8) return e;
  e.w = m->w;
  e.h = m->h;
  e.rgba.assign(static_cast<size_t>(e.w) * e.h * 4, '\0');
  for (int y = 0; y < e.h; y++)
    for (int x = 0; x < e.w; x++) {
      char *p = &e.rgba[(static_cast<size_t>(y) * e.w + x) * 4];
      p[0] = static_cast<char>(255);
      p[1] = static_cast<char>(236);
      p[2] = static_cast<char>(170);
      p[3] = static_cast<char>(m->line[y][x]);
    }
  return e;
}

RLE_SPRITE *first_frame(const SEQUENCE *s) {
  return (s && s->frames > 0 && s->frame && s->frame[0]) ? s->frame[0]->image : nullptr;
}

// The object's picture as the editor's view shows it.
SPRITE *shown_sprite(const OBJECT *o) {
  const SEQUENCE *s = o->form;
  if (!s || s->frames < 1 || !s->frame) return nullptr;
  int f = (o->sptr >= 0 && o->sptr < s->frames) ? o->sptr : 0;
  SPRITE *sp = s->frame[f];
  return sp && sp->image ? sp : nullptr;
}

struct Tileset {
  std::vector<Entry> entries;
  int cell_w = SQUARE, cell_h = SQUARE;
  int first = 0;  // gid of entry 0
  int count() const { return std::max<int>(1, static_cast<int>(entries.size())); }
};

void measure(Tileset *t, int least) {
  t->cell_w = t->cell_h = least;
  for (const Entry &e : t->entries) {
    t->cell_w = std::max(t->cell_w, e.w);
    t->cell_h = std::max(t->cell_h, e.h);
  }
}

std::string picture(const Tileset &t, std::string *why) {
  const int n = t.count(), columns = std::min(n, COLUMNS), rows = (n + columns - 1) / columns;
  const int width = columns * t.cell_w;
  return png_encode(width, rows * t.cell_h, true,
                    [&](int y, uint8_t *out) {
                      memset(out, 0, static_cast<size_t>(width) * 4);
                      const int row = y / t.cell_h, line = y % t.cell_h;
                      for (int c = 0; c < columns; c++) {
                        size_t k = static_cast<size_t>(row) * columns + c;
                        if (k >= t.entries.size()) break;
                        const Entry &e = t.entries[k];
                        if (line >= e.h) continue;
                        memcpy(out + static_cast<size_t>(c) * t.cell_w * 4, &e.rgba[static_cast<size_t>(line) * e.w * 4],
                               static_cast<size_t>(e.w) * 4);
                      }
                    },
                    why);
}

void add_escaped(std::string &out, const std::string &text) {
  for (char c : text) switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
}

// Decimal through to_chars: a printf call per number was most of the time
// spent writing the three million cells of a large map's layers.
void add_int(std::string &out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string tsx_text(const Tileset &t, const char *name, const std::string &png, bool offset) {
  const int n = t.count(), columns = std::min(n, COLUMNS), rows = (n + columns - 1) / columns;
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"";
  s += name;
  s += "\" tilewidth=\"";
  add_int(s, t.cell_w);
  s += "\" tileheight=\"";
  add_int(s, t.cell_h);
  s += "\" tilecount=\"";
  add_int(s, n);
  s += "\" columns=\"";
  add_int(s, columns);
  s += "\">\n";
  if (offset && t.cell_h > SQUARE) {
    s += " <tileoffset x=\"0\" y=\"";
    add_int(s, t.cell_h - SQUARE);
    s += "\"/>\n";
  }
  s += " <image source=\"";
  add_escaped(s, base_name(png));
  s += "\" width=\"";
  add_int(s, columns * t.cell_w);
  s += "\" height=\"";
  add_int(s, rows * t.cell_h);
  s += "\"/>\n</tileset>\n";
  return s;
}

void layer_text(std::string &s, int id, const char *name, const MAP *m, const std::vector<uint32_t> &gids) {
  s += " <layer id=\"";
  add_int(s, id);
  s += "\" name=\"";
  s += name;
  s += "\" width=\"";
  add_int(s, m->width);
  s += "\" height=\"";
  add_int(s, m->height);
  s += "\">\n  <data encoding=\"csv\">\n";
  for (int y = 0; y < m->height; y++) {
    for (int x = 0; x < m->width; x++) {
      add_int(s, gids[static_cast<size_t>(y) * m->width + x]);
      if (x + 1 < m->width || y + 1 < m->height) s.push_back(',');
    }
    s.push_back('\n');
  }
  s += "</data>\n </layer>\n";
}

void property(std::string &s, const char *indent, const char *name, const char *type, long long value) {
  s += indent;
  s += "<property name=\"";
  s += name;
  s += "\" type=\"";
  s += type;
  s += "\" value=\"";
  add_int(s, value);
  s += "\"/>\n";
}

void property(std::string &s, const char *indent, const char *name, const char *type, const std::string &value) {
  s += indent;
  s += "<property name=\"";
  s += name;
  s += "\"";
  if (type) {
    s += " type=\"";
    s += type;
    s += "\"";
  }
  s += " value=\"";
  add_escaped(s, value);
  s += "\"/>\n";
}

bool is_decorative(const OBJECT *o) { return (o->flags & IS_DECOR) || (o->user && o->user->decorstate != 0); }

// An object as the TMX shows it: the square it is drawn on (its outermost
// container's for contents) and the TMX id of the object holding it (0: none).
struct Shown {
  const OBJECT *o;
  int square;
  long long id, container;
};

// inside[id]: how many objects the object of that TMX id holds, at every depth.
void object_group(std::string &tmx, int id, const char *name, bool visible, const std::vector<Shown> &list,
                  const Tileset &ob, const std::map<const SPRITE *, int> &picture_of, int width,
                  const std::vector<long long> &inside) {
  tmx += " <objectgroup id=\"";
  add_int(tmx, id);
  tmx += "\" name=\"";
  tmx += name;
  tmx += visible ? "\">\n" : "\" visible=\"0\">\n";
  for (const Shown &s : list) {
    const OBJECT *o = s.o;
    const int cx = s.square % width, cy = s.square / width;
    const SPRITE *sp = shown_sprite(o);
    // The object file numbers every content, a decorative one too.
    const bool decor = !s.container && is_decorative(o);
    tmx += "  <object id=\"";
    add_int(tmx, s.id);
    tmx += "\"";
    if (!decor && o->personalname && o->personalname[0]) {
      tmx += " name=\"";
      add_escaped(tmx, utf8_name(o->personalname));
      tmx += "\"";
    }
    tmx += " type=\"";
    add_escaped(tmx, utf8_name(o->name));
    tmx += "\"";
    if (sp) {
      tmx += " gid=\"";
      add_int(tmx, ob.first + picture_of.at(sp));
      tmx += "\"";
    }
    tmx += " x=\"";
    add_int(tmx, cx * SQUARE);
    tmx += "\" y=\"";
    // A tile object stands on its bottom edge.
    add_int(tmx, cy * SQUARE + (sp ? ob.cell_h : 0));
    tmx += "\" width=\"";
    add_int(tmx, sp ? ob.cell_w : SQUARE);
    tmx += "\" height=\"";
    add_int(tmx, sp ? ob.cell_h : SQUARE);
    tmx += "\">\n   <properties>\n";
    if (decor) {
      property(tmx, "    ", P_DECORATIVE, "bool", "true");
    } else {
      property(tmx, "    ", P_SAVEID, "int", o->saveid);
      property(tmx, "    ", P_TAG, "int", o->tag);
      property(tmx, "    ", P_OWNER, "int", o->stats && o->stats->owner ? o->stats->owner->saveid : 0);
      property(tmx, "    ", P_FACING, "int", o->curdir);
      if (s.container) property(tmx, "    ", P_CONTAINER, "object", s.container);
      if (o->pocket) property(tmx, "    ", P_CONTENTS, "int", inside[s.id]);
    }
    tmx += "   </properties>\n  </object>\n";
  }
  tmx += " </objectgroup>\n";
}

}  // namespace

int maptool::export_tmx(int number, const std::string &out, const std::string &shown_out) {
  MapRead r;
  if (!load(number, &r, false)) return 1;
  const bool orphans = curmap->anchor && curmap->anchor->next;
  if (problem_count() || orphans) {
    fprintf(stderr,
            "maptool: map %d was not exported: it has problems (above); fix them in the editor, or save it with "
            "'maptool resave --force' first\n",
            number);
    return 1;
  }
  MAP *m = curmap;
  const size_t squares = static_cast<size_t>(m->width) * m->height;

  Tileset sets[SETS];
  for (int t = 0; t < TItot; t++) sets[TILES].entries.push_back(from_rle(first_frame(TIlist[t].form)));
  // A roof or light number past its table (the editor draws nothing for it)
  // still gets its gid, in an empty entry: the import gives it back.
  int roofs = RTtot, lights = LTtot;
  for (size_t k = 0; k < squares; k++) {
    roofs = std::max(roofs, m->roof[k] + 1);
    lights = std::max(lights, m->light[k] + 1);
  }
  for (int t = 0; t < roofs; t++) sets[ROOF].entries.push_back(t && t < RTtot ? from_rle(RTlist[t].image) : Entry());
  for (int t = 0; t < lights; t++)
    sets[LIGHTS].entries.push_back(t && t < LTtot ? from_lightmap(LTlist[t].bitmap) : Entry());

  // The objects on the squares, in the object file's order, then those
  // inside containers, each after its container (as the object file
  // visits them), and the pictures they show.
  std::vector<Shown> objects, contents;
  std::map<const SPRITE *, int> picture_of;
  std::vector<const SPRITE *> pictures;
  auto add_picture = [&](const OBJECT *o) {
    const SPRITE *sp = shown_sprite(o);
    if (sp && !picture_of.count(sp)) {
      picture_of[sp] = static_cast<int>(pictures.size());
      pictures.push_back(sp);
    }
  };
  for (size_t k = 0; k < squares; k++)
    for (OBJECT *o = m->matrix[k]; o; o = o->next) {
      objects.push_back({o, static_cast<int>(k), static_cast<long long>(objects.size()) + 1, 0});
      add_picture(o);
    }
  // TMX object ids: the squares' objects first, then the contents.
  std::unordered_map<const OBJECT *, long long> id_of;
  for (size_t i = 0; i < objects.size(); i++) {
    const OBJECT *top = objects[i].o;
    if (is_decorative(top) || !top->pocket) continue;
    id_of[top] = objects[i].id;
    // Depth first, each container before what it holds.
    std::vector<const OBJECT *> pending{top->pocket};
    while (!pending.empty()) {
      const OBJECT *o = pending.back();
      pending.pop_back();
      if (!o) continue;
      const long long id = static_cast<long long>(objects.size() + contents.size()) + 1;
      contents.push_back({o, objects[i].square, id, id_of[o->parent]});
      if (o->pocket) id_of[o] = id;
      add_picture(o);
      pending.push_back(o->next);
      if (o->pocket) pending.push_back(o->pocket);
    }
  }
  for (const SPRITE *sp : pictures) sets[OBJECTS].entries.push_back(from_rle(sp->image));
  for (int k = 0; k < SETS; k++) measure(&sets[k], k == OBJECTS ? 1 : SQUARE);
  int first = 1;
  for (Tileset &t : sets) {
    t.first = first;
    first += t.count();
  }

  // Objects keep the numbers the object file gave them: the import reads
  // that same file and finds them by those numbers.

  const std::string stem = stem_of(out);
  std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" tiledversion=\"1.8.2\" "
      "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"";
  add_int(tmx, m->width);
  tmx += "\" height=\"";
  add_int(tmx, m->height);
  tmx += "\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\" nextlayerid=\"6\" nextobjectid=\"";
  add_int(tmx, static_cast<long long>(objects.size() + contents.size()) + 1);
  tmx += "\">\n <properties>\n";
  const int32_t neighbours[4] = {m->north, m->south, m->east, m->west};
  for (int k = 0; k < 4; k++) property(tmx, "  ", P_NEIGHBOURS[k], "int", neighbours[k]);
  std::string extra;
  for (uint8_t b : m->extra) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", b);
    extra += hex;
  }
  property(tmx, "  ", P_EXTRA, nullptr, extra);
  tmx += " </properties>\n";
  for (int k = 0; k < SETS; k++) {
    tmx += " <tileset firstgid=\"";
    add_int(tmx, sets[k].first);
    tmx += "\" source=\"";
    add_escaped(tmx, base_name(stem) + "-" + set_names[k] + ".tsx");
    tmx += "\"/>\n";
  }

  std::vector<uint32_t> gids(squares);
  for (size_t k = 0; k < squares; k++)
    gids[k] = m->tiles[k] == NO_TILE ? 0 : sets[TILES].first + m->tiles[k];
  layer_text(tmx, 1, set_names[TILES], m, gids);

  const Tileset &ob = sets[OBJECTS];
  // Each content comes after its container: counted from the end, a
  // container's count is complete before it is added to its own container's.
  std::vector<long long> inside(objects.size() + contents.size() + 1, 0);
  for (size_t i = contents.size(); i-- > 0;) inside[contents[i].container] += 1 + inside[contents[i].id];
  object_group(tmx, 2, G_OBJECTS, true, objects, ob, picture_of, m->width, inside);
  object_group(tmx, 5, G_CONTENTS, false, contents, ob, picture_of, m->width, inside);

  for (size_t k = 0; k < squares; k++) gids[k] = m->light[k] ? sets[LIGHTS].first + m->light[k] : 0;
  layer_text(tmx, 3, set_names[LIGHTS], m, gids);
  for (size_t k = 0; k < squares; k++) gids[k] = m->roof[k] ? sets[ROOF].first + m->roof[k] : 0;
  layer_text(tmx, 4, set_names[ROOF], m, gids);
  tmx += "</map>\n";

  // The tilesets first: a TMX is never left naming pictures that are not there.
  for (int k = 0; k < SETS; k++) {
    const std::string base = stem + "-" + set_names[k];
    std::string why;
    std::string png = picture(sets[k], &why);
    if (png.empty()) fail("cannot make the picture " + base + ".png: " + why);
    std::string tsx = tsx_text(sets[k], set_names[k], base + ".png", k != OBJECTS);
    for (const auto &[path, bytes] : {std::pair<std::string, const std::string *>{base + ".png", &png},
                                      {base + ".tsx", &tsx}}) {
      MwStatus s = save_atomic(path.c_str(), bytes->data(), bytes->size());
      if (!s) fail(s.message);
    }
  }
  MwStatus s = save_atomic(out.c_str(), tmx.data(), tmx.size());
  if (!s) fail(s.message);
  printf("map %d exported: %s (%d x %d squares, %zu objects, %zu of them inside containers)\n", number,
         shown_out.c_str(), m->width, m->height, objects.size() + contents.size(), contents.size());
  return 0;
}
