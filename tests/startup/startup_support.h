// Helpers shared by the start-up tests: resetting the settings to their
// defaults, building word lists, and running the built editor.
#pragma once

#include <string>
#include <vector>

#include "core/settings.h"
#include "support/testutil.h"

namespace startup_test {

// One integer setting with the default it must hold before any option (the
// settings' own table, shared with the option reader and the reset).
using IntSetting = SettingRow;

// Every integer setting the option reader fills (developer mode included).
const std::vector<IntSetting> &int_settings();

// Puts every setting back to its default.
void reset_settings();

// A mutable word list for OSCLI, ended by a null entry like argv.
class WordList {
 public:
  explicit WordList(std::vector<std::string> words);
  int count() const { return static_cast<int>(storage_.size()); }
  char **words() { return pointers_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char *> pointers_;
};

// Applies words (the first one standing for the program name) with OSCLI.
void apply(std::vector<std::string> words);

// The outcome of one run of the built editor.
struct Run {
  int status;
  std::string output;  // standard output and standard error together
};

// Runs the built mapwright with args in directory cwd, HOME pointed at home
// and no X display, as a user without one would.
// A run that has not ended after a minute is killed (status 137), so a hang
// fails the test instead of stalling the suite.
Run run_mapwright(const std::string &cwd, const std::string &home, const std::string &args = "");

// The SAFEPANIC / PANIC frames exactly as the reports print them.
std::string safepanic_frame(const std::string &message, const char *detail = nullptr);
std::string panic_frame(const std::string &message, const char *detail = nullptr);

// True when the system-wide editor.ini exists, which would make a missing
// editor.ini impossible to observe.
bool system_ini_present();

}  // namespace startup_test
