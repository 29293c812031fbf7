// Stand-ins for the parts of the editor that the start-up road calls but that
// are not built yet. Each stands exactly where its real call goes (one call
// site each, in main.cpp or options.cpp). When the part lands, delete the
// stand-in here and in placeholders.h and write the real call in its place.
//
// Each one ends the run honestly with a framed report naming what is
// missing, so that the editor goes exactly as far as the built parts allow
// and never pretends to have done the work.
//
// Silent:
// Ending the run with "Not built yet":
//   placeholder_EditArea                EditArea(editarea);
#include "startup/placeholders.h"

#include "core/quillib.h"

namespace {

[[noreturn]] void not_built(const char *what) {
  quil_panic("This part of the editor is not built yet:", what);
}

}  // namespace


void placeholder_EditArea(const char *name) { not_built("the area editor (EditArea)"); }
