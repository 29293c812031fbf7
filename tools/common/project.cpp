#include "tools/common/project.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ifile.h"
#include "core/quillib.h"
#include "core/settings.h"
#include "startup/startup.h"
#include "world/world.h"

MwStatus tool_enter_game_dir(const std::string &gamedir) {
  if (chdir(gamedir.c_str()) != 0)
    return MwStatus::failure("cannot enter the game directory '" + gamedir + "': " + strerror(errno));
  return MwStatus::success();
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

void tool_fail(const char *tool, const std::string &what) {
  fflush(stdout);
  fprintf(stderr, "%s: %s\n", tool, what.c_str());
  exit(1);
}

void tool_usage_error(const char *tool, const std::string &what, const char *usage) {
  fprintf(stderr, "%s: %s\n%sTry '%s --help' for more.\n", tool, what.c_str(), usage, tool);
  exit(2);
}
