#include "core/workerpool.h"

namespace orv {

namespace {
// How long a worker watches for the next evaluation before it sleeps.
constexpr int WatchMicros = 200;
}  // namespace

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::Grow(int workers) {
  while (static_cast<int>(threads_.size()) < workers) {
    const int index = static_cast<int>(threads_.size()) + 1;
    threads_.emplace_back([this, index] { WorkerMain(index); });
  }
}

void WorkerPool::Run(int count, const std::function<void(int)>& body) {
  const int workers = count > 1 ? count - 1 : 0;
  if (workers > 0) {
    Grow(workers);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body_ = &body;
      active_ = workers;
      pending_.store(workers);
      ++generation_;
    }
    wake_.notify_all();
  }
  body(0);
  if (workers > 0) {
    auto finished = [this] { return pending_.load() == 0; };
    if (!SpinUntil(finished)) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, finished);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = nullptr;
  }
}

// A worker sleeps until a run that includes it begins: no spinning between
// runs, so that idle workers take no CPU from the caller or from anyone else.
void WorkerPool::WorkerMain(int index) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(int)>* body = nullptr;
    // The next step's evaluation usually follows within microseconds: watch
    // for it briefly before going to sleep, so that a run does not pay a
    // wake-up for every worker at every step.
    SpinUntil([&] { return generation_.load() != seen; }, WatchMicros);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || (generation_ != seen && index <= active_); });
      if (stop_) return;
      seen = generation_;
      body = body_;
    }
    (*body)(index);
    if (pending_.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

}  // namespace orv
