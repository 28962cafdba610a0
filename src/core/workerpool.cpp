#include "core/workerpool.h"

#include <system_error>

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
  if (workers > refused_at_) workers = refused_at_;
  while (static_cast<int>(threads_.size()) < workers) {
    const int index = static_cast<int>(threads_.size()) + 1;
    try {
      threads_.emplace_back([this, index] { WorkerMain(index); });
    } catch (const std::system_error&) {
      // The threads started so far serve, and no later run asks again.
      refused_at_ = static_cast<int>(threads_.size());
      return;
    }
  }
}

int WorkerPool::Reserve(int count) {
  if (count <= 1) return 1;
  Grow(count - 1);
  const int started = static_cast<int>(threads_.size()) + 1;
  return started < count ? started : count;
}

void WorkerPool::Run(int count, const std::function<void(int)>& body) {
  int workers = count > 1 ? count - 1 : 0;
  if (workers > 0) Grow(workers);
  // Bodies the pool has no thread for run on the calling thread after its
  // own; callers that need them to run at once ask Reserve first.
  if (workers > static_cast<int>(threads_.size())) workers = static_cast<int>(threads_.size());
  if (workers > 0) {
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
  for (int index = workers + 1; index < count; ++index) body(index);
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
