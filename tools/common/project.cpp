#include "tools/common/project.h"

#include <unistd.h>

#include <cerrno>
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

void tool_world_lists() {
  party = static_cast<OBJECT **>(M_get(MAX_PARTY, sizeof(OBJECT *)));
  partyname = static_cast<char **>(M_get(MAX_PARTY, sizeof(char *)));
  for (int k = 0; k < MAX_PARTY; k++) partyname[k] = static_cast<char *>(M_get(1, 128));
  LLcache_register(&MasterList);
  LLcache_register(&ActiveList);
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
