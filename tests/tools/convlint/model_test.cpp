// Compares the checker with a plain model of its rules on many generated
// files: the model reads each file whole, cuts it into line pieces and
// searches every piece with std::string, so it shares nothing with the
// checker's block reader, window scanner or hash index.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/convlint/run_convlint.h"

namespace fs = std::filesystem;

namespace {

// Only the 26 ASCII capitals fold, whatever the locale: the bytes \xc3\xa9 in "CAF\xc3\xa9" stay
// as they are, so that name folds to "caf\xc3\xa9".
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A piece keeps its line feed and holds at most 1023 bytes. A line of 1030 bytes, line feed
// included, gives pieces of 1023 and 7, and each counts as a line in the reports, which number
// pieces from 1.
std::vector<std::string> pieces_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t nl = text.find('\n', i);
    std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
    if (end - i > 1023) end = i + 1023;
    out.push_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

bool has(const std::string& s, const char* tag) { return s.find(tag) != std::string::npos; }

// The checker's rules, written as plainly as possible.
std::string model(const std::string& name, const std::string& text) {
  std::ostringstream out;
  out << "Checking " << name << "\n";
  std::vector<std::string> lines = pieces_of(text);
  int pages = 0;
  // Each piece adds at most one, so two page tags in the same piece count as a single page.
  for (const auto& l : lines) pages += has(l, "[page=\"");
  if (pages == 0) {
    out << "Warning: No pages defined!\n";
    return out.str();
  }
  int errors = 0;
  // One slot is made for each piece with a page tag, but a declaration without an ending quote
  // fills none. Its slot stays an empty string and goes into the folded set below, so a link to ""
  // is then known.
  std::vector<std::string> index(pages);
  std::size_t stored = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (!has(l, "[page=\"")) continue;
    // The name runs from the first quote of the piece to the last, so [page="x"y"] is indexed as
    // x"y. The second pass below stops at the next quote and calls the same page x in its
    // messages.
    std::size_t a = l.find('"'), b = l.rfind('"');
    if (a == b) {
      out << "No ending quote in page declaration at line " << n + 1 << "\n";
      ++errors;
      continue;
    }
    std::string page = l.substr(a + 1, b - a - 1);
    // The cut comes before indexing and link targets are never cut: a page named with 130 n's is
    // reached by a link of 127 n's, not by one of 130.
    if (page.size() > 127) {
      page.resize(127);
      out << "Warning: Page name at line " << n + 1 << " cut to 127 characters: '" << page << "'\n";
    }
    index[stored++] = page;
  }
  std::set<std::string> folded;
  for (const auto& p : index) folded.insert(lower(p));
  auto known = [&](const std::string& target) {
    return lower(target) == "exit" || folded.count(lower(target)) != 0;
  };
  // State of the second pass. The link count restarts only at a page tag, while the left and right
  // flags restart only at [endpage].
  std::string page = "<unknown>";
  int links = 0;
  bool left = false, right = false;
  static const char* const kOrder[] = {"[goto=\"", "[linkto=\"", "[nextpage=\"",
                                       "[append=\"", "[left=\"", "[right=\""};
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    std::size_t at = n + 1;
    if (has(l, "[page=\"")) {
      std::size_t a = l.find('"');
      std::size_t b = l.find('"', a + 1);
      if (b != std::string::npos) {
        page = l.substr(a + 1, b - a - 1);
      } else {
        page = l.substr(a + 1);
        if (!page.empty() && page.back() == '\n') page.pop_back();
        if (!page.empty() && page.back() == '\r') page.pop_back();
      }
      links = 0;
    }
    if (has(l, "[left=\"")) left = true;
    if (has(l, "[right=\"")) right = true;
    // Side tags in this piece were noted above, but its links are counted further down, so a link
    // sharing a piece with [endpage] comes too late for the no-links check.
    if (has(l, "[endpage]")) {
      if (links == 0) {
        out << "Page '" << page << "' has no links at line " << at << "\n";
        ++errors;
      }
      if (left && !right) out << "Warning: Page '" << page << "' has only a left link at line " << at << "\n";
      left = right = false;
      page = "<unknown>";
    }
    bool linked = false;
    // Tags are tried in table order, not by position, and the first one present settles the piece:
    // with both [left=" and [goto=" only the goto is checked, and one link is counted.
    for (const char* tag : kOrder) {
      std::size_t t = l.find(tag);
      if (t == std::string::npos) continue;
      linked = true;
      ++links;
      // The target ends at the last quote of the piece, so [goto="a"] [left="b"] asks for the page
      // a"] [left="b.
      std::size_t a = l.find('"', t);
      std::size_t b = l.rfind('"');
      if (a == b) {
        out << "No ending quote in link at line " << at << " in page '" << page << "'\n";
        ++errors;
      } else {
        std::string target = l.substr(a + 1, b - a - 1);
        if (!known(target)) {
          out << "Page '" << target << "' not found in link at line " << at << " in page '" << page
              << "'\n";
          ++errors;
        }
      }
      break;
    }
    // A random_page counts as a link only in a piece without a link tag, and its target is not
    // looked up.
    if (!linked && has(l, "random_page=\"")) ++links;
  }
  if (!known("start")) out << "Warning: No start page in this file\n";
  if (errors != 0) out << errors << " errors found\n";
  return out.str();
}

// Lines made of the fragments that matter to the checker, in random order,
// now and then far longer than a line piece.
std::string random_file(std::mt19937& rng, int lines) {
  // The names of 130 and 127 n's lie on both sides of the name limit, and the case variants test
  // folding.
  static const std::vector<std::string> names = {
      "start", "START", "Start", "exit", "EXIT", "a", "B", "room1", "Room1", "",
      "caf\xc3\xa9", "CAF\xc3\xa9", "n\0ul" + std::string(1, 'x'), std::string(130, 'n'),
      std::string(127, 'n'), "two words", "x\"y"};
  static const std::vector<std::string> tags = {
      "[page=\"", "[endpage]", "[goto=\"", "[linkto=\"", "[left=\"", "[right=\"",
      "[nextpage=\"", "[append=\"", "random_page=\"", "[link=\"", "[page ", "[goto=",
      "[endpage", "\"", "\"]", "]", "=", "[", " ", "\r", std::string(1, '\0'), "\xff\xfe",
      "text ", "Some words of text. "};
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  std::string s;
  for (int i = 0; i < lines; ++i) {
    int kind = static_cast<int>(rng() % 16);
    if (kind < 6) {
      // A well-formed tag line.
      static const char* const forms[] = {"[page=\"", "[goto=\"", "[linkto=\"", "[left=\"", "[right=\"", "[nextpage=\""};
      s += forms[rng() % 6] + pick(names) + "\"]";
    } else if (kind < 8) {
      s += "[endpage]";
    } else if (kind < 14) {
      int parts = 1 + static_cast<int>(rng() % 6);
      for (int k = 0; k < parts; ++k) s += rng() % 2 ? pick(tags) : pick(names);
    } else if (kind == 14) {
      // Longer than a piece: tags land on and around the piece boundaries.
      int parts = 50 + static_cast<int>(rng() % 400);
      for (int k = 0; k < parts; ++k) s += rng() % 2 ? pick(tags) : pick(names);
    } else {
      // The padding, 0 to 1099 bytes, moves the tag across the piece limit: after 1020 bytes the
      // first piece ends in "[go", so neither piece holds the whole tag.
      s += std::string(rng() % 1100, rng() % 2 ? 'x' : ' ') + "[goto=\"" + pick(names) + "\"]";
    }
    if (rng() % 10 == 0) s += '\r';
    s += '\n';
  }
  if (rng() % 4 == 0 && !s.empty()) s.pop_back();  // no final line feed
  return s;
}

// Reports the first line where two outputs part, rather than both whole.
void expect_same(const std::string& got, const std::string& want) {
  if (got == want) return;
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  // Both outputs agree before byte i, so the line start found in one is valid in the other.
  std::size_t from = want.rfind('\n', i == 0 ? 0 : i - 1);
  from = from == std::string::npos ? 0 : from + 1;
  ADD_FAILURE() << "outputs part at byte " << i << "\n  checker: "
                << got.substr(from, got.find('\n', i) - from)
                << "\n  model:   " << want.substr(from, want.find('\n', i) - from);
}

TEST(ConvlintModel, GeneratedFilesMatchThePlainRules) {
  std::string tmpl = (fs::temp_directory_path() / "convlint-model-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  fs::path dir = tmpl;
  std::mt19937 rng(20240617);
  std::vector<std::string> names;
  std::string want;
  for (int f = 0; f < 300; ++f) {
    // Mostly small files; some large enough to span many read blocks.
    int lines = f % 50 == 0 ? 20000 : 1 + static_cast<int>(rng() % 300);
    std::string text = random_file(rng, lines);
    std::string name = "f" + std::to_string(f) + ".txt";
    std::ofstream(dir / name, std::ios::binary) << text;
    names.push_back(name);
    want += model(name, text);
  }
  want += "Done\n";
  // Also with the files cut into ranges of a line or a few, so that pages,
  // their links and page ends fall on either side of range boundaries.
  for (const char* range_bytes : {static_cast<const char*>(nullptr), "300", "3000"}) {
    SCOPED_TRACE(range_bytes ? range_bytes : "default ranges");
    RunResult r = run_convlint(dir, names, 0, nullptr, range_bytes);
    EXPECT_EQ(r.status, 0);
    expect_same(r.out, want);
  }
  fs::remove_all(dir);
}

}  // namespace
