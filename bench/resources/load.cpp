// Loads a project's resource script headless and prints how long it took:
//   resbench_load <project directory> <cache directory> [bits per pixel]
// The boot log goes to the cache directory's parent; progress to stdout.

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/media.h"
#include "resources/resources.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: resbench_load <project directory> <cache directory> [bpp]\n");
    return 2;
  }
  std::string cache = argv[2];
  if (cache.back() != '/') cache += '/';
  int bpp = argc > 3 ? std::atoi(argv[3]) : 16;
  if (cache.size() >= sizeof imgcachedir) {
    std::fprintf(stderr, "resbench_load: cache path too long\n");
    return 2;
  }
  std::strcpy(imgcachedir, cache.c_str());
  makepath((cache + "x").c_str());
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  set_color_depth(bpp);
  zar_bpp = bpp;
  zar_transparent = bpp == 8 ? 0 : makecol_depth(bpp, 255, 0, 255);
  ilog_start((cache + "bench.log").c_str(), (cache + "bench.prv").c_str());
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }

  timeval t0, t1;
  gettimeofday(&t0, nullptr);
  LoadResources("resource.txt");
  gettimeofday(&t1, nullptr);
  double secs = (t1.tv_sec - t0.tv_sec) + (t1.tv_usec - t0.tv_usec) / 1e6;
  std::fprintf(stderr, "%d sprites, %d sequences, %d tiles, %d tile links, %d roofs, %d light maps: %.3f s\n",
               SPtot, SQtot, TItot, TLtot > 0 ? TLtot - 1 : 0, RTtot > 0 ? RTtot - 1 : 0,
               LTtot > 0 ? LTtot - 1 : 0, secs);
  return 0;
}
