// What conversations remember between them: the t-flags, each speaker's read
// records and personal flags, and the cipher routines. The saved game writes
// and reads all of it through these names.
#include <cstring>

#include "conversations/conversations.h"

char *tFlagIdentifier[NPC_MAXFLAGS];
unsigned char tFlag[NPC_MAXFLAGS];
int tFlagCount = 0;

int game_minute = 0, game_hour = 0, game_day = 0, game_month = 0, game_year = 0;
int days_passed = 0, day_of_week = 0;
int pe_usernum1 = 0, pe_usernum2 = 0, pe_usernum3 = 0, pe_usernum4 = 0, pe_usernum5 = 0;
int zarkey = 0;

const char npc_plain_alphabet[NPC_ALPHABET + 1] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
const char npc_cipher_alphabet[NPC_ALPHABET + 1] = "uQvRHFE jMGWUNhdn6eSpKO0cAP415wa8f7JCbrqT9ZIXlDzyBo2ts3YgkVximL";

namespace {

char *copy_name(const char *name) {
  size_t n = std::strlen(name);
  char *c = static_cast<char *>(M_get(static_cast<long>(n + 1), 1));
  std::memcpy(c, name, n);
  return c;
}

void wipe_flags() {
  for (int i = 0; i < NPC_MAXFLAGS; i++) {
    if (tFlagIdentifier[i]) M_free(tFlagIdentifier[i]);
    tFlagIdentifier[i] = nullptr;
    tFlag[i] = 0;
  }
  tFlagCount = 0;
}

int find_flag(const char *name) {
  for (int i = 0; i < tFlagCount; i++)
    if (tFlagIdentifier[i] && !istricmp(tFlagIdentifier[i], name)) return i;
  return -1;
}

}  // namespace

// Names are owned here, so emptying the table frees them: a table emptied
// for a new game must not keep the old game's names alive.
void NPC_Init() { wipe_flags(); }

void Wipe_tFlags() { wipe_flags(); }

void Set_tFlag(const char *name, int value) {
  if (!name || !*name) {
    Bug("Set_tFlag: flag without a name\n");
    return;
  }
  // A byte holds the value; 256 must not read back as clear.
  unsigned char v = value == 0 ? 0 : ((value & 0xFF) ? static_cast<unsigned char>(value & 0xFF) : 1);
  int slot = find_flag(name);
  if (slot < 0) {
    for (int i = 0; i < NPC_MAXFLAGS; i++)
      if (!tFlagIdentifier[i]) {
        slot = i;
        break;
      }
    if (slot < 0) quil_panic("Set_tFlag: Too many flags defined: attempted to make flag called:", name);
    tFlagIdentifier[slot] = copy_name(name);
    if (slot >= tFlagCount) tFlagCount = slot + 1;
  }
  tFlag[slot] = v;
}

int Get_tFlag(const char *name) {
  if (!name) return 0;
  int slot = find_flag(name);
  return slot < 0 ? 0 : tFlag[slot];
}

int NPC_tFlagsSet() {
  int n = 0;
  for (int i = 0; i < tFlagCount; i++) n += tFlagIdentifier[i] && tFlag[i];
  return n;
}

// ---------------------------------------------------------------- speaker records

int NPC_RecordInUse(const NPC_RECORD *r) { return r && r->player && r->page && r->page[0]; }

int NPC_RecordsInUse(const NPC_RECORD *chain) {
  int n = 0;
  for (; chain; chain = chain->next) n += NPC_RecordInUse(chain);
  return n;
}

namespace {

NPC_RECORD *find_record(NPC_RECORD *r, const char *name, OBJECT *player) {
  for (; r; r = r->next)
    if (r->player == player && r->page && !istricmp(r->page, name)) return r;
  return nullptr;
}

void append_record(NPC_RECORD **head, const char *name, OBJECT *player) {
  NPC_RECORD *n = static_cast<NPC_RECORD *>(M_get(1, sizeof(NPC_RECORD)));
  n->page = copy_name(name);
  n->player = player;
  NPC_RECORD **at = head;
  while (*at) at = &(*at)->next;
  *at = n;
}

// Fills the first free node of the chain, or appends one.
void reuse_or_append(NPC_RECORD **head, const char *name, OBJECT *player) {
  for (NPC_RECORD *r = *head; r; r = r->next)
    if (!r->player && (!r->page || !r->page[0])) {
      if (r->page) M_free(r->page);
      r->page = copy_name(name);
      r->player = player;
      return;
    }
  append_record(head, name, player);
}

void free_chain(NPC_RECORD **head) {
  NPC_RECORD *r = *head;
  while (r) {
    NPC_RECORD *next = r->next;
    if (r->page) M_free(r->page);
    M_free(r);
    r = next;
  }
  *head = nullptr;
}

void need_user(OBJECT *speaker, const char *message) {
  if (!speaker->user) quil_panic(message, speaker->name ? speaker->name : "(no name)");
}

}  // namespace

void NPC_BeenRead(OBJECT *speaker, const char *page, OBJECT *player) {
  if (!speaker || !player || !page) return;
  need_user(speaker, "NPC_BeenRead: Passed invalid object (no usedata)");
  if (find_record(speaker->user->beenread, page, player)) return;
  append_record(&OB_Own(speaker, &OBJECT::user)->beenread, page, player);
}

int NPC_WasRead(OBJECT *speaker, const char *page) {
  if (!speaker || !speaker->user || !page) return 0;
  return find_record(speaker->user->beenread, page, player) != nullptr;
}

void NPC_lFlag(OBJECT *speaker, const char *page, OBJECT *player) {
  if (!speaker || !player || !page) return;
  need_user(speaker, "NPC_UnRead: Passed invalid object (no usedata)");
  if (find_record(speaker->user->beenread, page, player)) return;
  reuse_or_append(&OB_Own(speaker, &OBJECT::user)->beenread, page, player);
}

void NPC_set_lFlag(OBJECT *speaker, const char *flag, OBJECT *player, int on) {
  if (!speaker || !player || !flag) return;
  need_user(speaker, "NPC_set_lFlag: Passed invalid object (no usedata)");
  NPC_RECORD *r = find_record(speaker->user->lflags, flag, player);
  if (on) {
    if (!r) reuse_or_append(&OB_Own(speaker, &OBJECT::user)->lflags, flag, player);
  } else if (r) {
    r->page[0] = 0;
    r->player = nullptr;
  }
}

int NPC_get_lFlag(OBJECT *speaker, const char *flag, OBJECT *player) {
  if (!speaker || !speaker->user || !player || !flag) return 0;
  return find_record(speaker->user->lflags, flag, player) != nullptr;
}

void NPC_ReadWipe(OBJECT *speaker, int also_flags) {
  if (!speaker || !speaker->user) return;
  if (speaker->user->beenread) free_chain(&OB_Own(speaker, &OBJECT::user)->beenread);
  if (also_flags && speaker->user->lflags) free_chain(&OB_Own(speaker, &OBJECT::user)->lflags);
}

// ---------------------------------------------------------------- cipher

namespace {

char *translate(const char *text, const char *from, const char *to) {
  char *out = strLocalBuf();
  if (!text) return out;
  size_t n = 0;
  for (const char *c = text; *c && n < QUIL_BUFSIZE - 1; c++) {
    const char *at = *c ? static_cast<const char *>(std::memchr(from, *c, NPC_ALPHABET)) : nullptr;
    out[n++] = at ? to[at - from] : *c;
  }
  out[n] = 0;
  return out;
}

}  // namespace

char *get_time(const char *text) { return translate(text, npc_plain_alphabet, npc_cipher_alphabet); }
char *put_time(const char *text) { return translate(text, npc_cipher_alphabet, npc_plain_alphabet); }
