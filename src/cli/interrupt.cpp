#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace orv::cli {

namespace {

// The handler may run on any thread of the process, a law thread among them,
// while the main thread reads the flag between steps: a lock-free atomic is
// safe both in a signal handler and across threads, where a volatile
// sig_atomic_t is safe only for a handler on the thread that reads it.
std::atomic<int> interruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  interruptSignal.compare_exchange_strong(none, signal);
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
  return interruptSignal.load() != 0;
}

int InterruptSignal() {
  return interruptSignal.load();
}

}  // namespace orv::cli
