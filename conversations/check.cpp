// A conversation file read through once, every tag line as the runner reads
// it, so that a checking tool learns of a broken link or a malformed tag
// without a player having to walk down that path.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "conversations/conversations.h"
#include "core/settings.h"

namespace {

// Page names as the runner compares them: cut to NPC_NAMELEN, case ignored.
std::string page_key(const char *name) {
  std::string s(name, strnlen(name, NPC_NAMELEN));
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A target built by substitution (a player's name, a decoded word) is only
// known while the conversation runs.
bool substituted(const char *name) { return std::strchr(name, '$') || std::strchr(name, '{'); }

bool colour_ok(const char *text) {
  const char *hash = std::strchr(text, '#');
  if (!hash || !std::strchr(text, ']')) return false;
  char *end = nullptr;
  std::strtol(hash + 1, &end, 16);
  return end != hash + 1;
}

struct Checker {
  Checker(const char *f, const std::function<void(long, const std::string &)> &r) : file(f), report(r) {}
  const char *file;
  const std::function<void(long, const std::string &)> &report;
  TEXTFILE tf{};
  std::set<std::string> pages;
  std::string picdir;
  std::string page;  // the page being read, for messages
  int links = 0;     // links of that page so far
  long line = 0;

  void say(const char *fmt, const char *a = "", const char *b = "") {
    char text[2 * NPC_LINEMAX + 256];
    std::snprintf(text, sizeof text, fmt, a, b);
    report(line, text);
  }
  void parse_error(const char *text) { say("Parse error in file '%s': >>%s", file, text); }

  bool has_page(const char *name) { return !istricmp(name, "exit") || substituted(name) || pages.count(page_key(name)); }

  bool need_arg(const NPC_TAGLINE &t, const char *text) {
    if (t.arg[0]) return true;
    parse_error(text);
    return false;
  }
  bool need_word(const char *text, int n) {
    char w[NPC_LINEMAX + 1];
    if (NPC_Word(text, n, w) && w[0]) return true;
    parse_error(text);
    return false;
  }

  void switch_target(const char *target) {
    if (!has_page(target)) say("Failed switch to page '%s' in page %s", target, page.c_str());
  }

  void picture(const char *name, bool backing) {
    char path[IFILE_PATHMAX];
    std::string first = picdir + name;
    if (first.size() < IFILE_PATHMAX && loadfile(first.c_str(), path)) return;
    std::string other = std::string("backings/") + name;
    if (backing && other.size() < IFILE_PATHMAX && loadfile(other.c_str(), path)) return;
    say("Could not load image file '%s'", first.c_str());
  }

  void tag(const char *text) {
    NPC_TAGLINE t;
    NPC_ReadTag(text, &t);
    if (NPC_IsConditional(t.id)) {
      const char *close = std::strchr(text, ']');
      if (!close) return say("Missing ]");
      condition(t, text);
      if (close[1] == '[') tag(close + 1);
      return;
    }
    switch (t.id) {
      case NPC_TAG_NONE: parse_error(text); break;
      case NPC_TAG_PAGE:
        page = t.arg;
        links = 0;
        break;
      case NPC_TAG_LINKCOLOUR:
      case NPC_TAG_COLOUR:
        if (!colour_ok(text)) say("Colour is not specified properly");
        break;
      case NPC_TAG_LINKOFFSET:
        if (!std::strchr(text, '=')) say("Missing =");
        break;
      case NPC_TAG_FONT:
      case NPC_TAG_SET:
      case NPC_TAG_CLEAR:
      case NPC_TAG_SETLOCAL:
      case NPC_TAG_CLEARLOCAL:
      case NPC_TAG_ADDKARMA:
      case NPC_TAG_SUBKARMA:
      case NPC_TAG_SETKARMA:
      case NPC_TAG_ISONSCREEN:
      case NPC_TAG_CALL:
      case NPC_TAG_ONEXITCALL: need_arg(t, text); break;
      case NPC_TAG_BACKING:
      case NPC_TAG_IMAGE:
        if (need_arg(t, text)) picture(t.arg, t.id == NPC_TAG_BACKING);
        break;
      case NPC_TAG_DELAY:
      case NPC_TAG_AMCARRYING: need_word(text, 2); break;
      case NPC_TAG_ARETHERE:
      case NPC_TAG_TAKE:
      case NPC_TAG_GIVE:
      case NPC_TAG_REMOVE:
      case NPC_TAG_CREATE:
        if (need_word(text, 2)) need_word(text, 3);
        break;
      case NPC_TAG_NEXTPAGE:
      case NPC_TAG_LEFT:
      case NPC_TAG_RIGHT:
      case NPC_TAG_ESCPAGE:
      case NPC_TAG_CHOOSEMEMBER:
        if (need_arg(t, text)) switch_target(t.arg);
        break;
      case NPC_TAG_GOTO:
        if (need_arg(t, text) && !has_page(t.arg)) say("Page not found for [goto=\"%s\"]", t.arg);
        break;
      case NPC_TAG_APPEND:
        if (need_arg(t, text) && (!has_page(t.arg) || !istricmp(t.arg, "exit")))
          say("Page not found for [append=\"%s\"]", t.arg);
        break;
      case NPC_TAG_RANDOMPAGE: random_page(t, text); break;
      case NPC_TAG_LINKTO:
        if (!need_arg(t, text)) break;
        if (links >= NPC_MAXLINKS)
          say("Too many links in page '%s'", page.c_str());
        else
          links++;
        if (!has_page(t.arg)) say("Conversation: broken link.  Could not find page '%s' in file '%s'", t.arg, file);
        break;
      case NPC_TAG_ALTLINK:
        if (!links) say("AltLink before LinkTo in page '%s'", page.c_str());
        break;
      case NPC_TAG_ALTLINKTO:
        if (!links)
          say("AltLinkTo before LinkTo in page '%s'", page.c_str());
        else if (need_arg(t, text) && !has_page(t.arg))
          say("Conversation: broken link.  Could not find page '%s' in file '%s'", t.arg, file);
        break;
      case NPC_TAG_ONCE:
        if (!links) say("[once] before [link_to], should come afterwards");
        break;
      case NPC_TAG_ALWAYS:
        if (!links) say("[always] before [link_to], should come afterwards");
        break;
      default: break;
    }
  }

  void condition(const NPC_TAGLINE &t, const char *text) {
    switch (t.id) {
      case NPC_TAG_IF:
      case NPC_TAG_IFNOT:
      case NPC_TAG_IFLOCAL:
      case NPC_TAG_IFNOTLOCAL: need_arg(t, text); break;
      case NPC_TAG_IFTIME:
      case NPC_TAG_IFNTIME: {
        int from = 0, to = 0;
        if (std::sscanf(t.arg, "%d-%d", &from, &to) != 2 || to < from)
          say(t.id == NPC_TAG_IFTIME ? "Error in if_time command" : "Error in if_not_time command");
        break;
      }
      default: break;
    }
  }

  void random_page(const NPC_TAGLINE &t, const char *text) {
    char prefix[NPC_LINEMAX + 1], count[NPC_LINEMAX + 1];
    if (!NPC_Word(t.arg, 1, prefix) || !NPC_Word(t.arg, 3, count)) return parse_error(text);
    int n = std::atoi(count);
    if (n <= 0) return say("Random Page: invalid range");
    // Every page the dice may pick must be there, as far as two digits go.
    for (int k = 0; k < n && k < 100; k++) {
      char name[NPC_LINEMAX + 16];
      std::snprintf(name, sizeof name, "%s%02d", prefix, k);
      if (!has_page(name) || !istricmp(name, "exit")) say("Random Page \"%s\" not found", name);
    }
  }

  void run() {
    NPC_TAGLINE t;
    for (long k = 0; k < tf.lines; k++) {
      if (tf.line[k][0] != '[') continue;
      NPC_ReadTag(tf.line[k], &t);
      if (t.id == NPC_TAG_PAGE) pages.insert(page_key(t.arg));
    }
    line = -1;
    if (!pages.count("start")) say("Conversation: no page '%s' to start from in file '%s'", "start", file);
    for (long k = 0; k < tf.lines; k++) {
      line = k;
      char text[NPC_LINEMAX + 1];
      std::snprintf(text, sizeof text, "%s", tf.line[k]);
      if (text[0] == '[') tag(text);
    }
  }
};

}  // namespace

int NPC_Check(const char *file, const std::function<void(long line, const std::string &message)> &report) {
  char path[IFILE_PATHMAX];
  if (!file || std::strlen(file) >= IFILE_PATHMAX || !loadfile(file, path)) {
    char text[IFILE_PATHMAX + 64];
    std::snprintf(text, sizeof text, "Conversation file '%s' not found", file ? file : "(null)");
    report(-1, text);
    return 0;
  }
  Checker c(file, report);
  const char *slash = std::strrchr(file, '/');
  c.picdir = slash ? std::string(file, slash) + "/pics/" : std::string("pics/");
  TF_init(&c.tf);
  TF_load(&c.tf, file);
  c.run();
  TF_term(&c.tf);
  return 1;
}
