// Test helpers for the resource script reader: a scratch project directory
// that the test runs inside, headless Allegro at 16 bits, a boot log, an
// image cache of its own, and builders for small pictures and scripts.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resources.h"

class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes to a file relative to the project directory (parents made).
  void Write(const std::string &rel, const std::string &bytes) const;
  // Writes "resource.txt": the text and, unless told not to, a CHARACTERS
  // section of one template after it (loading needs at least one).
  void Script(const std::string &text, bool characters = true) const {
    Write("resource.txt", characters ? text + "\nsection: characters\nname thing\n" : text);
  }
  // Loads "resource.txt".
  void Load() const { LoadResources("resource.txt"); }
  // Sets a file's modification time, in seconds since the epoch.
  void Touch(const std::string &rel, long when) const;
  // The boot log so far.
  std::string Log() const;
  // Every Bug() message so far.
  const std::vector<std::string> &Bugs() const;

  std::string dir;       // the project directory (the current directory)
  std::string cachedir;  // imgcachedir
 private:
  std::string oldcwd_;
};

// A CEL picture of w x h pixels, every pixel palette index `index` (whose
// palette entry is a colour of `index`'s own), pixel (0,0) index `corner`.
std::string make_cel(int w, int h, int index = 1, int corner = -1);

// The sprites and sequence most scripts need: sprites s1..s3 (8x8 pictures
// gfx/s1.cel .. gfx/s3.cel, written by SetUp) and one sequence "base".
std::string basic_sprites();

// Death-test body whose report (standard output) is sent where the
// death-test matcher looks.
#define EXPECT_FATAL(statement, regex)                                   \
  EXPECT_EXIT(                                                           \
      {                                                                  \
        dup2(2, 1);                                                      \
        statement;                                                       \
      },                                                                 \
      testing::ExitedWithCode(1), regex)

// The text as a regular expression that matches exactly it.
std::string re_quote(const std::string &text);

// The regular expression of ResourceError's first report line.
std::string error_re(long line, const std::string &message);
