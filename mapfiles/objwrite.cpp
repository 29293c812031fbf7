// Writing the object file. Objects are numbered 1, 2, 3 ... in MasterList
// order (other files refer to them by these ids), then the squares are
// visited row by row: a decorative object is one line, every other object a
// block after the blocks of its contents. A block holds what the object's
// template cannot give back: its place, its facing and every property in
// which it differs from the template.
//
//   <cookie>
//   <empty line>
//   \tdecorative NAME at X Y            followed by an empty line
//   \tobject ID                         a block: property lines indented by
//   \t\ttype NAME                       two tabs, an empty line after it
//   \t\tinside ID  |  \t\tat X Y
//   ...
#include <charconv>
#include <cstring>
#include <vector>

#include "mapfiles/local.h"

namespace {

void add(std::string &out, const char *text) { out.append(text); }

void addnum(std::string &out, long long v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  out.append(b, r.ptr);
}

void addhex(std::string &out, uint32_t v) {
  char b[16];
  auto r = std::to_chars(b, b + sizeof b, v, 16);
  out.append("0x");
  out.append(b, r.ptr);
}

// "\t\t<key> <value>\n"
void prop(std::string &out, const char *key, long long v) {
  out.append("\t\t");
  out.append(key);
  out.push_back(' ');
  addnum(out, v);
  out.push_back('\n');
}

void prop(std::string &out, const char *key, const char *text) {
  out.append("\t\t");
  out.append(key);
  out.push_back(' ');
  out.append(text);
  out.push_back('\n');
}

void prophex(std::string &out, const char *key, uint32_t v) {
  out.append("\t\t");
  out.append(key);
  out.push_back(' ');
  addhex(out, v);
  out.push_back('\n');
}

const OBJECT *template_of(const OBJECT *o) {
  int k = getnum4char(o->name);
  return k >= 0 ? &CHlist[k] : nullptr;
}

// ORDER: the stats lines of the file, each with its field (speed is written
// from maxstats between range and level).
struct StatLine {
  const char *key;
  int32_t STATS::*field;
};
constexpr StatLine stats_before_owner[] = {
    {"stats->hp", &STATS::hp},         {"stats->dex", &STATS::dex},
    {"stats->str", &STATS::str},       {"stats->intel", &STATS::intel},
    {"stats->weight", &STATS::weight}, {"stats->quantity", &STATS::quantity},
    {"stats->armour", &STATS::armour}, {"stats->damage", &STATS::damage},
    {"stats->tick", &STATS::tick},
};
constexpr StatLine stats_after_owner[] = {
    {"stats->karma", &STATS::karma},
    {"stats->bulk", &STATS::bulk},
    {"stats->range", &STATS::range},
};
constexpr StatLine stats_after_speed[] = {
    {"stats->level", &STATS::level},
    {"stats->radius", &STATS::radius},
};

// ORDER: the behaviour lines of the file.
struct FuncLine {
  const char *key;
  size_t offset;  // of the name buffer in FUNCS
};
#define FUNC_LINE(slot) {"funcs->" #slot, offsetof(FUNCS, slot)}
constexpr FuncLine func_lines[] = {
    FUNC_LINE(use),  FUNC_LINE(talk),      FUNC_LINE(kill),  FUNC_LINE(look),
    FUNC_LINE(stand), FUNC_LINE(hurt),     FUNC_LINE(init),  FUNC_LINE(resurrect),
    FUNC_LINE(wield), FUNC_LINE(horror),   FUNC_LINE(attack),
};
#undef FUNC_LINE

const char *func_name(const FUNCS *f, const FuncLine &l) {
  return reinterpret_cast<const char *>(f) + l.offset;
}

void stat_lines(std::string &out, const StatLine *lines, size_t n, const STATS *s, const STATS *ts) {
  for (size_t k = 0; k < n; k++) {
    int32_t v = s->*lines[k].field;
    if (!ts || v != ts->*lines[k].field) prop(out, lines[k].key, v);
  }
}

bool writes_decorative(const OBJECT *o) {
  return (o->user && o->user->decorstate != 0) || (o->flags & IS_DECOR);
}

// The object's contents, depth first: each contained object's block, then
// its own contents, then its next sibling. Kept on an explicit stack, as a
// file can nest containers deeper than the call stack would.
template <class Visit>
void each_content(OBJECT *container, Visit visit) {
  std::vector<OBJECT *> pending;
  pending.push_back(container->pocket);
  while (!pending.empty()) {
    OBJECT *o = pending.back();
    pending.pop_back();
    if (!o) continue;
    visit(o);
    pending.push_back(o->next);
    if (o->pocket) pending.push_back(o->pocket);
  }
}

// Every object of the squares in the file's order: decorative(o, x, y) for a
// decoration, block(o) for each object with a block (contents first).
template <class Decorative, class Block>
void each_square_object(Decorative decorative, Block block) {
  if (!curmap || !curmap->matrix) return;
  for (int y = 0; y < curmap->height; y++) {
    for (int x = 0; x < curmap->width; x++) {
      for (OBJECT *o = curmap->matrix[ytab[y] + x]; o; o = o->next) {
        if (writes_decorative(o)) {
          decorative(o, x, y);
          continue;
        }
        if (o->pocket) each_content(o, block);
        block(o);
      }
    }
  }
}

}  // namespace

void write_block(std::string &out, OBJECT *o) {
  const OBJECT *t = template_of(o);
  out.append("\tobject ");
  addnum(out, o->saveid);
  out.push_back('\n');
  prop(out, "type", o->name ? o->name : "");
  if (o->parent && o->parent->saveid > 0) {
    prop(out, "inside", o->parent->saveid);
  } else {
    out.append("\t\tat ");
    addnum(out, o->x);
    out.push_back(' ');
    addnum(out, o->y);
    out.push_back('\n');
  }
  if (MZ1_SavingGame && o->form) {
    prop(out, "form", o->form->name ? o->form->name : "");
    out.append("\t\tsequence ");
    addnum(out, o->sptr);
    out.push_back(' ');
    addnum(out, SeqFrameCount(o->form));
    out.push_back(' ');
    addnum(out, o->sdir);
    out.push_back('\n');
  }
  prop(out, "curdir", o->curdir);
  if (MZ1_SavingGame) {
    if (!t || o->flags != t->flags) prophex(out, "flags", o->flags);
    if (!t || o->w != t->w) prop(out, "width", o->w);
    if (!t || o->h != t->h) prop(out, "height", o->h);
    if (!t || o->mw != t->mw) prop(out, "mwidth", o->mw);
    if (!t || o->mh != t->mh) prop(out, "mheight", o->mh);
  }
  if (!t || o->z != t->z) prop(out, "z", o->z);
  if (o->personalname && o->personalname[0] && istricmp(o->personalname, "-") != 0)
    prop(out, "name", o->personalname);
  if (o->target) prop(out, "target", o->target->saveid);
  if (o->enemy) prop(out, "enemy", o->enemy->saveid);
  if (o->tag != 0) prop(out, "tag", o->tag);
  if (o->activity > 0 && PElist && o->activity < PEtot && PElist[o->activity].name)
    prop(out, "activity", PElist[o->activity].name);
  if (o->labels && o->labels->location && o->labels->location[0])
    prop(out, "labels->location", o->labels->location);
  if (!t || o->light != t->light) prop(out, "light", o->light);

  // A record still shared with the template's current prototype is a copy
  // of the template's record (statistics, behaviour names, and the speed
  // among the maximum statistics): no field differs, nothing to compare.
  const OBJECT *proto = t && t->proto && !(t->proto->flags & PROTO_STALE) ? t->proto : nullptr;
  if (o->stats) {
    const STATS *ts = t ? t->stats.get() : nullptr;
    const bool as_template = proto && ts && o->stats.get() == proto->stats.get();
    if (!as_template) stat_lines(out, stats_before_owner, std::size(stats_before_owner), o->stats, ts);
    if (o->stats->owner) prop(out, "stats->owner", o->stats->owner->saveid);
    if (!as_template) stat_lines(out, stats_after_owner, std::size(stats_after_owner), o->stats, ts);
    if (o->maxstats && !(proto && t->maxstats && o->maxstats.get() == proto->maxstats.get())) {
      const STATS *tm = t ? t->maxstats.get() : nullptr;
      if (!tm || o->maxstats->speed != tm->speed) prop(out, "stats->speed", o->maxstats->speed);
    }
    if (!as_template) stat_lines(out, stats_after_speed, std::size(stats_after_speed), o->stats, ts);
    if (MZ1_SavingGame) prophex(out, "stats->npcflags", o->stats->npcflags);
  }

  if (o->funcs && !(proto && t->funcs && o->funcs.get() == proto->funcs.get())) {
    const FUNCS *tf = t ? t->funcs.get() : nullptr;
    for (const FuncLine &l : func_lines) {
      const char *name = func_name(o->funcs, l);
      if (!tf || istricmp(name, func_name(tf, l)) != 0) prop(out, l.key, name);
    }
  }

  if (o->schedule) {
    for (int k = 0; k < SCHEDULE_ENTRIES; k++) {
      const SCHEDULE &s = o->schedule[k];
      if (s.hour == 255) continue;
      out.append("\t\tschedule ");
      addnum(out, s.hour);
      out.push_back(' ');
      addnum(out, s.minute);
      out.push_back(' ');
      // An empty name would leave two blanks, and the reader would take the
      // target for the name: "-" reads back as no function.
      out.append(s.vrm[0] ? s.vrm : "-");
      out.push_back(' ');
      addnum(out, s.target ? s.target->saveid : 0);
      out.push_back('\n');
    }
  }
  out.push_back('\n');
}

void TWriteObject(FILE *file, OBJECT *object) {
  if (!file || !object) return;
  std::string out;
  write_block(out, object);
  fwrite(out.data(), 1, out.size(), file);
}

std::string objectfile_text() {
  std::string out;
  out.append(MZ1_COOKIE);
  out.append("\n\n");
  int id = 1;
  for (OBJLIST *p = MasterList; p; p = p->next)
    if (p->ptr) p->ptr->saveid = id++;
  // Room for a typical block per object, so that a large file is not copied
  // again each time the text outgrows its buffer.
  out.reserve(out.size() + static_cast<size_t>(id) * 72);
  each_square_object(
      [&out](OBJECT *o, int x, int y) {
        out.append("\tdecorative ");
        add(out, o->name ? o->name : "");
        out.append(" at ");
        addnum(out, x);
        out.push_back(' ');
        addnum(out, y);
        out.append("\n\n");
      },
      [&out](OBJECT *o) { write_block(out, o); });
  return out;
}

std::vector<OBJECT *> objectfile_objects() {
  std::vector<OBJECT *> out;
  each_square_object([](OBJECT *, int, int) {}, [&out](OBJECT *o) { out.push_back(o); });
  return out;
}

MwStatus save_z1(const char *path) {
  std::string text = objectfile_text();
  return save_atomic(path, text.data(), text.size());
}
