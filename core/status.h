// The result of an operation that must not end the program when it fails
// (saving a map while the designer keeps editing): either success, or a
// failure carrying the message to show. Fatal errors go through quil_fatal;
// this is for the failures the caller is expected to report and survive.
#pragma once

#include <string>
#include <utility>

struct MwStatus {
  bool ok;
  std::string message;  // empty on success; names the file and the reason otherwise

  static MwStatus success() { return MwStatus{true, std::string()}; }
  static MwStatus failure(std::string why) { return MwStatus{false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};
