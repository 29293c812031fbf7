// Media start-up and shut-down, the screen services and the 35 Hz clock.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/internal.h"
#include "media/lighting.h"
#include "media/media.h"
#include "core/quillib.h"
#include "core/settings.h"

PALETTE media_palette;

namespace {

int active = 0;
int clock_installed = 0;
// Written by Allegro's timer thread, read and cleared by the main thread:
// atomics, so that the hand-over is defined without any locking.
std::atomic<int> zar_clock{0};
std::atomic<int> zar_tick{0};
RGB_MAP rgb_table;
BITMAP *saverestore = nullptr;
BITMAP *real_screen = nullptr;  // Allegro's own screen while ours is swapped in
int plot_count = 0;
int plot_step = 1;

// The clock interrupt: counter and tick flag, nothing else.
void zar_clock_tick() {
  zar_tick.store(1, std::memory_order_relaxed);
  zar_clock.fetch_add(1, std::memory_order_relaxed);
}
END_OF_FUNCTION(zar_clock_tick)

// Leaves Allegro and ends the process with a message on the log and stdout.
[[noreturn]] void media_fatal(const char *msg) {
  media_restore_screen();
  allegro_exit();
  quil_fatal(QuilReport::plain, false, msg, nullptr);
}

// An Allegro install that failed: "FAILED", Allegro's reason, status 1.
[[noreturn]] void install_failed() {
  media_log("FAILED\n");
  media_log("%s\n", allegro_error);
  quil_fatal(QuilReport::shown, false, nullptr, nullptr);
}

void install_332() {
  generate_332_palette(media_palette);
  set_palette(media_palette);
}

// Opens the 320x200 safe mode that the chooser runs in. Without it there is
// nothing to draw the chooser on, so that failure ends start-up.
void open_safe_mode() {
  if (set_gfx_mode(GFX_SAFE, 320, 200, 0, 0) != 0) {
    media_log("Can't open a graphics mode: %s\n", allegro_error);
    quil_fatal(QuilReport::shown, false, nullptr, nullptr);
  }
  install_332();
}

void interactive_mode_selection() {
  zar_bpp = desktop_color_depth();
  open_safe_mode();
  for (;;) {
    int card = 0;
    if (!gfx_mode_select_zar(&card, &zar_bpp)) {
      allegro_exit();  // the user chose to stop: nothing to report
      quil_fatal(QuilReport::shown, false, nullptr, nullptr);
    }
    set_color_depth(zar_bpp);
    set_color_conversion(COLORCONV_TOTAL);
    if (set_gfx_mode(card, 640, 480, 0, 0) == 0) return;
    set_color_depth(8);
    open_safe_mode();
    zar_alert_mode();
  }
}

void choose_video_mode() {
  switch (VideoMode) {
    case 8: case 15: case 16: case 24: case 32:
      zar_bpp = VideoMode;
      set_color_depth(zar_bpp);
      set_color_conversion(COLORCONV_TOTAL);
      if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) == 0) return;
      break;
    case -2:
      // A desktop whose depth the system driver cannot tell (0) cannot be
      // opened at that depth: the chooser is offered instead.
      zar_bpp = desktop_color_depth();
      if (zar_bpp) {
        set_color_depth(zar_bpp);
        set_color_conversion(COLORCONV_TOTAL);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) == 0) return;
      }
      break;
    default:
      break;
  }
  interactive_mode_selection();
}

void build_palette() {
  if (zar_bpp == 8) {
    for (int i = 0; i < 256; i++) {
      media_palette[i].r = media_palette[i].g = media_palette[i].b = static_cast<unsigned char>(i / 4);
      media_palette[i].filler = 0;
    }
  } else {
    generate_332_palette(media_palette);
  }
  set_palette(media_palette);
}

void build_rgb_table() {
  if (zar_bpp == 8) {
    for (int r = 0; r < 32; r++)
      for (int g = 0; g < 32; g++)
        for (int b = 0; b < 32; b++) rgb_table.data[r][g][b] = static_cast<unsigned char>(((r + g + b) * 8) / 3);
  } else {
    create_rgb_table(&rgb_table, media_palette, nullptr);
  }
  rgb_map = &rgb_table;
}

void restore_screen_at_exit() { media_restore_screen(); }

void show_loading_picture() {
  if (static_cast<unsigned char>(loadingpic[0]) == 0xFF) {
    clear_to_color(swapscreen, zar_black);
    Show();
    return;
  }
  char path[IFILE_PATHMAX];
  const char *found = loadfile(loadingpic, path);
  BITMAP *pic = found ? iload_bitmap(found) : nullptr;
  if (!pic) {
    ilog_quiet("  Oh dear\n");
    char msg[IFILE_PATHMAX + 64];
    snprintf(msg, sizeof msg, "Can't load backing picture '%s'\n", path);
    media_fatal(msg);
  }
  clear_to_color(swapscreen, makecol(0, 0, 0));
  masked_blit(pic, swapscreen, 0, 0, 0, 0, 640, 480);
  Show();
  destroy_bitmap(pic);
}

}  // namespace

void media_log(const char *fmt, ...) {
  char buf[QUIL_BUFSIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (ilog_printf && (ilog_printf != ilog_text || ilog_path())) {
    ilog_printf("%s", buf);
  } else {
    fputs(buf, stdout);
    fflush(stdout);
  }
}

void media_restore_screen() {
  if (real_screen) {
    screen = real_screen;
    real_screen = nullptr;
  }
}

int media_active() { return active; }

void init_media(int sound) {
  if (active) return;
  active = 1;
  quil_userexitfunction = zarcon_userexit;
  quil_bugconsole = zarcon_bug;
  media_log("Starting up:\n");
  darken_detect_cpu();

  media_log("  Keyboard: ");
  if (install_keyboard() != 0) install_failed();
  media_log("OK\n");

  if (sound && !debug_nosound) {
    media_log("  Sound: ");
    media_log(media_sound_init && media_sound_init() ? "OK\n" : "FAILED\n");
  }

  three_finger_flag = allow_breakout ? 1 : 0;

  if (zar_notimer) {
    media_log("TIMERS DISABLED BY USER\n");
  } else {
    media_log("  Timer: ");
    if (install_timer() != 0) install_failed();
    media_log("OK\n");
    media_log("  Mouse: ");
    if (install_mouse() < 0) install_failed();
    media_log("OK\n");
  }

  media_log("  Video:\n");
  choose_video_mode();

  ilog_quiet("  Palette\n");
  build_palette();
  ilog_quiet("  RGBtab\n");
  build_rgb_table();
  ilog_quiet("  Light tab\n");
  create_light_table(&light_table, media_palette, 0, 0, 0, nullptr);
  color_map = &light_table;

  ilog_quiet("  Transparency\n");
  zar_transparent = zar_bpp == 8 ? 0 : makecol(255, 0, 255);
  zar_black = zar_bpp == 8 ? 1 : makecol(0, 0, 0);
  zar_transparent_r = static_cast<unsigned char>(getr(zar_transparent));
  zar_transparent_g = static_cast<unsigned char>(getg(zar_transparent));
  zar_transparent_b = static_cast<unsigned char>(getb(zar_transparent));

  ilog_quiet("  Text mode\n");
  // Old-style text output (textout and kin) draws with a transparent
  // background from here on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  text_mode(-1);
#pragma GCC diagnostic pop

  ilog_quiet("  Video Bitmap\n");
  BITMAP *video = create_video_bitmap(640, 480);
  if (!video) media_fatal("Can't create screen\n");
  // Allegro destroys video bitmaps when the mode changes and then still
  // touches `screen`, so its own screen goes back before every mode change
  // and at exit.
  real_screen = screen;
  screen = video;
  atexit(restore_screen_at_exit);
  clear_to_color(screen, zar_black);

  swapscreen = MakeScreen(640, 480);
  if (!swapscreen) media_fatal("Can't create swapscreen\n");
  saverestore = MakeScreen(640, 480);
  if (!saverestore) media_fatal("Can't create save/restore bitmap\n");

  show_loading_picture();

  ilog_quiet("  Start console\n");
  zarcon_init(logx, logy, 80, loglen);

  set_trans_blender(0, 0, 0, 128);

  ilog_quiet("  Locks\n");
  if (!zar_notimer) {
    ilog_quiet("  Clock: ");
    LOCK_VARIABLE(zar_clock);
    LOCK_VARIABLE(zar_tick);
    LOCK_FUNCTION(zar_clock_tick);
    if (install_int_ex(zar_clock_tick, 34090) != 0) {
      ilog_quiet("Failed: %s\n", allegro_error);
      WaitForKey();
      quil_fatal(QuilReport::shown, false, nullptr, nullptr);
    }
    ilog_quiet("Ok\n");
    clock_installed = 1;
  }
  ilog_quiet("Media INIT successful\n");
}

void term_media() {
  if (!active) {
    media_log("Media not active, can't shut down\n");
    return;
  }
  active = 0;
  media_log("Shut down Media:\n");
  media_log("  Clock:\n");
  if (clock_installed) {
    remove_int(zar_clock_tick);
    clock_installed = 0;
  }
  media_log("  Gfx:\n");
  KillGFX();
  media_log("  Keyboard:\n");
  remove_keyboard();
  media_log("  Allegro:\n");
  media_stopsound();
  media_log("Media shutdown completed\n");
}

BITMAP *MakeScreen(int w, int h) {
  if (use_hw_video && (gfx_capabilities & GFX_HW_VRAM_BLIT_MASKED)) return create_video_bitmap(w, h);
  return create_bitmap(w, h);
}

void SaveScreen() {
  if (swapscreen && saverestore) blit(swapscreen, saverestore, 0, 0, 0, 0, 640, 480);
}

void RestoreScreen() {
  if (swapscreen && saverestore) blit(saverestore, swapscreen, 0, 0, 0, 0, 640, 480);
}

int BMPshot() {
  if (!swapscreen) return -1;
  for (int n = 0; n <= 99999; n++) {
    char name[32];
    snprintf(name, sizeof name, "zar%05d.bmp", n);
    // Claiming the name with O_EXCL means an existing file is never replaced,
    // even one that appears between the test and the write.
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    close(fd);
    if (save_bmp(name, swapscreen, media_palette) != 0) {
      remove(name);
      return -1;
    }
    return n;
  }
  return -1;
}

int GetZARClock() { return zar_clock.load(std::memory_order_relaxed); }

// Test and clear in one step, so a tick that lands in between is not lost.
int UpdateAnim() { return zar_tick.exchange(0, std::memory_order_relaxed) ? 1 : 0; }

long sizeof_sprite(BITMAP *bmp) {
  int bytes;
  switch (bitmap_color_depth(bmp)) {
    case 8: bytes = 1; break;
    case 15: case 16: bytes = 2; break;
    case 24: bytes = 3; break;
    case 32: bytes = 4; break;
    default: quil_panic("Unknown colour depth in object", nullptr);
  }
  return static_cast<long>(bmp->w) * bmp->h * bytes;
}

void Plot(int n) {
  plot_count++;
  if (n) {
    plot_step = n / 40 < 1 ? 1 : n / 40;
    plot_count = 0;
  }
  if (plot_count > plot_step) {
    media_log(".");
    plot_count = 0;
  }
}
