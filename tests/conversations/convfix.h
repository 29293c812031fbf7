// Test world of the conversation runner: a scratch project (pictures, a
// resource script with people, goods and the word tables) loaded once by the
// real resource loader without a display, a memory work screen, keys fed
// from a script, and the runner's observers recording what it shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversations/conversations.h"

// Every Bug() message since the test began.
const std::vector<std::string> &Bugs();
bool BugSeen(const std::string &fragment);
// The boot log so far (quiet lines included).
std::string LogText();

// Writes a file relative to the project directory (the current directory).
void WriteFile(const std::string &rel, const std::string &bytes);

// Feeds the scan codes of `keys` to the next key waits, one per wait (as
// Converse does); KeysRead tells how many were read since.
void FeedKeys(const std::vector<int> &keys);
size_t KeysRead();

// readkey value of a scan code.
constexpr int Key(int scan) { return scan << 8; }

// What one run of NPC_Converse showed.
struct Shown {
  int result = -1;
  std::vector<std::string> pages;    // page names as drawn, in order
  std::vector<std::string> texts;    // text rows printed
  std::vector<std::string> links;    // "N text" as listed
  std::vector<std::string> choices;  // "N text -> page"
  std::string Pages() const;         // pages joined by spaces
  std::string Links() const;         // links joined by " | "
  std::string Texts() const;         // text rows, each followed by ";"
};

class ConvTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs file `name` (written first from `text` when it is not empty) with
  // the scan codes of `keys` fed one per wait.
  Shown Converse(const std::string &text, const std::vector<int> &keys, const char *page = nullptr,
               const std::string &name = "talk/test.txt");

  OBJECT *hero = nullptr;     // the player, "Rob"
  OBJECT *speaker = nullptr;  // current_object, "Mira"
  // A new object from a template, put into a container.
  OBJECT *Give(OBJECT *to, const char *tmpl, int quantity = 0);
  // Count of a template's things held by an object (nested, heaps counted).
  int Holds(OBJECT *o, const char *tmpl);
};
