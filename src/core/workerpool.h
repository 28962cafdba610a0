// A small pool of persistent threads that run one body on several threads at
// once and wait for all of them: the worker threads of one force evaluation.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {

// Spins until ready() or about `micros` microseconds have passed; true when
// ready. After a few pauses the spin yields, so that on a machine with more
// runnable threads than cores the waiting does not slow down the working.
template <class F>
bool SpinUntil(F ready, int micros = 50) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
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

class WorkerPool {
 public:
  WorkerPool() = default;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs body(0) on the calling thread and body(1) .. body(count - 1) on pool
  // threads, and returns when every one has returned. The body must not throw.
  // Threads are started on first need and kept for later calls; between calls
  // they sleep. One Run at a time: the caller serializes.
  void Run(int count, const std::function<void(int)>& body);

  // Starts threads for a run on count threads and returns how many threads
  // the pool can run on, count or fewer: when the system refuses a thread
  // (ulimit -u, ulimit -v), the threads started so far serve, down to the
  // calling thread alone. The caller then runs on the count returned.
  int Reserve(int count);

 private:
  void Grow(int workers);
  void WorkerMain(int index);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // Written under mutex_; pending_ also lets the caller spin on it briefly
  // before it sleeps, since the workers of one run end close together.
  const std::function<void(int)>* body_ = nullptr;
  int active_ = 0;               // pool threads taking part in the current run
  std::atomic<int> pending_{0};  // of those, the ones not finished yet
  std::atomic<uint64_t> generation_{0};  // also read unlocked by spinning workers
  bool stop_ = false;
  int refused_at_ = 1 << 30;  // the thread count the system refused to reach
};

}  // namespace orv
