// A small pool of persistent threads that run one body on several threads at
// once and wait for all of them: the worker threads of one force evaluation.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {

class WorkerPool {
 public:
  WorkerPool() = default;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs body(0) on the calling thread and body(1) .. body(count - 1) on pool
  // threads, and returns when every one has returned. The body must not throw.
  // Threads are started on first need and kept for later calls. One Run at a
  // time: the caller serializes.
  void Run(int count, const std::function<void(int)>& body);

 private:
  void Grow(int workers);
  void WorkerMain(int index);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // Written under mutex_; the atomics also let waiting threads spin on them
  // briefly before they sleep, since runs follow each other within
  // microseconds during a step.
  const std::function<void(int)>* body_ = nullptr;
  int active_ = 0;               // pool threads taking part in the current run
  std::atomic<int> pending_{0};  // of those, the ones not finished yet
  std::atomic<uint64_t> generation_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace orv
