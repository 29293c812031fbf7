#include "tools/common/project.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ifile.h"
#include "core/quillib.h"
#include "core/settings.h"
#include "resources/resources.h"
#include "startup/startup.h"
#include "world/world.h"

MwStatus tool_enter_game_dir(const std::string &gamedir) {
  if (chdir(gamedir.c_str()) != 0)
    return MwStatus::failure("cannot enter the game directory '" + gamedir + "': " + strerror(errno));
  return MwStatus::success();
}

std::string tool_shown_dir(const std::string &gamedir) {
  std::string shown = gamedir == "." ? "" : gamedir;
  if (!shown.empty() && shown.back() != '/') shown += '/';
  return shown;
}

MwStatus tool_open_project(const std::string &gamedir, char *home, const std::string &script) {
  ihome(home);
  projectname[0] = 0;
  if (!TryINI("editor.ini")) return MwStatus::failure("no editor.ini in '" + gamedir + "'");
  if (!projectname[0]) return MwStatus::failure("editor.ini in '" + gamedir + "' names no project (-project NAME)");
  // The loaders keep the pointer.
  static char prefix[PROJECTNAME_MAX + 2];
  snprintf(prefix, sizeof prefix, "%s/", projectname);
  ifile_prefix = prefix;
  if (!fileexists(script.c_str()))
    return MwStatus::failure(std::string("the project '") + projectname + "' has no " + script);
  return MwStatus::success();
}

namespace {

std::string progress;
bool loading;
const char *loading_tool, *loading_headline;

void show_progress() {
  if (!loading) return;
  fflush(stdout);
  fprintf(stderr, "%s: %s:\n%s", loading_tool, loading_headline, progress.c_str());
}

}  // namespace

int tool_keep_progress(const char *fmt, ...) {
  char text[4096];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (loading) {
    progress += text;
    if (progress.size() > 65536) progress.erase(0, progress.size() - 65536);
  }
  return n;
}

void tool_load_resources(const char *tool, const char *headline) {
  loading_tool = tool;
  loading_headline = headline;
  ResourceKeyWait = [] { return 0; };
  atexit(show_progress);
  loading = true;
  LoadResources("resource.txt");
  Init_Funcs();
  loading = false;
  progress.clear();
}

namespace {

char stopped_text[128];
size_t stopped_length;

void on_stop_signal(int sig) {
  // Only async-signal-safe calls: the number is written by hand.
  char text[sizeof stopped_text + 8];
  memcpy(text, stopped_text, stopped_length);
  size_t n = stopped_length;
  if (sig >= 10) text[n++] = static_cast<char>('0' + sig / 10);
  text[n++] = static_cast<char>('0' + sig % 10);
  text[n++] = '\n';
  ssize_t ignored = write(2, text, n);
  (void)ignored;
  _exit(1);
}

}  // namespace

void tool_end_on_signals(const char *tool) {
  snprintf(stopped_text, sizeof stopped_text, "%s: stopped by signal ", tool);
  stopped_length = strlen(stopped_text);
  struct sigaction sa = {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGQUIT}) signal(sig, SIG_DFL);
}

bool tool_map_number(const std::string &text, int *n) {
  char *end = nullptr;
  errno = 0;
  long v = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno || v < 1 || v > 9999) return false;
  *n = static_cast<int>(v);
  return true;
}

void tool_fail(const char *tool, const std::string &what) {
  fflush(stdout);
  fprintf(stderr, "%s: %s\n", tool, what.c_str());
  exit(1);
}

void tool_usage_error(const char *tool, const std::string &what, const char *usage) {
  fprintf(stderr, "%s: %s\n%sTry '%s --help' for more.\n", tool, what.c_str(), usage, tool);
  exit(2);
}
