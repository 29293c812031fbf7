// What every fuzz harness shares.
//
// The parsers stop on bad input through the fatal reports (quil_panic,
// ResourceError, PeDump, a usage error), which end the process with exit().
// For a harness that is an accepted outcome, not a finding, and the next
// input must still run: the harnesses are linked with exit() wrapped, and
// inside fuzz::run an exit() jumps back to run instead of ending the
// process. A jump skips the destructors and frees of the frames it leaves,
// so run gives back what the input left behind: every heap block allocated
// while the input ran that nothing reaches any more (every block the
// program holds is recorded through the address checker's allocation
// hooks, and the unreachable ones are found as a conservative collector
// would), every stream and file descriptor it opened.
//
// Memory an input leaves on purpose in the subsystem's globals (tables of
// a loaded resource script, the compiler's symbols) stays reachable and is
// kept; the harness's reset function runs first, while the blocks are
// still valid, and puts such a subsystem back to its empty state through
// its own clean-up (and stops any thread it started).
//
// Parsers open files by name: inputs are written into a private working
// directory (lower-case name, since the file layer folds names to lower
// case), which is the current directory while the harness runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Once, before the first input: makes and enters the working directory,
// points standard output at /dev/null (unless MW_FUZZ_VERBOSE is set) and
// notes which file descriptors exist, so that those an input opens can be
// closed again.
void setup();

// The working directory (absolute, no trailing slash).
const std::string &workdir();

// When run gives memory back.
enum class Reclaim {
  kAfterExit,  // only when the input ended through exit()
  kAlways,     // also after a normal return (harnesses of stateful parsers)
};

// Runs body(ctx) as one input. Returns true when body returned, false when
// it ended through exit() (its status in *status when status is not null).
// reset (may be null) runs after the input whenever memory is given back.
bool run(void (*body)(void *ctx), void *ctx, void (*reset)() = nullptr, Reclaim when = Reclaim::kAfterExit,
         int *status = nullptr);

// The same for any callable.
template <typename F>
bool run(F &&f, void (*reset)() = nullptr, Reclaim when = Reclaim::kAfterExit, int *status = nullptr) {
  return run([](void *c) { (*static_cast<F *>(c))(); }, &f, reset, when, status);
}

// Runs body(ctx) once outside any input (state it builds, such as tables
// made on first use, is never given back), with no jump back: an exit()
// there ends the process.
void warm_up(void (*body)(void *ctx), void *ctx);
template <typename F>
void warm_up(F &&f) {
  warm_up([](void *c) { (*static_cast<F *>(c))(); }, &f);
}

// Inside run: ends the input as if body had called exit(status). Outside:
// returns. For the harnesses that wrap _exit too (support/wrap_exit.cpp).
void end_input_if_inside(int status);

// Writes data to name inside the working directory (replacing it) and
// returns name.
const char *write_input(const char *name, const uint8_t *data, size_t size);

// Allegro without a display at colour depth bpp, with the media globals the
// media start-up sets for it (zar_bpp, zar_transparent, an 8-bit palette
// and its RGB table).
void use_depth(int bpp);

// A silent progress printer for ilog_printf.
int quiet_printf(const char *fmt, ...);

}  // namespace fuzz
