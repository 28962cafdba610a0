#include "cli/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace orv::cli {

namespace {

volatile std::sig_atomic_t interruptSignal = 0;

extern "C" void OnInterrupt(int signal) {
  if (interruptSignal == 0) interruptSignal = signal;
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND puts the default action back once the first signal has
  // arrived, so a second one is not held up by a long write.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool InterruptRequested() {
  return interruptSignal != 0;
}

int InterruptSignal() {
  return interruptSignal;
}

}  // namespace orv::cli
