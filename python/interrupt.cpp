#include "interrupt.h"

#include <pybind11/pybind11.h>

#include <csignal>

namespace orv::python {

namespace py = pybind11;

namespace {

volatile std::sig_atomic_t requested = 0;
// Watches nest when a frame callback runs another ensemble; only the
// outermost installs the handler and puts Python's back.
int depth = 0;
struct sigaction previous {};

extern "C" void OnInterrupt(int sig, siginfo_t* info, void* context) {
  requested = 1;
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  }
}

bool OnMainThread() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

bool PythonHandlerInPlace(const struct sigaction& current) {
  if ((current.sa_flags & SA_SIGINFO) != 0) return current.sa_sigaction != nullptr;
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  if (!OnMainThread()) return;
  if (depth > 0) {
    installed_ = true;
    ++depth;
    return;
  }
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) != 0 || !PythonHandlerInPlace(current)) return;
  previous = current;
  requested = 0;
  struct sigaction ours {};
  ours.sa_sigaction = OnInterrupt;
  ours.sa_flags = SA_SIGINFO | (current.sa_flags & SA_ONSTACK);
  sigemptyset(&ours.sa_mask);
  if (sigaction(SIGINT, &ours, nullptr) != 0) return;
  installed_ = true;
  depth = 1;
}

InterruptWatch::~InterruptWatch() {
  if (!installed_) return;
  if (--depth == 0) sigaction(SIGINT, &previous, nullptr);
}

bool InterruptWatch::Requested() const {
  return installed_ && requested != 0;
}

void InterruptWatch::Consume() {
  requested = 0;
}

}  // namespace orv::python
