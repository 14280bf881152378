#!/usr/bin/env python3
"""Prints the table of ratios from one run of zorvel_bench (Google Benchmark's JSON output).

Each row pairs a run-time operation with its standard peer on the same data in the same run:
the time of one item (a literal, an image, a line, a byte) for each, and the ratio of the two,
run-time / peer (below 1: the run-time is faster). Times are CPU times, and of the repetitions of
a benchmark the fastest counts: on a machine shared with other work that is the one least
disturbed, and both sides of a row are treated alike. Goals are upper bounds on the ratio; a row
without one is there for information.

Usage: bench/ratios.py BENCH.json [--markdown]
"""
import json
import sys

# (operation, its benchmark, peer, the peer's benchmark, goal on the ratio, the goal in words)
ROWS = [
    ("Scan_Integer, mixed decimals", "BM_Scan_Integer/mixed",
     "std::from_chars", "BM_from_chars/mixed", 1.25, "within 1.25x"),
    ("Scan_Integer, mixed decimals", "BM_Scan_Integer/mixed",
     "strtol", "BM_strtol/mixed", 0.5, "2x faster"),
    ("Value_Integer, mixed decimals", "BM_Value_Integer/mixed",
     "std::from_chars", "BM_from_chars/mixed", None, ""),
    ("Value_Integer, mixed decimals", "BM_Value_Integer/mixed",
     "strtol", "BM_strtol/mixed", None, ""),
    ("Scan_Integer, one digit", "BM_Scan_Integer/one_digit",
     "std::from_chars", "BM_from_chars/one_digit", None, ""),
    ("Scan_Integer, one digit", "BM_Scan_Integer/one_digit",
     "strtol", "BM_strtol/one_digit", None, ""),
    ("Scan_Integer, based", "BM_Scan_Integer/based",
     "plain loop", "BM_Plain_Based/based", None, ""),
    ("Scan_Integer, underscores", "BM_Scan_Integer/underscored",
     "plain loop", "BM_Plain_Underscored/underscored", None, ""),
    ("Set_Image_Width_Integer, width 11", "BM_Set_Image_Width_Integer",
     "std::to_chars + padding", "BM_to_chars_padded", 1.25, "within 1.25x"),
    ("Set_Image_Width_Integer, width 11", "BM_Set_Image_Width_Integer",
     'snprintf("%11d")', "BM_snprintf", 0.4, "2.5x faster"),
    ("Set_Image_Integer", "BM_Set_Image_Integer",
     "std::to_chars", "BM_to_chars", None, ""),
    ("Get_Line, 100 MB of short lines", "BM_Get_Line",
     "getline", "BM_getline", 1.0, "as fast"),
    ("Get (character), same file", "BM_Get_Character",
     "getc", "BM_getc", None, ""),
    ("Integer_Text_IO.Get, 1M integers", "BM_Integer_Get",
     'fscanf("%d")', "BM_fscanf", 1 / 3, "3x faster"),
    ("Put_Line, 1M lines to a file", "BM_Put_Line",
     "fwrite per line", "BM_fwrite", 1 / 0.9, "0.9x throughput"),
    ("Put + New_Line, 1M lines", "BM_Put_New_Line",
     "fwrite per line", "BM_fwrite", None, ""),
]


def results(path):
    """Per benchmark: the fastest CPU nanoseconds per item over its repetitions, and its
    allocations per item."""
    with open(path) as text:
        report = json.load(text)
    found = {}
    for entry in report["benchmarks"]:
        if entry.get("error_occurred"):
            sys.exit(f"{entry['name']}: {entry.get('error_message')}")
        if entry.get("run_type") == "aggregate":
            continue
        name = entry.get("run_name", entry["name"])
        measured = (1e9 / entry["items_per_second"], entry.get("allocs_per_item", 0.0))
        found[name] = min(found.get(name, measured), measured)
    return found


def table(found):
    header = ["Operation", "Peer", "run-time ns/item", "peer ns/item", "ratio", "goal", "met",
              "allocs/item"]
    rows = []
    for operation, ours, peer, theirs, goal, words in ROWS:
        if ours not in found or theirs not in found:
            continue
        ours_ns, allocs = found[ours]
        peer_ns = found[theirs][0]
        ratio = ours_ns / peer_ns
        met = "" if goal is None else ("yes" if ratio <= goal else "NO")
        rows.append([operation, peer, f"{ours_ns:.1f}", f"{peer_ns:.1f}", f"{ratio:.2f}",
                     words, met, f"{allocs:.3f}"])
    return header, rows


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    header, rows = table(results(sys.argv[1]))
    if "--markdown" in sys.argv:
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for row in rows:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(row[k]) for row in rows + [header]) for k in range(len(header))]
    for row in [header] + rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())


if __name__ == "__main__":
    main()
