// The conversation check: what the runner would report on some path through
// a file, found by reading it once.
#include <string>
#include <utility>
#include <vector>

#include "convfix.h"

namespace {

class Check : public ConvTest {
 protected:
  // "LINE: MESSAGE" for each report, LINE 0-based as the runner counts.
  std::vector<std::string> Run(const std::string &text, const std::string &name = "talk/test.txt") {
    if (!text.empty()) WriteFile(name, text);
    std::vector<std::string> got;
    NPC_Check(name.c_str(), [&](long line, const std::string &message) {
      got.push_back(std::to_string(line) + ": " + message);
    });
    return got;
  }
};

using Lines = std::vector<std::string>;

TEST_F(Check, AFileTheRunnerWalksCleanlyHasNothingToReport) {
  EXPECT_EQ(Run("[link_colour=\"#f0c040\"]\n[page=\"start\"]\nHello.\n[link=\"Bye\"]\n[linkto=\"bye\"]\n[always]\n"
                "[if_time 0800-1200][goto=\"bye\"]\n[random_page=\"r\" 0 2]\n[endpage]\n"
                "[page=\"bye\"]\n[nextpage=\"exit\"]\n[endpage]\n[page=\"r00\"]\n[endpage]\n[page=\"R01\"]\n[endpage]\n"),
            Lines{});
}

// Each line stands in a start page; the line index is 1.
TEST_F(Check, MalformedTagsGetTheRunnersMessages) {
  const std::pair<const char *, const char *> cases[] = {
      {"[frobnicate]", "Parse error in file 'talk/test.txt': >>[frobnicate]"},
      {"[goto=start]", "Parse error in file 'talk/test.txt': >>[goto=start]"},
      {"[take 5]", "Parse error in file 'talk/test.txt': >>[take 5]"},
      {"[delay]", "Parse error in file 'talk/test.txt': >>[delay]"},
      {"[set]", "Parse error in file 'talk/test.txt': >>[set]"},
      {"[if met", "Missing ]"},
      {"[link_colour= ff8000]", "Colour is not specified properly"},
      {"[colour=\"#zz\"]Hi", "Colour is not specified properly"},
      {"[iftime 1200]yes", "Error in if_time command"},
      {"[ifntime x]yes", "Error in if_not_time command"},
      {"[alt_link=\"x\"]", "AltLink before LinkTo in page 'start'"},
      {"[altlinkto=\"x\"]", "AltLinkTo before LinkTo in page 'start'"},
      {"[once]", "[once] before [link_to], should come afterwards"},
      {"[always]", "[always] before [link_to], should come afterwards"},
      {"[random_page=\"r\" 0 0]", "Random Page: invalid range"},
      {"[image=\"nothere.pcx\"]", "Could not load image file 'talk/pics/nothere.pcx'"},
  };
  for (const auto &[line, message] : cases)
    EXPECT_EQ(Run(std::string("[page=\"start\"]\n") + line + "\n[nextpage=\"exit\"]\n[endpage]\n"),
              Lines{std::string("1: ") + message})
        << line;
}

TEST_F(Check, EveryWayToAPageThatIsNotThereIsReported) {
  EXPECT_EQ(Run("[page=\"begin\"]\n"
                "[linkto=\"nowhere\"]\n"
                "[altlinkto=\"elsewhere\"]\n"
                "[goto=\"gone\"]\n"
                "[append=\"exit\"]\n"
                "[nextpage=\"later\"]\n"
                "[escpage=\"out\"]\n"
                "[random_page=\"r\" 0 2]\n"
                "[page=\"r01\"]\n"),
            (Lines{"-1: Conversation: no page 'start' to start from in file 'talk/test.txt'",
                   "1: Conversation: broken link.  Could not find page 'nowhere' in file 'talk/test.txt'",
                   "2: Conversation: broken link.  Could not find page 'elsewhere' in file 'talk/test.txt'",
                   "3: Page not found for [goto=\"gone\"]", "4: Page not found for [append=\"exit\"]",
                   "5: Failed switch to page 'later' in page begin", "6: Failed switch to page 'out' in page begin",
                   "7: Random Page \"r00\" not found"}));
}

TEST_F(Check, AMissingFileIsReportedAsTheRunnerReportsIt) {
  EXPECT_EQ(Run("", "talk/absent.txt"), Lines{"-1: Conversation file 'talk/absent.txt' not found"});
}

}  // namespace
