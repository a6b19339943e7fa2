#!/usr/bin/python3
"""val_array over a column of texts against Python's own ways of reading one.

    PYTHONPATH=build/native/python /usr/bin/python3 tools/python_bench.py [--count N] [--rounds R]
        [--threads T] [--cpu C] [--against DIR]

The column is N texts of the kinds data files hold (coordinates with 6 decimals, money with
two, integers of mixed length), in a fixed order from a seeded generator, given as a list of
bytes, a list of str, a numpy "S" array, a numpy "U" array and a pandas Series (when pandas is
there). Each round times every way once, in turn, each right after a float loop; the table gives
the median and the range over the rounds of each way's time and of its speed against the float
loop it followed. Then T threads convert T lists of N/4 texts each, side by side, against
one thread converting the same lists one after the other: threads started for the call, and
threads started beforehand and let go together (a pool's, whose figure leaves out the starting,
in which a thread waits for the GIL); and the same for T "S" arrays, which need no GIL (so their
ratio shows the cores free meanwhile); and one val() call against one float(). Every figure is printed with the load average seen around it: on a shared machine a
figure means little without it. --cpu C runs the one-thread tables on processor C alone, so that
each ratio compares ways timed on the same processor (on a VM whose processors run at different
speeds from moment to moment, the rounds still show how its state moved). --against DIR loads
the module of another build too (DIR as PYTHONPATH would name it, such as a build of the commit
before a change) and times each of its ways by turns with this one's, in the same rounds: the one
way to tell a change of a few percent from the machine's drift."""
import argparse
import os
import statistics
import threading
import time

import numpy as np

import valbench

try:
    import pandas
except ImportError:  # the pandas rows are left out
    pandas = None


# The modules timed: this one, and another build's when --against names one.
MODULES = {"": valbench}


def load_against(folder):
    """The compiled module of another build's package folder, under a name of its own."""
    import glob
    import importlib.machinery
    import importlib.util
    paths = glob.glob(os.path.join(folder, "valbench", "_valbench*.so"))
    if not paths:
        raise SystemExit(f"--against: no valbench/_valbench*.so in {folder}")
    if os.path.realpath(paths[0]) == os.path.realpath(valbench._valbench.__file__):
        # One shared object loaded twice is one module initialised twice.
        raise SystemExit(f"--against: {paths[0]} is the module being measured")
    name = "valbench_against._valbench"
    loader = importlib.machinery.ExtensionFileLoader(name, paths[0])
    module = importlib.util.module_from_spec(
        importlib.util.spec_from_file_location(name, paths[0], loader=loader))
    loader.exec_module(module)
    return module


def column(count, seed=27959):
    rng = np.random.default_rng(seed)
    kinds = rng.integers(0, 3, count)
    whole = rng.integers(-180, 180, count)
    micro = rng.integers(0, 10**6, count)
    cents = rng.integers(0, 10**7, count)
    ints = rng.integers(0, 10**9, count) // (10 ** rng.integers(0, 9, count))
    texts = []
    for k, w, m, c, i in zip(kinds, whole, micro, cents, ints):
        if k == 0:
            texts.append(b"%d.%06d" % (w, m))
        elif k == 1:
            texts.append(b"%d.%02d" % (c // 100, c % 100))
        else:
            texts.append(b"%d" % i)
    return texts


def load():
    return "load %.1f" % os.getloadavg()[0]


def columns_table(count, rounds):
    texts = column(count)
    as_str = [t.decode() for t in texts]
    as_s = np.array(texts, dtype="S")
    as_u = np.array(as_str, dtype="U")
    ways = {
        "[float(t) for t in texts]": lambda: [float(t) for t in texts],
        "numpy.array(texts, dtype=float)": lambda: np.array(texts, dtype=float),
    }
    inputs = {"list of bytes": texts, "list of str": as_str, "S array": as_s, "U array": as_u}
    if pandas is not None:
        series = pandas.Series(as_str)
        ways["Series.astype(float)"] = lambda: series.astype(float)
        inputs["Series"] = series
    for name, given in inputs.items():
        for label, module in MODULES.items():
            ways[f"val_array({name}){label}"] = (
                lambda convert=module.val_array, given=given: convert(given))
    # Each way is timed right after a float loop, and its speed is the ratio of the two: on a
    # machine whose speed moves from one second to the next, the pair sees the same state far
    # more often than two medians over the whole run do.
    def timed(way):
        start = time.perf_counter()
        result = way()
        assert len(result) == count
        return time.perf_counter() - start

    floats = ways.pop("[float(t) for t in texts]")
    seconds = {"[float(t) for t in texts]": []} | {name: [] for name in ways}
    speeds = {name: [] for name in seconds}
    loads = [os.getloadavg()[0]]
    for _ in range(rounds):
        for name, way in ways.items():
            baseline = timed(floats)
            seconds["[float(t) for t in texts]"].append(baseline)
            seconds[name].append(timed(way))
            speeds[name].append(baseline / seconds[name][-1])
        loads.append(os.getloadavg()[0])
    speeds["[float(t) for t in texts]"] = [1.0]
    print(f"{count:,} texts, {rounds} rounds, load {min(loads):.1f}-{max(loads):.1f}; "
          "median (range) ms, and the median (range) of each way's speed against the float loop "
          "timed just before it")
    for name, times in seconds.items():
        median = statistics.median(times)
        ratios = speeds[name]
        print(f"{name:44} {median * 1e3:8.1f} ({min(times) * 1e3:.1f}-{max(times) * 1e3:.1f})"
              f"  {statistics.median(ratios):5.2f}x ({min(ratios):.2f}-{max(ratios):.2f})")


def threads_table(count, rounds, threads):
    """T threads on T lists against one thread on them in turn; the same on T "S" arrays, which
    need no GIL at all, says how many cores the machine has free for them meanwhile."""
    lists = [column(count // 4, seed=i) for i in range(threads)]
    arrays = [np.array(texts, dtype="S") for texts in lists]

    texts_in_all = sum(len(texts) for texts in lists)

    def times(columns, convert, pool):
        """Nanoseconds a text: one thread on the columns in turn, then a thread on each, started
        for the call or (`pool`) started beforehand and waiting to be let go, as a pool's are."""
        start = time.perf_counter()
        for texts in columns:
            convert(texts)
        alone = time.perf_counter() - start
        ready, go = threading.Barrier(len(columns) + 1), threading.Barrier(len(columns) + 1)

        def waiting(texts):
            ready.wait()
            go.wait()
            convert(texts)

        workers = [threading.Thread(target=waiting if pool else convert, args=(texts,))
                   for texts in columns]
        if pool:
            for worker in workers:
                worker.start()
            ready.wait()
        start = time.perf_counter()
        if pool:
            go.wait()
        else:
            for worker in workers:
                worker.start()
        for worker in workers:
            worker.join()
        together = time.perf_counter() - start
        return alone * 1e9 / texts_in_all, together * 1e9 / texts_in_all

    kinds = {"lists": (lists, False), "lists, a pool": (lists, True), "S arrays": (arrays, False)}
    results = {kind + label: [] for kind in kinds for label in MODULES}
    loads = [os.getloadavg()[0]]
    for _ in range(rounds):
        for kind, (columns, pool) in kinds.items():
            for label, module in MODULES.items():
                results[kind + label].append(times(columns, module.val_array, pool))
        loads.append(os.getloadavg()[0])
    print(f"{threads} threads on {threads} columns of {count // 4:,} texts against one thread on "
          f"them in turn, load {min(loads):.1f}-{max(loads):.1f}, {os.cpu_count()} cores; "
          "median (range):")
    for name, pairs in results.items():
        ratios = [alone / together for alone, together in pairs]
        alone = [pair[0] for pair in pairs]
        together = [pair[1] for pair in pairs]
        print(f"  {name:24} {statistics.median(ratios):.2f}x ({min(ratios):.2f}-{max(ratios):.2f})"
              f"   one thread {statistics.median(alone):.1f} ns a text "
              f"({min(alone):.1f}-{max(alone):.1f}), {threads} threads "
              f"{statistics.median(together):.1f} ({min(together):.1f}-{max(together):.1f})")


def single_call():
    import timeit
    text = b"27959"
    calls = [(f"valbench.val(text){label}", lambda val=module.val: val(text))
             for label, module in MODULES.items()]
    for name, statement in calls + [("float(text)", lambda: float(text))]:
        timer = timeit.Timer(statement)
        calls, _ = timer.autorange()
        best = min(timer.repeat(5, calls)) / calls
        print(f"one {name:30} {best * 1e9:6.0f} ns, {load()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--cpu", type=int, help="run the one-thread tables on this processor")
    parser.add_argument("--against", metavar="DIR",
                        help="another build's python folder, whose module is timed beside")
    args = parser.parse_args()
    if args.against is not None:
        MODULES[" (against)"] = load_against(args.against)
    every_cpu = os.sched_getaffinity(0)
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})
    columns_table(args.count, args.rounds)
    os.sched_setaffinity(0, every_cpu)
    threads_table(args.count, args.rounds, args.threads)
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})
    single_call()


if __name__ == "__main__":
    main()
