// The conversation runner: NPC_Converse draws a conversation file page by
// page on the work screen and reads the user's choices.
//
// A page is found by reading the file from its first line with the reduced
// tag reader (scan mode), which acts only on the link colour, link offset
// and font tags, and on the escape tags while no escape target is set; so
// such tags before the first page are defaults for the whole file. Drawing a
// page substitutes each of its lines, carries out its tags and prints its
// text rows, then lists the links, draws the buttons and waits for input.
//
// goto, random_page and choose-member switch pages at once, with no input in
// between; "append" draws another page's lines in place. Both are bounded
// (NPC_MAXSWITCHES, NPC_MAXAPPEND) so that a page leading to itself ends the
// conversation with a report instead of hanging.
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "conversations/conversations.h"
#include "core/settings.h"
#include "media/media.h"

void (*NPC_PageHook)(const char *page) = nullptr;
void (*NPC_TextHook)(const char *text) = nullptr;
void (*NPC_LinkHook)(int number, const char *text) = nullptr;
void (*NPC_ShownHook)() = nullptr;
void (*NPC_ChoiceHook)(int number, const char *text, const char *page) = nullptr;

namespace {

// Mouse range identifiers: the key codes they stand for. Link i answers as
// the key that picks it: 1..9 are KEY_1..KEY_9, the tenth link is KEY_0.
constexpr int ID_CLICK = 116;
constexpr int ID_CONTINUE_EXIT = KEY_SPACE;
constexpr int ID_LEFT = KEY_LEFT;
constexpr int ID_RIGHT = KEY_RIGHT;
constexpr int KEY_SHIFT_PAUSE = KEY_PAUSE | 0x80;

int link_key(int i) { return i < 9 ? KEY_1 + i : KEY_0; }
int link_number(int i) { return i < 9 ? i + 1 : 0; }

// Which link a key or range picks, or -1.
int link_for_key(int k) {
  if (k >= KEY_1 && k <= KEY_9) return k - KEY_1;
  if (k == KEY_0) return 9;
  return -1;
}

constexpr int NAMESIZE = NPC_NAMELEN + 1;

struct Link {
  char page[NAMESIZE];
  char text[NAMESIZE];
  char altpage[NAMESIZE];
  char alttext[NAMESIZE];
  int always;
  const char *shown;  // the text listed on screen
};

struct Rgb {
  int r, g, b;
};

enum Flow { FLOW_ON, FLOW_SWITCH, FLOW_END };
enum Lookup { PAGE_FOUND, PAGE_MISSING, PAGE_EXIT };

struct Conversation {
  TEXTFILE tf;
  char file[IFILE_PATHMAX];
  std::string picdir;
  OBJECT *speaker;
  OBJECT *started_by;
  char page[NAMESIZE];       // the page being drawn, for messages
  long line;                 // the line being worked on, for messages
  Rgb text, link;
  int linkx;
  int fontno, fonth, margin;
  int y;
  char cont[NAMESIZE], left[NAMESIZE], right[NAMESIZE], esc[NAMESIZE];
  char onexit[NAMESIZE];
  int delay;
  Link links[NPC_MAXLINKS];
  int nlinks;
  char linktext[NAMESIZE];
  std::vector<std::string> chosen;  // links chosen in this conversation
  int result;
  int switches;                     // page switches since the last input
  long to_first, to_end;            // where a switch goes
};

Conversation cv;

BITMAP *pic_left = nullptr, *pic_right = nullptr, *pic_tick = nullptr;
bool buttons_loaded = false;

// Copies a name into a NAMESIZE field, cutting what does not fit.
void set_name(char *dst, const char *src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n > NPC_NAMELEN) n = NPC_NAMELEN;
  if (n) std::memmove(dst, src, n);
  dst[n] = 0;
}

BITMAP *load_picture(const std::string &name) {
  if (name.size() >= IFILE_PATHMAX) return nullptr;
  char path[IFILE_PATHMAX];
  if (!loadfile(name.c_str(), path)) return nullptr;
  return iload_bitmap(path);
}

void load_buttons() {
  if (buttons_loaded) return;
  buttons_loaded = true;
  pic_left = load_picture("left.cel");
  pic_right = load_picture("right.cel");
  pic_tick = load_picture("tick.cel");
}

int black() { return makecol(0, 0, 0); }

// The pointer is drawn into the work screen and puts back what it covered
// when it is hidden: hidden after the clear, it would put back a piece of the
// old page.
void clear_screen() {
  zarcon_mouse(0);
  if (swapscreen) clear_to_color(swapscreen, black());
}

void colour(const Rgb &c) { zarcon_colour(c.r, c.g, c.b); }

uint32_t player_flags() { return player && player->stats ? player->stats->npcflags : 0; }
uint32_t speaker_flags() { return cv.speaker && cv.speaker->stats ? cv.speaker->stats->npcflags : 0; }

// Sets the t-flags "true" and "false" from a world question's answer.
void answer(int yes) {
  Set_tFlag("true", yes ? 1 : 0);
  Set_tFlag("false", yes ? 0 : 1);
}

void parse_error(const char *text) { ilog_quiet("Parse error in file '%s':\n>>%s\n", cv.file, text); }

// "#RRGGBB" after the first "#" of the line as written; the line must hold a
// "]" too.
bool read_colour(const char *text, Rgb *out) {
  const char *hash = std::strchr(text, '#');
  if (!hash || !std::strchr(text, ']')) return false;
  char *end = nullptr;
  long v = std::strtol(hash + 1, &end, 16);
  if (end == hash + 1) return false;
  out->r = static_cast<int>((v >> 16) & 0xFF);
  out->g = static_cast<int>((v >> 8) & 0xFF);
  out->b = static_cast<int>(v & 0xFF);
  return true;
}

void set_font(int n) {
  cv.fontno = n;
  cv.fonth = zarcon_font(n);
}

// ---------------------------------------------------------------- finding pages

// The few tags that act wherever they stand in the scanned lines. Scanning
// says nothing about malformed tags: the lines drawn report them.
void scan_tag(const NPC_TAGLINE &t, const char *text) {
  switch (t.id) {
    case NPC_TAG_LINKCOLOUR: {
      Rgb c;
      if (read_colour(text, &c)) cv.link = c;
      break;
    }
    case NPC_TAG_LINKOFFSET: {
      const char *eq = std::strchr(text, '=');
      if (eq) cv.linkx = std::atoi(eq + 1);
      break;
    }
    case NPC_TAG_FONT:
      if (t.arg[0]) set_font(std::atoi(t.arg));
      break;
    case NPC_TAG_ESCPAGE:
      if (!cv.esc[0]) set_name(cv.esc, t.arg);
      break;
    default:
      break;
  }
}

bool is_tag(const char *line) { return line && line[0] == '['; }

long page_end(long first) {
  NPC_TAGLINE t;
  for (long k = first; k < cv.tf.lines; k++) {
    const char *l = cv.tf.line[k];
    if (!is_tag(l)) continue;
    NPC_ReadTag(l, &t);
    scan_tag(t, l);
    if (t.id == NPC_TAG_ENDPAGE) return k;
  }
  return cv.tf.lines - 1;
}

Lookup find_page(const char *name, long *first, long *end) {
  if (!istricmp(name, "exit")) return PAGE_EXIT;
  char wanted[NAMESIZE];
  set_name(wanted, name);
  NPC_TAGLINE t;
  for (long k = 0; k < cv.tf.lines; k++) {
    const char *l = cv.tf.line[k];
    if (!is_tag(l)) continue;
    NPC_ReadTag(l, &t);
    scan_tag(t, l);
    if (t.id != NPC_TAG_PAGE) continue;
    char here[NAMESIZE];
    set_name(here, t.arg);
    if (!istricmp(here, wanted)) {
      *first = k;
      *end = page_end(k);
      return PAGE_FOUND;
    }
  }
  return PAGE_MISSING;
}

bool page_exists(const char *name) {
  long f, e;
  return find_page(name, &f, &e) == PAGE_FOUND;
}

// ---------------------------------------------------------------- drawing

void text_row(const char *text) {
  cv.y += cv.fonth;
  colour(cv.text);
  zarcon_printxy(0, cv.y, text);
  if (NPC_TextHook) NPC_TextHook(text);
}

// A picture from the pictures directory (and, for backings, "backings/"):
// missing, its first path is shown in red and reported.
BITMAP *picture_or_report(const char *name, bool backing) {
  std::string first = cv.picdir + name;
  BITMAP *b = load_picture(first);
  if (!b && backing) b = load_picture(std::string("backings/") + name);
  if (!b) {
    zarcon_colour(255, 0, 0);
    zarcon_printxy(8, 8, first.c_str());
    colour(cv.text);
    Bug("Could not load image file '%s' in %s\n", first.c_str(), cv.file);
  }
  return b;
}

// The party chooser: the members in blue with their numbers, then "0"
// "No-one"; keys 1-9 pick slots 0-8. Null for nobody.
OBJECT *choose_member() {
  FlushKeys();
  zarcon_colour(0, 0, 160);
  for (int slot = 0; slot < 9 && party; slot++) {
    OBJECT *m = party[slot];
    if (!m) continue;
    cv.y += cv.fonth;
    char num[4];
    std::snprintf(num, sizeof num, "%d", slot + 1);
    zarcon_printxy(0, cv.y, num);
    const char *name = m->personalname && m->personalname[0] ? m->personalname : m->name;
    zarcon_printxy(2 * cv.fonth, cv.y, name ? name : "");
    if (NPC_TextHook) NPC_TextHook((std::string(num) + " " + (name ? name : "")).c_str());
  }
  cv.y += cv.fonth;
  zarcon_printxy(0, cv.y, "0");
  zarcon_printxy(2 * cv.fonth, cv.y, "No-one");
  if (NPC_TextHook) NPC_TextHook("0 No-one");
  colour(cv.text);
  zarcon_mouse(1);
  Show();
  for (;;) {
    if (!media_have_keyboard()) return nullptr;
    if (NPC_ShownHook) NPC_ShownHook();
    int k = WaitForKey();
    if (k == KEY_0) return nullptr;
    if (k >= KEY_1 && k <= KEY_9) return party ? party[k - KEY_1] : nullptr;
  }
}

Flow draw_lines(long first, long end, int depth);

// Sets up a switch to a page that was found; "exit" ends with result 0.
Flow switch_to(Lookup found, long first, long end) {
  if (found == PAGE_EXIT) {
    cv.result = 0;
    return FLOW_END;
  }
  cv.to_first = first;
  cv.to_end = end;
  return FLOW_SWITCH;
}

bool need_arg(const NPC_TAGLINE &t, const char *text) {
  if (t.arg[0]) return true;
  parse_error(text);
  return false;
}

// Reads word n of the line; a missing word is a parse error.
bool need_word(const char *text, int n, char *out) {
  if (NPC_Word(text, n, out) && out[0]) return true;
  parse_error(text);
  return false;
}

// The first word of the argument text (flag names).
std::string first_word(const char *arg) {
  const char *sp = std::strchr(arg, ' ');
  return sp ? std::string(arg, sp) : std::string(arg);
}

// The test of a conditional tag: 1 holds, 0 fails, -1 malformed (reported).
int test_condition(const NPC_TAGLINE &t, const char *text) {
  uint32_t pf = player_flags();
  switch (t.id) {
    case NPC_TAG_IF:
    case NPC_TAG_IFNOT:
    case NPC_TAG_IFLOCAL:
    case NPC_TAG_IFNOTLOCAL: {
      if (!need_arg(t, text)) return -1;
      std::string flag = first_word(t.arg);
      if (t.id == NPC_TAG_IF) return Get_tFlag(flag.c_str()) != 0;
      if (t.id == NPC_TAG_IFNOT) return Get_tFlag(flag.c_str()) == 0;
      int set = NPC_get_lFlag(cv.speaker, flag.c_str(), player);
      return t.id == NPC_TAG_IFLOCAL ? set : !set;
    }
    case NPC_TAG_IFTIME:
    case NPC_TAG_IFNTIME: {
      int from = 0, to = 0;
      if (std::sscanf(t.arg, "%d-%d", &from, &to) != 2 || to < from) {
        Bug(t.id == NPC_TAG_IFTIME ? "Error in if_time command in %s:%d\n" : "Error in if_not_time command in %s:%d\n",
            cv.file, static_cast<int>(cv.line));
        return -1;
      }
      int now = game_hour * 100 + game_minute;
      bool inside = now >= from && now <= to;
      return t.id == NPC_TAG_IFTIME ? inside : !inside;
    }
    // Without a speaker (a book) nobody knows the name; without a player
    // there is no one to be male, female or the hero.
    case NPC_TAG_IFKNOWNAME:
      return cv.speaker && (speaker_flags() & KNOW_NAME);
    case NPC_TAG_IFNKNOWNAME:
      return cv.speaker && !(speaker_flags() & KNOW_NAME);
    case NPC_TAG_IFMALE:
      return player && !(pf & IS_FEMALE);
    case NPC_TAG_IFFEMALE:
      return player && (pf & IS_FEMALE);
    case NPC_TAG_IFHERO:
      return player && (pf & IS_HERO);
    case NPC_TAG_IFNHERO:
      return player && !(pf & IS_HERO);
    default:
      return 0;
  }
}

void add_link(const char *page) {
  if (cv.nlinks >= NPC_MAXLINKS) {
    Bug("Too many links in page '%s' in %s:%d\n", cv.page, cv.file, static_cast<int>(cv.line));
    return;
  }
  Link &l = cv.links[cv.nlinks++];
  l = Link{};
  set_name(l.page, page);
  set_name(l.text, cv.linktext);
}

void karma(const char *arg, int how) {
  int n = std::atoi(arg);
  if (!player || !player->stats) {
    answer(0);
    return;
  }
  if (n == 0) return;
  STATS *st = OB_Own(player, &OBJECT::stats);
  if (how > 0) st->karma += n;
  if (how < 0) st->karma -= n;
  if (how == 0) st->karma = n;
}

NPC_SUBSTCTX subst_context() {
  NPC_SUBSTCTX ctx = {};
  ctx.player = player ? player->personalname : nullptr;
  ctx.speaker = cv.speaker ? cv.speaker->personalname : nullptr;
  ctx.objname = cv.started_by ? cv.started_by->personalname : nullptr;
  ctx.female = (player_flags() & IS_FEMALE) != 0;
  return ctx;
}

Flow handle_tag(const char *text, int depth) {
  NPC_TAGLINE t;
  NPC_ReadTag(text, &t);
  const int line = static_cast<int>(cv.line);

  if (NPC_IsConditional(t.id)) {
    const char *close = std::strchr(text, ']');
    if (!close) {
      Bug("Missing ] in %s:%d\n", cv.file, line);
      return FLOW_ON;
    }
    if (test_condition(t, text) != 1) return FLOW_ON;
    const char *rest = close + 1;
    if (rest[0] == '[') return handle_tag(rest, depth);
    text_row(rest);
    return FLOW_ON;
  }

  char w2[NPC_LINEMAX + 1], w3[NPC_LINEMAX + 1];
  long first = 0, end = 0;
  switch (t.id) {
    case NPC_TAG_NONE:
      parse_error(text);
      break;
    case NPC_TAG_PAGE:
      if (!cv.page[0]) set_name(cv.page, t.arg);
      break;
    case NPC_TAG_ENDPAGE:
      break;
    case NPC_TAG_LINKCOLOUR:
      if (!read_colour(text, &cv.link)) Bug("Colour is not specified properly in %s:%d\n", cv.file, line);
      break;
    case NPC_TAG_LINKOFFSET: {
      const char *eq = std::strchr(text, '=');
      if (!eq)
        Bug("Missing = in %s:%d\n", cv.file, line);
      else
        cv.linkx = std::atoi(eq + 1);
      break;
    }
    case NPC_TAG_FONT:
      if (need_arg(t, text)) set_font(std::atoi(t.arg));
      break;
    case NPC_TAG_COLOUR: {
      if (!read_colour(text, &cv.text)) {
        Bug("Colour is not specified properly in %s:%d\n", cv.file, line);
        break;
      }
      const char *rest = std::strchr(text, ']') + 1;
      if (std::strlen(rest) >= 2) {
        char row[NPC_LINEMAX + 1];
        std::snprintf(row, sizeof row, "%s", rest);
        NPC_SUBSTCTX ctx = subst_context();
        if (NPC_Substitute(row, &ctx) < 0)
          parse_error(text);
        else
          text_row(row);
      }
      break;
    }
    case NPC_TAG_BACKING:
      if (need_arg(t, text))
        if (BITMAP *b = picture_or_report(t.arg, true)) {
          clear_screen();
          blit(b, swapscreen, 0, 0, 0, 0, b->w, b->h);
          destroy_bitmap(b);
        }
      break;
    case NPC_TAG_IMAGE:
      if (need_arg(t, text))
        if (BITMAP *b = picture_or_report(t.arg, false)) {
          draw_sprite(swapscreen, b, (640 - b->w) / 2, 0);
          cv.y = b->h;
          destroy_bitmap(b);
        }
      break;
    case NPC_TAG_DELAY:
      if (need_word(text, 2, w2) && std::atoi(w2) > 0) cv.delay = std::atoi(w2);
      break;
    case NPC_TAG_NEXTPAGE:
      if (need_arg(t, text) && !cv.cont[0]) set_name(cv.cont, t.arg);
      break;
    case NPC_TAG_LEFT:
      if (need_arg(t, text)) set_name(cv.left, t.arg);
      break;
    case NPC_TAG_RIGHT:
      if (need_arg(t, text)) set_name(cv.right, t.arg);
      break;
    case NPC_TAG_ESCPAGE:
      if (need_arg(t, text)) set_name(cv.esc, t.arg);
      break;
    case NPC_TAG_GOTO: {
      if (!need_arg(t, text)) break;
      Lookup found = find_page(t.arg, &first, &end);
      if (found == PAGE_MISSING) {
        Bug("Page not found for [goto=\"%s\"] in %s:%d\n", t.arg, cv.file, line);
        break;
      }
      return switch_to(found, first, end);
    }
    case NPC_TAG_APPEND: {
      if (!need_arg(t, text)) break;
      if (find_page(t.arg, &first, &end) != PAGE_FOUND) {
        Bug("Page not found for [append=\"%s\"] in %s:%d\n", t.arg, cv.file, line);
        break;
      }
      if (depth + 1 > NPC_MAXAPPEND) {
        Bug("Pages appended more than %d deep at [append=\"%s\"] in %s:%d\n", NPC_MAXAPPEND, t.arg, cv.file, line);
        cv.result = 0;
        return FLOW_END;
      }
      Flow f = draw_lines(first, end, depth + 1);
      if (f != FLOW_ON) return f;
      break;
    }
    case NPC_TAG_RANDOMPAGE: {
      char prefix[NPC_LINEMAX + 1], count[NPC_LINEMAX + 1];
      if (!NPC_Word(t.arg, 1, prefix) || !NPC_Word(t.arg, 3, count)) {
        parse_error(text);
        break;
      }
      int n = std::atoi(count);
      if (n <= 0) {
        Bug("Random Page: invalid range in %s:%d\n", cv.file, line);
        break;
      }
      char name[NPC_LINEMAX + 16];
      std::snprintf(name, sizeof name, "%s%02d", prefix, std::rand() % n);
      Lookup found = find_page(name, &first, &end);
      if (found != PAGE_FOUND) {
        Bug("Random Page \"%s\" not found in %s:%d\n", name, cv.file, line);
        break;
      }
      return switch_to(found, first, end);
    }
    case NPC_TAG_LINK:
      set_name(cv.linktext, t.arg);
      break;
    case NPC_TAG_LINKTO:
      if (need_arg(t, text)) add_link(t.arg);
      break;
    case NPC_TAG_ALTLINK:
      if (!cv.nlinks)
        Bug("AltLink before LinkTo in page '%s' in %s:%d\n", cv.page, cv.file, line);
      else
        set_name(cv.links[cv.nlinks - 1].alttext, t.arg);
      break;
    case NPC_TAG_ALTLINKTO:
      if (!cv.nlinks)
        Bug("AltLinkTo before LinkTo in page '%s' in %s:%d\n", cv.page, cv.file, line);
      else if (need_arg(t, text))
        set_name(cv.links[cv.nlinks - 1].altpage, t.arg);
      break;
    case NPC_TAG_ONCE:
      if (!cv.nlinks)
        Bug("[once] before [link_to] in %s:%d, should come afterwards\n", cv.file, line);
      else if (NPC_WasRead(cv.speaker, cv.links[cv.nlinks - 1].page))
        cv.nlinks--;
      break;
    case NPC_TAG_ALWAYS:
      if (!cv.nlinks)
        Bug("[always] before [link_to] in %s:%d, should come afterwards\n", cv.file, line);
      else
        cv.links[cv.nlinks - 1].always = 1;
      break;
    case NPC_TAG_RESETLINKS:
      NPC_ReadWipe(cv.speaker, 0);
      break;
    case NPC_TAG_SET:
    case NPC_TAG_CLEAR:
      if (need_arg(t, text)) Set_tFlag(first_word(t.arg).c_str(), t.id == NPC_TAG_SET);
      break;
    case NPC_TAG_SETLOCAL:
    case NPC_TAG_CLEARLOCAL:
      if (need_arg(t, text)) NPC_set_lFlag(cv.speaker, first_word(t.arg).c_str(), player, t.id == NPC_TAG_SETLOCAL);
      break;
    case NPC_TAG_KNOWNAME:
      if (cv.speaker && cv.speaker->stats && player)
        OB_Own(cv.speaker, &OBJECT::stats)->npcflags |= KNOW_NAME;
      else
        answer(0);
      break;
    case NPC_TAG_ISINPARTY: {
      int in = 0;
      for (int k = 0; cv.speaker && party && k < MAX_PARTY; k++)
        if (party[k] == cv.speaker) in = 1;
      answer(in);
      break;
    }
    case NPC_TAG_AMCARRYING: {
      if (!need_word(text, 2, w2)) break;
      int has = 0;
      for (OBJECT *o = player ? player->pocket : nullptr; o; o = o->next)
        if ((o->flags & IS_ON) && !istricmp(o->name, w2)) has = 1;
      answer(has);
      break;
    }
    case NPC_TAG_ARETHERE:
    case NPC_TAG_TAKE:
    case NPC_TAG_GIVE:
    case NPC_TAG_REMOVE:
    case NPC_TAG_CREATE: {
      if (!need_word(text, 2, w2) || !need_word(text, 3, w3)) break;
      int n = std::atoi(w2);
      bool needs_speaker = t.id == NPC_TAG_TAKE || t.id == NPC_TAG_GIVE;
      if (!player || (needs_speaker && !cv.speaker)) {
        answer(0);
        break;
      }
      switch (t.id) {
        case NPC_TAG_ARETHERE: answer(SumObjects(player->pocket, w3, 0) >= n); break;
        case NPC_TAG_TAKE: answer(MoveQuantity(player, cv.speaker, w3, n)); break;
        case NPC_TAG_GIVE: answer(MoveQuantity(cv.speaker, player, w3, n)); break;
        case NPC_TAG_REMOVE: answer(TakeQuantity(player, w3, n)); break;
        default: {
          int t = getnum4char(w3);
          if (t >= 0 && !(CHlist[t].flags & IS_QUANTITY) && n > NPC_MAXCREATE) {
            Bug("create: %d %s in '%s:%d' is more than %d; %d are made\n", n, w3, cv.file,
                static_cast<int>(cv.line), NPC_MAXCREATE, NPC_MAXCREATE);
            n = NPC_MAXCREATE;
          }
          AddQuantity(player, w3, n);
          break;
        }
      }
      break;
    }
    case NPC_TAG_ADDKARMA:
      if (need_arg(t, text)) karma(t.arg, 1);
      break;
    case NPC_TAG_SUBKARMA:
      if (need_arg(t, text)) karma(t.arg, -1);
      break;
    case NPC_TAG_SETKARMA:
      if (need_arg(t, text)) karma(t.arg, 0);
      break;
    case NPC_TAG_ISONSCREEN:
      if (need_arg(t, text)) answer(IsOnscreen(t.arg));
      break;
    case NPC_TAG_CHOOSEMEMBER: {
      if (!need_arg(t, text)) break;
      OBJECT *m = choose_member();
      answer(m != nullptr);
      if (!m) break;
      victim = m;
      Lookup found = find_page(t.arg, &first, &end);
      if (found == PAGE_MISSING) {
        Bug("Failed switch to page '%s' in page %s at '%s:%d'\n", t.arg, cv.page, cv.file, line);
        break;
      }
      return switch_to(found, first, end);
    }
    case NPC_TAG_CALL: {
      if (!need_arg(t, text)) break;
      OBJECT *regs[4];
      VM_SaveRegs(regs);
      ilog_quiet("Calling %s\n", t.arg);
      CallVM(t.arg);
      VM_RestoreRegs(regs);
      break;
    }
    case NPC_TAG_ONEXITCALL:
      if (need_arg(t, text)) set_name(cv.onexit, t.arg);
      break;
    default:
      break;
  }
  return FLOW_ON;
}

Flow draw_lines(long first, long end, int depth) {
  NPC_SUBSTCTX ctx = subst_context();
  for (long k = first; k <= end && k < cv.tf.lines; k++) {
    cv.line = k;
    char text[NPC_LINEMAX + 1];
    std::snprintf(text, sizeof text, "%s", cv.tf.line[k]);
    int settled = NPC_Substitute(text, &ctx);
    if (settled < 0) {
      parse_error(cv.tf.line[k]);
      continue;
    }
    if (!settled) Bug("Text substitution does not settle in %s:%d\n", cv.file, static_cast<int>(k));
    Flow f = FLOW_ON;
    if (is_tag(text))
      f = handle_tag(text, depth);
    else
      text_row(text);
    if (f != FLOW_ON) return f;
  }
  return FLOW_ON;
}

bool was_chosen(const char *page) {
  for (const std::string &c : cv.chosen)
    if (!istricmp(c.c_str(), page)) return true;
  return false;
}

void add_chosen(const char *page) {
  if (page && page[0] && !was_chosen(page)) cv.chosen.push_back(page);
}

void button(BITMAP *pic, int x, int y, int id) {
  if (!pic) return;
  draw_sprite(swapscreen, pic, x, y);
  AddMouseRange(id, x, y, pic->w, pic->h);
}

bool is_exit(const char *page) { return !istricmp(page, "exit"); }

// After the page's lines: the links not yet chosen, the delay, the buttons
// and the no-links notice; then the page goes on screen.
void finish_page(long end) {
  int kept = 0;
  for (int i = 0; i < cv.nlinks; i++)
    if (cv.links[i].always || !was_chosen(cv.links[i].page)) cv.links[kept++] = cv.links[i];
  cv.nlinks = kept;

  colour(cv.link);
  cv.y += cv.fonth;
  for (int i = 0; i < cv.nlinks; i++) {
    Link &l = cv.links[i];
    l.shown = l.alttext[0] && NPC_WasRead(cv.speaker, l.page) ? l.alttext : l.text;
    char num[4];
    std::snprintf(num, sizeof num, "%d", link_number(i));
    zarcon_printxy(cv.linkx, cv.y, num);
    zarcon_printxy(cv.linkx + 2 * cv.fonth, cv.y, l.shown);
    int id = link_key(i);
    AddMouseRange(id, cv.linkx, cv.y, cv.fonth * (2 + static_cast<int>(std::strlen(l.shown))), cv.fonth);
    SetRangePointer(id, 1);
    if (NPC_LinkHook) NPC_LinkHook(link_number(i), l.shown);
    cv.y += cv.fonth;
  }

  if (cv.delay > 0) {
    zarcon_mouse(1);
    Show();
    std::this_thread::sleep_for(std::chrono::seconds(cv.delay));
    FlushKeys();
  }

  colour(cv.text);
  if (cv.cont[0]) button(is_exit(cv.cont) ? pic_tick : pic_right, 580, 440, is_exit(cv.cont) ? ID_CONTINUE_EXIT : ID_RIGHT);
  if (cv.left[0]) button(pic_left, 8, 440, ID_LEFT);
  // The tick of a right target "exit" answers as the right arrow, which
  // follows that target and so ends the conversation normally.
  if (cv.right[0]) button(is_exit(cv.right) ? pic_tick : pic_right, 580, 440, ID_RIGHT);

  if (!cv.cont[0] && !cv.nlinks && !cv.left[0] && !cv.right[0]) {
    zarcon_font(0);
    zarcon_colour(255, 0, 0);
    zarcon_printxy(16, cv.y, "No links on this page.  Press a key.");
    set_font(cv.fontno);
    colour(cv.text);
    Bug("No links for page '%s' in '%s:%d'\n", cv.page, cv.file, static_cast<int>(end));
    set_name(cv.cont, "exit");
    cv.result = 0;
  }
  zarcon_mouse(1);
  Show();
}

void begin_page(long first) {
  ClearMouseRanges();
  zarcon_mouse(0);
  cv.y = cv.margin;
  cv.page[0] = cv.cont[0] = cv.left[0] = cv.right[0] = 0;
  cv.delay = 0;
  cv.nlinks = 0;
  cv.linktext[0] = 0;
  if (NPC_PageHook) {
    NPC_TAGLINE t;
    NPC_ReadTag(cv.tf.line[first], &t);
    NPC_PageHook(t.arg);
  }
}

// Draws a page, following the switches its tags make; first and end become
// the page that ends up on screen. FLOW_ON: it is shown and waits for input.
Flow draw_page(long &first, long &end) {
  for (;;) {
    begin_page(first);
    Flow f = draw_lines(first, end, 0);
    if (f == FLOW_END) return FLOW_END;
    if (f == FLOW_ON) {
      finish_page(end);
      return FLOW_ON;
    }
    if (++cv.switches > NPC_MAXSWITCHES) {
      Bug("More than %d page switches without input at page '%s' in %s:%d\n", NPC_MAXSWITCHES, cv.page, cv.file,
          static_cast<int>(cv.line));
      cv.result = 0;
      return FLOW_END;
    }
    clear_screen();
    first = cv.to_first;
    end = cv.to_end;
  }
}

// Waits for a choice. FLOW_SWITCH: draw cv.to_first..cv.to_end next.
Flow read_input(long cur_first, long cur_end) {
  for (;;) {
    FlushKeys();
    // Told after the queue was emptied: a key pressed once this is heard is
    // never thrown away.
    if (NPC_ShownHook) NPC_ShownHook();
    if (!media_have_keyboard()) {
      Bug("Conversation '%s' ended: there is no keyboard to read\n", cv.file);
      cv.result = 0;
      return FLOW_END;
    }
    int k = WaitForKey();
    if (k == KEY_F10) {
      BMPshot();
      continue;
    }
    if (k == KEY_SHIFT_PAUSE) quil_panic("User Break", "User requested emergency quit");
    if (k == ID_CLICK) {
      k = MouseID;
      WaitForMouseRelease();
    }
    if (k == KEY_ESC) {
      ilog_quiet("esclink='%s'\n", cv.esc);
      if (!cv.esc[0]) return FLOW_END;
      if (!istricmp(cv.esc, "disabled")) continue;
      set_name(cv.cont, cv.esc);
    }
    if (k == ID_LEFT && cv.left[0]) set_name(cv.cont, cv.left);
    if (k == ID_RIGHT && cv.right[0]) set_name(cv.cont, cv.right);

    long first = 0, end = 0;
    if (cv.cont[0]) {
      Lookup found = find_page(cv.cont, &first, &end);
      if (found == PAGE_EXIT) return FLOW_END;
      if (found == PAGE_MISSING) {
        Bug("Failed switch to page '%s' in page %s at '%s:%d'\n", cv.cont, cv.page, cv.file,
            static_cast<int>(cur_first));
        first = cur_first;
        end = cur_end;
      }
      cv.to_first = first;
      cv.to_end = end;
      return FLOW_SWITCH;
    }

    int i = link_for_key(k);
    if (i < 0 || i >= cv.nlinks) continue;
    Link &l = cv.links[i];
    const char *target = l.altpage[0] && NPC_WasRead(cv.speaker, l.page) ? l.altpage : l.page;
    // The page followed is what is remembered: after an alternative page the
    // link's own page is not among the chosen, and the link stays listed.
    NPC_BeenRead(cv.speaker, target, player);
    add_chosen(target);
    if (NPC_ChoiceHook) NPC_ChoiceHook(link_number(i), l.shown ? l.shown : l.text, target);
    Lookup found = find_page(target, &first, &end);
    if (found == PAGE_EXIT) return FLOW_END;
    if (found == PAGE_MISSING) {
      Bug("Conversation: broken link.  Could not find page '%s' in file '%s'\n", target, cv.file);
      cv.result = 0;
      return FLOW_END;
    }
    cv.to_first = first;
    cv.to_end = end;
    return FLOW_SWITCH;
  }
}

}  // namespace

int NPC_Converse(const char *file, const char *page) {
  char path[IFILE_PATHMAX];
  if (!file || std::strlen(file) >= IFILE_PATHMAX || !loadfile(file, path)) {
    Bug("Conversation file '%s' not found\n", file ? file : "(null)");
    return 0;
  }

  load_buttons();
  zarcon_mouse(1);
  SaveRanges();
  FONT *saved_font = curfont;
  cv.fontno = speechfont;
  cv.fonth = zarcon_font(speechfont);
  cv.margin = cv.fonth & ~7;

  cv.started_by = current_object;
  cv.speaker = current_object;
  if (cv.speaker && cv.speaker->stats && (cv.speaker->stats->npcflags & IS_SYMLINK) && cv.speaker->stats->owner)
    cv.speaker = cv.speaker->stats->owner;
  cv.text = {255, 255, 255};
  cv.link = {0, 0, 160};
  cv.linkx = 0;
  cv.esc[0] = cv.onexit[0] = 0;
  cv.delay = 0;
  cv.result = 1;
  cv.switches = 0;
  set_name(cv.page, "");
  std::snprintf(cv.file, sizeof cv.file, "%s", file);
  const char *slash = std::strrchr(file, '/');
  cv.picdir = slash ? std::string(file, slash) + "/pics/" : std::string("pics/");
  zarcon_savecol();
  TF_init(&cv.tf);
  TF_load(&cv.tf, file);
  cv.chosen.clear();
  // Saved without the pointer, so that putting the screen back leaves none behind.
  zarcon_mouse(0);
  SaveScreen();
  clear_screen();

  const char *start = page;
  if (!start) {
    start = "start";
    if (cv.speaker && (speaker_flags() & KNOW_NAME)) {
      if (page_exists("startname")) start = "startname";
      if (page_exists("start_name")) start = "start_name";
    }
  }
  FlushKeys();

  long first = 0, end = 0;
  Lookup found = find_page(start, &first, &end);
  Flow f = FLOW_END;
  if (found == PAGE_FOUND) {
    f = draw_page(first, end);
  } else if (found == PAGE_MISSING) {
    Bug("Conversation: no page '%s' to start from in file '%s'\n", start, cv.file);
    cv.result = 0;
  }
  while (f == FLOW_ON) {
    f = read_input(first, end);
    if (f != FLOW_SWITCH) break;
    cv.switches = 0;
    clear_screen();
    first = cv.to_first;
    end = cv.to_end;
    f = draw_page(first, end);
  }

  FlushKeys();
  TF_term(&cv.tf);
  zarcon_mouse(0);
  RestoreScreen();
  zarcon_mouse(1);
  zarcon_loadcol();
  curfont = saved_font;
  if (cv.onexit[0]) {
    OBJECT *regs[4];
    VM_SaveRegs(regs);
    ilog_quiet("Calling %s at exit:\n", cv.onexit);
    CallVM(cv.onexit);
    VM_RestoreRegs(regs);
  }
  RestoreRanges();
  cv.chosen.clear();
  return cv.result;
}
