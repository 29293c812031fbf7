// The real editor on a copy of the demo game under a private X server,
// driven with real key presses and clicks (xdotool), for end-to-end tests
// of the painting modes. Positions are the toolkit's (the pointer it reads
// is 4 pixels up and left of the real one).
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/xsession.h"
#include "support/testutil.h"

namespace e2e {

// A 640 x 480 screenshot written by the editor's F10, as RGB from the top.
struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  bool ok() const { return w > 0 && h > 0; }
  int colour(int px, int py) const;
  const unsigned char *at(int px, int py) const { return &rgb[(static_cast<size_t>(py) * w + px) * 3]; }
  // Mean of r + g + b over the rectangle (x1, y1)..(x2, y2) inclusive.
  double brightness(int x1, int y1, int x2, int y2) const;
  // The rectangles hold the same pixels.
  bool same(const Shot &o, int x1, int y1, int x2, int y2) const;
};
Shot read_bmp(const std::string &path);

class EditorSession {
 public:
  // A fresh copy of the demo game; nothing runs yet. tools() is false when
  // the tools are missing (the caller skips). park_x, park_y: the toolkit
  // position the pointer rests at between steps, away from every control of
  // the pages the test uses (by default over the panel, beside the map view).
  explicit EditorSession(int park_x = 616, int park_y = 276);
  ~EditorSession();
  bool tools() const { return tools_; }
  const Xvfb &x() const { return x_; }

  // Starts the editor and waits for its About page with the pointer parked.
  // False (with the reason in why()) when it did not come up.
  bool start();
  // The same with these arguments, waiting until the screen passes `shown`
  // (what the run opens on instead of the About page).
  bool start(const std::vector<std::string> &args, const std::function<bool(const Shot &)> &shown);
  std::string why() const { return why_; }
  // The About page is on the screen (its title in the toolkit's red).
  bool about_shown() const;
  // The next starts run the editor through this command (its path follows),
  // e.g. a shell that sets a limit first.
  void run_through(const std::vector<std::string> &runner) { runner_ = runner; }

  // A key by xdotool name, a click or a drag at toolkit positions; each
  // waits until the screen has settled. changes: the step must change the
  // screen (false for a step that may leave it as it is).
  void key(const std::string &name, bool changes = true);
  void click(int tx, int ty, int button = 1, bool changes = true);
  // Holds the button and moves through the points one by one.
  void drag(const std::vector<std::pair<int, int>> &points, int button = 1);
  // Moves the pointer to a toolkit position and waits until the editor's
  // own pointer has followed, then presses the button there for `hold`
  // seconds (long enough for a pass of the main loop to see it). The
  // pointer stays there.
  void press(int tx, int ty, int button = 1, bool changes = true, double hold = 0.2);
  // Types the text key by key, not waiting for the screen between keys.
  void type(const std::string &text);
  // Types any text (UTF-8 too) as xdotool type does, `delay_ms` between
  // keys; no single quotes in text.
  void type_text(const std::string &text, int delay_ms, bool changes = true);
  // A key that must change the screen within `seconds` (for a key queued
  // behind many others that the editor is still reading).
  void key_within(const std::string &name, double seconds);
  // A number typed into the number dialog, each digit a step, and Enter.
  void number(int n);
  // The view's corner through the painting modes' "X:" and "Y:" fields.
  void view_at(int vx, int vy);
  // Any xdotool step, at real X positions (for what the steps above do
  // not cover, such as two buttons at once); a step that must change the
  // screen has `seconds` to do so.
  void act(const std::string &xdotool_args, bool changes = true, double seconds = 15);
  // The pointer back to where it rests, and the wait until the screen has
  // settled.
  void park() const;
  void settle() const;

  // F10; the shot is also kept in the build folder's e2e-artifacts/editor/
  // as NAME.bmp for a person to look at.
  Shot snap(const std::string &name);
  // The X server's screen as it is, kept the same way (NAME.ppm), for a
  // screen that has no F10.
  Shot grab(const std::string &name);
  // The X server's screen as it is, not kept.
  Shot current() const;

  // Esc, yes, and the exit save under the open map's number (Enter).
  void quit_and_save();
  // Waits for the end; the exit status (-1 if it did not end).
  int wait_exit();
  bool running() const;
  // Sends the running editor a signal, as Ctrl-C or kill would.
  void signal(int sig);
  pid_t pid() const;

  // A file of the demo project, by name (demo0001.mz2 ...), and its path.
  std::string project_file(const std::string &name) const;
  std::string project_path(const std::string &name) const;
  // A path in the game directory, the editor's working directory.
  std::string game_path(const std::string &name) const { return game_ + "/" + name; }
  std::string bootlog() const;
  std::string out() const;
  // Every step that did not change the screen although it had to.
  const std::vector<std::string> &stuck() const { return stuck_; }

 private:
  std::vector<unsigned char> screen() const;
  // Starts the editor and waits until the screen passes `shown`.
  bool launch(const std::vector<std::string> &args, const std::function<bool(const Shot &)> &shown);
  static bool pointer_left_centre(const Shot &s);
  std::set<std::string> shots() const;

  Xvfb x_;
  testutil::TempDir tmp_;
  std::string game_, home_, why_;
  bool tools_ = false;
  int park_x_, park_y_;
  std::vector<std::string> runner_;
  std::unique_ptr<Process> ed_;
  std::vector<std::string> stuck_;
};

}  // namespace e2e
