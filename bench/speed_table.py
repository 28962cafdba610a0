#!/usr/bin/env python3
"""Prints the speed table: the cost of each exponential and logarithm
routine, one thread against the plain law, every CPU against one thread, a
200-step run against the long-run rate, what the machine allows (one-thread
runs side by side, one per CPU, and in one process one thread per CPU making
steps of its own, in turns with one thread alone and with a run on every
CPU), Python run(1) in a loop against
run(N) and, where the window was built, a run through Go against the same
steps without the window (a long run, and a run of one step: what starting
and stopping a run costs).

    python3 bench/speed_table.py [BUILD_DIR] [--repetitions N] [--quick]

Every benchmark repeats N times (default 5) in random interleaving and the
table gives medians, so that a machine shared with other work disturbs the
ratios less; the ratios are the ones to compare across machines.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def milliseconds(benchmark):
    """The real time of one benchmark's JSON entry, in ms."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[benchmark["time_unit"]]
    return benchmark["real_time"] * scale, benchmark["cpu_time"] * scale


def run_bench(program, pattern, repetitions, min_time):
    """Medians of real time (ms) and of the counters, by benchmark name."""
    command = [
        program,
        "--benchmark_filter=" + pattern,
        "--benchmark_format=json",
        "--benchmark_repetitions=%d" % repetitions,
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true",
    ]
    if min_time:
        command.append("--benchmark_min_time=%g" % min_time)
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        real, cpu = milliseconds(b)
        row = {"ms": real, "cpu_ms": cpu}
        for key in ("per_call", "per_step", "steps/s", "exp_calls", "log_calls",
                    "log_near1_calls", "step_ms", "inline_limit_ms", "kernel_limit_ms",
                    "one_thread_us", "every_cpu_us", "speed_up", "window_ms", "runner_ms",
                    "share", "long_run_per_step", "ratio", "independent_us", "ceiling"):
            if key in b:
                row[key] = b[key]
        medians[b["run_name"]] = row
    return medians


def pinned_runs(program, pattern, min_time, cpus):
    """Real times (ms) of one benchmark run at once in one process per CPU
    of `cpus`, each pinned to its CPU."""
    processes = []
    for cpu in cpus:
        command = ["taskset", "-c", str(cpu), program, "--benchmark_filter=" + pattern,
                   "--benchmark_format=json", "--benchmark_min_time=%g" % min_time]
        processes.append(subprocess.Popen(command, stdout=subprocess.PIPE, text=True))
    times = []
    for process in processes:
        out, _ = process.communicate()
        times += [milliseconds(b)[0] for b in json.loads(out)["benchmarks"]]
    return times


def side_by_side(program, pattern, min_time):
    """What the machine gives work on every CPU when nothing is shared but
    the hardware: the benchmark alone on one CPU, then in one process per
    usable CPU at once, then alone again. Returns the time alone (the mean of
    both) and the times side by side, in ms."""
    cpus = sorted(os.sched_getaffinity(0))
    before = pinned_runs(program, pattern, min_time, cpus[:1])
    together = pinned_runs(program, pattern, min_time, cpus)
    after = pinned_runs(program, pattern, min_time, cpus[:1])
    return (before[0] + after[0]) / 2, together


def find(medians, name):
    """The row of the benchmark `name`, whatever suffixes its options add."""
    for key, row in medians.items():
        if key == name or key.startswith(name + "/"):
            return row
    return None


def build_python(build):
    """The interpreter the module was built for, as CMake found it."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("_Python_EXECUTABLE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return sys.executable


def python_loop(build, blocks):
    """Per-step seconds of run(1) in a loop and of run(50), and the median of
    their ratio, over `blocks` blocks of 50 steps each way, alternated."""
    code = r"""
import statistics, sys, time
sys.path.insert(0, sys.argv[1])
import orvanta
e = orvanta.load(sys.argv[2])
blocks = int(sys.argv[3])
threads = None if sys.argv[4] == "default" else int(sys.argv[4])
e.run(20, threads=threads)
loops, longs, ratios = [], [], []
for _ in range(blocks):
    t0 = time.perf_counter()
    for _ in range(50):
        e.run(1, threads=threads)
    t1 = time.perf_counter()
    e.run(50, threads=threads)
    t2 = time.perf_counter()
    loops.append((t1 - t0) / 50)
    longs.append((t2 - t1) / 50)
    ratios.append((t1 - t0) / (t2 - t1))
print(statistics.median(loops), statistics.median(longs), statistics.median(ratios))
"""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cloud = os.path.join(root, "examples", "cloud.ato")
    result = {}
    for threads in ("1", "default"):
        out = subprocess.run(
            [build_python(build), "-c", code, os.path.join(build, "python"), cloud, str(blocks),
             threads],
            check=True, capture_output=True, text=True).stdout.split()
        result[threads] = tuple(float(v) for v in out)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="shorter runs, for a first look")
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench")
    reps = args.repetitions
    min_time = 0.2 if args.quick else 0
    started = time.time()
    print("CPUs this process may use: %d; load average %.1f" %
          (len(os.sched_getaffinity(0)), os.getloadavg()[0]))

    k = run_bench(os.path.join(bench, "kernel_bench"), "BM_Routine", reps, min_time)
    names = {0: "expl", 1: "exp kernel", 5: "inline x87 exp", 2: "logl", 3: "log kernel",
             4: "inline x87 log"}
    print("\nRoutine (256 independent calls a pass)      ns per call")
    for near in (0, 1):
        for r in (0, 1, 5, 2, 3, 4):
            key = "BM_Routine/routine:%d/near1:%d" % (r, near)
            if key in k:
                label = names[r] + (", next to 1" if near else "")
                print("  %-42s %8.1f" % (label, k[key]["per_call"] * 1e9))

    s = run_bench(os.path.join(bench, "step_bench"),
                  "BM_Transcribed|BM_FastCloud|BM_FastStep/|BM_RunOf200|"
                  "BM_CallsLimit|BM_EveryCpuAgainstOne|BM_EveryCpuAgainstIndependentThreads",
                  reps, min_time)
    print("\nOne thread against the plain law       plain ms  fast ms  speed-up")
    cases = [("lattice, spacing 1", "BM_TranscribedStep/params:0/spacing:10",
              "BM_FastStep/params:0/spacing:10/threads:1"),
             ("three different groups", "BM_TranscribedStep/params:1/spacing:10",
              "BM_FastStep/params:1/spacing:10/threads:1"),
             ("exponential part", "BM_TranscribedStep/params:2/spacing:10",
              "BM_FastStep/params:2/spacing:10/threads:1"),
             ("examples/cloud.ato", "BM_TranscribedCloud", "BM_FastCloud/threads:1")]
    for label, plain, fast in cases:
        p, f = find(s, plain), find(s, fast)
        if p and f:
            print("  %-34s %9.2f %8.3f %8.1fx" % (label, p["ms"], f["ms"], p["ms"] / f["ms"]))

    print("\nThe calls' limit: the exponentials, logarithms and logarithms next to 1 of one")
    print("step, replayed as independent calls right after each step, through the C library's")
    print("kernels and through the inline routines; share = limit / step")
    print("                                 calls             step ms   kernels     inline")
    for label, params in (("lattice, spacing 1", 0), ("three different groups", 1),
                          ("exponential part", 2)):
        c = find(s, "BM_CallsLimit/params:%d" % params)
        if not c:
            continue
        print("  %-24s %5.0fk %4.0fk %4.0fk %8.3f %5.2f %3.0f %% %5.2f %3.0f %%" %
              (label, c["exp_calls"] / 1e3, c["log_calls"] / 1e3, c["log_near1_calls"] / 1e3,
               c["step_ms"], c["kernel_limit_ms"], 100 * c["kernel_limit_ms"] / c["step_ms"],
               c["inline_limit_ms"], 100 * c["inline_limit_ms"] / c["step_ms"]))

    print("\nEvery CPU against one thread, measured in turns  1 thread  all CPUs  speed-up")
    for present in (100, 25, 10):
        c = find(s, "BM_EveryCpuAgainstOne/present:%d" % present)
        if c:
            print("  %3d taons                                %8.1f us %8.1f us %7.1fx" %
                  (present, c["one_thread_us"], c["every_cpu_us"], c["speed_up"]))

    program, pattern = os.path.join(bench, "step_bench"), "BM_FastStepPresent/present:100/threads:"
    alone, times = side_by_side(program, pattern + "1/", 0.5 if args.quick else 2)
    ceiling = sum(alone / t for t in times)
    every = run_bench(program, pattern + "-1/", reps, min_time)
    every = find(every, pattern + "-1")
    print("\nWhat the machine allows: %d one-thread runs side by side, one per CPU" % len(times))
    print("  each %.0f-%.0f us a step against %.0f us alone: together %.1fx one thread" %
          (min(times) * 1e3, max(times) * 1e3, alone * 1e3, ceiling))
    if every:
        print("  every CPU on one run, measured next: %.1fx one thread, %.0f %% of that" %
              (alone / every["ms"], 100 * alone / every["ms"] / ceiling))
    c = find(s, "BM_EveryCpuAgainstIndependentThreads/present:100")
    if c:
        print("  in turns in one process: one thread alone %.0f us a step, each of %d threads"
              % (c["one_thread_us"], len(times)))
        print("  making steps of its own %.0f us: together %.1fx one thread; one run on every"
              % (c["independent_us"], c["ceiling"]))
        print("  CPU %.0f us, %.1fx one thread, %.0f %% of that" %
              (c["every_cpu_us"], c["speed_up"], 100 * c["share"]))

    print("\nA 200-step run against the same steps in a long run, in turns")
    print("                                           per step in a run   long run   ratio")
    for threads, arg in (("1 thread", 1), ("all CPUs", -1)):
        run = find(s, "BM_RunOf200/threads:%d" % arg)
        if run:
            print("  %-40s %9.3f ms %9.3f ms %6.3f" %
                  (threads, run["per_step"] * 1e3, run["long_run_per_step"] * 1e3, run["ratio"]))

    loop = python_loop(args.build, 10 if args.quick else 30)
    print("\nPython, examples/cloud.ato        run(1) in a loop   run(50)   ratio")
    for threads, (one, many, ratio) in loop.items():
        label = "threads=1" if threads == "1" else "threads=None (the default)"
        print("  %-30s %9.3f ms %8.3f ms %6.3f" % (label, one * 1e3, many * 1e3, ratio))

    tools = os.path.join(bench, "tools_bench")
    if os.path.exists(tools):
        os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
        w = run_bench(tools, "BM_WindowAgainstRunner|BM_RunInWindow/steps:1/|"
                      "BM_RunWithoutWindow/steps:1/", reps, 1 if args.quick else 0)
        print("\nWindow, the cloud, listing off   through Go   without the window   share")
        turns = find(w, "BM_WindowAgainstRunner")
        if turns:
            print("  %-30s %9.2f ms %12.2f ms %8.1f %%" %
                  ("a run of 1000 steps, in turns", turns["window_ms"], turns["runner_ms"],
                   100 * turns["share"]))
        window = find(w, "BM_RunInWindow/steps:1")
        plain = find(w, "BM_RunWithoutWindow/steps:1")
        if window and plain:
            print("  %-30s %9.2f ms %12.2f ms %8.1f %%" %
                  ("a run of 1 step", window["ms"], plain["ms"], 100 * plain["ms"] / window["ms"]))
    print("\n(%d repetitions, medians; %.0f s)" % (reps, time.time() - started))


if __name__ == "__main__":
    main()
