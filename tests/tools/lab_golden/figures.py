#!/usr/bin/env python3
"""The lab's golden outputs, worked out here and not by the lab.

A canned run (three workers, three rounds each, each with its canary and with each cell's
baseline measured beside it; fixed machine description; no timing) is written to
canned_run.json, which the golden test feeds to the lab. Every figure the lab must report from
it is computed below from the method the lab documents (medians, the workers' t interval, one
step of the counter, ratios to the baseline beside each cell from the quiet pairs only, spreads,
every round counting alike for the ticks), and every output format is laid out from those
figures. The
test compares the lab's outputs with the files written here; nothing here runs the lab.

The rounds are chosen so that each interval is the workers' t interval: it holds every round's
value, so the bootstrap (whose draws stay within them) cannot widen it; the script checks that.
The compare files are small saved runs whose change interval needs the bootstrap: it is
recomputed here with the same generator (SplitMix64) and the same draws.

    python3 figures.py [FOLDER]   (rewrites canned_run.json, the compare inputs and expected/
                                   in FOLDER, by default this one; a test writes them elsewhere
                                   and compares them with the committed ones)
"""
import json
import math
import os
import statistics
import sys

HERE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "expected")

T975 = [12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228]

# ---- the canned run ---------------------------------------------------------------------------

CONTEXT = {
    "date": "2026-12-22T15:00:00+00:00",
    "host_name": "testbox",
    "cpu": "Test CPU",
    "hypervisor": True,
    "invariant_tsc": True,
    "num_cpus": 4,
    "cpu_scaling_enabled": False,
    "caches": [{"type": "Data", "level": 1, "size": 32768, "num_sharing": 2}],
    "inputs": '"27959", and lengths',
    "seed": 7,
    "processes": 3,
}
WORKERS = [
    {"worker": w, "tsc_hz": 2.5e9, "counters": True, "why": "", "tick_step": step}
    for w, step in enumerate([1.0, 2.0, 3.0])
]
TICKS_PER_CYCLE = 1.25

# Cells in the order the lab's plan makes them: by input set, then by subject.
# (name, subject, set, calls, ours, family, baseline index or None, kind, length)
CELLS = [
    ("VAL/27959", "VAL", "27959", 500, True, "decimal", 0, None, 0),
    ("VALL/27959", "VALL", "27959", 500, True, "integer", 0, None, 0),
    ("NumToText/27959", "NumToText", "27959", 500, True, "formatting", 2, None, 0),
    ("snprintf(%.15Lg)/27959", "snprintf(%.15Lg)", "27959", 500, False, "formatting", 2, None, 0),
    ("VAL/int-1", "VAL", "int-1", 512, True, "decimal", 4, "int", 1),
    ("VALL/int-1", "VALL", "int-1", 512, True, "integer", 4, "int", 1),
    ("VAL/int-2", "VAL", "int-2", 512, True, "decimal", 6, "int", 2),
    ("VALL/int-2", "VALL", "int-2", 512, True, "integer", 6, "int", 2),
    ("VAL/dec-1", "VAL", "dec-1", 512, True, "decimal", 8, "dec", 1),
    ("VAL/dec-2", "VAL", "dec-2", 512, True, "decimal", 9, "dec", 2),
]
INSTRUCTIONS = [61, 40, 150, 900, 20, 18, 22, 19, 30, 35]
# The mean bytes of a reading cell's texts ("27959"; the lengths' texts as the lab makes them,
# which the test checks), for its throughput; None for the writers.
BYTES = [5, 5, None, None, 1, 1, 2, 2, 4.25, 6.25]
COUNTER_CYCLES_PER_TICK = 0.8


def round_ticks(cell, worker, k):
    """Ticks per call of a cell in a worker's k-th round (k = 0, 1, 2)."""
    # A reading cell: worker medians m + w*step, rounds at -d, 0, +d around them.
    plain = {
        "VAL/27959": (14.0, 0.2, 0.05),
        "NumToText/27959": (45.0, 0.3, 0.4),
        "VAL/int-1": (5.0, 0.1, 0.05),
        "VAL/int-2": (6.1, 0.1, 0.05),
        "VAL/dec-1": (8.0, 0.1, 0.1),
        "VAL/dec-2": (10.0, 0.5, 0.3),
    }
    # A cell timed against another: its ratio to that cell as measured beside it.
    paired = {
        "VALL/27959": ("VAL/27959", lambda w, k: 0.75 + 0.01 * w + 0.005 * (k - 1)),
        "snprintf(%.15Lg)/27959": ("NumToText/27959", lambda w, k: 7.0 + 0.1 * w + 0.05 * (k - 1)),
        "VALL/int-1": ("VAL/int-1", lambda w, k: 0.9),
        "VALL/int-2": ("VAL/int-2", lambda w, k: 0.92),
    }
    if cell in plain:
        m, step, d = plain[cell]
        return m + step * worker + d * (k - 1)
    other, ratio = paired[cell]
    return beside_ticks(cell, worker, k, quiet=True) * ratio(worker, k)


# The pair that ran on a busy processor: VALL/27959 in worker 1's middle round, its baseline
# beside it 30 % slow (the processor slowed between the two). Its ratio must not count; its
# ticks count as every round's do.
BUSY = ("VALL/27959", 1, 1)
QUIET_PERCENT = 10


def beside_ticks(cell, worker, k, quiet=False):
    """The baseline's ticks measured beside a paired cell: near the baseline's own that round,
    but not the same, so that using the round's own would show."""
    i = [c[0] for c in CELLS].index(cell)
    base = CELLS[i][6]
    ticks = round_ticks(CELLS[base][0], worker, k) * (1 + 0.002 * (i + 1))
    return ticks * 1.3 if (cell, worker, k) == BUSY and not quiet else ticks


def canned_rounds():
    rounds = []
    for w in range(3):
        for k in range(3):
            ticks = [round_ticks(c[0], w, k) for c in CELLS]
            beside = [0.0 if c[6] == i else beside_ticks(c[0], w, k) for i, c in enumerate(CELLS)]
            rounds.append({
                "worker": w,
                "round": k + 1,
                "ticks_per_cycle": TICKS_PER_CYCLE,
                "clock_moved": False,
                "canary": 20000.0 + 100 * w + 7 * k,
                "ticks": ticks,
                "beside": beside,
                "cycles": [t * COUNTER_CYCLES_PER_TICK for t in ticks],
                "instructions": [float(i) for i in INSTRUCTIONS],
            })
    return rounds


# ---- the statistics, from the method --------------------------------------------------------


def median(values):
    return statistics.median(values) if values else 0.0


def mad_percent(values):
    m = median(values)
    if m == 0:
        return 0.0
    return median([abs(v - m) for v in values]) / abs(m) * 100


def t_interval(by_worker):
    # A worker with under a third of the typical (median) count of values is left out.
    typical = median([len(w) for w in by_worker if w])
    medians = [median(w) for w in by_worker if w and 3 * len(w) >= typical]
    centre = median([v for w in by_worker for v in w])
    n = len(medians)
    if n < 2:
        return centre, centre, centre
    # On the logarithms of the medians, so that a time or a ratio's interval stays above zero
    # (plainly, plus and minus, when a median is not positive).
    positive = all(m > 0 for m in medians)
    if positive:
        medians = [math.log(m) for m in medians]
    mean = sum(medians) / n
    se = math.sqrt(sum((m - mean) ** 2 for m in medians) / (n - 1)) / math.sqrt(n)
    half = T975[n - 2] * se
    if positive:
        return centre, centre * math.exp(-half), centre * math.exp(half)
    return centre, centre - half, centre + half


def estimate(by_worker):
    centre, low, high = t_interval(by_worker)
    values = [v for w in by_worker for v in w]
    # The bootstrap's medians lie within the values; the t interval holds them all, so it is the
    # wider one on both sides.
    assert low <= min(values) + 1e-12 and high >= max(values) - 1e-12, (low, high, values)
    return [centre, low, high]


def figures():
    rounds = canned_rounds()
    step = median([w["tick_step"] for w in WORKERS])
    tpc = median([r["ticks_per_cycle"] for r in rounds])

    def by_worker(value):
        out = [[] for _ in range(3)]
        for r in rounds:
            out[r["worker"]].append(value(r))
        return out

    cells = []
    pairs = quiet_pairs = 0
    for c, (name, subject, inputs, calls, ours, family, base, kind, length) in enumerate(CELLS):
        ticks_w = by_worker(lambda r: r["ticks"][c])
        ticks = estimate(ticks_w)
        cycles = estimate(by_worker(lambda r: r["ticks"][c] / r["ticks_per_cycle"]))
        ticks[1] -= step / calls
        ticks[2] += step / calls
        cycles[1] -= step / calls / tpc
        cycles[2] += step / calls / tpc
        within = median([mad_percent(w) for w in ticks_w])
        between = mad_percent([median(w) for w in ticks_w])
        # Quiet: the baseline beside the cell within QUIET_PERCENT of its typical time, on
        # either side: the median of all that baseline's measurements, its own and those beside
        # cells. The baseline itself is 1.
        typical = median([r["ticks"][base] for r in rounds] +
                         [r["beside"][j] for r in rounds for j in range(len(CELLS))
                          if CELLS[j][6] == base and j != base])

        def pair(r):
            if base == c:
                return 1.0, r["ticks"][c], True
            beside = r["beside"][c]
            return (r["ticks"][c] / beside, beside,
                    abs(beside / typical - 1) <= QUIET_PERCENT / 100)

        ratio = estimate([[pair(r)[0] for r in rounds if r["worker"] == w and pair(r)[2]]
                          for w in range(3)])
        if base != c:
            pairs += len(rounds)
            quiet_pairs += sum(pair(r)[2] for r in rounds)
            def block(i):
                return median([r["ticks"][i] for r in rounds]) * CELLS[i][3]
            relative = step / block(c) + step / block(base)
            ratio[1] -= ratio[0] * relative
            ratio[2] += ratio[0] * relative
        cells.append({
            "name": name, "subject": subject, "inputs": inputs, "calls": calls, "ours": ours,
            "family": family, "kind": kind, "length": length, "ticks": ticks, "cycles": cycles,
            "within": within, "between": between, "ratio": ratio,
            "baseline": CELLS[base][0],
            "counter_cycles": median([r["cycles"][c] for r in rounds]),
            "instructions": median([r["instructions"][c] for r in rounds]),
            "mbps": None if BYTES[c] is None else BYTES[c] / (ticks[0] / 2.5e9) / 1e6,
            "rounds": [(r["worker"], r["ticks"][c], r["ticks"][c] / r["ticks_per_cycle"],
                        r["canary"], pair(r)[1], pair(r)[2]) for r in rounds],
        })
    context = dict(CONTEXT)
    context.update({"rounds": len(rounds), "ticks_per_cycle": tpc,
                    "tick_step": step, "tsc_hz": median([w["tsc_hz"] for w in WORKERS]),
                    "clock_moved_rounds": 0, "counters": True, "counters_why": "",
                    "pairs": pairs, "quiet_pairs": quiet_pairs})
    return rounds, context, cells


def ratios_line(context):
    return (f"atios: to the baseline measured beside each cell, from the {context['quiet_pairs']} "
            f"of {context['pairs']} pairs on a quiet processor (the baseline within "
            f"{QUIET_PERCENT} % of its median)")


def half_percent(e):
    return 0 if e[0] == 0 else (e[2] - e[1]) / 2 / abs(e[0]) * 100


def warnings(context, cells):
    w = []
    if not context["invariant_tsc"]:
        w.append("no invariant TSC: ticks are not a fixed rate; compare the core cycles")
    if context["hypervisor"]:
        w.append("running under a hypervisor: other guests share the cores, and the TSC may be "
                 "the host's")
    lengths = wide = 0
    wide_cells, wide_ratios = [], []
    for c in cells:
        half = half_percent(c["ticks"])
        if c["kind"]:
            lengths += 1
            wide += half > 5
            continue
        if half > 5:
            wide_cells.append(f"{c['name']} +-{half:.1f} %")
        if half_percent(c["ratio"]) > 5:
            wide_ratios.append(f"{c['name']} +-{half_percent(c['ratio']):.1f} %")
        if c["between"] > 1 and c["between"] > 3 * c["within"]:
            w.append(f"{c['name']}: spread between workers {c['between']:.1f} % is much larger "
                     f"than within them ({c['within']:.1f} %): the machine's state moved between "
                     "processes")
    if wide_cells:
        have = "cell has" if len(wide_cells) == 1 else "cells have"
        w.append(f"{len(wide_cells)} {have} a 95 % interval wider than +-5 % ("
                 f"{', '.join(wide_cells)}): too few rounds, or a busy machine; give the run more "
                 "--time")
    if wide_ratios:
        have = "ratio has" if len(wide_ratios) == 1 else "ratios have"
        w.append(f"{len(wide_ratios)} {have} a 95 % interval wider than +-5 % ("
                 f"{', '.join(wide_ratios)})")
    if wide:
        w.append(f"{wide} of {lengths} cells of the cost against length have a 95 % interval "
                 "wider than +-5 %: give the run more --time")
    return w


# ---- the layouts ------------------------------------------------------------------------------

SHOWN = []  # every number printed with a fixed count of decimals, to check it is no near tie


def fixed(v, decimals):
    if v is None or not math.isfinite(v):
        return "-"
    scaled = abs(v) * 10 ** decimals
    SHOWN.append((v, decimals, abs(scaled - math.floor(scaled) - 0.5)))
    return f"{v:.{decimals}f}"


def interval(e, decimals):
    return f"[{fixed(e[1], decimals)}, {fixed(e[2], decimals)}]"


def title(context):
    return f"valbench-lab on {context['cpu']}, {context['date'][:10]}"


def table(context, cells, warns):
    lines = [title(context),
             f"inputs: {context['inputs']}; 3 processes, {context['rounds']} rounds, seed 7; "
             f"{fixed(context['ticks_per_cycle'], 3)} ticks per core cycle; TSC "
             f"{fixed(context['tsc_hz'] / 1e6, 0)} MHz, reading in steps of "
             f"{fixed(context['tick_step'], 1)} ticks (every interval includes a step)",
             "r" + ratios_line(context), ""]
    lines.append("cell".ljust(32) + "ticks".rjust(9) + "95 % interval".rjust(18) +
                 "cycles".rjust(9) + "within".rjust(8) + "between".rjust(9) + "ratio".rjust(9) +
                 "95 % interval".rjust(19) + "hw cyc".rjust(9) + "instr".rjust(9) + "MB/s".rjust(8) +
                 "order".rjust(7))
    for c in cells:
        if c["kind"]:
            continue
        lines.append(c["name"].ljust(32) + fixed(c["ticks"][0], 1).rjust(9) +
                     interval(c["ticks"], 1).rjust(18) + fixed(c["cycles"][0], 1).rjust(9) +
                     (fixed(c["within"], 1) + "%").rjust(8) +
                     (fixed(c["between"], 1) + "%").rjust(9) + fixed(c["ratio"][0], 3).rjust(9) +
                     interval(c["ratio"], 3).rjust(19) + fixed(c["counter_cycles"], 1).rjust(9) +
                     fixed(c["instructions"], 1).rjust(9) + fixed(c["mbps"], 0).rjust(8) +
                     "hot".rjust(7))
    lines += ["warning: " + w for w in warns]
    return "\n".join(lines) + "\n"


def csv(cells):
    lines = ["cell,subject,inputs,calls,ticks,ticks_low,ticks_high,cycles,cycles_low,cycles_high,"
             "within_percent,between_percent,ratio,ratio_low,ratio_high,counter_cycles,"
             "instructions,megabytes_per_second,order"]
    for c in cells:
        fields = [f'"{c["name"]}"', f'"{c["subject"]}"', f'"{c["inputs"]}"', str(c["calls"])]
        fields += [fixed(v, 3) for v in c["ticks"] + c["cycles"]]
        fields += [fixed(c["within"], 3), fixed(c["between"], 3)]
        fields += [fixed(v, 4) for v in c["ratio"]]
        fields += [fixed(c["counter_cycles"], 3), fixed(c["instructions"], 3),
                   fixed(c["mbps"], 1), "hot"]
        lines.append(",".join(fields))
    return "\n".join(lines) + "\n"


def to_json(context, cells, warns):
    ns = lambda ticks: ticks / context["tsc_hz"] * 1e9
    c = context
    out = {"context": {
        "date": c["date"], "host_name": c["host_name"], "executable": "valbench-lab",
        "num_cpus": c["num_cpus"], "mhz_per_cpu": round(c["tsc_hz"] / 1e6),
        "cpu_scaling_enabled": c["cpu_scaling_enabled"], "caches": c["caches"],
        "library_build_type": "release", "json_schema_version": 1,
        "valbench_version": "VERSION", "cpu": c["cpu"], "hypervisor": c["hypervisor"],
        "invariant_tsc": c["invariant_tsc"], "inputs": c["inputs"], "seed": c["seed"],
        "processes": c["processes"], "planned_processes": c["processes"], "rounds": c["rounds"],
        "ticks_per_cycle": c["ticks_per_cycle"], "tick_step": c["tick_step"],
        "clock_moved_rounds": 0, "pairs": c["pairs"], "quiet_pairs": c["quiet_pairs"],
        "quiet_percent": QUIET_PERCENT, "counters": "hardware", "counters_why": "",
        # No round of the canned run has a state probe (as a run saved before it): the ratios
        # come from every round.
        "state_fastest_cycles": None, "state_probed_rounds": 0, "state_fast_rounds": 0,
        "ratios_from": "every round",
        "ticks": "time-stamp counter ticks per call; real_time is ticks over the measured TSC "
                 "rate",
        "warnings": warns}, "benchmarks": [], "failures": [], "skipped": []}
    for cell in cells:
        for i, (worker, ticks, cycles, canary, beside, quiet) in enumerate(cell["rounds"]):
            out["benchmarks"].append({
                "name": cell["name"], "run_name": cell["name"], "run_type": "iteration",
                "repetitions": c["rounds"], "repetition_index": i, "threads": 1,
                "iterations": cell["calls"], "real_time": ns(ticks), "cpu_time": ns(ticks),
                "time_unit": "ns", "ticks": ticks, "cycles": cycles, "worker": worker,
                "canary": canary, "baseline_ticks": beside, "quiet": quiet,
                "state_cycles": None, "fast": False})
        t, cy, r = cell["ticks"], cell["cycles"], cell["ratio"]
        out["benchmarks"].append({
            "name": cell["name"] + "_median", "run_name": cell["name"], "run_type": "aggregate",
            "aggregate_name": "median", "repetitions": c["rounds"], "threads": 1,
            "iterations": cell["calls"], "real_time": ns(t[0]), "cpu_time": ns(t[0]),
            "time_unit": "ns", "subject": cell["subject"], "inputs": cell["inputs"],
            "family": cell["family"], "ticks": t[0], "ticks_low": t[1], "ticks_high": t[2],
            "cycles": cy[0], "cycles_low": cy[1], "cycles_high": cy[2],
            "within_percent": cell["within"], "between_percent": cell["between"],
            "ratio": r[0], "ratio_low": r[1], "ratio_high": r[2], "baseline": cell["baseline"],
            "counter_cycles": cell["counter_cycles"], "instructions": cell["instructions"],
            "megabytes_per_second": cell["mbps"], "order": "hot"})
    return out


# The charts (bars.svg, scaling.svg and their simulated twins) are not drawn here: they are
# snapshots of what the lab's own reporters draw from the canned run, reviewed when they change
# (lab_golden_test with VALBENCH_LAB_GOLDEN_UPDATE=1 writes them; see its Charts test). A second
# drawing program here would only restate the layout, pixel for pixel.


def page_text(context, cells, warns):
    """What the page shows once its tags are taken away: a line per line of the page."""
    c = context
    lines = [title(c), title(c),
             f"{c['host_name']}: {c['num_cpus']} CPUs, TSC {fixed(c['tsc_hz'] / 1e6, 0)} MHz, "
             f"{fixed(c['ticks_per_cycle'], 3)} ticks per core cycle; virtual machine; invariant "
             f"TSC: yes. Inputs: {c['inputs']}; 3 processes, {c['rounds']} rounds, seed 7. Core "
             f"counters: hardware. R{ratios_line(c)}."]
    lines += warns
    lines.append("cell ticks ticks: 95 % interval cycles within between ratio ratio: 95 % interval "
                 "hw cyc instr MB/s order")
    for cell in cells:
        if cell["kind"]:
            continue
        lines.append(" ".join([cell["name"], fixed(cell["ticks"][0], 1),
                               interval(cell["ticks"], 1), fixed(cell["cycles"][0], 1),
                               fixed(cell["within"], 1) + " %", fixed(cell["between"], 1) + " %",
                               fixed(cell["ratio"][0], 3), interval(cell["ratio"], 3),
                               fixed(cell["counter_cycles"], 1),
                               fixed(cell["instructions"], 1), fixed(cell["mbps"], 0), "hot"]))
    lines += ["Cycles per call", "Cost against length"]
    return lines


# ---- compare ----------------------------------------------------------------------------------

MASK = (1 << 64) - 1


class SplitMix64:
    def __init__(self, state):
        self.state = state & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def fnv1a(text):
    h = 0xCBF29CE484222325
    for b in text.encode():
        h = ((h ^ b) * 0x100000001B3) & MASK
    return h


def quantile(values, p):
    values = sorted(values)
    position = p * (len(values) - 1)
    below = math.floor(position)
    above = min(below + 1, len(values) - 1)
    return values[below] + (values[above] - values[below]) * (position - below)


def u_test(a, b):
    everything = sorted([(v, True) for v in a] + [(v, False) for v in b])
    rank_sum, ties, i = 0.0, 0.0, 0
    while i < len(everything):
        j = i
        while j < len(everything) and everything[j][0] == everything[i][0]:
            j += 1
        rank = (i + 1 + j) / 2
        rank_sum += rank * sum(1 for k in range(i, j) if everything[k][1])
        ties += (j - i) ** 3 - (j - i)
        i = j
    n1, n2 = len(a), len(b)
    n = n1 + n2
    u = rank_sum - n1 * (n1 + 1) / 2
    variance = n1 * n2 / 12 * ((n + 1) - ties / (n * (n - 1)))
    z = max(0.0, abs(u - n1 * n2 / 2) - 0.5) / math.sqrt(variance)
    return math.erfc(z / math.sqrt(2))


# Per cell, the ten workers' medians in the old and the new run. Between the runs the machine
# moved every cell by about +2 %; beyond that, "A" is 20 % faster, "B" 6 % slower with a p
# between 0.01 and 0.05 (no verdict at p < 0.01), "C" 1.5 % slower (under 3 %: no change
# whatever p), "D", "E" and "F" only moved with the machine. Six cells: the machine's move is the
# mean of two, so that no cell's old values, moved by it, tie exactly with its new ones (a tie
# that rounding could break either way).
NOISE = [-0.011, 0.004, 0.009, -0.003, 0.0, 0.006, -0.007, 0.002, -0.001, 0.012]
WIDE = [-0.06, 0.03, 0.05, -0.02, 0.0, 0.04, -0.05, 0.01, -0.03, 0.07]


def compare_cells():
    cells = {}
    for name, base, beyond, noise in [("A/x", 10.0, -0.20, NOISE), ("B/x", 20.0, 0.06, WIDE),
                                      ("C/x", 100.0, 0.015, NOISE), ("D/x", 51.0, 0.0, NOISE),
                                      ("E/x", 33.0, 0.001, NOISE), ("F/x", 71.0, 0.004, WIDE)]:
        old = [base * (1 + n) for n in noise]
        new = [base * 1.02 * (1 + beyond) * (1 + noise[(i + 3) % 10]) for i in range(10)]
        cells[name] = (old, new)
    return cells


def saved_run(which):
    """A saved run whose workers' medians are the cells' values give or take 0.2 %: two rounds
    around each, and a round 30 % slower whose pair was not quiet. Every round counts towards
    the ticks, as in the run's own figures: the quiet mark is the ratio's, not the round's."""
    runs = {"context": {"cpu": "Test CPU", "mhz_per_cpu": 2500}, "benchmarks": []}
    for name, sides in compare_cells().items():
        for worker, m in enumerate(sides[which]):
            for ticks, quiet in [(m * 0.998, True), (m * 1.002, True), (m * 1.3, False)]:
                runs["benchmarks"].append({"name": name, "run_name": name,
                                           "run_type": "iteration", "ticks": ticks,
                                           "worker": worker, "quiet": quiet})
    return runs


def compare_text():
    cells = compare_cells()
    # What the files give back: each worker's median of its three rounds.
    medians = {name: ([median([m * 0.998, m * 1.002, m * 1.3]) for m in old],
                      [median([m * 0.998, m * 1.002, m * 1.3]) for m in new])
               for name, (old, new) in cells.items()}
    changes = {name: median(new) / median(old) - 1 for name, (old, new) in medians.items()}
    machine = median(list(changes.values()))
    lines = [f"machine: the cells moved {fixed(machine * 100, 1)} % together (their median "
             "change); each cell is judged beyond that",
             "cell".ljust(32) + "old".rjust(9) + "new".rjust(9) + "change".rjust(9) +
             "beyond".rjust(9) + "95 % interval".rjust(20) + "p".rjust(10) + "  verdict"]
    for name in sorted(medians):
        old, new = medians[name]
        scaled = [v * (1 + machine) for v in old]
        beyond = (1 + changes[name]) / (1 + machine) - 1
        random = SplitMix64(0xC0A1E5CE ^ fnv1a(name))
        draws = []
        for _ in range(2000):
            a = [scaled[random.below(len(scaled))] for _ in scaled]
            b = [new[random.below(len(new))] for _ in new]
            draws.append(median(b) / median(a) - 1)
        p = u_test(scaled, new)
        verdict = "no change"
        if p < 0.01 and abs(beyond) >= 0.03:
            verdict = "faster" if beyond < 0 else "slower"
        lines.append(name.ljust(32) + fixed(median(old), 1).rjust(9) +
                     fixed(median(new), 1).rjust(9) +
                     (fixed(changes[name] * 100, 1) + "%").rjust(9) +
                     (fixed(beyond * 100, 1) + "%").rjust(9) +
                     (f"[{fixed(quantile(draws, 0.025) * 100, 1)}, "
                      f"{fixed(quantile(draws, 0.975) * 100, 1)}] %").rjust(20) +
                     f"{p:.2g}".rjust(10) + "  " + verdict)
        if len(sys.argv) > 2:
            print(name, p, beyond)
    return "\n".join(lines) + "\n"


# ---- the goals --------------------------------------------------------------------------------

# The goals' run: VAL, strtold and fast_float on "27959" and on the decimals corpus, the same
# three workers; the other goals' subjects are not in it.
GOAL_CELLS = [("VAL/27959", 500, (14.0, 0.2, 0.05)), ("strtold/27959", 500, (80.0, 0.5, 0.0)),
              ("fast_float/27959", 500, (20.0, 0.2, 0.0)), ("VAL/decimals", 600, (30.0, 0.3, 0.3)),
              ("strtold/decimals", 600, (170.0, 0.5, 0.0)),
              ("fast_float/decimals", 600, (28.0, 0.3, 0.0))]
# The plan's cells: the goals' input sets after those two ("0.1", ints, coordinates, money) have
# cells too, with no rounds in the canned run.
GOAL_PLAN_CELLS = [c[0] for c in GOAL_CELLS] + [
    f"{subject}/{inputs}" for inputs in ("0.1", "ints", "coordinates", "money")
    for subject in ("VAL", "strtold", "fast_float")]
GOALS = [("VALL/from_chars<int32>", None, None, 0.8), ("Vorn/from_chars<int32>", None, None, 0.8),
         ("VAL/fast_float", 0, 2, 0.7), ("VAL/strtold", 0, 1, 0.2),
         ("VAL/strtold(decimals)", 3, 4, 0.2), ("NumToText/snprintf(numbers)", None, None, 0.15),
         ("valbench::val/VAL", None, None, 1.25),
         ("valbench::num_to_text/NumToText(numbers)", None, None, 1.25),
         ("valbench::val/fast_float", None, None, 0.6),
         ("valbench::val/fast_float(0.1)", None, None, 0.8),
         ("valbench::val/fast_float(decimals)", None, None, 0.6),
         ("valbench::val/fast_float(coordinates)", None, None, 0.6),
         ("valbench::val/fast_float(money)", None, None, 0.6),
         ("valbench::val_many/fast_float(ints)", None, None, 0.5),
         ("valbench::val_many/fast_float(decimals)", None, None, 0.5),
         ("valbench::val_many/fast_float(coordinates)", None, None, 0.5),
         ("valbench::val_many/fast_float(money)", None, None, 0.5),
         ("valbench::num_to_text/snprintf(numbers)", None, None, 0.1)]


def goal_rounds():
    rounds = []
    for w in range(3):
        for k in range(3):
            ticks = [m + step * w + d * (k - 1) for _, _, (m, step, d) in GOAL_CELLS]
            rounds.append({"worker": w, "round": k + 1, "ticks_per_cycle": TICKS_PER_CYCLE,
                           "clock_moved": False, "canary": 20000.0 + 50 * w + 3 * k,
                           "ticks": ticks, "cycles": [], "instructions": []})
    return rounds


def goals_text():
    rounds = goal_rounds()
    step = median([w["tick_step"] for w in WORKERS])
    lines = []
    for name, ours, peer, target in GOALS:
        if ours is None:
            lines.append(f"goal {name} ratio nan [nan, nan] target {target:.2f} missed "
                         "(not measured: a subject or its inputs are not in this run)")
            continue
        by_worker = [[r["ticks"][ours] / r["ticks"][peer] for r in rounds if r["worker"] == w]
                     for w in range(3)]
        ratio = estimate(by_worker)
        block = lambda i: median([r["ticks"][i] for r in rounds]) * GOAL_CELLS[i][1]
        relative = step / block(ours) + step / block(peer)
        ratio[1] -= ratio[0] * relative
        ratio[2] += ratio[0] * relative
        met = "met" if ratio[2] < target else "missed"
        lines.append(f"goal {name} ratio {fixed(ratio[0], 3)} [{fixed(ratio[1], 3)}, "
                     f"{fixed(ratio[2], 3)}] target {target:.2f} {met}")
    return "\n".join(lines) + "\n"


# ---- the simulated mode ----------------------------------------------------------------------

# The same plan counted once under the simulator: per cell its block's instructions, first- and
# last-level misses, branches and mispredicted branches, as callgrind's dumps give them.
SIMULATOR = "callgrind-3.19.0"
SIMULATED_CACHES = "I1 32 KiB and D1 32 KiB 8-way, LL 8 MiB 16-way, 64-byte lines"
CYCLE_ESTIMATE = "Ir + 10 mispredicts + 10 L1 misses + 100 LL misses"
SIMULATED_COUNTS = {  # (Ir, L1 misses, LL misses, branches, mispredicts)
    "VAL/27959": (36094, 1, 1, 9000, 8),
    "VALL/27959": (34084, 0, 0, 3500, 509),
    "NumToText/27959": (134213, 7, 2, 12000, 13),
    "snprintf(%.15Lg)/27959": (1202103, 57, 3, 150000, 5021),
    "VAL/int-1": (19971, 3, 0, 4100, 17),
    "VALL/int-1": (15163, 0, 0, 1500, 22),
    "VAL/int-2": (23041, 2, 1, 4600, 130),
    "VALL/int-2": (18177, 1, 0, 2000, 141),
    "VAL/dec-1": (31233, 5, 0, 5000, 211),
    "VAL/dec-2": (38389, 3, 1, 5900, 247),
}


def simulated_cells():
    cells = []
    for name, subject, inputs, calls, ours, family, base, kind, length in CELLS:
        ir, l1, ll, branches, mispredicts = SIMULATED_COUNTS[name]
        cycles = (float(ir) + 10 * float(mispredicts) + 10 * float(l1) + 100 * float(ll)) / calls
        cells.append({"name": name, "subject": subject, "inputs": inputs, "calls": calls,
                      "ours": ours, "family": family, "kind": kind, "length": length,
                      "baseline": CELLS[base][0], "counts": SIMULATED_COUNTS[name],
                      "cycles": cycles, "instructions": ir / calls, "l1": l1 / calls,
                      "ll": ll / calls, "mispredicts": mispredicts / calls})
    for c, cell in enumerate(cells):
        cell["ratio"] = cell["cycles"] / cells[CELLS[c][6]]["cycles"]
    return cells


def simulated_line():
    return (f"simulated: each cell's block counted once under {SIMULATOR}, one worker, nothing "
            "timed; every answer checked natively first")


def estimate_line():
    return (f"simulated caches: {SIMULATED_CACHES}; sim cycles = {CYCLE_ESTIMATE} (KCachegrind's "
            "estimate)")


def simulated_table(cells):
    lines = [title(CONTEXT), f"inputs: {CONTEXT['inputs']}; {simulated_line()}", estimate_line(),
             "", "cell".ljust(32) + "sim cycles".rjust(11) + "sim instr".rjust(10) +
             "sim L1 miss".rjust(12) + "sim LL miss".rjust(12) + "sim mispred".rjust(12) +
             "sim ratio".rjust(10) + "order".rjust(7)]
    for c in cells:
        if c["kind"]:
            continue
        lines.append(c["name"].ljust(32) + fixed(c["cycles"], 1).rjust(11) +
                     fixed(c["instructions"], 1).rjust(10) + fixed(c["l1"], 2).rjust(12) +
                     fixed(c["ll"], 2).rjust(12) + fixed(c["mispredicts"], 2).rjust(12) +
                     fixed(c["ratio"], 3).rjust(10) + "hot".rjust(7))
    return "\n".join(lines) + "\n"


def simulated_csv(cells):
    lines = ["cell,subject,inputs,calls,simulated_cycles,simulated_instructions,"
             "simulated_l1_misses,simulated_ll_misses,simulated_mispredicts,simulated_ratio,order"]
    for c in cells:
        lines.append(",".join([f'"{c["name"]}"', f'"{c["subject"]}"', f'"{c["inputs"]}"',
                               str(c["calls"]), fixed(c["cycles"], 3),
                               fixed(c["instructions"], 3), fixed(c["l1"], 4), fixed(c["ll"], 4),
                               fixed(c["mispredicts"], 4), fixed(c["ratio"], 4), "hot"]))
    return "\n".join(lines) + "\n"


def simulated_json(cells):
    c = CONTEXT
    out = {"context": {
        "date": c["date"], "host_name": c["host_name"], "executable": "valbench-lab",
        "num_cpus": c["num_cpus"], "mhz_per_cpu": 0, "cpu_scaling_enabled": False,
        "caches": c["caches"], "library_build_type": "release", "json_schema_version": 1,
        "valbench_version": "VERSION", "cpu": c["cpu"], "hypervisor": c["hypervisor"],
        "invariant_tsc": c["invariant_tsc"], "inputs": c["inputs"], "seed": c["seed"],
        "processes": 1, "planned_processes": 1, "rounds": 1, "ticks_per_cycle": 0,
        "tick_step": 1, "clock_moved_rounds": 0, "pairs": 0, "quiet_pairs": 0,
        "quiet_percent": 0, "counters": "simulated", "counters_why": "",
        "ticks": "none: each cell's block was counted once under the simulator, not timed",
        "warnings": [], "simulated": True, "simulator": SIMULATOR,
        "simulated_caches": SIMULATED_CACHES, "simulated_cycles": CYCLE_ESTIMATE},
        "benchmarks": [], "failures": [], "skipped": []}
    for cell in cells:
        ir, l1, ll, branches, mispredicts = cell["counts"]
        out["benchmarks"].append({
            "name": cell["name"], "run_name": cell["name"], "run_type": "iteration",
            "repetitions": 1, "repetition_index": 0, "threads": 1, "iterations": cell["calls"],
            "real_time": None, "cpu_time": None, "time_unit": "ns", "worker": 0,
            "simulated": True, "simulated_block_instructions": ir,
            "simulated_block_l1_misses": l1, "simulated_block_ll_misses": ll,
            "simulated_block_branches": branches, "simulated_block_mispredicts": mispredicts})
        out["benchmarks"].append({
            "name": cell["name"] + "_median", "run_name": cell["name"], "run_type": "aggregate",
            "aggregate_name": "median", "repetitions": 1, "threads": 1,
            "iterations": cell["calls"], "real_time": None, "cpu_time": None, "time_unit": "ns",
            "subject": cell["subject"], "inputs": cell["inputs"], "family": cell["family"],
            "baseline": cell["baseline"], "simulated_cycles": cell["cycles"],
            "simulated_instructions": cell["instructions"], "simulated_l1_misses": cell["l1"],
            "simulated_ll_misses": cell["ll"], "simulated_mispredicts": cell["mispredicts"],
            "simulated_ratio": cell["ratio"], "order": "hot"})
    return out


def simulated_page_text(cells):
    c = CONTEXT
    lines = [title(c), title(c),
             f"{c['host_name']}: {c['num_cpus']} CPUs. Inputs: {c['inputs']}; "
             f"{simulated_line()}. {estimate_line()}.",
             "cell sim cycles sim instr sim L1 miss sim LL miss sim mispred sim ratio order"]
    for cell in cells:
        if cell["kind"]:
            continue
        lines.append(" ".join([cell["name"], fixed(cell["cycles"], 1),
                               fixed(cell["instructions"], 1), fixed(cell["l1"], 2),
                               fixed(cell["ll"], 2), fixed(cell["mispredicts"], 2),
                               fixed(cell["ratio"], 3), "hot"]))
    lines += ["Simulated cycles per call", "Cost against length"]
    return "\n".join(lines) + "\n"


# Two saved simulated runs of 500 calls a cell: "A" 1 % fewer instructions (faster), "B" the same
# instructions and 30 more last-level misses (3,000 simulated cycles: +2.4 %, slower), "C" 0.3 %
# more instructions (under 0.5 %: no change), "D" the same instructions and 1.6 % more simulated
# cycles from its misses (under 2 %: no change), "E" the same counts.
SIMULATED_COMPARE = {  # name: (old counts, new counts), each (Ir, L1, LL, branches, mispredicts)
    "A/x": ((100000, 10, 1, 9000, 50), (99000, 10, 1, 8900, 50)),
    "B/x": ((120000, 40, 2, 9000, 80), (120000, 40, 32, 9000, 80)),
    "C/x": ((200000, 20, 2, 9000, 90), (200600, 20, 2, 9000, 90)),
    "D/x": ((150000, 30, 3, 9000, 60), (150000, 250, 3, 9000, 60)),
    "E/x": ((50000, 5, 1, 4000, 20), (50000, 5, 1, 4000, 20)),
}


def simulated_saved_run(which):
    run = {"context": {"cpu": "Test CPU", "simulated": True, "simulator": SIMULATOR},
           "benchmarks": []}
    for name, sides in SIMULATED_COMPARE.items():
        ir, l1, ll, branches, mispredicts = sides[which]
        run["benchmarks"].append({
            "name": name, "run_name": name, "run_type": "iteration", "iterations": 500,
            "simulated": True, "simulated_block_instructions": ir,
            "simulated_block_l1_misses": l1, "simulated_block_ll_misses": ll,
            "simulated_block_branches": branches, "simulated_block_mispredicts": mispredicts})
    return run


def signed_percent(change, decimals):
    text = fixed(change * 100, decimals) + " %"
    return "+" + text if change > 0 else text


def simulated_compare_text():
    lines = [f"per call; sim cycles = {CYCLE_ESTIMATE}; called: a change of 0.5 % or more in the "
             "instructions, or of 2.0 % in the sim cycles",
             "cell".ljust(32) + "old sim cyc".rjust(13) + "new sim cyc".rjust(13) +
             "change".rjust(10) + "instr change".rjust(14) + "  verdict"]
    for name, (old, new) in SIMULATED_COMPARE.items():
        cyc = [(float(s[0]) + 10 * float(s[4]) + 10 * float(s[1]) + 100 * float(s[2])) / 500
               for s in (old, new)]
        change = cyc[1] / cyc[0] - 1
        instructions = (new[0] / 500) / (old[0] / 500) - 1
        verdict = "no change"
        if abs(change) >= 0.02:
            verdict = "faster" if change < 0 else "slower"
        elif abs(instructions) >= 0.005:
            verdict = "faster" if instructions < 0 else "slower"
        lines.append(name.ljust(32) + fixed(cyc[0], 3).rjust(13) + fixed(cyc[1], 3).rjust(13) +
                     signed_percent(change, 3).rjust(10) +
                     signed_percent(instructions, 3).rjust(14) + "  " + verdict)
    return "\n".join(lines) + "\n"


def main():
    rounds, context, cells = figures()
    warns = warnings(context, cells)
    canned = {"context": CONTEXT, "workers": WORKERS, "rounds": rounds,
              "cells": [c[0] for c in CELLS], "cell_bytes": BYTES, "goal_rounds": goal_rounds(),
              "goal_cells": GOAL_PLAN_CELLS,
              "simulated": {"simulator": SIMULATOR,
                            "cells": [{"name": c[0], "calls": c[3],
                                       "counts": dict(zip(["instructions", "l1_misses",
                                                           "ll_misses", "branches",
                                                           "mispredicts"],
                                                          SIMULATED_COUNTS[c[0]]))}
                                      for c in CELLS]}}
    os.makedirs(EXPECTED, exist_ok=True)

    def write(name, text):
        with open(os.path.join(EXPECTED, name), "w") as f:
            f.write(text)

    with open(os.path.join(HERE, "canned_run.json"), "w") as f:
        json.dump(canned, f, indent=1)
        f.write("\n")
    write("table.txt", table(context, cells, warns))
    write("run.csv", csv(cells))
    write("run.json", json.dumps(to_json(context, cells, warns), indent=1) + "\n")
    write("page.txt", "\n".join(page_text(context, cells, warns)) + "\n")
    for which, name in [(0, "compare_old.json"), (1, "compare_new.json")]:
        with open(os.path.join(HERE, name), "w") as f:
            json.dump(saved_run(which), f, indent=1)
            f.write("\n")
    write("compare.txt", compare_text())
    write("goals.txt", goals_text())
    sim = simulated_cells()
    write("simulated_table.txt", simulated_table(sim))
    write("simulated_run.csv", simulated_csv(sim))
    write("simulated_run.json", json.dumps(simulated_json(sim), indent=1) + "\n")
    write("simulated_page.txt", simulated_page_text(sim))
    for which, name in [(0, "compare_simulated_old.json"), (1, "compare_simulated_new.json")]:
        with open(os.path.join(HERE, name), "w") as f:
            json.dump(simulated_saved_run(which), f, indent=1)
            f.write("\n")
    write("simulated_compare.txt", simulated_compare_text())
    # A figure that lies within a millionth of a step of a rounding tie could print either way
    # on another compiler: the canned values keep clear of that.
    close = [s for s in SHOWN if s[2] < 1e-6]
    assert not close, close


if __name__ == "__main__":
    main()
