// _exit() of the code under test, for the harnesses linked with
// -Wl,--wrap=_exit (a program whose main ends with _exit): like exit(), it
// ends the input only. Kept apart so that the other harnesses, whose _exit
// is not wrapped, never link it.
#include "fuzz/support/fuzz_support.h"

extern "C" {
[[noreturn]] void __real__exit(int status);

[[noreturn]] void __wrap__exit(int status) {
  fuzz::end_input_if_inside(status);
  __real__exit(status);
}
}
