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

    python3 bench/speed_table.py [BUILD_DIR] [--repetitions N] [--quick] [--page PAGE]

With --page (docs/performance.md) the figures also replace the table of
PAGE between its two markers, BEGIN and END below; the rest of the page stays
as it is, and a page without both markers is left untouched.

Every benchmark repeats N times (default 5) in random interleaving and the
table gives medians, so that a machine shared with other work disturbs the
ratios less; the ratios are the ones to compare across machines.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

BEGIN = "<!-- speed_table.py writes from here -->"
END = "<!-- speed_table.py writes up to here -->"


def page_table(intro, rows):
    """The Markdown that goes between the markers: the intro line, then the
    table of (what, figure) rows."""
    lines = [intro, "", "| what | figure |", "|---|---|"]
    lines += ["| %s | %s |" % (what, figure) for what, figure in rows]
    return "\n".join(lines)


def replace_table(text, table, path):
    """text with what lies between its markers replaced by table. Raises
    ValueError when the markers are not there once each and in order."""
    if text.count(BEGIN) != 1 or text.count(END) != 1 or text.index(BEGIN) > text.index(END):
        raise ValueError("%s: no table to replace (it needs the lines %s and %s, in that order)"
                         % (path, BEGIN, END))
    head, rest = text.split(BEGIN)
    return head + BEGIN + "\n" + table + "\n" + END + rest.split(END)[1]


def read_page(path):
    """The page's text, checked to have a table to replace (ValueError)."""
    with open(path, encoding="utf-8") as page:
        text = page.read()
    replace_table(text, "", path)
    return text


def write_page(path, table):
    """Replaces the table of the page at path. Raises OSError or ValueError,
    leaving the page as it was; the new page replaces the old by a rename."""
    text = replace_table(read_page(path), table, path)
    folder = os.path.dirname(os.path.abspath(path))
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=folder, delete=False) as new:
        new.write(text)
    try:
        os.chmod(new.name, os.stat(path).st_mode & 0o7777)
        os.replace(new.name, path)
    except OSError:
        os.unlink(new.name)
        raise


def join(values, form, sep=", "):
    """The values in one format, separated."""
    return sep.join(form % v for v in values)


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
                    "share", "long_run_per_step", "ratio", "independent_us", "ceiling",
                    "side_by_side_us", "correct_us", "x87_us", "speed"):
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


def routine_rows(k):
    """The routines' section: printed, and the table's two rows."""
    names = {0: "expl", 1: "exp kernel", 5: "inline x87 exp", 2: "logl", 3: "log kernel",
             4: "inline x87 log"}
    print("\nRoutine (256 independent calls a pass)      ns per call")
    ns = {}
    for near in (0, 1):
        for r in (0, 1, 5, 2, 3, 4):
            key = "BM_Routine/routine:%d/near1:%d" % (r, near)
            if key in k:
                ns[r, near] = k[key]["per_call"] * 1e9
                label = names[r] + (", next to 1" if near else "")
                print("  %-42s %8.1f" % (label, ns[r, near]))
    rows = []
    if all((r, 0) in ns for r in (5, 1, 0)):
        rows.append(("inline x87 exponential / the kernel / `expl` (256 independent calls)",
                     join([ns[r, 0] for r in (5, 1, 0)], "%.1f", " / ") + " ns a call"))
    if all((r, near) in ns for r in (4, 3, 2) for near in (0, 1)):
        rows.append(("inline x87 logarithm / the kernel / `logl`; next to 1",
                     "; ".join(join([ns[r, near] for r in (4, 3, 2)], "%.1f", " / ") + " ns"
                               for near in (0, 1))))
    return rows


def step_rows(s):
    """One thread against the plain law and the calls' limit."""
    print("\nOne thread against the plain law       plain ms  fast ms  speed-up")
    cases = [("lattice, spacing 1", "BM_TranscribedStep/params:0/spacing:10",
              "BM_FastStep/params:0/spacing:10/threads:1"),
             ("three different groups", "BM_TranscribedStep/params:1/spacing:10",
              "BM_FastStep/params:1/spacing:10/threads:1"),
             ("exponential part", "BM_TranscribedStep/params:2/spacing:10",
              "BM_FastStep/params:2/spacing:10/threads:1"),
             ("examples/cloud.ato", "BM_TranscribedCloud", "BM_FastCloud/threads:1")]
    found = []
    for label, plain, fast in cases:
        p, f = find(s, plain), find(s, fast)
        if p and f:
            found.append((p["ms"], f["ms"]))
            print("  %-34s %9.2f %8.3f %8.1fx" % (label, p["ms"], f["ms"], p["ms"] / f["ms"]))
    rows = []
    if len(found) == len(cases):
        plains = [p for p, _ in found]
        rows.append(("a step, one thread, against the plain law: lattice, three groups, "
                     "exponential part, cloud",
                     "%s (%s ms; the plain law %.0f-%.0f ms)" %
                     (join([p / f for p, f in found], "%.1fx"), join([f for _, f in found], "%.2f"),
                      min(plains), max(plains))))

    print("\nCorrectly rounded math against x87 math, one thread, in turns  correct ms  x87 ms"
          "  speed")
    maths = []
    for label, params in (("lattice, spacing 1", 0), ("three different groups", 1),
                          ("exponential part", 2)):
        c = find(s, "BM_CorrectAgainstX87/params:%d" % params)
        if c:
            maths.append(c)
            print("  %-58s %9.3f %7.3f %6.2f" %
                  (label, c["correct_us"] / 1000, c["x87_us"] / 1000, c["speed"]))
    if len(maths) == 3:
        rows.append(("a step, one thread, correctly rounded math against x87 math (x87 time over "
                     "correct time): lattice, three groups, exponential part",
                     "%s (%s against %s ms)" %
                     (join([c["speed"] for c in maths], "%.2f"),
                      join([c["correct_us"] / 1000 for c in maths], "%.2f"),
                      join([c["x87_us"] / 1000 for c in maths], "%.2f"))))

    print("\nThe calls' limit: the exponentials, logarithms and logarithms next to 1 of one")
    print("step, replayed as independent calls right after each step, through the C library's")
    print("kernels and through the inline routines; share = limit / step")
    print("                                 calls             step ms   kernels     inline")
    limits = []
    for label, params in (("lattice, spacing 1", 0), ("three different groups", 1),
                          ("exponential part", 2)):
        c = find(s, "BM_CallsLimit/params:%d" % params)
        if not c:
            continue
        limits.append(c)
        print("  %-24s %5.0fk %4.0fk %4.0fk %8.3f %5.2f %3.0f %% %5.2f %3.0f %%" %
              (label, c["exp_calls"] / 1e3, c["log_calls"] / 1e3, c["log_near1_calls"] / 1e3,
               c["step_ms"], c["kernel_limit_ms"], 100 * c["kernel_limit_ms"] / c["step_ms"],
               c["inline_limit_ms"], 100 * c["inline_limit_ms"] / c["step_ms"]))
    if len(limits) == 3:
        rows.append(("the calls of a step (exponentials, logarithms, logarithms next to 1): "
                     "lattice, three groups, exponential part",
                     "; ".join(join([c["exp_calls"] / 1e3, c["log_calls"] / 1e3,
                                     c["log_near1_calls"] / 1e3], "%.0fk") for c in limits)))
        rows.append(("their limit at the kernels' cost, share of the step: lattice, three groups, "
                     "exponential part",
                     "; ".join("%.2f of %.2f ms, %.0f %%" %
                               (c["kernel_limit_ms"], c["step_ms"],
                                100 * c["kernel_limit_ms"] / c["step_ms"]) for c in limits)))
        rows.append(("their limit at the inline routines' cost, share of the step",
                     "; ".join("%.2f ms, %.0f %%" % (c["inline_limit_ms"],
                                                     100 * c["inline_limit_ms"] / c["step_ms"])
                               for c in limits)))
    return rows


def every_cpu_rows(s):
    """Every CPU against one thread, in turns."""
    print("\nEvery CPU against one thread, measured in turns  1 thread  all CPUs  speed-up")
    found = []
    for present in (100, 25, 10):
        c = find(s, "BM_EveryCpuAgainstOne/present:%d" % present)
        if c:
            found.append(c)
            print("  %3d taons                                %8.1f us %8.1f us %7.1fx" %
                  (present, c["one_thread_us"], c["every_cpu_us"], c["speed_up"]))
    if len(found) < 3:
        return []
    return [("a step, every CPU, against one thread, in turns: 100 / 25 / 10 present taons",
             "%s (%s µs)" % (join([c["speed_up"] for c in found], "%.1fx", " / "),
                             join([c["every_cpu_us"] for c in found], "%.0f", " / ")))]


def side_by_side_rows(s):
    """Every CPU against a steady thread and against N one-thread runs side by side."""
    print("\nEvery CPU, absent slots far away   1 thread  N side by side  all CPUs"
          "  speed-up  share")
    found = []
    for present in (100, 25, 10, 2, 1):
        c = find(s, "BM_EveryCpuSideBySide/present:%d" % present)
        if c:
            found.append((present, c))
            print("  %3d taons                   %8.1f us %11.1f us %8.1f us %7.1fx %5.0f %%" %
                  (present, c["one_thread_us"], c["side_by_side_us"], c["every_cpu_us"],
                   c["speed_up"], 100 * c["share"]))
    if not found:
        return []
    return [("a step, every CPU, against a steady thread and against N one-thread runs side by "
             "side, absent slots far away: %s present taons" %
             " / ".join(str(p) for p, _ in found),
             "%s (%s of the runs side by side)" % (
                 join([c["speed_up"] for _, c in found], "%.1fx", " / "),
                 join([100 * c["share"] for _, c in found], "%.0f %%", " / ")))]


def machine_rows(s, bench, args, reps, min_time):
    """What the machine allows: side by side, and in turns in one process."""
    program, pattern = os.path.join(bench, "step_bench"), "BM_FastStepPresent/present:100/threads:"
    alone, times = side_by_side(program, pattern + "1/", 0.5 if args.quick else 2)
    ceiling = sum(alone / t for t in times)
    every = run_bench(program, pattern + "-1/", reps, min_time)
    every = find(every, pattern + "-1")
    print("\nWhat the machine allows: %d one-thread runs side by side, one per CPU" % len(times))
    print("  each %.0f-%.0f us a step against %.0f us alone: together %.1fx one thread" %
          (min(times) * 1e3, max(times) * 1e3, alone * 1e3, ceiling))
    figure = "each %.2f-%.2f ms a step against %.2f ms: %.1fx together" % (
        min(times), max(times), alone, ceiling)
    if every:
        print("  every CPU on one run, measured next: %.1fx one thread, %.0f %% of that" %
              (alone / every["ms"], 100 * alone / every["ms"] / ceiling))
        figure += "; one run on every CPU, measured next, %.1fx (%.0f %% of that)" % (
            alone / every["ms"], 100 * alone / every["ms"] / ceiling)
    rows = [("what the machine allows: %d one-thread runs side by side, one per CPU, against one "
             "alone" % len(times), figure)]
    c = find(s, "BM_EveryCpuAgainstIndependentThreads/present:100")
    if c:
        print("  in turns in one process: one thread alone %.0f us a step, each of %d threads"
              % (c["one_thread_us"], len(times)))
        print("  making steps of its own %.0f us: together %.1fx one thread; one run on every"
              % (c["independent_us"], c["ceiling"]))
        print("  CPU %.0f us, %.1fx one thread, %.0f %% of that" %
              (c["every_cpu_us"], c["speed_up"], 100 * c["share"]))
        rows.append(("what the machine allows, in turns in one process: one thread alone, %d "
                     "threads each making steps of its own, one run on every CPU" % len(times),
                     "%.2f ms; %.2f ms each, %.1fx together; %.0f µs, %.1fx (%.0f %% of that)" %
                     (c["one_thread_us"] / 1e3, c["independent_us"] / 1e3, c["ceiling"],
                      c["every_cpu_us"], c["speed_up"], 100 * c["share"])))
    return rows


def run_rows(s, build, quick):
    """A short run against a long one, and Python's run(1) in a loop."""
    print("\nA 200-step run against the same steps in a long run, in turns")
    print("                                           per step in a run   long run   ratio")
    parts = []
    for threads, arg in (("1 thread", 1), ("all CPUs", -1)):
        run = find(s, "BM_RunOf200/threads:%d" % arg)
        if run:
            print("  %-40s %9.3f ms %9.3f ms %6.3f" %
                  (threads, run["per_step"] * 1e3, run["long_run_per_step"] * 1e3, run["ratio"]))
            parts.append("%s %.3f (%.3f against %.3f ms)" % (
                "one thread" if arg == 1 else "every CPU", run["ratio"], run["per_step"] * 1e3,
                run["long_run_per_step"] * 1e3))
    rows = []
    if parts:
        rows.append(("a step of a 200-step run against the same step in a long run, in turns",
                     "; ".join(parts)))

    loop = python_loop(build, 10 if quick else 30)
    print("\nPython, examples/cloud.ato        run(1) in a loop   run(50)   ratio")
    parts = []
    for threads, (one, many, ratio) in loop.items():
        label = "threads=1" if threads == "1" else "threads=None (the default)"
        print("  %-30s %9.3f ms %8.3f ms %6.3f" % (label, one * 1e3, many * 1e3, ratio))
        parts.append("%s %.3f (%.3f against %.3f ms)" % (
            "`threads=1`" if threads == "1" else "default", ratio, one * 1e3, many * 1e3))
    rows.append(("Python `run(1)` in a loop against `run(50)`, per step, cloud (100 taons)",
                 "; ".join(parts)))
    return rows


def window_rows(bench, reps, quick):
    """The window against the same steps without it, where it was built."""
    tools = os.path.join(bench, "tools_bench")
    if not os.path.exists(tools):
        return []
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    w = run_bench(tools, "BM_WindowAgainstRunner|BM_RunInWindow/steps:1/|"
                  "BM_RunWithoutWindow/steps:1/", reps, 1 if quick else 0)
    print("\nWindow, the cloud, listing off   through Go   without the window   share")
    rows = []
    turns = find(w, "BM_WindowAgainstRunner")
    if turns:
        print("  %-30s %9.2f ms %12.2f ms %8.1f %%" %
              ("a run of 1000 steps, in turns", turns["window_ms"], turns["runner_ms"],
               100 * turns["share"]))
        rows.append(("1000 steps of the cloud through Go, listing off, against the same steps "
                     "without the window, in turns", "%.1f against %.1f ms (%.1f %%)" %
                     (turns["window_ms"], turns["runner_ms"], 100 * turns["share"])))
    window = find(w, "BM_RunInWindow/steps:1")
    plain = find(w, "BM_RunWithoutWindow/steps:1")
    if window and plain:
        print("  %-30s %9.2f ms %12.2f ms %8.1f %%" %
              ("a run of 1 step", window["ms"], plain["ms"], 100 * plain["ms"] / window["ms"]))
        rows.append(("starting and stopping a run through Go (a run of 1 step against the step "
                     "alone)", "%.2f against %.2f ms" % (window["ms"], plain["ms"])))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="shorter runs, for a first look")
    parser.add_argument("--page", help="the page whose table to replace (docs/performance.md)")
    args = parser.parse_args()
    if args.page:
        # A page that cannot take the table fails before the long measurement.
        try:
            read_page(args.page)
        except (OSError, ValueError) as error:
            sys.exit("speed_table.py: %s" % error)
    bench = os.path.join(args.build, "bench")
    reps = args.repetitions
    min_time = 0.2 if args.quick else 0
    started = time.time()
    cpus, load = len(os.sched_getaffinity(0)), os.getloadavg()[0]
    print("CPUs this process may use: %d; load average %.1f" % (cpus, load))

    rows = routine_rows(run_bench(os.path.join(bench, "kernel_bench"), "BM_Routine", reps,
                                  min_time))
    s = run_bench(os.path.join(bench, "step_bench"),
                  "BM_Transcribed|BM_FastCloud|BM_FastStep/|BM_RunOf200|BM_CorrectAgainstX87|"
                  "BM_CallsLimit|BM_EveryCpuAgainstOne|BM_EveryCpuAgainstIndependentThreads|"
                  "BM_EveryCpuSideBySide",
                  reps, min_time)
    rows += step_rows(s)
    rows += every_cpu_rows(s)
    rows += side_by_side_rows(s)
    rows += machine_rows(s, bench, args, reps, min_time)
    rows += run_rows(s, args.build, args.quick)
    rows += window_rows(bench, reps, args.quick)
    seconds = time.time() - started
    print("\n(%d repetitions, medians; %.0f s)" % (reps, seconds))
    if args.page:
        intro = ("One run of `python3 bench/speed_table.py%s` on %s (medians of %d interleaved "
                 "repetitions, nothing pinned, %.0f s), on %d CPUs; the load average was %.1f "
                 "as it began." % (" --quick" if args.quick else "",
                                   time.strftime("%Y-%m-%d", time.gmtime()), reps, seconds, cpus,
                                   load))
        try:
            write_page(args.page, page_table(intro, rows))
        except (OSError, ValueError) as error:
            sys.exit("speed_table.py: %s" % error)
        print("the table of %s is written" % args.page)


if __name__ == "__main__":
    main()
