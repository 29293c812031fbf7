// Draws every picture of the demo game into its project directory:
//   demogen <project directory>
// The pictures are small procedural drawings (terrain, walls, a tree, a
// hero in four facings, roofs, light maps) in the formats the editor reads:
// CEL for most, PCX (8-bit and true colour) for a few, one JPEG. The names
// are those demo/demo/resource.txt lists.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "picwrite.h"

namespace {

std::string root;
int written = 0, failed = 0;

// A picture that cannot be written is reported and counted, but the rest are still attempted.
// written also counts files that already held the same bytes, since write_if_changed() returns
// true for them.
void save(const std::string &name, const std::string &bytes) {
  if (write_if_changed(root + "/" + name, bytes))
    written++;
  else {
    std::fprintf(stderr, "demogen: cannot write %s/%s\n", root.c_str(), name.c_str());
    failed++;
  }
}

void cel(const std::string &name, const Picture &p) { save(name, cel_bytes(p, demo_palette())); }
void pcx(const std::string &name, const Picture &p) { save(name, pcx8_bytes(p, demo_palette())); }

// Ground of one ramp with grainy noise around a middle shade.
Picture ground(int ramp, int mid, int spread, int seed) {
  Picture p(32, 32);
  // noise() yields 0..spread, so mid 14 and spread 6 give shades 11..17.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) p.at(x, y) = shade(ramp, mid - spread / 2 + noise(x, y, seed, spread + 1));
  return p;
}

// Fills a circle, measuring from pixel centres. colour gets the distance as a fraction of the
// radius, 0 in the middle and 1 at the rim. The loops cover just the picture's own pixels, so a
// circle reaching past the edge is clipped.
void disc(Picture &p, double cx, double cy, double r, const std::function<int(double)> &colour) {
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d <= r) p.at(x, y) = colour(d / r);
    }
}

void box(Picture &p, int x0, int y0, int x1, int y1, int index) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) p.set(x, y, index);
}

Picture water(int phase) {
  Picture p(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      // The two sines add up to -2..2, so with at most 1 of noise the shade stays in 6..23 and is
      // never clamped. Each phase moves the first wave by 8 * 0.39 = 3.12 radians, about half a
      // cycle.
      double wave = std::sin((x + phase * 8) * 0.39) + std::sin((y * 1.3 + x * 0.4 + phase * 6) * 0.31);
      p.at(x, y) = shade(BLUE, 14 + static_cast<int>(wave * 4) + noise(x, y, 7, 2));
    }
  return p;
}

Picture bricks(bool vertical) {
  Picture p(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      // u runs along a course of bricks and v across the courses; swapping them turns the wall.
      // Courses are 8 pixels deep and bricks 16 long, with every second course shifted by half a
      // brick: joints fall at u = 0 and 16 for v = 3, but at u = 8 and 24 for v = 11.
      int u = vertical ? y : x, v = vertical ? x : y;
      bool mortar = v % 8 == 0 || (u + (v / 8 % 2) * 8) % 16 == 0;
      p.at(x, y) = mortar ? shade(GREY, 6) : shade(GREY, 16 + noise(x, y, 3, 6));
    }
  return p;
}

// A little person: legs, body, arms and a head, facing 0 down, 1 up, 2 left,
// 3 right; step 0 or 1 moves the legs.
Picture hero(int facing, int step) {
  Picture p(32, 32);
  // Step 1 lifts the leg on the left of the picture from rows 22..29 to 21..27.
  int leg = step ? 2 : 0;
  box(p, 12, 22 - leg / 2, 14, 29 - leg, shade(BLUE, 6));
  box(p, 17, 22, 19, 29 + leg / 2 - leg / 2, shade(BLUE, 6));
  box(p, 11, 13, 20, 22, shade(RED, 16));
  // The arms swing against each other: this one ends at row 21 in step 0 and 19 in step 1, the
  // other at 19 and then 21.
  box(p, 9, 14, 10, 21 - leg, shade(SKIN, 14));
  box(p, 21, 14, 22, 19 + leg, shade(SKIN, 14));
  disc(p, 16, 8, 5, [](double d) { return shade(SKIN, 22 - static_cast<int>(d * 6)); });
  if (facing == 1) disc(p, 16, 7, 5, [](double) { return shade(BROWN, 8); });
  if (facing == 0) {
    p.set(14, 8, shade(GREY, 2));
    p.set(18, 8, shade(GREY, 2));
  }
  if (facing == 2) p.set(13, 8, shade(GREY, 2));
  if (facing == 3) p.set(19, 8, shade(GREY, 2));
  return p;
}

Picture tree() {
  Picture p(32, 64);
  box(p, 13, 36, 18, 63, shade(BROWN, 8));
  disc(p, 16, 22, 15, [](double d) { return shade(GREEN, 20 - static_cast<int>(d * 12)); });
  // The differing second argument gives each speck a column and a row from separate noise values,
  // within 4..27 and 10..33.
  for (int i = 0; i < 40; i++) p.set(4 + noise(i, 1, 5, 24), 10 + noise(i, 2, 5, 24), shade(GREEN, 26));
  return p;
}

Picture rock() {
  Picture p(32, 32);
  disc(p, 16, 19, 11, [](double d) { return shade(GREY, 22 - static_cast<int>(d * 14)); });
  return p;
}

Picture chest() {
  Picture p(32, 32);
  box(p, 5, 12, 26, 27, shade(BROWN, 14));
  box(p, 5, 12, 26, 15, shade(BROWN, 20));
  box(p, 14, 16, 17, 19, shade(YELLOW, 24));
  return p;
}

Picture door(bool open) {
  Picture p(32, 32);
  box(p, 2, 0, 29, 31, shade(GREY, 10));
  if (open)
    box(p, 6, 2, 25, 31, shade(GREY, 1));
  else
    for (int x = 6; x <= 25; x++)
      for (int y = 2; y <= 31; y++) p.at(x, y) = shade(BROWN, x % 5 == 0 ? 6 : 15);
  return p;
}

Picture torch(int frame) {
  Picture p(32, 32);
  box(p, 15, 16, 17, 30, shade(BROWN, 10));
  double h = 7 + frame;
  // The centre rises by half a pixel per frame while the radius grows by the same half, so the
  // flame's foot stays at 18.5 and its tip climbs from 8.5 in frame 1 to 6.5 in frame 3.
  disc(p, 16, 14 - frame * 0.5, h / 2 + 1, [](double d) { return shade(YELLOW, 30 - static_cast<int>(d * 20)); });
  disc(p, 16, 15, 2, [](double) { return shade(RED, 28); });
  return p;
}

// Small things for pockets, a decorative bush and a cart three squares wide
// and two high (the demo's large object).
Picture coin() {
  Picture p(32, 32);
  disc(p, 16, 20, 5, [](double d) { return shade(YELLOW, 28 - static_cast<int>(d * 10)); });
  return p;
}

Picture key() {
  Picture p(32, 32);
  disc(p, 11, 20, 4, [](double) { return shade(YELLOW, 22); });
  box(p, 14, 19, 25, 21, shade(YELLOW, 22));
  box(p, 22, 22, 23, 24, shade(YELLOW, 22));
  return p;
}

Picture bush() {
  Picture p(32, 32);
  disc(p, 16, 20, 10, [](double d) { return shade(GREEN, 18 - static_cast<int>(d * 8)); });
  return p;
}

Picture cart() {
  Picture p(96, 64);
  box(p, 4, 16, 91, 47, shade(BROWN, 14));
  box(p, 4, 16, 91, 19, shade(BROWN, 20));
  disc(p, 20, 52, 10, [](double d) { return shade(GREY, d > 0.7 ? 6 : 12); });
  disc(p, 76, 52, 10, [](double d) { return shade(GREY, d > 0.7 ? 6 : 12); });
  return p;
}

// Wooden floor boards for the houses.
Picture boards() {
  Picture p(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      bool seam = y % 8 == 0 || (x + (y / 8) * 11) % 32 == 0;
      p.at(x, y) = seam ? shade(BROWN, 5) : shade(BROWN, 15 + noise(x, y, 21, 4));
    }
  return p;
}

// Shallow water with reeds that sway with the phase.
Picture reeds(int phase) {
  Picture p = water(phase);
  for (int k = 0; k < 6; k++) {
    int base = 3 + k * 5, lean = (phase + k) % 3 - 1;
    for (int y = 12; y < 30; y++) p.set(base + lean * (30 - y) / 9, y, shade(GREEN, 8 + y / 3));
  }
  return p;
}

// Meadow with flowers that turn in the wind.
Picture flowers(int phase) {
  Picture p = ground(GREEN, 16, 6, 2);
  for (int k = 0; k < 7; k++) {
    int fx = noise(k, 0, 31, 26) + 3, fy = noise(k, 1, 31, 24) + 4, d = phase ? 1 : 0;
    p.set(fx + d, fy, shade(k % 2 ? RED : YELLOW, 26));
    p.set(fx - 1 + d, fy + 1, shade(k % 2 ? RED : YELLOW, 22));
    p.set(fx + 1 + d, fy + 1, shade(k % 2 ? RED : YELLOW, 22));
    p.set(fx + d, fy + 2, shade(GREEN, 6));
  }
  return p;
}

// The marker of an egg (a trigger the game hatches when the player comes
// near): the designer sees it; the game draws nothing.
Picture egg() {
  Picture p(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      double dx = (x + 0.5 - 16) / 8, dy = (y + 0.5 - 17) / (y < 17 ? 12 : 9);
      if (dx * dx + dy * dy <= 1) p.at(x, y) = shade(PURPLE, 18 + static_cast<int>((1 - dx * dx - dy * dy) * 10));
    }
  return p;
}

Picture roof(int ramp, int stripe) {
  Picture p(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) p.at(x, y) = shade(ramp, (y % stripe == 0 ? 6 : 14) + noise(x, y, ramp, 5));
  return p;
}

std::vector<uint8_t> glow(int size, double reach, double peak) {
  std::vector<uint8_t> v(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      // d reaches 1 at reach times half the size, and from there on the light is 0. Halfway out, 1
      // - 0.25 leaves three quarters of peak, so 160 becomes 120. peak must not exceed 255, or a
      // byte could not hold it.
      double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) / (size / 2.0 * reach);
      double i = d >= 1 ? 0 : peak * (1 - d * d);
      v[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(i);
    }
  return v;
}

// The conversation runner's buttons: arrows and a tick on a round plate.
Picture button(int kind) {
  Picture p(32, 32);
  disc(p, 16, 16, 15, [](double d) { return shade(BROWN, d > 0.85 ? 6 : 16); });
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      bool mark = false;
      if (kind == 0) mark = x >= 8 && x <= 22 && std::abs(y - 16) <= (x - 8) / 2;   // left
      if (kind == 1) mark = x >= 9 && x <= 23 && std::abs(y - 16) <= (23 - x) / 2;  // right
      if (kind == 2) mark = (x >= 8 && x <= 14 && std::abs(y - (14 + (x - 8))) <= 1) ||
                            (x >= 14 && x <= 24 && std::abs(y - (20 - (x - 14) * 11 / 10)) <= 1);
      if (mark) p.at(x, y) = shade(YELLOW, 28);
    }
  return p;
}

// Pictures of the villager's conversation: her portrait and the well.
Picture portrait() {
  Picture p(96, 96);
  box(p, 0, 0, 95, 95, shade(BLUE, 4));
  disc(p, 48, 100, 40, [](double d) { return shade(GREEN, 14 - static_cast<int>(d * 6)); });  // shawl
  disc(p, 48, 44, 24, [](double d) { return shade(GREEN, 10 + static_cast<int>(d * 4)); });   // hood
  disc(p, 48, 48, 17, [](double d) { return shade(SKIN, 22 - static_cast<int>(d * 8)); });    // face
  disc(p, 41, 45, 2, [](double) { return shade(GREY, 2); });
  disc(p, 55, 45, 2, [](double) { return shade(GREY, 2); });
  box(p, 43, 56, 53, 57, shade(RED, 14));
  return p;
}

Picture well() {
  Picture p(128, 96);
  box(p, 0, 0, 127, 95, shade(BLUE, 20));
  box(p, 0, 70, 127, 95, shade(GREEN, 12));
  box(p, 30, 50, 97, 80, shade(GREY, 14));
  for (int y = 50; y <= 80; y += 6) box(p, 30, y, 97, y, shade(GREY, 6));
  box(p, 34, 14, 37, 50, shade(BROWN, 10));
  box(p, 90, 14, 93, 50, shade(BROWN, 10));
  for (int y = 4; y < 18; y++) box(p, 24 + (17 - y), y, 103 - (17 - y), y, shade(RED, 12 + (y % 3)));
  box(p, 62, 20, 63, 40, shade(BROWN, 20));
  box(p, 58, 40, 67, 47, shade(BROWN, 14));
  return p;
}

// A full-screen sheet of parchment for the notice book; no pixel is the
// see-through index, so the whole screen is covered.
Picture parchment() {
  Picture p(640, 480);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      int edge = std::min(std::min(x, 639 - x), std::min(y, 479 - y));
      p.at(x, y) = edge < 12 ? shade(BROWN, 8 + edge / 2) : shade(BROWN, 24 + noise(x / 4, y / 4, 21, 4));
    }
  return p;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demogen <project directory>\n");
    return 2;
  }
  root = argv[1];

  // The editor's own marker pictures.
  Picture eye(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) eye.at(x, y) = (x + y) / 4 % 2 ? shade(PURPLE, 26) : shade(YELLOW, 28);
  cel("eyesore.cel", eye);
  Picture warn(32, 32);
  for (int y = 4; y < 30; y++)
    for (int x = 16 - (y - 4) / 2; x <= 16 + (y - 4) / 2; x++) warn.at(x, y) = shade(RED, 22);
  box(warn, 15, 12, 16, 22, shade(YELLOW, 28));
  box(warn, 15, 25, 16, 26, shade(YELLOW, 28));
  cel("warning.cel", warn);

  // Terrain.
  for (int i = 1; i <= 3; i++) cel("gfx/grass" + std::to_string(i) + ".cel", ground(GREEN, 12 + i * 2, 6, i));
  for (int i = 1; i <= 4; i++) cel("gfx/water" + std::to_string(i) + ".cel", water(i));
  cel("gfx/sand.cel", ground(YELLOW, 18, 5, 11));
  pcx("gfx/mud.pcx", ground(BROWN, 8, 6, 12));
  cel("gfx/stone.cel", ground(GREY, 14, 8, 13));
  Picture path = ground(BROWN, 16, 4, 14);
  for (int i = 0; i < 30; i++) path.set(noise(i, 0, 9, 32), noise(i, 1, 9, 32), shade(GREY, 18));
  pcx("gfx/path.pcx", path);
  cel("gfx/wall_h.cel", bricks(false));
  cel("gfx/wall_v.cel", bricks(true));
  Picture corner = bricks(false);
  box(corner, 0, 0, 7, 31, shade(GREY, 8));
  cel("gfx/wall_corner.cel", corner);
  cel("gfx/floor.cel", boards());
  for (int i = 1; i <= 3; i++) cel("gfx/reeds" + std::to_string(i) + ".cel", reeds(i));
  for (int i = 1; i <= 2; i++) cel("gfx/flowers" + std::to_string(i) + ".cel", flowers(i - 1));

  // Things.
  cel("gfx/tree.cel", tree());
  pcx("gfx/rock.pcx", rock());
  pcx("gfx/chest.pcx", chest());
  cel("gfx/door_closed.cel", door(false));
  cel("gfx/door_open.cel", door(true));
  for (int i = 1; i <= 3; i++) cel("gfx/torch" + std::to_string(i) + ".cel", torch(i));
  cel("gfx/coin.cel", coin());
  cel("gfx/key.cel", key());
  cel("gfx/bush.cel", bush());
  cel("gfx/cart.cel", cart());
  cel("gfx/egg.cel", egg());
  const char *facing[] = {"down", "up", "left", "right"};
  for (int f = 0; f < 4; f++)
    for (int s = 0; s < 2; s++)
      cel("gfx/hero_" + std::string(facing[f]) + std::to_string(s + 1) + ".cel", hero(f, s));

  // The sign board is the one JPEG picture; the banner a true-colour PCX.
  std::vector<uint8_t> sign(32 * 32 * 3);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      bool board = y > 4 && y < 20 && x > 2 && x < 29, post = x > 13 && x < 18;
      uint8_t *px = &sign[(y * 32 + x) * 3];
      px[0] = board ? 170 + noise(x, y, 1, 30) : post ? 110 : 40;
      px[1] = board ? 120 + noise(x, y, 2, 20) : post ? 70 : 90;
      px[2] = board ? 60 : post ? 30 : 40;
    }
  save("gfx/sign.jpg", jpeg_bytes(32, 32, 3, sign, 90));
  std::vector<uint8_t> banner(32 * 32 * 3);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      uint8_t *px = &banner[(y * 32 + x) * 3];
      bool cloth = x > 6 && x < 26 && y < 28 - (x % 6 == 0 ? 2 : 0);
      px[0] = cloth ? 200 : 255;
      px[1] = cloth ? static_cast<uint8_t>(20 + y * 3) : 0;
      px[2] = cloth ? 40 : 255;  // magenta: see-through once converted
    }
  save("gfx/banner.pcx", pcx24_bytes(32, 32, banner));

  // Roofs and light maps.
  cel("roof/red.cel", roof(RED, 4));
  cel("roof/slate.cel", roof(GREY, 6));
  cel("roof/thatch.cel", roof(YELLOW, 3));
  cel("roof/shadow.cel", roof(PURPLE, 8));
  save("light/small.cel", lightmap_bytes(32, 32, glow(32, 1.0, 160)));
  save("light/torch.cel", lightmap_bytes(64, 64, glow(64, 1.0, 230)));
  save("light/wide.cel", lightmap_bytes(96, 96, glow(96, 0.9, 120)));

  // Conversations: the runner's buttons and the pictures the files name.
  cel("left.cel", button(0));
  cel("right.cel", button(1));
  cel("tick.cel", button(2));
  cel("talk/pics/mira.cel", portrait());
  cel("talk/pics/well.cel", well());
  cel("books/pics/parchment.cel", parchment());

  std::printf("demogen: %d pictures in %s\n", written, root.c_str());
  return failed ? 1 : 0;
}
