#include "startup_support.h"

#include <unistd.h>

#include "core/quillib.h"
#include "core/settings.h"
#include "startup/startup.h"

namespace startup_test {

const std::vector<IntSetting> &int_settings() {
  static const std::vector<IntSetting> table(settings_table, settings_table + settings_count);
  return table;
}

void reset_settings() { settings_reset(); }

WordList::WordList(std::vector<std::string> words) : storage_(std::move(words)) {
  // Pointers are taken after the move into storage_, since a short string may hold its characters
  // inside the object itself. The closing null is not part of count().
  for (std::string &w : storage_) pointers_.push_back(w.data());
  pointers_.push_back(nullptr);
}

void apply(std::vector<std::string> words) {
  WordList list(std::move(words));
  OSCLI(list.count(), list.words());
}

Run run_mapwright(const std::string &cwd, const std::string &home, const std::string &args) {
  std::string cmd = "cd '" + cwd + "' && env -u DISPLAY HOME='" + home + "' timeout -s KILL 60 '" MAPWRIGHT_PATH "' " + args +
                    " 2>&1 </dev/null";
  Run run;
  run.output = testutil::run_command(cmd, &run.status);
  return run;
}

namespace {

std::string frame(const std::string &title, const std::string &message, const char *detail) {
  std::string open = "* " + title + ": ";
  // Pads the row to 79 columns: SAFEPANIC gives 13 characters and 66 stars. A title over 75
  // characters would make the unsigned subtraction wrap.
  open.append(79 - open.size(), '*');
  // The carriage return without a newline makes a terminal draw the next text over these blanks,
  // keeping the right-hand star. Captured output holds both.
  const std::string blank = "*" + std::string(77, ' ') + "*\r";
  std::string out = open + "\n" + blank + "* " + message + "\n";
  if (detail) out += blank + "* " + detail + "\n";
  out += std::string(79, '*') + "\n\n\n";
  return out;
}

}  // namespace

std::string safepanic_frame(const std::string &message, const char *detail) {
  return frame("SAFEPANIC", message, detail);
}

std::string panic_frame(const std::string &message, const char *detail) {
  return "(!)\n" + frame("PANIC", message, detail);
}

bool system_ini_present() {
  // No separator is added, so startup_sysconfdir has to end in a slash.
  return access((std::string(startup_sysconfdir) + "editor.ini").c_str(), F_OK) == 0;
}

}  // namespace startup_test
