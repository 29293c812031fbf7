// The resource script reader: cleaning, the section table, the fixed order of
// section parsers and the error report every parser stops through.

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "media/media.h"
#include "resources/internal.h"

TEXTFILE resource_txt;
int (*ResourceKeyWait)() = WaitForKey;
void (*resource_error_hook)(const char *file, long line, const char *message, const char *hint) = nullptr;
void (*resource_lines_hook)(TEXTFILE *script) = nullptr;

namespace {

constexpr int SECTION_NAME_MAX = 127;

struct RESSECTION {
  long first;  // the "SECTION:" line
  long last;   // the line before the next "SECTION:" line, or the file's last
  char name[SECTION_NAME_MAX + 1];
};

// Entry 0 is the dummy section of the lines before the first "SECTION:".
RESSECTION *sections;
int sectiontot;  // real sections found, the dummy not counted
std::string resource_filename = "resource.txt";

// One step of the fixed parsing order: a section parser (run only when the
// section exists) or a plain step such as Init_Lookups.
struct RESSTEP {
  const char *section;
  void (*parse)(long first, long last);
  void (*plain)();
  bool prescan;  // first pass: a missing section is noted in the log
};

// ORDER: later sections may refer by name to anything defined above them.
constexpr RESSTEP resource_steps[] = {
    // first pass: counts, tables and the names later sections need
    {"sprites", PreScan_Sprites, nullptr, true},
    {"sequences", PreScan_Sequences, nullptr, true},
    {"characters", PreScan_Characters, nullptr, true},
    {"tables", PreScan_Tables, nullptr, true},
    {"tilelink", PreScan_TileLink, nullptr, true},
    // second pass, first group: nothing here looks names up
    {"sounds", Parse_Sounds, nullptr, false},
    {"music", Parse_Music, nullptr, false},
    {"rooftiles", Parse_RoofTiles, nullptr, false},
    {"lightmaps", Parse_LightMaps, nullptr, false},
    {"scripts", Parse_Scripts, nullptr, false},
    {nullptr, nullptr, Init_Lookups, false},
    // second pass, second group
    {"sprites", Parse_Sprites, nullptr, false},
    {"sequences", Parse_Sequences, nullptr, false},
    {"tiles", Parse_Tiles, nullptr, false},
    {"characters", Parse_Characters, nullptr, false},
    {"tables", Parse_Tables, nullptr, false},
    {"tilelink", Parse_TileLink, nullptr, false},
};

// Comment cut, blanks (1..32) made spaces, both ends stripped. A '#' can
// therefore never appear in a resource line except as a comment start.
void purify(char *line) {
  if (char *hash = std::strchr(line, '#')) *hash = 0;
  if (char *nl = std::strchr(line, '\n')) *nl = 0;
  for (unsigned char *p = reinterpret_cast<unsigned char *>(line); *p; p++)
    if (*p <= 32) *p = ' ';
  strstrip(line);
}

bool is_section_line(const char *line) {
  const char *w = strfirst(line);
  return w != NOTHING && istricmp(w, "SECTION:") == 0;
}

void find_sections() {
  long count = 0;
  for (long k = 0; k < resource_txt.lines; k++)
    if (is_section_line(resource_txt.line[k])) count++;

  sections = static_cast<RESSECTION *>(M_get(count + 1, sizeof(RESSECTION)));
  sections[0].first = -1;
  sections[0].last = resource_txt.lines - 1;
  int cur = 0;
  for (long k = 0; k < resource_txt.lines; k++) {
    const char *line = resource_txt.line[k];
    if (!is_section_line(line)) continue;
    sections[cur].last = k - 1;
    cur++;
    sections[cur].first = k;
    sections[cur].last = resource_txt.lines - 1;
    const char *name = strgetword(line, 2);
    if (name == NOTHING) continue;  // a nameless section is never asked for
    if (std::strlen(name) > SECTION_NAME_MAX)
      ResourceError(k, "This section name exceeds 127 letters", name);
    std::strcpy(sections[cur].name, name);
  }
  sectiontot = cur;
}

}  // namespace

int ResourceSection(const char *name, long *first, long *last) {
  if (!sections) return 0;
  for (int s = sectiontot; s >= 1; s--) {
    if (istricmp(sections[s].name, name) != 0) continue;
    if (first) *first = sections[s].first;
    if (last) *last = sections[s].last;
    return 1;
  }
  return 0;
}

namespace {

// Reads, cleans and cuts the script into sections, then runs the steps of
// the fixed order; `wanted` (when not null) keeps only the parsers of those
// sections, and then no plain step runs either.
void load_script(const char *name, const char *const *wanted, int count) {
  ilog_printf("Reading game resource file..\n");
  Resources_Clear();
  sections = nullptr;
  sectiontot = 0;
  TF_init(&resource_txt);
  ilog_printf("  Loading.. ");
  TF_load(&resource_txt, name);
  ilog_printf("done.  %ld lines\n", resource_txt.lines);
  resource_filename = name;

  ilog_printf("  Purifying.. ");
  for (long k = 0; k < resource_txt.lines; k++) purify(resource_txt.line[k]);
  ilog_printf("done.\n");
  if (resource_lines_hook) resource_lines_hook(&resource_txt);

  ilog_printf("  Searching sections.. ");
  find_sections();
  ilog_printf("done.  %d sections\n", sectiontot);

  ilog_printf("  Parsing.. \n");
  begin_cache_writes();
  for (const RESSTEP &step : resource_steps) {
    if (wanted) {
      bool keep = false;
      for (int i = 0; i < count && step.section && !keep; i++) keep = istricmp(step.section, wanted[i]) == 0;
      if (!keep) continue;
    }
    if (step.plain) {
      step.plain();
      continue;
    }
    long first, last;
    if (ResourceSection(step.section, &first, &last))
      step.parse(first, last);
    else if (step.prescan)
      ilog_quiet("PreScan didn't find '%s'\n", step.section);
  }
  end_cache_writes();
  ilog_printf("  Compilation finished.\n");
}

}  // namespace

void LoadResources(const char *name) { load_script(name, nullptr, 0); }

void LoadResourceSections(const char *name, const char *const *sections_wanted, int count) {
  load_script(name, sections_wanted, count);
}

void ResourceError(long line, const char *message, const char *hint) {
  if (resource_error_hook) resource_error_hook(resource_filename.c_str(), line, message, hint);
  ilog_printf("\n\n");
  zarcon_colour(0, 200, 0);
  ilog_printf("Error in %s at line %ld: %s\r\n", resource_filename.c_str(), line, message);

  zarcon_colour(200, 0, 0);
  for (long k = line < 0 ? 0 : line; k <= line + 4 && k < resource_txt.lines; k++) {
    if (resource_txt.line[k] == NOTHING) continue;
    ilog_printf("%6ld: %s\r\n", k, resource_txt.line[k]);
  }

  zarcon_colour(0, 200, 0);
  if (hint) ilog_printf("\r\n%s\r\n", hint);
  ilog_printf("\n");

  zarcon_colour(200, 200, 200);
  ilog_printf("Press a key to exit\n");
  ResourceKeyWait();
  quil_fatal(QuilReport::shown, false, nullptr, nullptr);
}
