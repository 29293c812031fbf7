// Atomic saves: whatever fails, the old file stays whole and no temporary
// file is left behind; a save that succeeds replaces the file completely.
#include "core/saveatomic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/testutil.h"

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;

namespace {

std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Data larger than several write pieces, no two pieces alike.
std::string big_data() {
  std::string s(3 * SAVE_ATOMIC_CHUNK + 17, '\0');
  for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return s;
}

struct FaultCase {
  const char *name;
  SaveStep step;
  size_t from_offset;  // for writes: fail the first write at or past this position
  int err;
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

FaultCase current_fault;

int fault_hook(SaveStep step, size_t offset) {
  if (step != current_fault.step) return 0;
  if (step == SaveStep::write && offset < current_fault.from_offset) return 0;
  return current_fault.err;
}

class SaveAtomicFault : public testing::TestWithParam<FaultCase> {
 protected:
  void TearDown() override { save_atomic_fault = nullptr; }
};

TEST_P(SaveAtomicFault, LeavesTheOldFileWholeAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.file("map01.map");
  const std::string old = "the designer's last good save\n";
  write_file(path, old);
  const std::string data = big_data();

  current_fault = GetParam();
  save_atomic_fault = fault_hook;
  MwStatus st = save_atomic(path.c_str(), data.data(), data.size());
  save_atomic_fault = nullptr;

  EXPECT_FALSE(st);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find(path), std::string::npos) << st.message;
  EXPECT_NE(st.message.find(strerror(GetParam().err)), std::string::npos) << st.message;
  EXPECT_EQ(read_file(path), old);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"map01.map"});
}

TEST_P(SaveAtomicFault, WithNoOldFileLeavesNothing) {
  TempDir dir;
  const std::string path = dir.file("new.map");
  const std::string data = big_data();
  current_fault = GetParam();
  save_atomic_fault = fault_hook;
  MwStatus st = save_atomic(path.c_str(), data.data(), data.size());
  save_atomic_fault = nullptr;
  EXPECT_FALSE(st);
  EXPECT_TRUE(names_in(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SaveAtomicFault,
    testing::Values(FaultCase{"CreateDenied", SaveStep::open, 0, EACCES},
                    FaultCase{"FirstWrite", SaveStep::write, 0, ENOSPC},
                    FaultCase{"WriteInTheMiddle", SaveStep::write, SAVE_ATOMIC_CHUNK, ENOSPC},
                    FaultCase{"LastWrite", SaveStep::write, 3 * SAVE_ATOMIC_CHUNK, EDQUOT},
                    FaultCase{"Fsync", SaveStep::fsync, 0, EIO},
                    FaultCase{"Close", SaveStep::close, 0, EIO},
                    FaultCase{"Rename", SaveStep::rename, 0, EXDEV}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

TEST(SaveAtomic, WritesANewFileAndReplacesAnOldOneWhole) {
  TempDir dir;
  const std::string path = dir.file("objects.obj");
  const std::string first = big_data();
  ASSERT_TRUE(save_atomic(path.c_str(), first.data(), first.size())) << "first save";
  EXPECT_EQ(read_file(path), first);

  const std::string shorter = "short";  // a shorter save must not keep the old tail
  MwStatus st = save_atomic(path.c_str(), shorter.data(), shorter.size());
  EXPECT_TRUE(st.ok);
  EXPECT_TRUE(st.message.empty());
  EXPECT_EQ(read_file(path), shorter);

  ASSERT_TRUE(save_atomic(path.c_str(), nullptr, 0)) << "an empty file is a valid save";
  EXPECT_EQ(read_file(path), "");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"objects.obj"});
}

TEST(SaveAtomic, FlushesToDiskBeforeTheRename) {
  TempDir dir;
  const std::string path = dir.file("roof.dat");
  const std::string data = big_data();
  static std::vector<std::pair<SaveStep, size_t>> seen;
  seen.clear();
  save_atomic_fault = [](SaveStep step, size_t offset) {
    seen.emplace_back(step, offset);
    return 0;
  };
  MwStatus st = save_atomic(path.c_str(), data.data(), data.size());
  save_atomic_fault = nullptr;
  ASSERT_TRUE(st) << st.message;
  const std::vector<std::pair<SaveStep, size_t>> expected = {
      {SaveStep::open, 0},
      {SaveStep::write, 0},
      {SaveStep::write, SAVE_ATOMIC_CHUNK},
      {SaveStep::write, 2 * SAVE_ATOMIC_CHUNK},
      {SaveStep::write, 3 * SAVE_ATOMIC_CHUNK},
      {SaveStep::fsync, 0},
      {SaveStep::close, 0},
      {SaveStep::rename, 0}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(read_file(path), data);
}

TEST(SaveAtomic, KeepsThePermissionsOfTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("shared.map");
  write_file(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(save_atomic(path.c_str(), "new", 3));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SaveAtomic, ALeftoverTemporaryFileFromAKilledSaveIsReplaced) {
  TempDir dir;
  const std::string path = dir.file("map02.map");
  write_file(path, "old");
  write_file(path + ".tmp", std::string(100000, 'x'));  // longer than the new data
  ASSERT_TRUE(save_atomic(path.c_str(), "new", 3));
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"map02.map"});
}

TEST(SaveAtomic, ALeftoverLinkIsNeverWrittenThrough) {
  TempDir dir;
  const std::string path = dir.file("map03.map");
  const std::string victim = dir.file("victim.txt");
  write_file(victim, "not to be touched");
  ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
  ASSERT_TRUE(save_atomic(path.c_str(), "new", 3));
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(read_file(victim), "not to be touched");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"map03.map", "victim.txt"}));
}

TEST(SaveAtomic, ADirectoryThatCannotBeWrittenFailsSoftly) {
  TempDir dir;
  const std::string sub = dir.file("readonly");
  const std::string path = sub + "/map04.map";
  write_file(path, "old");
  ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);

  // Root may write anywhere, so the save is made by an ordinary user.
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipefd[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    MwStatus st = save_atomic(path.c_str(), "new", 3);
    if (write(pipefd[1], st.message.data(), st.message.size()) < 0) _exit(4);
    _exit(st.ok ? 0 : 1);
  }
  close(pipefd[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << message;
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_NE(message.find(strerror(EACCES)), std::string::npos) << message;
  chmod(sub.c_str(), 0755);
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(names_in(sub), std::vector<std::string>{"map04.map"});
}

TEST(SaveAtomic, AMissingDirectoryOrNoNameFailsSoftly) {
  TempDir dir;
  const std::string path = dir.file("nowhere/map05.map");
  MwStatus st = save_atomic(path.c_str(), "new", 3);
  EXPECT_FALSE(st);
  EXPECT_NE(st.message.find(path), std::string::npos) << st.message;
  EXPECT_NE(st.message.find(strerror(ENOENT)), std::string::npos) << st.message;
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));

  EXPECT_FALSE(save_atomic("", "x", 1));
  EXPECT_FALSE(save_atomic(nullptr, "x", 1));
}

TEST(SaveAtomic, ABareFileNameSavesInTheCurrentDirectory) {
  TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  MwStatus st = save_atomic("bare.map", "abc", 3);
  ASSERT_EQ(chdir(old), 0);
  ASSERT_TRUE(st) << st.message;
  EXPECT_EQ(read_file(dir.file("bare.map")), "abc");
}

}  // namespace
