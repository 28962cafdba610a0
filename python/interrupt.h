// Ctrl-C during a run that has released the GIL. Python's own SIGINT handler
// only notes the signal for the interpreter to act on later, which a run in
// C++ would not see until it ends. While a run goes on the main thread, a
// handler of ours notes the signal for the run too and passes it on to
// Python's, so that the run stops after the step in progress and Python then
// raises KeyboardInterrupt (or calls the handler the user set).
#pragma once

namespace orv::python {

class InterruptWatch {
 public:
  // Call with the GIL held. Watches only on the main thread and only while a
  // Python handler is in place (not with SIGINT ignored or at its default).
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // A SIGINT arrived since the watch began or since the last Consume.
  bool Requested() const;
  // Forgets the signal, once Python has been asked to act on it.
  void Consume();

 private:
  bool installed_ = false;
};

}  // namespace orv::python
