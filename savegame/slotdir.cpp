// Writing a whole slot. The files go into a fresh directory beside the
// slot's ("<slot>.new"), each through save_atomic; only when all are there
// does the fresh directory change places with the slot's, in one rename
// where the system can exchange two directories. A save that fails, or is
// killed, part way leaves the old save whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/saveatomic.h"
#include "mapfiles/mapfiles.h"
#include "savegame/savegame.h"

int (*savegame_swap_fault)() = nullptr;

namespace {

std::string without_slash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool is_dir(const std::string &path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void remove_tree(const std::string &path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

MwStatus failed(const std::string &dir, const std::string &why) {
  return MwStatus::failure("The game was not saved in '" + dir + "': " + why +
                           ". The save that was there is unchanged.");
}

MwStatus write(const std::string &path, const std::string &bytes) {
  return save_atomic(path.c_str(), bytes.data(), bytes.size());
}

// Puts fresh in dir's place and removes what dir held.
MwStatus swap_in(const std::string &fresh, const std::string &dir) {
  if (savegame_swap_fault) {
    if (int e = savegame_swap_fault()) return MwStatus::failure(std::strerror(e));
  }
  if (!exists(dir)) {
    if (rename(fresh.c_str(), dir.c_str()) != 0) return MwStatus::failure(std::strerror(errno));
    return MwStatus::success();
  }
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) == 0) {
    remove_tree(fresh);  // now the old save
    return MwStatus::success();
  }
  if (errno != EINVAL && errno != ENOSYS) return MwStatus::failure(std::strerror(errno));
  // No exchange on this file system: the old save steps aside first.
  const std::string old = dir + ".old";
  remove_tree(old);
  if (rename(dir.c_str(), old.c_str()) != 0) return MwStatus::failure(std::strerror(errno));
  if (rename(fresh.c_str(), dir.c_str()) != 0) {
    int e = errno;
    rename(old.c_str(), dir.c_str());
    return MwStatus::failure(std::strerror(e));
  }
  remove_tree(old);
  return MwStatus::success();
}

}  // namespace

MwStatus save_game_dir(const std::string &where, int mapno, const char *title) {
  const std::string dir = without_slash(where);
  if (dir.empty() || dir == "/") return failed(where, "that is not a slot directory");
  if (!curmap || !curmap->matrix) return failed(dir, "there is no map to save");
  if (exists(dir) && !is_dir(dir)) return failed(dir, "it is not a directory");
  const std::string fresh = dir + ".new";
  remove_tree(fresh);  // left by a save that was killed
  makepath(dir.c_str());  // the directories above the slot's
  if (mkdir(fresh.c_str(), 0700) != 0) return failed(dir, "cannot create '" + fresh + "': " + std::strerror(errno));

  MZ1_SavingGame = 1;
  std::string objects = objectfile_text();  // numbers the save ids the state file uses
  MZ1_SavingGame = 0;
  std::string lights;
  if (curmap->lightstate) {
    lights = layerfile_bytes(LSD_COOKIE, curmap->lightstate);
  } else {
    lights = std::string(LSD_COOKIE, 40) +
             std::string(static_cast<size_t>(curmap->width) * static_cast<size_t>(curmap->height), '\0');
  }
  const struct {
    std::string name, bytes;
  } files[] = {
      {savefile_name(fresh, mapno, ".mz1"), objects},
      {savefile_name(fresh, mapno, ".lsd"), lights},
      {savefile_name(fresh, 0, ".sav"), sgheader_bytes(mapno, title)},
      {savefile_name(fresh, 0, ".msd"), ms_bytes(ms_collect())},
  };
  for (const auto &f : files) {
    MwStatus st = write(f.name, f.bytes);
    if (!st) {
      remove_tree(fresh);
      return failed(dir, st.message);
    }
  }
  MwStatus st = swap_in(fresh, dir);
  if (!st) {
    remove_tree(fresh);
    return failed(dir, "cannot put the new save in place: " + st.message);
  }
  return MwStatus::success();
}

MwStatus save_game(int slot, int mapno, const char *title) {
  if (slot < 1 || slot > SG_MAXSLOT) return MwStatus::failure("There is no saved-game slot " + std::to_string(slot) + ".");
  const char *dir = getsavegamedir(slot);
  if (!dir) return MwStatus::failure("The game was not saved: HOME is not set.");
  return save_game_dir(dir, mapno, title);
}
