#include "core/interrupt.h"

#include <unistd.h>

#include <cstring>
#include <initializer_list>

volatile sig_atomic_t interrupt_seen = 0;

namespace {

const char *again_text = "";
size_t again_length = 0;

void on_signal(int) {
  if (interrupt_seen) {
    ssize_t ignored = write(2, again_text, again_length);
    (void)ignored;
    _exit(1);
  }
  interrupt_seen = 1;
}

}  // namespace

void interrupt_catch(const char *again) {
  again_text = again;
  again_length = strlen(again);  // here, not in the handler
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}
