// Times the darkening primitives on the editor's 256 x 256 view at 8, 15,
// 16, 24 and 32 bits, and the light projection of a view whose 64 squares
// all hold a light, beside a memcpy of the same picture (the floor: no
// darkening can beat copying the pixels once). Prints nanoseconds per pixel
// and each time over the copy's. The operations run in the widest way the
// processor has, or at most --darken-wide=N (0: 16 bytes at a time, 1: AVX2,
// 2: AVX-512).
//
// The darkness map is the one the light preview makes: the ambient darkness
// with lights punched into it, so most bytes are flat and some fall off
// smoothly. A second set of runs uses noise, where no two neighbouring bytes
// agree.
#include <benchmark/benchmark.h>

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "media/lighting.h"

namespace {

constexpr int SIDE = 256, PIXELS = SIDE * SIDE;
const int kDepths[] = {8, 15, 16, 24, 32};

PALETTE grey_palette;
RGB_MAP grey_map;
// --darken-wide=N: at most this width of the packed versions (see
// darken_wide), to time the ways a processor without the widest
// instructions takes.
int wide_cap = 2;

// Allegro without a display at `depth`, the operations chosen for it.
void use_depth(int depth) {
  static bool started = false;
  if (!started) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    darken_detect_cpu();  // as the media start-up does
    darken_wide = std::min(darken_wide, wide_cap);
    for (int i = 0; i < 256; i++) grey_palette[i].r = grey_palette[i].g = grey_palette[i].b = i / 4;
    select_palette(grey_palette);
    create_rgb_table(&grey_map, grey_palette, nullptr);
    rgb_map = &grey_map;
    started = true;
  }
  set_color_depth(depth);
  darken_init(depth);
}

BITMAP *picture(int depth) {
  BITMAP *b = create_bitmap_ex(depth, SIDE, SIDE);
  std::mt19937 rng(depth);
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++)
      putpixel(b, x, y, makecol_depth(depth, 40 + (x ^ y) % 200, (rng() % 256), 30 + y % 200));
  return b;
}

// A 64 x 64 glow, brightest in the middle.
BITMAP *glow() {
  BITMAP *b = create_bitmap_ex(8, 64, 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      double r = std::hypot(x - 31.5, y - 31.5) / 32.0;
      b->line[y][x] = static_cast<unsigned char>(r >= 1 ? 0 : 120 * (1 - r));
    }
  return b;
}

BITMAP *the_glow = nullptr;
BITMAP *glow_of(int) { return the_glow; }

// The preview's darkness map: a few lights on the ambient darkness.
BITMAP *preview_darkness(BITMAP *dest) {
  BITMAP *dark = create_bitmap_ex(8, SIDE, SIDE);
  std::vector<unsigned char> grid(64, 0);
  for (int k : {9, 14, 27, 36, 50}) grid[k] = 1;
  darken_project_lights(dest, dark, grid.data(), 8, 8, 0, 0, 8, 8, glow_of, 2);
  return dark;
}

BITMAP *noise_darkness() {
  BITMAP *dark = create_bitmap_ex(8, SIDE, SIDE);
  std::mt19937 rng(5);
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++) dark->line[y][x] = rng() & 0xFF;
  return dark;
}

void per_pixel(benchmark::State &state) {
  state.counters["ns/px"] =
      benchmark::Counter(PIXELS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * PIXELS);
}

// Every run darkens the same picture: it is copied back first, and that
// copy (the memcpy row) is taken off the times in the table. (Pausing the
// timer around it would cost more than the darkening of a small view.)
void restore(BITMAP *dst, BITMAP *src, int depth) {
  std::memcpy(dst->line[0], src->line[0], size_t(PIXELS) * ((depth + 7) / 8));
}

void BM_memcpy(benchmark::State &state) {
  const int depth = int(state.range(0));
  use_depth(depth);
  BITMAP *src = picture(depth), *dst = create_bitmap_ex(depth, SIDE, SIDE);
  for (auto _ : state) {
    restore(dst, src, depth);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
  destroy_bitmap(src);
  destroy_bitmap(dst);
}

template <bool Noise>
void BM_darken(benchmark::State &state) {
  const int depth = int(state.range(0));
  use_depth(depth);
  if (!the_glow) the_glow = glow();
  BITMAP *src = picture(depth), *dst = create_bitmap_ex(depth, SIDE, SIDE);
  BITMAP *dark = Noise ? noise_darkness() : preview_darkness(dst);
  for (auto _ : state) {
    restore(dst, src, depth);
    darken(dst, dark, SIDE, SIDE);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
  destroy_bitmap(dark);
  destroy_bitmap(src);
  destroy_bitmap(dst);
}

void BM_darken_s(benchmark::State &state) {
  const int depth = int(state.range(0));
  use_depth(depth);
  BITMAP *src = picture(depth), *dst = create_bitmap_ex(depth, SIDE, SIDE);
  for (auto _ : state) {
    restore(dst, src, depth);
    darken_s(dst, DARKEN_AMBIENT, SIDE, SIDE);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
  destroy_bitmap(src);
  destroy_bitmap(dst);
}

void BM_darken_blit(benchmark::State &state) {
  const int depth = int(state.range(0));
  use_depth(depth);
  BITMAP *src = picture(depth), *dst = create_bitmap_ex(depth, SIDE, SIDE);
  // Every third pixel of the source is 0 (see-through).
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x += 3) putpixel(src, x, y, 0);
  for (auto _ : state) {
    darken_blit(dst->line[0], src->line[0], PIXELS);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
  destroy_bitmap(src);
  destroy_bitmap(dst);
}

// The whole darkness preview of a view with a light on each of its 64
// squares: clearing the darkness map, drawing the lights, darkening.
void BM_project(benchmark::State &state) {
  const int depth = int(state.range(0));
  use_depth(depth);
  if (!the_glow) the_glow = glow();
  BITMAP *src = picture(depth), *dst = create_bitmap_ex(depth, SIDE, SIDE);
  BITMAP *dark = create_bitmap_ex(8, SIDE, SIDE);
  std::vector<unsigned char> grid(64, 1);
  for (auto _ : state) {
    restore(dst, src, depth);
    darken_project_lights(dst, dark, grid.data(), 8, 8, 0, 0, 8, 8, glow_of, 2);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
  destroy_bitmap(dark);
  destroy_bitmap(src);
  destroy_bitmap(dst);
}

void depths(benchmark::internal::Benchmark *b) {
  for (int d : kDepths) b->Arg(d);
}

BENCHMARK(BM_memcpy)->Apply(depths);
BENCHMARK(BM_darken<false>)->Name("BM_darken")->Apply(depths);
BENCHMARK(BM_darken<true>)->Name("BM_darken_noise")->Apply(depths);
BENCHMARK(BM_darken_s)->Apply(depths);
BENCHMARK(BM_darken_blit)->Apply(depths);
BENCHMARK(BM_project)->Apply(depths);

// Collects ns/px per benchmark and depth while the console shows the runs.
class Table : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      std::string name = r.benchmark_name();
      size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      auto it = r.counters.find("ns/px");
      if (it == r.counters.end()) continue;
      ns_[name.substr(0, slash)][std::atoi(name.c_str() + slash + 1)] = it->second.value * 1e9;
    }
  }
  static bool restored(const std::string &name) { return name != "BM_darken_blit" && name != "BM_memcpy"; }
  void Summary() const {
    const char *rows[] = {"BM_darken", "BM_darken_noise", "BM_darken_s", "BM_darken_blit", "BM_project"};
    std::printf("\nnanoseconds per pixel on the 256 x 256 view (x: times the memcpy of the same picture;\n"
                "the copy that restores the picture before each run is taken off)\n");
    std::printf("%-16s", "");
    for (int d : kDepths) std::printf("  %7d bpp     ", d);
    std::printf("\n");
    auto row = [&](const char *name, bool ratio) {
      auto it = ns_.find(name);
      if (it == ns_.end()) return;
      std::printf("%-16s", name + 3);
      for (int d : kDepths) {
        auto v = it->second.find(d);
        auto floor = ns_.count("BM_memcpy") ? ns_.at("BM_memcpy").find(d) : it->second.end();
        if (v == it->second.end()) {
          std::printf("  %-15s", "-");
        } else if (ratio && floor != it->second.end() && floor->second > 0) {
          const double net = restored(name) ? std::max(v->second - floor->second, 0.0) : v->second;
          std::printf("  %6.3f (%5.1fx)", net, net / floor->second);
        } else {
          std::printf("  %6.3f         ", v->second);
        }
      }
      std::printf("\n");
    };
    row("BM_memcpy", false);
    for (const char *r : rows) row(r, true);
  }

 private:
  std::map<std::string, std::map<int, double>> ns_;
};

}  // namespace

int main(int argc, char **argv) {
  int kept = 1;
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "--darken-wide=", 14) == 0) {
      char *end;
      const long n = std::strtol(argv[i] + 14, &end, 10);
      if (*end || n < 0 || n > 2) {
        std::fprintf(stderr, "lighting_bench: --darken-wide takes 0, 1 or 2, not '%s'\n", argv[i] + 14);
        return 2;
      }
      wide_cap = int(n);
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Table table;
  benchmark::RunSpecifiedBenchmarks(&table);
  table.Summary();
  benchmark::Shutdown();
  return 0;
}
