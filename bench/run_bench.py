#!/usr/bin/env python3
"""Runs zorvel_bench group by group with a progress line for each, keeps Google Benchmark's own
report (BUILD/bench.txt and BUILD/bench.json), prints the tables of bench/ratios.py and writes
the ratio chart BUILD/ratios.svg.

Every benchmark runs five times, after a warm-up that takes what a first use costs (a buffer's
growth, memory faulted in) out of the repetitions; within a group, the runs of all its
benchmarks are interleaved in random order, so that a row's operation and its peer, which share
a group, meet the same load. The rows of lines of 10 B to 16 MB, whose passes run long enough
for the load to change between an operation's repetitions and its peer's, are timed in pairs of
passes instead, three repetitions of half a second each (bench/text_io_bench.cpp). Each group
runs in a process of its own. The rows of lines run twice: first, in a fresh process before
anything else, and last, mixed in one process with the reading and writing benchmarks of short
lines, so that a cost that depends on what ran before (the heap's state, the allocator's
thresholds) shows as a difference between the two growth tables. The tables also go to BUILD/bench.md in Markdown, as README shows them.
Extra arguments go to Google Benchmark; one of them that is a --benchmark_filter runs only that
filter, as one group.

Usage: bench/run_bench.py BUILD [Google Benchmark options]
"""
import contextlib
import json
import os
import subprocess
import sys
import time

import ratios

SHORT_LINES = "^BM_(Get_Line|getline|Get_Character|getc|Put_Line|Put_New_Line|fwrite)$"

# (what the group measures, the filter that selects its benchmarks, the growth run it makes or
# None)
GROUPS = [
    ("lines of 10 B to 16 MB, in a fresh process", "_Sized/", "first"),
    ("scanning literals", "^BM_(Scan_Integer|Value_Integer|Try_Value_Integer|from_chars|strtol|Plain_|stoi)",
     None),
    ("integer images", "^BM_(Set_Image|to_chars|snprintf)", None),
    ("reading a 100 MB file of short lines", "^BM_(Get_Line|getline|Get_Character|getc)$",
     None),
    ("writing a million lines", "^BM_(Put_Line|Put_New_Line|fwrite)$", None),
    ("integer input and output", "^BM_(Integer_Get|fscanf|Integer_Put|fprintf)$", None),
    ("files of 10^3 to 10^7 integers", "^BM_Integer_Get_Count/", None),
    ("short lines read and written, mixed with lines of 10 B to 16 MB", f"{SHORT_LINES}|_Sized/",
     "after"),
    # Last and alone: once a thread has started, the process takes every lock.
    ("with a second thread alive and idle", "_Idle_Thread$", None),
]

OPTIONS = ["--benchmark_repetitions=5", "--benchmark_min_time=0.2",
           "--benchmark_min_warmup_time=0.1", "--benchmark_enable_random_interleaving=true",
           "--benchmark_display_aggregates_only=true", "--benchmark_out_format=json"]


def run_groups(build, extra):
    """Runs each group, appending its console report to bench.txt; returns the JSON entries,
    each of a growth run marked with it ("growth_run")."""
    program = os.path.join(build, "bench", "zorvel_bench")
    filters = [arg for arg in extra if arg.startswith("--benchmark_filter=")]
    groups = [("the benchmarks chosen", filters[-1].split("=", 1)[1], None)] if filters else GROUPS
    extra = [arg for arg in extra if arg not in filters]
    entries = []
    context = None
    with open(os.path.join(build, "bench.txt"), "w") as console:
        for k, (title, pattern, growth_run) in enumerate(groups, 1):
            print(f"[{k}/{len(groups)}] {title} ...", end="", flush=True)
            start = time.monotonic()
            out = os.path.join(build, f"bench-{k}.json")
            console.flush()
            subprocess.run([program, f"--benchmark_filter={pattern}",
                            f"--benchmark_out={out}"] + OPTIONS + extra,
                           stdout=console, stderr=subprocess.STDOUT, check=True)
            print(f" {time.monotonic() - start:.0f} s", flush=True)
            with open(out) as text:
                report = json.load(text)
            os.remove(out)
            context = context or report.get("context")
            for entry in report["benchmarks"]:
                if growth_run is not None:
                    if "_Sized/" not in entry["name"]:
                        continue  # run before the growth rows only to leave its state behind
                    entry["growth_run"] = growth_run
                entries.append(entry)
    return {"context": context, "benchmarks": entries}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    started = time.monotonic()
    merged = run_groups(build, sys.argv[2:])
    path = os.path.join(build, "bench.json")
    with open(path, "w") as text:
        json.dump(merged, text, indent=1)
    print(f"\nall groups: {time.monotonic() - started:.0f} s\n")
    ratios.report(path, svg=os.path.join(build, "ratios.svg"))
    with open(os.path.join(build, "bench.md"), "w") as markdown:
        with contextlib.redirect_stdout(markdown):
            ratios.report(path, markdown=True)
    print(f"\nthe tables in Markdown: {os.path.join(build, 'bench.md')}")


if __name__ == "__main__":
    main()
