// maptool run as a designer runs it, on a fresh copy of the demo game.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/testutil.h"

namespace maptooltest {

struct Outcome {
  int status = -1;
  std::string out, err;
};

class MaptoolFixture : public testing::Test {
 protected:
  void SetUp() override {
    game_ = tmp_.file("game");
    std::filesystem::copy(std::filesystem::path(MW_SOURCE_DIR) / "demo", game_,
                          std::filesystem::copy_options::recursive);
    for (const char *ext : {".bak", ".new"}) std::filesystem::remove(game_ + "/demo/demo0001" + ext);
    std::filesystem::create_directories(tmp_.file("home"));
  }

  // Runs maptool from the temporary directory, so that GAMEDIR is "game".
  Outcome maptool(const std::string &args) {
    Outcome r;
    std::string err = tmp_.file("stderr.txt");
    r.out = testutil::run_command("cd '" + tmp_.path() + "' && HOME='" + tmp_.file("home") + "' '" MAPTOOL_PATH "' " +
                                      args + " 2>'" + err + "'",
                                  &r.status);
    r.err = testutil::read_file(err);
    return r;
  }

  std::string map_file(const char *ext) { return game_ + "/demo/demo0001" + ext; }
  std::string read(const char *ext) { return testutil::read_file(map_file(ext)); }
  void write(const char *ext, const std::string &bytes) { testutil::write_file(map_file(ext), bytes); }

  testutil::TempDir tmp_;
  std::string game_;
};

}  // namespace maptooltest
