#include "editorsession.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace e2e {

namespace {

unsigned rd32(const std::string &b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::string real(int t) { return std::to_string(t + 4); }

}  // namespace

int Shot::colour(int px, int py) const {
  const unsigned char *p = &rgb[(static_cast<size_t>(py) * w + px) * 3];
  return p[0] << 16 | p[1] << 8 | p[2];
}

double Shot::brightness(int x1, int y1, int x2, int y2) const {
  double sum = 0;
  long n = 0;
  for (int py = y1; py <= y2; py++)
    for (int px = x1; px <= x2; px++, n++) {
      const unsigned char *p = &rgb[(static_cast<size_t>(py) * w + px) * 3];
      sum += p[0] + p[1] + p[2];
    }
  return n ? sum / n : 0;
}

bool Shot::same(const Shot &o, int x1, int y1, int x2, int y2) const {
  for (int py = y1; py <= y2; py++)
    for (int px = x1; px <= x2; px++)
      if (colour(px, py) != o.colour(px, py)) return false;
  return true;
}

Shot read_bmp(const std::string &path) {
  Shot s;
  std::string b = testutil::read_file(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return s;
  unsigned off = rd32(b, 10), w = rd32(b, 18);
  int h = static_cast<int>(rd32(b, 22));
  int bpp = static_cast<unsigned char>(b[28]) | static_cast<unsigned char>(b[29]) << 8;
  if (bpp != 24 || w == 0 || w > 4096 || h == 0 || h > 4096 || h < -4096) return s;
  bool bottom_up = h > 0;
  if (!bottom_up) h = -h;
  size_t row = (w * 3 + 3) / 4 * 4;
  if (b.size() < off + row * h) return s;
  s.w = static_cast<int>(w);
  s.h = h;
  s.rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; y++) {
    const char *src = &b[off + row * (bottom_up ? h - 1 - y : y)];
    for (unsigned x = 0; x < w; x++) {
      unsigned char *d = &s.rgb[(static_cast<size_t>(y) * w + x) * 3];
      d[0] = static_cast<unsigned char>(src[x * 3 + 2]);
      d[1] = static_cast<unsigned char>(src[x * 3 + 1]);
      d[2] = static_cast<unsigned char>(src[x * 3]);
    }
  }
  return s;
}

EditorSession::EditorSession(int park_x, int park_y) : park_x_(park_x), park_y_(park_y) {
  tools_ = system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null") == 0;
  if (!tools_) return;
  game_ = tmp_.file("game");
  home_ = tmp_.file("home");
  fs::create_directories(home_);
  fs::copy(std::string(MW_SOURCE_DIR) + "/demo", game_, fs::copy_options::recursive);
}

EditorSession::~EditorSession() = default;

bool EditorSession::start() {
  if (!launch({}, [&](const Shot &) { return about_shown(); })) return false;
  // The editor draws its own pointer, in the middle of the About page until
  // the first motion reaches it; once it has left, clicks land where they
  // are sent. The motion is sent again until then: a busy editor may miss
  // the first.
  bool left = wait_until(30, [&] {
    park();
    Shot s = current();
    return s.ok() && pointer_left_centre(s);
  });
  if (!left) {
    why_ = "the pointer does not follow";
    return false;
  }
  settle();
  return true;
}

bool EditorSession::start(const std::vector<std::string> &extra, const std::function<bool(const Shot &)> &shown) {
  if (!launch(extra, shown)) return false;
  // The editor draws its own pointer, in the middle until the first motion
  // reaches it: wait until it rests where it is parked.
  std::vector<unsigned char> before = screen();
  park();
  wait_until(15, [&] { return screen() != before; });
  settle();
  return true;
}

bool EditorSession::pointer_left_centre(const Shot &s) {
  // The page's colour, and the square above the About page's last line
  // (which starts at y = 256) where the pointer stands at first.
  int face = s.colour(5, 300);
  for (int py = 236; py < 254; py++)
    for (int px = 316; px < 334; px++)
      if (s.colour(px, py) != face) return false;
  return true;
}

bool EditorSession::launch(const std::vector<std::string> &extra, const std::function<bool(const Shot &)> &shown) {
  if (!x_.ok()) {
    why_ = "the X server did not start";
    return false;
  }
  if (!fs::exists(game_ + "/demo/demo0001.map")) {
    why_ = "the demo maps are made by the demo_maps target";
    return false;
  }
  std::remove((home_ + "/.zar/bootlog.txt").c_str());
  std::vector<std::string> args;
  if (geteuid() == 0) {
    // As root the editor runs as an ordinary user, as a designer would.
    int status = 0;
    testutil::run_command("chown -R 65534:65534 " + tmp_.path() + " && chmod 755 " + tmp_.path(), &status);
    args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  args.insert(args.end(), runner_.begin(), runner_.end());
  args.push_back(MAPWRIGHT_PATH);
  args.insert(args.end(), extra.begin(), extra.end());
  ed_ = std::make_unique<Process>(args, std::vector<std::string>{"HOME=" + home_, "DISPLAY=" + x_.display()}, game_,
                                  tmp_.file("stdout.txt"));
  auto up = [&] {
    Shot s = current();
    return s.ok() && shown(s);
  };
  if (!wait_until(60, [&] { return !ed_->running() || up(); }) || !ed_->running()) {
    why_ = "the first screen did not come; boot log:\n" + bootlog() + "\nstdout:\n" + out();
    return false;
  }
  return true;
}

bool EditorSession::about_shown() const {
  int w, h;
  std::vector<unsigned char> rgb = x_.screenshot(&w, &h);
  if (rgb.empty()) return false;
  int red = 0;
  for (int y = 64; y < 72; y++)
    for (int x = 64; x < 64 + 8 * 14; x++) {
      const unsigned char *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      red += p[0] == 200 && p[1] == 0 && p[2] == 0;
    }
  return red > 40;
}

// Two moves, so that the editor sees a motion even when the pointer is
// there already.
void EditorSession::park() const {
  x_.xdotool("mousemove " + real(park_x_ + 2) + " " + real(park_y_ + 2) + " mousemove " + real(park_x_) + " " +
             real(park_y_));
}

Shot EditorSession::current() const {
  Shot s;
  s.rgb = x_.screenshot(&s.w, &s.h);
  if (s.rgb.empty()) s.w = s.h = 0;
  return s;
}

Shot EditorSession::grab(const std::string &name) {
  Shot s = current();
  if (!s.ok()) {
    stuck_.push_back("no screenshot for " + name);
    return s;
  }
  std::string dir = std::string(MW_BINARY_DIR) + "/e2e-artifacts/editor";
  fs::create_directories(dir);
  std::string head = "P6\n" + std::to_string(s.w) + " " + std::to_string(s.h) + "\n255\n";
  testutil::write_file(dir + "/" + name + ".ppm", head + std::string(s.rgb.begin(), s.rgb.end()));
  return s;
}

std::vector<unsigned char> EditorSession::screen() const {
  int w, h;
  return x_.screenshot(&w, &h);
}

void EditorSession::settle() const {
  std::vector<unsigned char> last = screen();
  for (int i = 0; i < 40; i++) {
    usleep(100000);
    std::vector<unsigned char> now = screen();
    if (now == last) return;
    last = now;
  }
}

void EditorSession::act(const std::string &args, bool changes, double seconds) {
  std::vector<unsigned char> before = screen();
  if (!x_.xdotool(args)) {
    stuck_.push_back("xdotool failed: " + args);
    return;
  }
  bool changed = wait_until(changes ? seconds : 0.5, [&] { return screen() != before; });
  if (changes && !changed) stuck_.push_back(args);
  settle();
}

void EditorSession::key(const std::string &name, bool changes) { act("key " + name, changes); }

void EditorSession::key_within(const std::string &name, double seconds) { act("key " + name, true, seconds); }

void EditorSession::type_text(const std::string &text, int delay_ms, bool changes) {
  act("type --delay " + std::to_string(delay_ms) + " -- '" + text + "'", changes);
}

void EditorSession::click(int tx, int ty, int button, bool changes) {
  act("mousemove " + real(tx) + " " + real(ty) + " click " + std::to_string(button), changes);
  park();
  settle();
}

void EditorSession::drag(const std::vector<std::pair<int, int>> &points, int button) {
  if (points.empty()) return;
  std::string args = "mousemove " + real(points[0].first) + " " + real(points[0].second) + " sleep 0.3 mousedown " +
                     std::to_string(button);
  for (auto &p : points) args += " sleep 0.3 mousemove " + real(p.first) + " " + real(p.second);
  args += " sleep 0.3 mouseup " + std::to_string(button);
  act(args, true);
  park();
  settle();
}

void EditorSession::press(int tx, int ty, int button, bool changes, double hold) {
  std::string at = "mousemove " + real(tx) + " " + real(ty);
  x_.xdotool(at);
  usleep(150000);
  settle();
  // Sent again with the press (it stays where it is) so that a step that
  // did not show says where it was.
  std::string b = std::to_string(button);
  act(at + " mousedown " + b + (hold > 0 ? " sleep " + std::to_string(hold) : std::string()) + " mouseup " + b, changes);
}

void EditorSession::type(const std::string &text) {
  for (char c : text) {
    std::string k = c == ':' ? "colon" : std::string(1, c);
    if (!x_.xdotool("key " + k)) stuck_.push_back("xdotool failed: key " + k);
    usleep(30000);
  }
  settle();
}

void EditorSession::number(int n) {
  for (char c : std::to_string(n)) key(std::string(1, c));
  key("Return");
}

void EditorSession::view_at(int vx, int vy) {
  click(24 + 10, 40 + 10);
  number(vx);
  click(112 + 10, 40 + 10);
  number(vy);
}

std::set<std::string> EditorSession::shots() const {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(game_)) {
    std::string n = e.path().filename().string();
    if (n.rfind("zar", 0) == 0 && n.size() == 12 && n.substr(8) == ".bmp") names.insert(n);
  }
  return names;
}

Shot EditorSession::snap(const std::string &name) {
  std::set<std::string> before = shots();
  x_.xdotool("key F10");
  std::string made;
  Shot s;
  // The file appears before it is complete: wait until it reads whole.
  wait_until(30, [&] {
    for (const std::string &n : shots())
      if (!before.count(n)) made = n;
    if (!made.empty()) s = read_bmp(game_ + "/" + made);
    return s.ok();
  });
  if (made.empty()) {
    stuck_.push_back("F10 wrote no shot for " + name);
    return Shot();
  }
  std::string dir = std::string(MW_BINARY_DIR) + "/e2e-artifacts/editor";
  fs::create_directories(dir);
  fs::copy_file(game_ + "/" + made, dir + "/" + name + ".bmp", fs::copy_options::overwrite_existing);
  return s;
}

void EditorSession::quit_and_save() {
  key("Escape");
  key("y");
  key("Return");
}

int EditorSession::wait_exit() { return ed_ ? ed_->wait(60) : -1; }
bool EditorSession::running() const { return ed_ && ed_->running(); }
void EditorSession::signal(int sig) {
  if (ed_) ed_->signal(sig);
}
pid_t EditorSession::pid() const { return ed_ ? ed_->pid() : 0; }

std::string EditorSession::project_file(const std::string &name) const {
  return testutil::read_file(game_ + "/demo/" + name);
}
std::string EditorSession::project_path(const std::string &name) const { return game_ + "/demo/" + name; }
std::string EditorSession::bootlog() const { return testutil::read_file(home_ + "/.zar/bootlog.txt"); }
std::string EditorSession::out() const { return testutil::read_file(tmp_.file("stdout.txt")); }

}  // namespace e2e
