#include "core/workerpool.h"

#include <chrono>

namespace orv {

namespace {

// Spins until ready() or about 50 microseconds have passed; true when ready.
// Waking a sleeping thread costs tens of microseconds, which a step feels.
// After a few pauses the spin yields, so that on a machine with more runnable
// threads than cores the waiting does not slow down the working.
template <class F>
bool SpinFor(F ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  for (int i = 1;; ++i) {
    if (ready()) return true;
    if (i < 64) {
      __builtin_ia32_pause();
      continue;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
}

}  // namespace

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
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
      generation_.fetch_add(1);
    }
    wake_.notify_all();
  }
  body(0);
  if (workers > 0) {
    auto finished = [this] { return pending_.load() == 0; };
    if (!SpinFor(finished)) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, finished);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = nullptr;
  }
}

void WorkerPool::WorkerMain(int index) {
  uint64_t seen = 0;
  for (;;) {
    SpinFor([&] { return stop_.load() || generation_.load() != seen; });
    const std::function<void(int)>* body = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock,
                 [&] { return stop_.load() || (generation_.load() != seen && index <= active_); });
      if (stop_.load()) return;
      seen = generation_.load();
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
