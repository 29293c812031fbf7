// Writes the seed corpus of every fuzz harness, and the compiler's
// dictionary, from our own writers and the demo game's own text files:
//
//   fuzz_seedgen SOURCE_DIR OUT_DIR
//
// OUT_DIR/<harness>/ receives small valid (and a few nearly valid) inputs of
// the harness's format; OUT_DIR/compiler.dict the script keywords. The
// output depends only on the source tree.
#include <allegro.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "core/quillib.h"
#include "editor/background.h"
#include "mapfiles/mapfiles.h"
#include "picwrite.h"
#include "savegame/savegame.h"

namespace {

std::string out_dir;
using Bytes = std::string;

void put(const std::string &harness, const std::string &name, const Bytes &bytes) {
  std::string dir = out_dir + "/" + harness;
  mkdir(out_dir.c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) {
    fprintf(stderr, "fuzz_seedgen: cannot write %s/%s\n", dir.c_str(), name.c_str());
    exit(1);
  }
}

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void le16(Bytes &b, unsigned v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void le32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

Picture pattern(int w, int h, int seed) {
  Picture p(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.at(x, y) = static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : shade(noise(x, y, seed, 8), x + y));
  return p;
}

std::vector<uint8_t> rgb_pattern(int w, int h) {
  std::vector<uint8_t> px;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      px.push_back(static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1)));
      px.push_back(static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1)));
      px.push_back(static_cast<uint8_t>(noise(x, y, 7, 256)));
    }
  return px;
}

// ---------------------------------------------------------------- pictures

void pictures() {
  const Palette &pal = demo_palette();
  put("cel", "8x8.cel", cel_bytes(pattern(8, 8, 1), pal));
  put("cel", "1x1.cel", cel_bytes(pattern(1, 1, 2), pal));
  put("cel", "17x5.cel", cel_bytes(pattern(17, 5, 3), pal));
  std::vector<uint8_t> light(16 * 16);
  for (size_t i = 0; i < light.size(); i++) light[i] = static_cast<uint8_t>(i);
  put("cel", "light.cel", lightmap_bytes(16, 16, light));

  put("pcx", "8x8.pcx", pcx8_bytes(pattern(8, 8, 4), pal));
  put("pcx", "33x7.pcx", pcx8_bytes(pattern(33, 7, 5), pal));
  put("pcx", "rgb.pcx", pcx24_bytes(9, 6, rgb_pattern(9, 6)));
}

// A JPEG of any kind libjpeg writes: components 1, 3 or 4, baseline or
// progressive, with or without restart markers, of noise.
Bytes jpeg(int w, int h, int comps, bool progressive, int restart, int quality) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * comps);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w * comps; x++)
      px[static_cast<size_t>(y) * w * comps + x] = static_cast<uint8_t>(noise(x, y, comps, 256));
  return jpeg_bytes(w, h, comps, px, quality, progressive, restart);
}

void jpegs() {
  put("jpeg", "rgb.jpg", jpeg_bytes(16, 16, 3, rgb_pattern(16, 16), 75));
  put("jpeg", "grey.jpg", jpeg(9, 7, 1, false, 0, 90));
  put("jpeg", "progressive.jpg", jpeg(24, 16, 3, true, 0, 60));
  put("jpeg", "restart.jpg", jpeg(32, 8, 3, false, 1, 50));
  put("jpeg", "cmyk.jpg", jpeg(8, 8, 4, false, 0, 80));
}

// ---------------------------------------------------------------- sounds

Bytes chunk(const char *name, const Bytes &body) {
  Bytes b(name, 4);
  le32(b, static_cast<uint32_t>(body.size()));
  return b + body + (body.size() % 2 ? std::string(1, '\0') : std::string());
}

Bytes fmt(int channels, int rate, int bits) {
  Bytes b;
  le16(b, 1);
  le16(b, channels);
  le32(b, rate);
  le32(b, rate * channels * bits / 8);
  le16(b, channels * bits / 8);
  le16(b, bits);
  return b;
}

Bytes wave(const std::vector<Bytes> &chunks) {
  Bytes body = "WAVE";
  for (const Bytes &c : chunks) body += c;
  return chunk("RIFF", body);
}

void waves() {
  Bytes ramp8, ramp16;
  for (int i = 0; i < 64; i++) ramp8.push_back(static_cast<char>(i * 4));
  for (int i = 0; i < 64; i++) le16(ramp16, static_cast<unsigned>((i - 32) * 1000) & 0xFFFF);
  put("wave", "mono8.wav", wave({chunk("fmt ", fmt(1, 22050, 8)), chunk("data", ramp8)}));
  put("wave", "stereo16.wav", wave({chunk("fmt ", fmt(2, 44100, 16)), chunk("data", ramp16)}));
  put("wave", "list-first.wav",
      wave({chunk("LIST", "INFOISFT\x04\0\0\0demo"), chunk("fmt ", fmt(1, 11025, 16)), chunk("data", ramp16)}));
  put("wave", "odd.wav", wave({chunk("fmt ", fmt(1, 8000, 8)), chunk("data", ramp8.substr(0, 7))}));
  put("sounds", "mono8.wav", wave({chunk("fmt ", fmt(1, 22050, 8)), chunk("data", ramp8)}));
  put("sounds", "stereo16.wav", wave({chunk("fmt ", fmt(2, 44100, 16)), chunk("data", ramp16)}));
}

// ---------------------------------------------------------------- archives

// One RAR 1.5-2.x block: CRC (unchecked), type, flags, header size, then
// the rest of the header.
Bytes rar_block(int type, int flags, const Bytes &rest) {
  Bytes b;
  le16(b, 0);
  b.push_back(static_cast<char>(type));
  le16(b, flags);
  le16(b, static_cast<unsigned>(7 + rest.size()));
  return b + rest;
}

Bytes rar_member(const std::string &name, const Bytes &data, char method) {
  Bytes rest;
  le32(rest, static_cast<uint32_t>(data.size()));  // packed size (the additional size)
  le32(rest, static_cast<uint32_t>(data.size()));  // unpacked size
  rest.push_back(0);                                // host
  le32(rest, 0);                                    // file CRC
  le32(rest, 0x2E2B5A31);                           // time
  rest.push_back(20);                               // version
  rest.push_back(method);
  le16(rest, static_cast<unsigned>(name.size()));
  le32(rest, 0x20);                                 // attributes
  rest += name;
  return rar_block(0x74, 0x8000, rest) + data;
}

Bytes rar(const std::vector<Bytes> &members) {
  Bytes b("Rar!\x1a\x07\x00", 7);  // the marker, which reads as a block of its own
  Bytes main;
  le16(main, 0);
  le32(main, 0);
  b += rar_block(0x73, 0, main);
  for (const Bytes &m : members) b += m;
  return b;
}

void archives() {
  put("rar", "two.rar", rar({rar_member("gfx\\Hero.CEL", "picture bytes", '0'), rar_member("resource.txt", "SECTION: SPRITES\n", '0')}));
  put("rar", "empty-member.rar", rar({rar_member("a", "", '0'), rar_member("b/c/d.txt", "xyz", '0')}));
  put("rar", "compressed.rar", rar({rar_member("packed.bin", "\x01\x02\x03\x04", '3')}));

  // The saved-game container: 40 bytes of the caller's own, then the WAD.
  Bytes w(40, '\0');
  std::memcpy(&w[0], "ZARSAVE", 7);
  w += "PWAD";
  const std::pair<const char *, Bytes> entries[] = {
      {"MISC", "misc state"}, {"LIGHTS", std::string(16, '\x7f')}, {"ABCDEFGH", "eight"}};
  Bytes data, dir;
  uint32_t at = 12;
  for (const auto &e : entries) {
    le32(dir, at);
    le32(dir, static_cast<uint32_t>(e.second.size()));
    Bytes name(e.first);
    name.resize(8, '\0');
    dir += name;
    data += e.second;
    at += static_cast<uint32_t>(e.second.size());
  }
  le32(w, 3);
  le32(w, at);
  put("wad", "three.sav", w + data + dir);
}

// ---------------------------------------------------------------- sprite cache files

void sprite_caches() {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "fuzz_seedgen: Allegro could not start\n");
    exit(1);
  }
  for (int depth : {8, 16, 32}) {
    BITMAP *b = create_bitmap_ex(depth, 12, 5);
    clear_to_color(b, bitmap_mask_color(b));
    for (int x = 2; x < 10; x++) putpixel(b, x, x % 5, makecol_depth(depth, 200, x * 20, 40));
    rectfill(b, 0, 3, 4, 4, makecol_depth(depth, 10, 200, 10));
    RLE_SPRITE *s = get_rle_sprite(b);
    std::string path = out_dir + "/spritecache/depth" + std::to_string(depth) + ".spr";
    mkdir((out_dir + "/spritecache").c_str(), 0755);
    if (!save_rle_sprite(s, path.c_str(), makecol_depth(depth, 255, 0, 255))) {
      fprintf(stderr, "fuzz_seedgen: cannot write %s\n", path.c_str());
      exit(1);
    }
    destroy_rle_sprite(s);
    destroy_bitmap(b);
  }
}

// ---------------------------------------------------------------- text formats

void texts(const std::string &src) {
  put("textfile", "crlf.txt", "first line\r\nsecond \"quoted  text\" here\r\n# comment\r\n\r\nlast");
  put("textfile", "words.txt", "a b  c\n\"x y\" z ; rest\n" + std::string(300, 'w') + "\n");

  put("ini", "editor.ini", read_text(src + "/demo/editor.ini"));
  put("ini", "options.ini",
      "-project demo\n-videomode 16\n-map 3 -edit 4\n-console_w 40 -console_h 30\n"
      "-loadingpic_console 4 8 20\n-loadfont 2 font.dat\n-imapxy 10 20\n-start_day 3\n"
      "-nolight -nosound -dev -skipunknowns\n;comment\n%comment\n#comment\n"
      "-list absent.ini\n-file a.rar b.rar\n");
  put("ini", "nested.ini", "-list fuzz.ini\n-view_w 9\n");

  // Conversation files in the layout the checker reads.
  put("convlint", "small.txt",
      "[page=\"start\"]\nHello there.\n[link=\"Go on\"]\n[linkto=\"next\"]\n[endpage]\n"
      "[page=\"next\"]\n[left=\"start\"][right=\"missing\"]\n[goto=\"START\"]\n[endpage]\n");
  put("convlint", "tags.txt",
      "[page=\"a\"]\n[nextpage=\"b\"]\n[append=\"b\"]\nrandom_page=\"a\"\n[endpage]\n[page=\"b\"]\n"
      "[page=\"\"]\ntext without a page end\n");
  std::string many;
  for (int p = 0; p < 40; p++)
    many += "[page=\"room" + std::to_string(p) + "\"]\n[linkto=\"room" + std::to_string((p * 7) % 41) +
            "\"]\n[endpage]\n";
  put("convlint", "rooms.txt", many);
}

// The demo's scripts, and the resource script cut into its sections: each
// section's body seeds the harness of that section.
void scripts_and_sections(const std::string &src) {
  const std::string project = src + "/demo/demo/";
  std::string resource = read_text(project + "resource.txt");
  std::istringstream lines(resource);
  std::string line, section;
  std::vector<std::pair<std::string, std::string>> bodies;
  while (std::getline(lines, line)) {
    std::string first = line.substr(0, line.find(' '));
    if (strcasecmp(first.c_str(), "SECTION:") == 0) {
      section = line.substr(line.find(' ') + 1);
      for (char &c : section) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      while (!section.empty() && isspace(static_cast<unsigned char>(section.back()))) section.pop_back();
      bodies.push_back({section, ""});
      continue;
    }
    if (!bodies.empty()) bodies.back().second += line + "\n";
  }
  std::set<std::string> seen;
  for (const auto &b : bodies) {
    put("resources_" + b.first, "demo.txt", b.second);
    seen.insert(b.first);
    if (b.first == "scripts") {
      std::istringstream names(b.second);
      std::string name;
      int n = 0;
      while (names >> name) {
        for (char &c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        std::string text = read_text(project + name);
        if (!text.empty()) put("compiler", "demo" + std::to_string(n++) + ".pe", text);
      }
    }
  }
  // Sections the demo does not have yet.
  put("resources_sounds", "sounds.txt", "door gfx/door.wav nodrift\nbell gfx/bell.wav\nlonely\n");
  put("resources_music", "music.txt", "theme music/theme.ogg loop\nbattle music/battle.mp3\n");
  for (const char *s : {"sprites", "sequences", "tiles", "tilelink", "rooftiles", "lightmaps", "tables", "scripts",
                        "characters"})
    if (!seen.count(s)) put(std::string("resources_") + s, "empty.txt", "\n");

  put("compiler", "small.pe",
      "function main\n  integer i\n  for i = 1 to 10\n    if i = 5\n      break\n    endif\n  next i\n  return\nend\n");
}

// The formats the demo game's own generators write (demogen, demomaps,
// demosound), and the saved-game and prefab writers.
void newer_formats(const std::string &src) {
  const std::string demo = src + "/demo/demo/";
  // Music is cut to its first 16 KiB: a stream's start is a stream.
  put("sounds", "theme.ogg", read_text(demo + "music/theme.ogg").substr(0, 16384));
  put("sounds", "fanfare.mp3", read_text(demo + "music/fanfare.mp3").substr(0, 16384));
  put("sounds", "door.wav", read_text(demo + "sound/door.wav").substr(0, 16384));

  for (const char *map : {"demo0001", "demo0002"}) {
    put("tilefile", std::string(map) + ".map", read_text(demo + map + ".map"));
    put("objectfile", std::string(map) + ".mz1", read_text(demo + map + ".mz1"));
  }
  // Layer files of the harness's 40 x 30 map, the first byte picking the cookie.
  const char *const cookies[] = {MZ2_COOKIE, MZ3_COOKIE, LSD_COOKIE};
  for (int k = 0; k < 3; k++) {
    Bytes grid(40 * 30, '\0');
    for (size_t i = 0; i < grid.size(); i++) grid[i] = static_cast<char>((i * (k + 3)) % 7);
    put("layerfile", "layer" + std::to_string(k), std::string(1, static_cast<char>(k)) + std::string(cookies[k], 40) + grid);
  }

  put("sgheader", "slot3.sav", sgheader_bytes(3, "The long road home"));
  put("sgheader", "empty.sav", sgheader_bytes(0, ""));
  MsState state;
  put("miscstate", "empty.ms", ms_bytes(state));
  state.player = 4;
  state.party[0] = 4;
  state.party[1] = 7;
  state.flags = {"met_the_villager", "door_open"};
  for (int i = 0; i < 7; i++) state.clock[i] = i + 1;
  state.goals.push_back(MsGoal{7, "follower", 4});
  MsUser user{7, {}};
  for (int i = 0; i < MS_USERWORDS; i++) user.words[i] = static_cast<uint32_t>(i * 3);
  state.users.push_back(user);
  MsSubtask sub{7, {}, {}};
  for (int i = 0; i < 8; i++) sub.action[i] = sub.target[i] = i % 3 - 1;
  state.subtasks.push_back(sub);
  state.talks.push_back(MsSpeaker{7, {MsRecord{4, "start"}}});
  state.lflags.push_back(MsSpeaker{7, {MsRecord{4, "asked_about_the_well"}}});
  state.wields.push_back(MsWield{4, {-1, 7, -1}});
  put("miscstate", "party.ms", ms_bytes(state));

  uint16_t cells[PREFAB_CELLS];
  for (int i = 0; i < PREFAB_CELLS; i++) cells[i] = static_cast<uint16_t>(i % 5 == 0 ? 65535 : i % 3);
  unsigned char prefab[PREFAB_BYTES];
  BG_PrefabEncode(cells, prefab);
  put("prefab", "prefab.dat", Bytes(reinterpret_cast<char *>(prefab), PREFAB_BYTES));

  put("conversation", "villager.txt", read_text(demo + "talk/villager.txt"));

  // The runner's walks: how many answers follow, the scene (1: the speaker
  // knows the player's name, 2: the censor, 4: night, 8: a book), the
  // answers (0-8: keys 1-9, 9: key 0, 10: Escape, 11/12: the arrows, 13:
  // space), then the file.
  struct Walk {
    const char *name, *file;
    uint8_t scene;
    std::vector<uint8_t> answers;
  };
  const Walk walks[] = {
      {"villager-topics", "talk/villager.txt", 0x00, {0, 10, 1, 10, 2, 10, 3}},
      {"villager-trade", "talk/villager.txt", 0x01, {3, 0, 13, 4, 0, 13}},
      {"villager-night", "talk/villager.txt", 0x06, {2, 2, 5, 6}},
      {"villager-escape", "talk/villager.txt", 0x00, {10}},
      {"notice-pages", "books/notice.txt", 0x08, {12, 12, 11, 12, 12, 13}},
  };
  for (const Walk &w : walks) {
    Bytes b = {static_cast<char>(w.answers.size()), static_cast<char>(w.scene)};
    for (uint8_t a : w.answers) b.push_back(static_cast<char>(a));
    put("converse", w.name, b + read_text(demo + w.file));
  }
}

// The compiler's keywords, one dictionary entry each, straight from its table.
void compiler_dictionary() {
  vmspec_build();
  std::set<std::string> words;
  for (int i = 0; i < vmrows_count; i++) words.insert(vmrows[i].keyword);
  std::string dict = "# Script keywords, written by fuzz_seedgen from the compiler's keyword table.\n";
  for (const std::string &w : words) {
    std::string quoted;
    for (char c : w) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    dict += "\"" + quoted + "\"\n";
  }
  std::ofstream(out_dir + "/compiler.dict") << dict;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fuzz_seedgen SOURCE_DIR OUT_DIR\n");
    return 2;
  }
  out_dir = argv[2];
  mkdir(out_dir.c_str(), 0755);
  pictures();
  jpegs();
  waves();
  archives();
  sprite_caches();
  texts(argv[1]);
  scripts_and_sections(argv[1]);
  compiler_dictionary();
  newer_formats(argv[1]);
  return 0;
}
