// SPRITES and SEQUENCES sections, and the picture loader with its per-user
// conversion cache.
//
// SPRITES:    <name> <picture file, may hold blanks>
// SEQUENCES:  name <sequence name, may hold blanks>
//               <keywords: pingpong loop stepped random onroof wall x y speed
//                overlay jump_to translucency post_overlay ...>
//               framelist:
//               <one sprite name per line>
//             end
//             quickname <sequence name> <sprite name>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/media.h"
#include "resources/internal.h"

SPRITE *SPlist;
int SPtot;
SEQUENCE *SQlist;
int SQtot;

// ---------------------------------------------------------------- sprites

void PreScan_Sprites(long first, long last) {
  int count = res_count_words(first, last, 2);
  ilog_printf("    Creating %d sprite entries ", count);
  SPlist = static_cast<SPRITE *>(res_table(count, sizeof(SPRITE)));
  SPtot = count;
  ilog_printf("using %d bytes\n", static_cast<int>(count * sizeof(SPRITE)));

  int cur = 0;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (res_words(line) < 2) continue;
    SPlist[cur].file = res_rest(line);
    SPlist[cur].name = res_cutfirst(line);
    cur++;
  }
}

void Parse_Sprites(long first, long last) {
  ilog_printf("    Load sprites..");
  Plot(SPtot);
  long total = 0;
  for (int i = 0; i < SPtot; i++) {
    total += Init_Sprite(i);
    Plot(0);
  }
  ilog_printf("\n");
  ilog_printf("    Done.  %d bytes of image data allocated\n", static_cast<int>(total));
}

int Init_Sprite(int index) {
  SPRITE &s = SPlist[index];
  s.image = load_cached_image(s.file, &s.keycol);
  s.w = s.image->w;
  s.h = s.image->h;
  s.area = s.w * s.h;
  return s.image->size;
}

SPRITE *find_spr(const char *name) {
  int i = getnum4sprite(name);
  return i < 0 ? nullptr : &SPlist[i];
}

// ---------------------------------------------------------------- picture cache

namespace {

// Modification time of a real path, 0 when it cannot be examined.
long cache_time(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  return static_cast<long>(st.st_mtime);
}

// A cached copy is only good for the depth it was made at; the directory
// name says so already, but a copy moved by hand must not be drawn wrongly.
RLE_SPRITE *load_cache_file(const char *path, int *keycolour) {
  int key = 0;
  RLE_SPRITE *spr = load_rle_sprite(path, &key);
  if (!spr) return nullptr;
  if (spr->color_depth != zar_bpp || spr->w <= 0 || spr->h <= 0) {
    destroy_rle_sprite(spr);
    return nullptr;
  }
  if (keycolour) *keycolour = key;
  return spr;
}

// Where the file system allows it, the file is written without a name in
// its directory and named once complete: one change to the directory
// instead of the three of a temporary name renamed. False when that cannot
// be done (no such files here, or the name is taken).
bool write_unnamed(const std::string &path, const std::vector<unsigned char> &bytes) {
#if defined(O_TMPFILE)
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ENOENT) {
    makepath(path.c_str());
    fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  }
  if (fd < 0) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += static_cast<size_t>(n);
  }
  if (ok) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ok = linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  close(fd);
  return ok;
#else
  (void)path;
  (void)bytes;
  return false;
#endif
}

// Writes the cache so that an interrupted write never leaves a half file
// under the real name: unnamed until complete, or else through a temporary
// name renamed into place (which also replaces an older cache at once).
bool write_cache_bytes(const std::string &path, const std::vector<unsigned char> &bytes) {
  if (write_unnamed(path, bytes)) return true;
  static const std::string suffix = "." + std::to_string(getpid()) + ".new";
  std::string tmp = path + suffix;
  if (save_rle_file(tmp.c_str(), bytes.data(), bytes.size()) && std::rename(tmp.c_str(), path.c_str()) == 0)
    return true;
  std::remove(tmp.c_str());
  return false;
}

// A cache that cannot be written only costs a conversion at the next start.
void cache_not_written(const std::string &path) {
  ilog_quiet("Could not write image cache file '%s'\n", path.c_str());
}

// The thread that writes a load's cache files, one after the other, in the
// order they were converted.
class CacheWriter {
 public:
  CacheWriter() : worker_([this] { run(); }) {}
  ~CacheWriter() { finish(); }
  CacheWriter(const CacheWriter &) = delete;
  CacheWriter &operator=(const CacheWriter &) = delete;

  void put(std::string path, std::vector<unsigned char> bytes) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      jobs_.push_back(Job{std::move(path), std::move(bytes)});
    }
    wake_.notify_one();
  }
  // Waits for every file put; the paths that could not be written.
  std::vector<std::string> finish() {
    if (worker_.joinable()) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
      }
      wake_.notify_one();
      worker_.join();
    }
    return std::move(failed_);
  }

 private:
  struct Job {
    std::string path;
    std::vector<unsigned char> bytes;
  };
  void run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return closing_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // closing, and nothing left
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      hold.unlock();
      bool ok = write_cache_bytes(job.path, job.bytes);
      hold.lock();
      if (!ok) failed_.push_back(std::move(job.path));
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<std::string> failed_;
  bool closing_ = false;
  std::thread worker_;  // last: starts once the rest is made
};

// A path always goes to the same writer, so that two conversions of one
// picture land in the order they were made. More than one writer only
// wait for each other on the file system's locks.
constexpr unsigned WRITERS = 1;
std::vector<std::unique_ptr<CacheWriter>> cache_writers;

void write_cache_file(RLE_SPRITE *spr, const std::string &path, int keycolour) {
  std::vector<unsigned char> bytes(rle_sprite_file_size(spr));
  if (bytes.empty()) {
    cache_not_written(path);
    return;
  }
  rle_sprite_file(spr, keycolour, bytes.data());
  if (!cache_writers.empty()) {
    cache_writers[std::hash<std::string>()(path) % cache_writers.size()]->put(path, std::move(bytes));
  } else if (!write_cache_bytes(path, bytes)) {
    cache_not_written(path);
  }
}

// The cache path is the picture's name inside imgcachedir; a name that
// climbs out with ".." would have the cache written over some other file,
// so such pictures are converted every time instead.
bool cacheable(const char *resolved) {
  for (const char *p = resolved; (p = std::strstr(p, "..")); p += 2) {
    bool starts = p == resolved || p[-1] == '/';
    bool ends = p[2] == 0 || p[2] == '/';
    if (starts && ends) return false;
  }
  return true;
}

}  // namespace

void begin_cache_writes() {
  if (cache_writers.empty()) {
    for (unsigned i = 0; i < WRITERS; i++) cache_writers.push_back(std::make_unique<CacheWriter>());
  }
}

void end_cache_writes() {
  std::vector<std::unique_ptr<CacheWriter>> writers;
  writers.swap(cache_writers);
  for (auto &w : writers)
    for (const std::string &path : w->finish()) cache_not_written(path);
}

RLE_SPRITE *load_cached_image(const char *name, int *keycolour) {
  char resolved[IFILE_PATHMAX];
  if (!loadfile(name, resolved)) quil_panic("Could not load image: (file not found)", name);

  // Without a cache directory the cache path would be the picture itself,
  // and the conversion would be written over it.
  const bool cached = imgcachedir[0] != 0 && cacheable(resolved);
  std::string cachepath = imgcachedir;
  if (!cachepath.empty() && cachepath.back() != '/') cachepath += '/';
  cachepath += resolved;
  long pictime = igettime(resolved);
  long cachetime = cached ? cache_time(cachepath.c_str()) : 0;
  if (cachetime == 0) pictime = 0;

  RLE_SPRITE *spr = nullptr;
  if (pictime != 0 && cachetime >= pictime) spr = load_cache_file(cachepath.c_str(), keycolour);

  // A missing, older or unreadable cache file is replaced by a fresh
  // conversion: a damaged cache must never stop the editor.
  if (!spr) {
    BITMAP *pic = iload_bitmap(resolved);
    if (pic) {
      spr = get_rle_sprite(pic);
      int key = getpixel(pic, 0, 0);
      if (spr) {
        if (cached) write_cache_file(spr, cachepath, key);
        if (keycolour) *keycolour = key;
      }
      destroy_bitmap(pic);
    }
  }
  if (!spr) quil_panic("Could not load image: unsupported format?", resolved);
  return spr;
}

// ---------------------------------------------------------------- sequences

namespace {

// The keywords of a sequence block. name, framelist:, end and quickname shape
// the blocks; the rest change the current entry. Words that are none of
// these are ignored.
enum SeqKind {
  SQ_NAME,
  SQ_FRAMELIST,
  SQ_END,
  SQ_QUICKNAME,
  SQ_PINGPONG,      // sets SEQ_PINGPONG, and needs more than one frame
  SQ_FLAG,          // sets flag
  SQ_X,
  SQ_Y,
  SQ_SPEED,
  SQ_OVERLAY,
  SQ_JUMPTO,
  SQ_TRANSLUCENCY,
};

struct SeqKeyword {
  const char *word;
  SeqKind kind;
  int flag;  // SQ_FLAG
};

constexpr SeqKeyword seq_keywords[] = {
    {"name", SQ_NAME, 0},
    {"framelist:", SQ_FRAMELIST, 0},
    {"end", SQ_END, 0},
    {"quickname", SQ_QUICKNAME, 0},
    {"pingpong", SQ_PINGPONG, 0},
    {"loop", SQ_FLAG, SEQ_LOOP},
    {"looped", SQ_FLAG, SEQ_LOOP},
    {"loops", SQ_FLAG, SEQ_LOOP},
    {"stepped", SQ_FLAG, SEQ_STEPPED},
    {"random", SQ_FLAG, SEQ_RANDOM},
    {"onroof", SQ_FLAG, SEQ_ONROOF},
    {"chimney", SQ_FLAG, SEQ_ONROOF},
    {"post_overlay", SQ_FLAG, SEQ_POSTOVERLAY},
    {"on_top", SQ_FLAG, SEQ_POSTOVERLAY},
    {"wall", SQ_FLAG, SEQ_WALL},
    {"x", SQ_X, 0},
    {"y", SQ_Y, 0},
    {"speed", SQ_SPEED, 0},
    {"overlay", SQ_OVERLAY, 0},
    {"jump_to", SQ_JUMPTO, 0},
    {"translucency", SQ_TRANSLUCENCY, 0},
};

const SeqKeyword *find_seq_keyword(const char *word) {
  for (const SeqKeyword &row : seq_keywords)
    if (!istricmp(word, row.word)) return &row;
  return nullptr;
}

void reset_sequence(SEQUENCE &s) {
  s.frames = 0;
  s.flags = 0;
  s.x = s.y = 0;
  s.speed = 0;
  s.overlay = nullptr;
  s.jumpto = nullptr;
  s.translucency = 128;
}

// What the look-ahead of a "name" line found before the next "name" line.
struct SEQBLOCK {
  long framelist = -1;  // the "framelist:" line
  long end = -1;        // the "end" line
};

SEQBLOCK look_ahead(long from, long last) {
  SEQBLOCK b;
  for (long k = from; k <= last; k++) {
    const char *line = resource_txt.line[k];
    if (res_iskeyword(line, "name")) break;
    if (b.framelist < 0 && res_iskeyword(line, "framelist:")) b.framelist = k;
    if (b.end < 0 && res_iskeyword(line, "end")) b.end = k;
  }
  return b;
}

int count_frames(const SEQBLOCK &b) {
  int n = 0;
  for (long k = b.framelist + 1; k < b.end; k++)
    if (res_words(resource_txt.line[k]) >= 1) n++;
  return n;
}

}  // namespace

void PreScan_Sequences(long first, long last) {
  int count = res_count_keyword(first, last, "name") + res_count_keyword(first, last, "quickname");
  ilog_printf("    Creating %d animation entries ", count);
  SQlist = static_cast<SEQUENCE *>(res_table(count, sizeof(SEQUENCE)));
  SQtot = count;
  ilog_printf("using %d bytes\n", static_cast<int>(count * sizeof(SEQUENCE)));

  int cur = 0;
  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (res_words(line) < 2) continue;
    if (res_iskeyword(line, "name")) {
      SQlist[cur++].name = res_rest(line);
    } else if (res_iskeyword(line, "quickname")) {
      SQlist[cur++].name = res_strdup(strgetword(line, 2));
    }
  }
}

void Parse_Sequences(long first, long last) {
  ilog_printf("    Animation sequences");
  Plot(SQtot);

  // Lines of each completed sequence's "jump_to", resolved after the whole
  // section so that a target may be defined further down.
  std::vector<long> jumpline(SQtot + 1, -1);
  int cur = 0;
  bool open = false;  // between a "name" line and its "end"
  SEQBLOCK block;

  for (long k = first + 1; k <= last; k++) {
    char *line = resource_txt.line[k];
    if (res_words(line) < 1) continue;
    // Own copies: the frame walk below uses up the rotating word buffers.
    const std::string wordcopy = strfirst(line);
    const char *word = wordcopy.c_str();
    const char *arg2 = strgetword(line, 2);
    const std::string argcopy = arg2 == NOTHING ? std::string() : std::string(arg2);
    const char *arg = arg2 == NOTHING ? NOTHING : argcopy.c_str();
    SEQUENCE *s = cur < SQtot ? &SQlist[cur] : nullptr;
    const SeqKeyword *kw = find_seq_keyword(word);
    if (!kw) continue;

    switch (kw->kind) {
      case SQ_NAME:
        if (arg == NOTHING) ResourceError(k, "NA: This sequence has no name", nullptr);
        reset_sequence(*s);
        jumpline[cur] = -1;
        block = look_ahead(k + 1, last);
        if (block.framelist < 0)
          ResourceError(k, "NA: This sequence has no FRAMELIST: entry!", s->name);
        if (block.end < 0) ResourceError(k, "NA: This sequence has no END entry!", s->name);
        s->frames = count_frames(block);
        if (s->frames < 1) ResourceError(k, "NA: This sequence has no frames at all!", s->name);
        s->frame = static_cast<SPRITE **>(M_get(s->frames, sizeof(SPRITE *)));
        open = true;
        continue;
      case SQ_FRAMELIST: {
        if (!open) ResourceError(k, "FL: This sequence has no name", nullptr);
        if (block.framelist < 0)
          ResourceError(k, "FL: This sequence has no FRAMELIST: entry!", s->name);
        if (block.end < 0) ResourceError(k, "FL: This sequence has no END entry!", s->name);
        int f = 0;
        for (long j = block.framelist + 1; j < block.end; j++) {
          const char *spr = strfirst(resource_txt.line[j]);
          if (spr == NOTHING) continue;
          SPRITE *p = find_spr(spr);
          // Reported at the "framelist:" line; the hint names the missing sprite.
          if (!p) ResourceError(k, "FL: Could not find this sprite", spr);
          s->frame[f++] = p;
        }
        continue;
      }
      case SQ_END:
        // A stray "end" would shift every later sequence onto the wrong entry.
        if (!open) ResourceError(k, "EN: This END has no sequence NAME before it", nullptr);
        open = false;
        Plot(0);
        cur++;
        continue;
      case SQ_QUICKNAME: {
        if (open)
          ResourceError(k, "QN: QUICKNAME must not stand inside a NAME..END block", s->name);
        if (strgetword(line, 3) == NOTHING)
          ResourceError(k,
                        "QN: QuickName sequences must be defined as:\r\n QUICKNAME sequence_name "
                        "sprite_name",
                        nullptr);
        const char *spr = strgetword(line, 3);
        reset_sequence(*s);
        jumpline[cur] = -1;
        s->frames = 1;
        s->frame = static_cast<SPRITE **>(M_get(1, sizeof(SPRITE *)));
        s->frame[0] = find_spr(spr);
        if (!s->frame[0]) ResourceError(k, "QN: Could not find this sprite", spr);
        Plot(0);
        cur++;
        continue;
      }
      default:
        break;
    }
    // Past the last entry there is nothing left for a keyword to change.
    if (!s) continue;

    switch (kw->kind) {
      case SQ_PINGPONG:
        s->flags |= SEQ_PINGPONG;
        if (s->frames <= 1)
          ResourceError(k, "You must not have a pingpong sequence with only one frame!", nullptr);
        break;
      case SQ_FLAG:
        s->flags |= kw->flag;
        break;
      case SQ_X:
        if (!strisnumber(arg)) ResourceError(k, "The X offset should be a number.", nullptr);
        s->x = static_cast<int>(strgetnumber(arg));
        break;
      case SQ_Y:
        if (!strisnumber(arg)) ResourceError(k, "The Y offset should be a number.", nullptr);
        s->y = static_cast<int>(strgetnumber(arg));
        break;
      case SQ_SPEED:
        if (!strisnumber(arg)) ResourceError(k, "The speed should be a number.", nullptr);
        s->speed = static_cast<unsigned char>(strgetnumber(arg));
        break;
      case SQ_OVERLAY:
        s->overlay = find_spr(arg);
        if (!s->overlay) ResourceError(k, "OV: Could not find this sprite", arg);
        break;
      case SQ_JUMPTO:
        s->flags |= SEQ_JUMPTO;
        jumpline[cur] = k;
        break;
      case SQ_TRANSLUCENCY: {
        long v = strisnumber(arg) ? strgetnumber(arg) : -1;
        if (v < 0 || v > 255)
          ResourceError(k, "The translucency should be a number between 0 and 255", nullptr);
        s->translucency = static_cast<int>(v);
        break;
      }
      default:
        break;
    }
  }

  ilog_printf("\n");
  ilog_printf("      Aftertouches...\n");
  for (int i = 0; i < cur && i < SQtot; i++) {
    if (!(SQlist[i].flags & SEQ_JUMPTO) || jumpline[i] < 0) continue;
    const char *target = strgetword(resource_txt.line[jumpline[i]], 2);
    int t = getnum4sequence(target);
    if (t < 0) ResourceError(jumpline[i], "SQJT: Could not find sequence:", target);
    SQlist[i].jumpto = &SQlist[t];
  }
}
