#!/usr/bin/python3
"""val_array over a column of texts against Python's own ways of reading one.

    PYTHONPATH=build/native/python /usr/bin/python3 tools/python_bench.py [--count N] [--rounds R]

The column is N texts of the kinds data files hold (coordinates with 6 decimals, money with
two, integers of mixed length), in a fixed order from a seeded generator. Each round times every
way once, in turn, so that a machine that slows down slows all of them alike; the table gives
the median and the range over the rounds, and each way's speed against the float loop."""
import argparse
import statistics
import time

import numpy as np

import valbench


def column(count):
    rng = np.random.default_rng(27959)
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    texts = column(args.count)
    as_numpy = np.array(texts, dtype="S")
    ways = {
        "[float(t) for t in texts]": lambda: [float(t) for t in texts],
        "numpy.array(texts, dtype=float)": lambda: np.array(texts, dtype=float),
        "valbench.val_array(texts)": lambda: valbench.val_array(texts),
        "valbench.val_array(S array)": lambda: valbench.val_array(as_numpy),
    }
    seconds = {name: [] for name in ways}
    for _ in range(args.rounds):
        for name, way in ways.items():
            start = time.perf_counter()
            result = way()
            seconds[name].append(time.perf_counter() - start)
            assert len(result) == args.count
    baseline = statistics.median(seconds["[float(t) for t in texts]"])
    print(f"{args.count:,} texts, {args.rounds} rounds; median (range) ms, and speed against "
          "the float loop")
    for name, times in seconds.items():
        median = statistics.median(times)
        print(f"{name:34} {median * 1e3:8.1f} ({min(times) * 1e3:.1f}-{max(times) * 1e3:.1f})"
              f"  {baseline / median:5.2f}x")


if __name__ == "__main__":
    main()
