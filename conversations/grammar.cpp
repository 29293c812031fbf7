// The conversation file grammar: the tag table, the tag reader, words of a
// line and the text substitutions. Pure functions of the line and the
// context they are given (plus the word tables and the censor option), so
// they can be tried line by line without running a conversation.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "conversations/conversations.h"
#include "core/settings.h"
#include "resources/resources.h"

// Every spelling of every tag. The runner and the tests look tags up here,
// and nothing else knows the spellings.
const NPC_TAGNAME npc_tagnames[] = {
    {"page", NPC_TAG_PAGE},
    {"page=", NPC_TAG_PAGE},
    {"endpage", NPC_TAG_ENDPAGE},
    {"link_colour=", NPC_TAG_LINKCOLOUR},
    {"link_color=", NPC_TAG_LINKCOLOUR},
    {"linkcolour=", NPC_TAG_LINKCOLOUR},
    {"linkcolor=", NPC_TAG_LINKCOLOUR},
    {"links=", NPC_TAG_LINKCOLOUR},
    {"link_offset=", NPC_TAG_LINKOFFSET},
    {"linkoffset=", NPC_TAG_LINKOFFSET},
    {"link_x=", NPC_TAG_LINKOFFSET},
    {"linkx=", NPC_TAG_LINKOFFSET},
    {"font", NPC_TAG_FONT},
    {"font=", NPC_TAG_FONT},
    {"colour=", NPC_TAG_COLOUR},
    {"color=", NPC_TAG_COLOUR},
    {"backing", NPC_TAG_BACKING},
    {"backing=", NPC_TAG_BACKING},
    {"image", NPC_TAG_IMAGE},
    {"image=", NPC_TAG_IMAGE},
    {"delay", NPC_TAG_DELAY},
    {"nextpage", NPC_TAG_NEXTPAGE},
    {"nextpage=", NPC_TAG_NEXTPAGE},
    {"left", NPC_TAG_LEFT},
    {"left=", NPC_TAG_LEFT},
    {"right", NPC_TAG_RIGHT},
    {"right=", NPC_TAG_RIGHT},
    {"escpage", NPC_TAG_ESCPAGE},
    {"escpage=", NPC_TAG_ESCPAGE},
    {"esc", NPC_TAG_ESCPAGE},
    {"esc=", NPC_TAG_ESCPAGE},
    {"goto", NPC_TAG_GOTO},
    {"goto=", NPC_TAG_GOTO},
    {"append", NPC_TAG_APPEND},
    {"append=", NPC_TAG_APPEND},
    {"random_page", NPC_TAG_RANDOMPAGE},
    {"random_page=", NPC_TAG_RANDOMPAGE},
    {"link", NPC_TAG_LINK},
    {"link=", NPC_TAG_LINK},
    {"linkto", NPC_TAG_LINKTO},
    {"linkto=", NPC_TAG_LINKTO},
    {"alt_link", NPC_TAG_ALTLINK},
    {"alt_link=", NPC_TAG_ALTLINK},
    {"altlink", NPC_TAG_ALTLINK},
    {"altlink=", NPC_TAG_ALTLINK},
    {"alt_linkto", NPC_TAG_ALTLINKTO},
    {"alt_linkto=", NPC_TAG_ALTLINKTO},
    {"altlinkto", NPC_TAG_ALTLINKTO},
    {"altlinkto=", NPC_TAG_ALTLINKTO},
    {"once", NPC_TAG_ONCE},
    {"always", NPC_TAG_ALWAYS},
    {"resetlinks", NPC_TAG_RESETLINKS},
    {"reset_links", NPC_TAG_RESETLINKS},
    {"set", NPC_TAG_SET},
    {"clr", NPC_TAG_CLEAR},
    {"clear", NPC_TAG_CLEAR},
    {"if", NPC_TAG_IF},
    {"if_not", NPC_TAG_IFNOT},
    {"set_local", NPC_TAG_SETLOCAL},
    {"set_personal_flag", NPC_TAG_SETLOCAL},
    {"set_pflag", NPC_TAG_SETLOCAL},
    {"clr_local", NPC_TAG_CLEARLOCAL},
    {"clear_local", NPC_TAG_CLEARLOCAL},
    {"clear_personal_flag", NPC_TAG_CLEARLOCAL},
    {"clear_pflag", NPC_TAG_CLEARLOCAL},
    {"clr_personal_flag", NPC_TAG_CLEARLOCAL},
    {"clr_pflag", NPC_TAG_CLEARLOCAL},
    {"if_local", NPC_TAG_IFLOCAL},
    {"if_pflag", NPC_TAG_IFLOCAL},
    {"ifpflag", NPC_TAG_IFLOCAL},
    {"if_personal_flag", NPC_TAG_IFLOCAL},
    {"ifpersonalflag", NPC_TAG_IFLOCAL},
    {"if_not_local", NPC_TAG_IFNOTLOCAL},
    {"if_npflag", NPC_TAG_IFNOTLOCAL},
    {"ifnpflag", NPC_TAG_IFNOTLOCAL},
    {"if_not_pflag", NPC_TAG_IFNOTLOCAL},
    {"ifnotpflag", NPC_TAG_IFNOTLOCAL},
    {"if_not_personal_flag", NPC_TAG_IFNOTLOCAL},
    {"ifnotpersonalflag", NPC_TAG_IFNOTLOCAL},
    {"iftime", NPC_TAG_IFTIME},
    {"if_time", NPC_TAG_IFTIME},
    {"iftime=", NPC_TAG_IFTIME},
    {"if_time=", NPC_TAG_IFTIME},
    {"iftimeis", NPC_TAG_IFTIME},
    {"if_time_is", NPC_TAG_IFTIME},
    {"ifntime", NPC_TAG_IFNTIME},
    {"if_not_time", NPC_TAG_IFNTIME},
    {"ifntime=", NPC_TAG_IFNTIME},
    {"if_not_time=", NPC_TAG_IFNTIME},
    {"ifntimeis", NPC_TAG_IFNTIME},
    {"if_not_time_is", NPC_TAG_IFNTIME},
    {"knowname", NPC_TAG_KNOWNAME},
    {"know_name", NPC_TAG_KNOWNAME},
    {"learnname", NPC_TAG_KNOWNAME},
    {"learn_name", NPC_TAG_KNOWNAME},
    {"ifknowname", NPC_TAG_IFKNOWNAME},
    {"if_know_name", NPC_TAG_IFKNOWNAME},
    {"if_knowname", NPC_TAG_IFKNOWNAME},
    {"ifnknowname", NPC_TAG_IFNKNOWNAME},
    {"if_not_know_name", NPC_TAG_IFNKNOWNAME},
    {"if_not_knowname", NPC_TAG_IFNKNOWNAME},
    {"if_nknowname", NPC_TAG_IFNKNOWNAME},
    {"ifplayermale", NPC_TAG_IFMALE},
    {"if_player_male", NPC_TAG_IFMALE},
    {"if_male", NPC_TAG_IFMALE},
    {"ifplayerfemale", NPC_TAG_IFFEMALE},
    {"if_player_female", NPC_TAG_IFFEMALE},
    {"if_female", NPC_TAG_IFFEMALE},
    {"ifplayerhero", NPC_TAG_IFHERO},
    {"if_player_hero", NPC_TAG_IFHERO},
    {"if_hero", NPC_TAG_IFHERO},
    {"ifnplayerhero", NPC_TAG_IFNHERO},
    {"if_not_player_hero", NPC_TAG_IFNHERO},
    {"if_not_hero", NPC_TAG_IFNHERO},
    {"is_in_party", NPC_TAG_ISINPARTY},
    {"is_in_party?", NPC_TAG_ISINPARTY},
    {"in_party", NPC_TAG_ISINPARTY},
    {"in_party?", NPC_TAG_ISINPARTY},
    {"am_carrying", NPC_TAG_AMCARRYING},
    {"is_carrying", NPC_TAG_AMCARRYING},
    {"is_in_pocket", NPC_TAG_AMCARRYING},
    {"are_there", NPC_TAG_ARETHERE},
    {"take", NPC_TAG_TAKE},
    {"give", NPC_TAG_GIVE},
    {"remove", NPC_TAG_REMOVE},
    {"destroy", NPC_TAG_REMOVE},
    {"create", NPC_TAG_CREATE},
    {"add_karma", NPC_TAG_ADDKARMA},
    {"add_karma=", NPC_TAG_ADDKARMA},
    {"addkarma", NPC_TAG_ADDKARMA},
    {"addkarma=", NPC_TAG_ADDKARMA},
    {"sub_karma", NPC_TAG_SUBKARMA},
    {"sub_karma=", NPC_TAG_SUBKARMA},
    {"subkarma", NPC_TAG_SUBKARMA},
    {"subkarma=", NPC_TAG_SUBKARMA},
    {"set_karma", NPC_TAG_SETKARMA},
    {"set_karma=", NPC_TAG_SETKARMA},
    {"setkarma", NPC_TAG_SETKARMA},
    {"setkarma=", NPC_TAG_SETKARMA},
    {"is_onscreen", NPC_TAG_ISONSCREEN},
    {"is_on_screen", NPC_TAG_ISONSCREEN},
    {"isonscreen", NPC_TAG_ISONSCREEN},
    {"choosemember", NPC_TAG_CHOOSEMEMBER},
    {"choose_member", NPC_TAG_CHOOSEMEMBER},
    {"chooseparty", NPC_TAG_CHOOSEMEMBER},
    {"choose_party", NPC_TAG_CHOOSEMEMBER},
    {"call", NPC_TAG_CALL},
    {"call=", NPC_TAG_CALL},
    {"callvrm", NPC_TAG_CALL},
    {"callvrm=", NPC_TAG_CALL},
    {"call_vrm", NPC_TAG_CALL},
    {"call_vrm=", NPC_TAG_CALL},
    {"on_exit_call", NPC_TAG_ONEXITCALL},
    {"on_exit_call=", NPC_TAG_ONEXITCALL},
    {"at_exit_call", NPC_TAG_ONEXITCALL},
    {"at_exit_call=", NPC_TAG_ONEXITCALL},
    {"call_at_exit", NPC_TAG_ONEXITCALL},
    {"call_at_exit=", NPC_TAG_ONEXITCALL},
    {"call_on_exit", NPC_TAG_ONEXITCALL},
    {"call_on_exit=", NPC_TAG_ONEXITCALL},
    {"at_exit_callvrm", NPC_TAG_ONEXITCALL},
    {"at_exit_callvrm=", NPC_TAG_ONEXITCALL},
    {"at_exit_call_vrm", NPC_TAG_ONEXITCALL},
    {"at_exit_call_vrm=", NPC_TAG_ONEXITCALL},
    {"on_exit_callvrm", NPC_TAG_ONEXITCALL},
    {"on_exit_callvrm=", NPC_TAG_ONEXITCALL},
    {"on_exit_call_vrm", NPC_TAG_ONEXITCALL},
    {"on_exit_call_vrm=", NPC_TAG_ONEXITCALL},
};
const int npc_tagnames_count = sizeof npc_tagnames / sizeof npc_tagnames[0];

NPC_TAGID NPC_TagId(const char *name) {
  if (!name) return NPC_TAG_NONE;
  for (const NPC_TAGNAME &t : npc_tagnames)
    if (!istricmp(t.name, name)) return t.id;
  return NPC_TAG_NONE;
}

namespace {

// Copies at most NPC_LINEMAX bytes of src into a buffer of NPC_LINEMAX + 1.
void copy_line(char *dst, const char *src) {
  size_t n = std::strlen(src);
  if (n > NPC_LINEMAX) n = NPC_LINEMAX;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace

void NPC_ReadTag(const char *line, NPC_TAGLINE *out) {
  char copy[NPC_LINEMAX + 1];
  copy_line(copy, line ? line : "");
  for (char *c = copy; *c; c++)
    if (*c == '[' || *c == ']' || *c == '"' || *c == '\n' || *c == '\r') *c = ' ';
  strstrip(copy);
  char *space = std::strchr(copy, ' ');
  const char *arg = "";
  if (space) {
    *space = 0;
    arg = space + 1;
    while (*arg == ' ') arg++;
  }
  std::strcpy(out->name, copy);
  std::strcpy(out->arg, arg);
  out->id = NPC_TagId(out->name);
}

int NPC_Word(const char *line, int n, char *out) {
  out[0] = 0;
  if (!line || n < 1) return 0;
  const char *p = line;
  for (int k = 1;; k++) {
    while (*p && isxspace(static_cast<unsigned char>(*p))) p++;
    if (!*p) return 0;
    const char *start = p;
    while (*p && !isxspace(static_cast<unsigned char>(*p))) p++;
    if (k == n) {
      size_t len = 0;
      for (const char *c = start; c < p && len < NPC_LINEMAX; c++)
        if (*c != ']' && *c != '"') out[len++] = *c;
      out[len] = 0;
      return 1;
    }
  }
}

namespace {

// The censor table: each word and its mask of the same length, the
// capitalised form first.
struct CensorPair {
  const char *word;
  const char *mask;
};
constexpr CensorPair censor_table[] = {
    {"Fuck", "F***"},       {"fuck", "f***"},       {"Shit", "S***"},   {"shit", "s***"},
    {"Cunt", "C***"},       {"cunt", "c***"},       {"Bugger", "B*****"}, {"bugger", "b*****"},
    {"Bastard", "B******"}, {"bastard", "b******"},
};

const char *name_or_none(const char *name) { return name && *name ? name : "NoName"; }

// Puts a pass's new line in place, cut to the buffer (reported in *fault).
int store(char *line, std::string out, int *fault) {
  if (out.size() > NPC_LINEMAX) {
    out.resize(NPC_LINEMAX);
    *fault = NPC_SUBST_TOOLONG;
  }
  std::strcpy(line, out.c_str());
  return 1;
}

}  // namespace

void NPC_Censor(char *line) {
  for (const CensorPair &c : censor_table) {
    size_t len = std::strlen(c.word);
    for (char *p = std::strstr(line, c.word); p; p = std::strstr(p + len, c.word))
      std::memcpy(p, c.mask, len);
  }
}

// One pass of the substitutions (the censor first, when it is on). The first
// "$" of the line, or failing that the first "{", marks a token; the token
// text runs from there to the end of the line with every "}" read as a space
// and, when it holds a double quote, up to the last one (a quoted token).
// The token is its first word; a closing ".", "?", "!" or other punctuation
// is kept behind the value, and "'s" likewise.
int NPC_SubstitutePass(char *line, const NPC_SUBSTCTX *ctx, int *fault) {
  int changed = 0;
  if (enable_censorware) {
    std::string before = line;
    NPC_Censor(line);
    changed = before != line;
  }
  char *marker = std::strchr(line, '$');
  if (!marker) marker = std::strchr(line, '{');
  if (!marker) return changed;

  std::string prefix(line, marker);
  std::string text(marker + 1);
  for (char &c : text)
    if (c == '}') c = ' ';
  bool quoted = false;
  std::string tail;  // what stood after the closing quote
  size_t q = text.rfind('"');
  if (q != std::string::npos) {
    tail = text.substr(q + 1);
    text.resize(q);
    quoted = true;
  }
  size_t sp = text.find(' ');
  std::string token = text.substr(0, sp);
  std::string rest;  // the rest of the token text after the token's word and its spaces
  if (sp != std::string::npos) {
    size_t r = text.find_first_not_of(' ', sp);
    if (r != std::string::npos) rest = text.substr(r);
  }
  bool nothing_follows = rest.empty();
  // A quoted token that is not the last word keeps its closing quote, and
  // whatever stood behind it, at the end of the line.
  std::string closing = quoted ? (nothing_follows ? tail : "\"" + tail) : "";

  std::string value;
  std::string suffix;
  if (token == "DECODE") {
    // The next word is deciphered in place of "DECODE" and itself; what
    // stood after that word stays as it was.
    size_t wend = rest.find(' ');
    std::string word = rest.substr(0, wend);
    if (word.empty()) {
      *fault = NPC_SUBST_NOWORD;
      return changed;
    }
    value = put_time(word.c_str());
    std::string after = wend == std::string::npos ? "" : rest.substr(wend);
    return store(line, prefix + value + after + closing, fault);
  }

  if (token.size() >= 2) {
    char c = token.back();
    if (c == '?' || c == '!' || c == '.') {
      token.pop_back();
      suffix = std::string(1, c) + ((quoted && nothing_follows) ? "\"" : "  ");
    } else if (static_cast<unsigned char>(c) <= 64 && !std::isdigit(static_cast<unsigned char>(c))) {
      token.pop_back();
      suffix = std::string(1, c) + " ";
    } else if (token.compare(token.size() - 2, 2, "'s") == 0) {
      token.resize(token.size() - 2);
      suffix = "'s ";
    } else {
      suffix = " ";
    }
  } else {
    suffix = " ";
  }
  if (quoted && nothing_follows) {
    if (!suffix.empty() && (suffix.back() == ' ' || suffix.back() == '"')) suffix.pop_back();
    suffix += '"';
  }

  char number[16];
  bool known = true;
  if (token == "PLAYER") {
    value = name_or_none(ctx->player);
  } else if (token == "CHARNAME" || token == "NAME") {
    value = name_or_none(ctx->speaker);
  } else if (token == "OBJNAME") {
    value = name_or_none(ctx->objname);
  } else if (token.size() == 8 && token.compare(0, 7, "USERNUM") == 0 && token[7] >= '1' && token[7] <= '5') {
    const int nums[5] = {pe_usernum1, pe_usernum2, pe_usernum3, pe_usernum4, pe_usernum5};
    std::snprintf(number, sizeof number, "%d", nums[token[7] - '1']);
    value = number;
  } else {
    DATAITEM *item = GetTableCase(ctx->female ? "FemaleWords" : "MaleWords", token.c_str());
    if (item && item->sdata)
      value = item->sdata;
    else
      known = false;
  }
  if (!known) {
    *marker = 0;
    return 1;
  }
  return store(line, prefix + value + suffix + rest + closing, fault);
}

int NPC_Substitute(char *line, const NPC_SUBSTCTX *ctx) {
  for (int pass = 0; pass < NPC_MAXPASSES; pass++) {
    int fault = 0;
    int changed = NPC_SubstitutePass(line, ctx, &fault);
    if (fault == NPC_SUBST_NOWORD) return -1;
    if (fault == NPC_SUBST_TOOLONG) return 0;
    if (!changed) return 1;
  }
  return 0;
}
