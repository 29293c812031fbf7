// Saving the whole map, and emptying the world of the current map's objects.
//
// A save builds all four files in memory, writes each beside its target as
// "<target>.new" (through save_atomic), and only when all of them are
// complete renames them over the old files, the old object file first
// becoming ".bak". Until the renames nothing of the old map has changed, so
// a full disk or a read-only directory costs nothing but the message.
//
// The ".new" files are independent of each other, so they are written side
// by side (a large map spends most of its save writing and flushing them);
// the outcome is taken in file order, as if they had been written one after
// the other. With the fault-injection hook of the tests set, they are, so
// that a test counting the steps meets them in that order.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "mapfiles/local.h"

namespace {

struct Pending {
  std::string name;   // the map file's name, for messages
  std::string path;   // where it goes
  std::string bytes;  // what it holds
  std::string temp;   // path + ".new" once written
};

std::string join(const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? std::string("none") : out;
}

void remove_temps(const std::vector<Pending> &files) {
  for (const Pending &p : files)
    if (!p.temp.empty()) remove(p.temp.c_str());
}

// The new file takes the old one's permission bits, as an overwrite would keep them.
void keep_mode(const std::string &from, const std::string &to) {
  struct stat st {};
  if (stat(from.c_str(), &st) == 0) chmod(to.c_str(), st.st_mode & 07777);
}

}  // namespace

MwStatus save_mapfiles(int number) {
  MZ1_SavingGame = 0;
  curmap->version = MAP_VERSION;
  const char *exts[] = {".map", ".mz1", ".mz2", ".mz3"};
  std::vector<Pending> files(4);
  for (int k = 0; k < 4; k++) {
    files[k].name = mapfile_name(number, 0, exts[k]);
    files[k].path = mapfile_savepath(files[k].name.c_str());
  }
  files[0].bytes = tilefile_bytes(curmap);
  files[1].bytes = objectfile_text();
  files[2].bytes = layerfile_bytes(MZ2_COOKIE, curmap->roof);
  files[3].bytes = layerfile_bytes(MZ3_COOKIE, curmap->light);

  // The object file as it is now becomes the backup, beside the new one.
  std::string old_objects, opened;
  const bool backup = mapfile_slurp(files[1].name.c_str(), &old_objects, &opened);
  if (backup) {
    Pending bak;
    bak.name = mapfile_name(number, 0, ".bak");
    std::string dir = files[1].path.substr(0, files[1].path.find_last_of('/') + 1);
    bak.path = dir + bak.name;
    bak.bytes = std::move(old_objects);
    files.push_back(std::move(bak));
  }

  std::vector<MwStatus> written(files.size(), MwStatus::success());
  auto write_new = [&files, &written](size_t k) {
    const std::string temp = files[k].path + ".new";
    written[k] = save_atomic(temp.c_str(), files[k].bytes.data(), files[k].bytes.size());
  };
  if (save_atomic_fault) {
    for (size_t k = 0; k < files.size(); k++) {
      write_new(k);
      if (!written[k]) break;
    }
  } else {
    std::vector<std::thread> others;
    for (size_t k = 1; k < files.size(); k++) others.emplace_back(write_new, k);
    write_new(0);
    for (std::thread &t : others) t.join();
  }
  for (size_t k = 0; k < files.size(); k++)
    if (written[k]) files[k].temp = files[k].path + ".new";
  for (size_t k = 0; k < files.size(); k++) {
    if (written[k]) continue;
    remove_temps(files);
    return MwStatus::failure("Map " + std::to_string(number) + " was not saved: " + written[k].message +
                             ". No file was changed.");
  }
  for (Pending &p : files) keep_mode(p.path, p.temp);

  // The backup goes in first: from then on the old objects are safe there.
  std::vector<std::string> replaced;
  std::vector<size_t> order;
  if (backup) order.push_back(4);
  for (size_t k = 0; k < 4; k++) order.push_back(k);
  for (size_t i = 0; i < order.size(); i++) {
    Pending &p = files[order[i]];
    if (rename(p.temp.c_str(), p.path.c_str()) != 0) {
      std::string why = strerror(errno);
      std::vector<std::string> left;
      for (size_t j = i; j < order.size(); j++) {
        left.push_back(files[order[j]].name);
        remove(files[order[j]].temp.c_str());
      }
      return MwStatus::failure("Map " + std::to_string(number) + " was saved only in part: could not replace " +
                               p.path + ": " + why + ". Replaced: " + join(replaced) +
                               ". Not replaced: " + join(left) + ".");
    }
    replaced.push_back(p.name);
  }
  return MwStatus::success();
}

// ---------------------------------------------------------------- wiping

void wipe_z1() {
  ilog_printf("  wiping object matrix\n");
  for (int y = 0; y < curmap->height; y++) {
    for (int x = 0; x < curmap->width; x++) {
      OBJECT **head = &curmap->matrix[ytab[y] + x];
      if (!*head) continue;
      // A shared decorative copy ends many chains; it is the template's.
      if ((*head)->flags & IS_DECOR) {
        *head = nullptr;
        continue;
      }
      for (OBJECT *o = *head, *next; o; o = next) {
        next = o->next;
        if (o->flags & IS_DECOR) {
          if (o->next) quil_panic("Oh shit", "a decorative object is not the last of its square");
          DelDecor(x, y, o);
          if (isDecor(x, y)) ilog_printf("Something WENT WRONG deleting at %d,%d\n", x, y);
        } else {
          o->flags &= ~IS_ON;
        }
      }
    }
  }
  ilog_printf("  Emptying Syspocket\n");
  FreePockets(curmap->anchor);
  ilog_printf("  Delete Everything1\n");
  MassCheckDepend();
  NoDeps = 1;
  ilog_printf("  Delete Everything2\n");
  pending_delete = 1;
  DeletePending();
  pending_delete = 1;
  DeletePending();
  NoDeps = 0;
  if (!change_map) player = nullptr;
  memset(curmap->matrix, 0, static_cast<size_t>(map_squares(curmap)) * sizeof(OBJECT *));
  ilog_printf("  Finished\n");
  if (!change_map) {
    ilog_quiet("\nwiping party members\n\n");
    if (party)
      for (int k = 0; k < MAX_PARTY; k++) party[k] = nullptr;
  }
}
