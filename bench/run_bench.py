#!/usr/bin/env python3
"""Runs zorvel_bench group by group with a progress line for each, keeps Google Benchmark's own
report (BUILD/bench.txt and BUILD/bench.json), prints the tables of bench/ratios.py and writes
the ratio chart BUILD/ratios.svg.

Every benchmark runs five times; within a group, the runs of all its benchmarks are interleaved
in random order, so that a row's operation and its peer, which share a group, meet the same load.
Extra arguments go to Google Benchmark; one of them that is a --benchmark_filter runs only that
filter, as one group.

Usage: bench/run_bench.py BUILD [Google Benchmark options]
"""
import json
import os
import subprocess
import sys
import time

import ratios

# (what the group measures, the filter that selects its benchmarks)
GROUPS = [
    ("scanning literals", "^BM_(Scan_Integer|Value_Integer|from_chars|strtol|Plain_)"),
    ("integer images", "^BM_(Set_Image|to_chars|snprintf)"),
    ("reading a 100 MB file of short lines", "^BM_(Get_Line|getline|Get_Character|getc)$"),
    ("writing a million lines", "^BM_(Put_Line|Put_New_Line|fwrite)$"),
    ("integer input and output", "^BM_(Integer_Get|fscanf|Integer_Put|fprintf)$"),
    ("lines of 10 B to 16 MB", "_Sized/"),
    ("files of 10^3 to 10^7 integers", "^BM_Integer_Get_Count/"),
    # Last and alone: once a thread has started, the process takes every lock.
    ("with a second thread alive and idle", "_Idle_Thread$"),
]

OPTIONS = ["--benchmark_repetitions=5", "--benchmark_min_time=0.2",
           "--benchmark_enable_random_interleaving=true",
           "--benchmark_display_aggregates_only=true", "--benchmark_out_format=json"]


def run_groups(build, extra):
    """Runs each group, appending its console report to bench.txt; returns the JSON reports."""
    program = os.path.join(build, "bench", "zorvel_bench")
    filters = [arg for arg in extra if arg.startswith("--benchmark_filter=")]
    groups = [("the benchmarks chosen", filters[-1].split("=", 1)[1])] if filters else GROUPS
    extra = [arg for arg in extra if arg not in filters]
    reports = []
    with open(os.path.join(build, "bench.txt"), "w") as console:
        for k, (title, pattern) in enumerate(groups, 1):
            print(f"[{k}/{len(groups)}] {title} ...", end="", flush=True)
            start = time.monotonic()
            out = os.path.join(build, f"bench-{k}.json")
            console.flush()
            subprocess.run([program, f"--benchmark_filter={pattern}",
                            f"--benchmark_out={out}"] + OPTIONS + extra,
                           stdout=console, stderr=subprocess.STDOUT, check=True)
            print(f" {time.monotonic() - start:.0f} s", flush=True)
            with open(out) as text:
                reports.append(json.load(text))
            os.remove(out)
    return reports


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    reports = run_groups(build, sys.argv[2:])
    merged = dict(reports[0])
    merged["benchmarks"] = [entry for report in reports for entry in report["benchmarks"]]
    path = os.path.join(build, "bench.json")
    with open(path, "w") as text:
        json.dump(merged, text, indent=1)
    print()
    ratios.report(path, svg=os.path.join(build, "ratios.svg"))


if __name__ == "__main__":
    main()
