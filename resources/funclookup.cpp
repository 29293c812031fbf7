// Script function lookups by name: a sorted index built once the scripts are
// compiled (binary search), and a linear walk usable at any time. Functions
// local to their file cannot be reached by name from outside.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "resources/resources.h"
#include "resources/scripts.h"

namespace {

// Turns script names into PElist indexes, ignoring case. Init_PELookups fills the shared index,
// and getnum4PE refills it when PElist or PEtot differs from the recorded pair, so no earlier
// build is required. Entries borrow their name pointers from PElist. getnum4PE_slow reads PElist
// directly.
struct PEIndex {
  const PEDEF *table = nullptr;
  long count = -1;
  std::vector<std::pair<const char *, long>> entries;
};
PEIndex peindex;

void build_peindex() {
  peindex.entries.clear();
  for (long k = 0; k < PEtot; k++)
    if (PElist[k].name) peindex.entries.push_back({PElist[k].name, k});
  std::stable_sort(peindex.entries.begin(), peindex.entries.end(),
                   [](const auto &a, const auto &b) { return istricmp(a.first, b.first) < 0; });
  peindex.table = PElist;
  peindex.count = PEtot;
}

}  // namespace

void Init_PELookups() { build_peindex(); }

int getnum4PE(const char *name) {
  // With editarea set Parse_Scripts compiles nothing, so every name, even null, yields 0 before
  // the tables are checked.
  if (editarea[0]) return 0;
  if (!PElist || PEtot <= 0 || !name) return -1;
  if (peindex.table != PElist || peindex.count != PEtot) build_peindex();
  auto &e = peindex.entries;
  // The search range is [lo, hi). With 3 entries and a name after the last, lo goes 0, 2, 3 and
  // meets hi, giving -1 without a report.
  size_t lo = 0, hi = e.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = istricmp(e[mid].first, name);
    if (c == 0) {
      int n = (int)e[mid].second;
      if (PElist[n].local) {
        Bug("PE script '%s' is local.. can't call it directly\n", name);
        return -1;
      }
      return n;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

int getnum4PE_slow(const char *name) {
  if (editarea[0]) return 0;
  if (!PElist || PEtot <= 0) quil_panic("getnum4PE called before any scripts defined", nullptr);
  if (!name) return -1;
  for (long k = 0; k < PEtot; k++)
    if (!PElist[k].local && PElist[k].name && !istricmp(PElist[k].name, name)) return (int)k;
  // Reached only when no non-local function matched, so a local one never hides a global namesake.
  for (long k = 0; k < PEtot; k++)
    if (PElist[k].local && PElist[k].name && !istricmp(PElist[k].name, name)) {
      Bug("PE script '%s' is local.. can't call it directly\n", name);
      return -1;
    }
  Bug("PE script '%s' not found\n", name);
  return -1;
}
