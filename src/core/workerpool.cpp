#include "core/workerpool.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <system_error>

namespace orv {

namespace {
// How long a worker watches for the next run before it sleeps: the runner's
// next evaluation follows within microseconds, the window's after its frame
// is drawn, which takes longer than 50 us; a worker asleep then costs each
// step its wake-up (a run through Go took 1.17 times as long at 50 us).
constexpr int WatchMicros = 200;
// How long the caller watches for the last worker before it sleeps.
constexpr int FinishMicros = 50;
// Workers beyond this serve nobody: no evaluation has more participants than
// there are slots.
constexpr int MostWorkers = 255;

int WorkerCap(int maxParticipants) {
  const int workers = maxParticipants > 1 ? maxParticipants - 1 : 0;
  return workers < MostWorkers ? workers : MostWorkers;
}

// The process's pool and whether an evaluation holds it.
struct SharedPool {
  WorkerPool* pool;
  std::atomic<bool> held{false};
};

SharedPool& Shared() {
  // Never destroyed: at exit the workers sleep on their futexes, and no
  // static destructor need wait for them.
  static SharedPool* const shared = new SharedPool{new WorkerPool(UsableCpus())};
  return *shared;
}

}  // namespace

int UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int cpus = CPU_COUNT(&set);
  return cpus < 1 ? 1 : cpus;
}

void WaitForChange(const std::atomic<uint32_t>& value, uint32_t seen, std::atomic<int>& sleepers,
                   int spinMicros) {
  if (SpinUntil([&] { return value.load(std::memory_order_acquire) != seen; }, spinMicros)) {
    return;
  }
  // Announce the sleep before the last look at value; the waker changes value
  // before it looks at sleepers (both sequentially consistent), so that one
  // of the two always sees the other.
  sleepers.fetch_add(1);
  while (value.load() == seen) value.wait(seen);
  sleepers.fetch_sub(1);
}

void WakeSleepers(std::atomic<uint32_t>& value, const std::atomic<int>& sleepers) {
  if (sleepers.load() > 0) value.notify_all();
}

WorkerPool::WorkerPool(int maxParticipants)
    : maxWorkers_(WorkerCap(maxParticipants)), owner_(getpid()), slots_(maxWorkers_) {}

WorkerPool::~WorkerPool() {
  if (getpid() != owner_) {
    // A forked child has the thread objects but not the threads: joining
    // them would never end, and destroying them joinable would abort.
    // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): out of memory ends the child
    new std::vector<std::thread>(std::move(threads_));
    return;
  }
  stop_.store(true);
  for (size_t i = 0; i < threads_.size(); ++i) {
    slots_[i].go.fetch_add(1);
    WakeSleepers(slots_[i].go, slots_[i].sleeping);
  }
  for (std::thread& t : threads_) t.join();
}

// The one place where worker threads are started.
void WorkerPool::Grow(int workers) {
  if (workers > refusedAt_) workers = refusedAt_;
  while (static_cast<int>(threads_.size()) < workers) {
    const int index = static_cast<int>(threads_.size()) + 1;
    Slot& slot = slots_[index - 1];
    const uint32_t seen = slot.go.load();
    try {
      threads_.emplace_back([this, &slot, index, seen] { WorkerMain(slot, index, seen); });
    } catch (const std::system_error&) {
      // The threads started so far serve, and no later run asks again.
      refusedAt_ = static_cast<int>(threads_.size());
      return;
    }
  }
}

int WorkerPool::Prepare(int count) {
  if (count <= 1 || getpid() != owner_) return 1;
  const int wanted = count - 1 < maxWorkers_ ? count - 1 : maxWorkers_;
  Grow(wanted);
  const int workers = static_cast<int>(threads_.size());
  return 1 + (wanted < workers ? wanted : workers);
}

int WorkerPool::Run(int count, const std::function<void(int)>& body, Late late) {
  const int n = Prepare(count);
  const int workers = n - 1;
  if (workers > 0) {
    body_ = &body;
    // Plain stores, which the processor sends off together (a read-modify-
    // write on each worker's line would wait for that line, worker after
    // worker), then one fence before the looks at the sleepers: each
    // sleeper announces itself before its last look at go.
    for (int i = 0; i < workers; ++i) {
      const uint32_t run = slots_[i].go.load(std::memory_order_relaxed) + 1;
      slots_[i].offer.store(run, std::memory_order_relaxed);
      slots_[i].go.store(run, std::memory_order_release);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (int i = 0; i < workers; ++i) WakeSleepers(slots_[i].go, slots_[i].sleeping);
  }
  body(0);
  // Each worker reports on its own line, so that the workers that end
  // together do not queue up on one shared counter.
  for (int i = 0; i < workers; ++i) {
    Slot& slot = slots_[i];
    const uint32_t run = slot.go.load(std::memory_order_relaxed);
    if (late == Late::LeftOut) {
      uint32_t offered = run;
      if (slot.offer.compare_exchange_strong(offered, 0, std::memory_order_acq_rel)) continue;
    }
    for (uint32_t done = slot.done.load(std::memory_order_acquire); done != run;
         done = slot.done.load(std::memory_order_acquire)) {
      WaitForChange(slot.done, done, slot.callerSleeping, FinishMicros);
    }
  }
  return n;
}

// A worker watches its go, briefly spinning and then asleep; a new thread
// goes straight to its futex. Its name tells the law's threads apart from
// others of the process (a BLAS library's, an interpreter's) in top and ps.
void WorkerPool::WorkerMain(Slot& slot, int index, uint32_t seen) {
  pthread_setname_np(pthread_self(), LawThreadName);
  for (int spin = 0;; spin = WatchMicros) {
    WaitForChange(slot.go, seen, slot.sleeping, spin);
    seen = slot.go.load(std::memory_order_acquire);
    if (stop_.load()) return;
    // A run that left this worker out took its offer; a later run's offer
    // waits for the go that announces it.
    uint32_t offered = seen;
    if (!slot.offer.compare_exchange_strong(offered, 0, std::memory_order_acq_rel)) continue;
    (*body_)(index);
    slot.done.store(seen, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeSleepers(slot.done, slot.callerSleeping);
  }
}

PoolLease::PoolLease() {
  if (!Shared().held.exchange(true, std::memory_order_acquire)) pool_ = Shared().pool;
}

PoolLease::~PoolLease() {
  if (pool_ != nullptr) Shared().held.store(false, std::memory_order_release);
}

}  // namespace orv
