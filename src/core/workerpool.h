// A small pool of persistent threads that run one body on several threads at
// once and wait for all of them: the worker threads of force evaluations.
//
// Work is handed off through atomics: the caller publishes a body and bumps
// each worker's generation counter, the worker watches it and reports back
// through a counter of its own. A thread that waits spins briefly (see
// SpinUntil) and then sleeps on a futex (std::atomic wait); no mutex is taken
// on the way.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace orv {

// The name of every law thread (what /proc/PID/task/TID/comm shows).
inline constexpr char LawThreadName[] = "orvanta-law";

// The CPUs this process may run on (its affinity mask), at least 1.
int UsableCpus();

// Spins until ready() or about `micros` microseconds have passed; true when
// ready. The first microseconds spin with pause only; after them the spin
// also yields now and then, so that on a machine with more runnable threads
// than CPUs a waiting thread gives its CPU to one that has work (pure pause
// spinning made an evaluation on every CPU of a busy machine 1.6 times
// slower). The clock is read only every 64 pauses.
template <class F>
bool SpinUntil(F ready, int micros = 50) {
  constexpr int PauseOnlyMicros = 10;
  const auto start = std::chrono::steady_clock::now();
  const auto calm = start + std::chrono::microseconds(PauseOnlyMicros);
  const auto end = start + std::chrono::microseconds(micros);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      __builtin_ia32_pause();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now > end) return ready();
    if (now > calm) std::this_thread::yield();
  }
}

// Waits until value != seen: a short spin, then sleeps on the futex of value.
// sleepers counts the threads asleep on it, so that the side that changes
// value wakes them only when there are any (see WakeSleepers).
void WaitForChange(const std::atomic<uint32_t>& value, uint32_t seen, std::atomic<int>& sleepers,
                   int spinMicros);
// Wakes the sleepers of value after it changed.
void WakeSleepers(std::atomic<uint32_t>& value, const std::atomic<int>& sleepers);

class WorkerPool {
 public:
  // A pool of at most maxParticipants - 1 worker threads (the caller of Run
  // is the first participant).
  explicit WorkerPool(int maxParticipants);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts the workers that runs of `count` participants need, all at once,
  // and returns how many participants a run may have: count, or fewer when
  // the pool holds fewer threads (at least 1). When the system refuses a
  // thread (ulimit -u, ulimit -v), the threads started so far serve, down to
  // the calling thread alone, and no later call asks again. In a process
  // forked from the one that started the threads they do not exist: the
  // answer is then 1.
  int Prepare(int count);

  // What Run does with a worker that has not taken up its part by the time
  // body(0) returns.
  enum class Late {
    Awaited,  // waited for: every participant runs once
    LeftOut,  // left out: its part is not run (a body that shares its work out)
  };

  // Runs body(0) on the calling thread and body(1) .. body(n - 1) on pool
  // threads, n = Prepare(count), and returns n when every one that runs has
  // returned. With Late::LeftOut a worker that the system kept from starting
  // holds up nobody; the body must then be sound without any of the parts
  // 1 .. n - 1. The body must not throw. One Run at a time: the caller
  // serializes.
  int Run(int count, const std::function<void(int)>& body, Late late = Late::Awaited);

 private:
  // What the caller and one worker share, on a cache line of its own: the
  // worker watches `go`, which changes once for each run it takes part in,
  // and sets `done` to it when its part of that run has returned.
  // A worker runs its part only after taking `offer` from the run's number
  // to 0; a caller that takes it first leaves the worker out.
  struct alignas(64) Slot {
    std::atomic<uint32_t> go{0};
    std::atomic<uint32_t> offer{0};
    std::atomic<int> sleeping{0};  // the worker, asleep on go
    std::atomic<uint32_t> done{0};
    std::atomic<int> callerSleeping{0};  // the caller, asleep on done
  };

  void Grow(int workers);
  void WorkerMain(Slot& slot, int index, uint32_t seen);

  const int maxWorkers_;
  const pid_t owner_;        // the process whose threads these are
  std::vector<Slot> slots_;  // one per possible worker, made up front
  std::vector<std::thread> threads_;
  // Read by the workers of a run after their go changed.
  const std::function<void(int)>* body_ = nullptr;
  std::atomic<bool> stop_{false};
  int refusedAt_ = 1 << 30;  // the worker count the system refused to reach
};

// The law threads of the process, shared by every force evaluator so that a
// process never runs more of them than it has CPUs. One evaluation holds them
// at a time; a lease taken while another evaluation holds them is empty, and
// that evaluation runs on its own thread (which gives the same bits).
class PoolLease {
 public:
  PoolLease();
  ~PoolLease();
  PoolLease(const PoolLease&) = delete;
  PoolLease& operator=(const PoolLease&) = delete;

  // The process's pool, or nullptr when another evaluation holds it.
  WorkerPool* pool() const { return pool_; }

 private:
  WorkerPool* pool_ = nullptr;
};

}  // namespace orv
