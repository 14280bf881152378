#!/usr/bin/env python3
"""Prints the tables of one run of zorvel_bench (Google Benchmark's JSON output), and writes the
ratio table as a bar chart in SVG, drawn by gnuplot.

Each row of the ratio table pairs a run-time operation with its standard peer on the same data in
the same run: the time of one item (a literal, an image, a line, a byte) for each, and the ratio
of the two, run-time / peer (below 1: the run-time is faster). Times are CPU times, and of the
repetitions of a benchmark the fastest counts: on a machine shared with other work that is the one
least disturbed, and both sides of a row are treated alike. Goals are upper bounds on the ratio; a
row without one is there for information, and a row without a peer shows the run-time's time
alone. Beside each ratio stands the spread of the repetitions, slowest / fastest, of the
run-time's side and of the peer's; a spread over 2 is flagged with "!": that row's repetitions
disagree, and its ratio is not to be trusted. The growth tables show the time per byte or per
integer as lines and files grow, each time with its spread; the lines' table comes once for
each growth run that bench/run_bench.py made (in a fresh process first, and after the
reading and writing benchmarks). The lines are timed in pairs of passes, the operation's and its
peer's back to back (bench/text_io_bench.cpp): each repetition gives the median of its pairs'
ratios, the table shows the median of the repetitions' ratios with their spread, flagged "!" over
RATIO_SPREAD_FLAG, and beside it the fastest pass of each side per byte.

Usage: bench/ratios.py BENCH.json [--markdown] [--svg CHART.svg]
"""
import json
import re
import shutil
import statistics
import subprocess
import sys

# (operation, its benchmark, peer, the peer's benchmark, goal on the ratio)
ROWS = [
    ("Scan_Integer, mixed decimals", "BM_Scan_Integer/mixed",
     "std::from_chars", "BM_from_chars/mixed", 1.0),
    ("Scan_Integer, mixed decimals", "BM_Scan_Integer/mixed",
     "strtol", "BM_strtol/mixed", 0.5),
    ("Value_Integer, mixed decimals", "BM_Value_Integer/mixed",
     "std::from_chars", "BM_from_chars/mixed", 1.0),
    ("Value_Integer, mixed decimals", "BM_Value_Integer/mixed",
     "strtol", "BM_strtol/mixed", None),
    ("Scan_Integer, one digit", "BM_Scan_Integer/one_digit",
     "std::from_chars", "BM_from_chars/one_digit", 1.2),
    ("Scan_Integer, one digit", "BM_Scan_Integer/one_digit",
     "strtol", "BM_strtol/one_digit", None),
    ("Scan_Integer, based", "BM_Scan_Integer/based",
     "plain loop", "BM_Plain_Based/based", 1.08),
    ("Scan_Integer, underscores", "BM_Scan_Integer/underscored",
     "plain loop", "BM_Plain_Underscored/underscored", 1.0),
    ("Try_Value_Integer, mixed decimals", "BM_Try_Value_Integer/mixed",
     "Value_Integer", "BM_Value_Integer/mixed", 1.05),
    ("Value_Integer, a malformed literal (raises)", "BM_Value_Integer_Malformed",
     "std::stoi (throws)", "BM_stoi_Malformed", 1.0),
    ("Try_Value_Integer, a malformed literal", "BM_Try_Value_Integer_Malformed",
     "std::from_chars", "BM_from_chars_Malformed", 1.0),
    ("Try_Value_Integer, a malformed literal", "BM_Try_Value_Integer_Malformed",
     "Value_Integer (raises)", "BM_Value_Integer_Malformed", None),
    ("Set_Image_Width_Integer, width 11", "BM_Set_Image_Width_Integer",
     "std::to_chars + padding", "BM_to_chars_padded", 1.0),
    ("Set_Image_Width_Integer, width 11", "BM_Set_Image_Width_Integer",
     'snprintf("%11d")', "BM_snprintf", 0.4),
    ("Set_Image_Integer", "BM_Set_Image_Integer",
     "std::to_chars", "BM_to_chars", 1.0),
    ("Get_Line, 100 MB of short lines", "BM_Get_Line",
     "getline", "BM_getline", 1.0),
    ("Get (character), same file", "BM_Get_Character",
     "getc", "BM_getc", 1.0),
    ("Integer_Text_IO.Get, 1M integers", "BM_Integer_Get",
     'fscanf("%d")', "BM_fscanf", 1 / 3),
    ("Integer_Text_IO.Put, 1M values, width 11", "BM_Integer_Put",
     'fprintf("%11d")', "BM_fprintf", 0.36),
    ("Put_Line, 1M short lines to a file", "BM_Put_Line",
     "fwrite per line", "BM_fwrite", 1.0),
    ("Put + New_Line, 1M short lines", "BM_Put_New_Line",
     "fwrite per line", "BM_fwrite", None),
    ("Put_Line, 1M short lines, a second thread idle", "BM_Put_Line_Idle_Thread",
     "Put_Line, one thread", "BM_Put_Line", None),
    ("Integer_Text_IO.Get, 1M integers, a second thread idle", "BM_Integer_Get_Idle_Thread",
     "Integer_Text_IO.Get, one thread", "BM_Integer_Get", None),
]

# The growth table of lines: the values of its first column and their names, and its pairs:
# (heading of the ratio, the pair's benchmark base name, the operation's and the peer's column
# headings, goal on the ratio at every size; a ratio above it is marked NO). A peer in two pairs
# has one column, its fastest pass in either.
LINE_LENGTHS = [(10, "10 B"), (1 << 10, "1 KB"), (1 << 16, "64 KB"), (1 << 24, "16 MB"),
                (0, "1 KB, 64 KB mixed")]
LINE_PAIRS = [
    ("Get_Line / getline", "BM_Get_Line_vs_getline_Sized", "Get_Line", "getline", 1.05),
    ("function / getline", "BM_Get_Line_Function_vs_getline_Sized", "Get_Line function",
     "getline", 1.1),
    ("Put_Line / fwrite", "BM_Put_Line_vs_fwrite_Sized", "Put_Line", "fwrite", 1.0),
]

# The other growth tables: (title, the unit of an item, what the first column counts, its
# values and their names, then the columns: (heading, benchmark base name)).
GROWTH = [
    ("Integer_Text_IO.Get as the file grows", "ns/integer", "integers in the file",
     [(1000, "10^3"), (100000, "10^5"), (10000000, "10^7")],
     [("Integer_Text_IO.Get", "BM_Integer_Get_Count")]),
]


# A spread of the repetitions above this is flagged: of the times, and of the pairs' ratios.
SPREAD_FLAG = 2.0
RATIO_SPREAD_FLAG = 1.1

# The growth runs of bench/run_bench.py, as the headings name them.
GROWTH_RUNS = {None: "", "first": ", in a fresh process",
               "after": ", after reading and writing short lines"}


def results(path):
    """Per growth run (None for the other benchmarks), per benchmark: the fastest and the
    slowest CPU nanoseconds per item over its repetitions, and its allocations per item in the
    fastest; for a pair, the list of its repetitions' ratios and each side's fastest pass."""
    with open(path) as text:
        report = json.load(text)
    found = {}
    for entry in report["benchmarks"]:
        if entry.get("error_occurred"):
            sys.exit(f"{entry['name']}: {entry.get('error_message')}")
        if entry.get("run_type") == "aggregate":
            continue
        run = found.setdefault(entry.get("growth_run"), {})
        # Without the settings that a benchmark fixes for itself ("/min_time:1.000/repeats:3").
        name = re.sub(r"/[a-z_]+:[^/]*", "", entry.get("run_name", entry["name"]))
        if "ratio" in entry:
            ratios, ours, peer = run.get(name, ([], entry["ours_ns"], entry["peer_ns"]))
            run[name] = (ratios + [entry["ratio"]], min(ours, entry["ours_ns"]),
                         min(peer, entry["peer_ns"]))
            continue
        ns = 1e9 / entry["items_per_second"]
        fastest, slowest, allocs = run.get(name, (ns, ns, entry.get("allocs_per_item", 0.0)))
        if ns <= fastest:
            fastest, allocs = ns, entry.get("allocs_per_item", 0.0)
        run[name] = (fastest, max(slowest, ns), allocs)
    return found


def spread(measure):
    """Slowest / fastest, with the flag when over SPREAD_FLAG."""
    value = measure[1] / measure[0]
    return f"{value:.2f}" + (" !" if value > SPREAD_FLAG else "")


def ratio_rows(found):
    """The rows of the ratio table whose benchmarks ran: (operation, peer, ours ns, peer ns or
    None, ratio or None, goal, allocations per item, spread)."""
    rows = []
    for operation, ours, peer, theirs, goal in ROWS:
        if ours not in found or (theirs is not None and theirs not in found):
            continue
        ours_ns, _, allocs = found[ours]
        peer_ns = found[theirs][0] if theirs else None
        ratio = ours_ns / peer_ns if peer_ns else None
        spreads = spread(found[ours]) + (f" / {spread(found[theirs])}" if theirs else "")
        rows.append((operation, peer, ours_ns, peer_ns, ratio, goal, allocs, spreads))
    return rows


def ratio_table(rows):
    header = ["Operation", "Peer", "run-time ns/item", "peer ns/item", "ratio", "goal", "met",
              "spread", "allocs/item"]
    cells = []
    for operation, peer, ours_ns, peer_ns, ratio, goal, allocs, spreads in rows:
        met = "" if goal is None or ratio is None else ("yes" if ratio <= goal + 1e-9 else "NO")
        cells.append([operation, peer or "-", f"{ours_ns:.1f}",
                      "-" if peer_ns is None else f"{peer_ns:.1f}",
                      "-" if ratio is None else f"{ratio:.2f}",
                      "" if goal is None else f"<= {goal:.3g}", met, spreads, f"{allocs:.3f}"])
    return header, cells


def line_table(found, run_name=""):
    """The lines' growth table of one growth run, or None: each side's fastest pass per byte,
    and each pair's ratio, the median of its repetitions', with their spread."""
    columns = []
    for _, _, ours, peer, _ in LINE_PAIRS:
        columns += [heading for heading in (ours, peer) if heading not in columns]
    header = ["line length"] + [f"{heading} ns/byte" for heading in columns] + \
             [f"{heading} (goal <= {goal:g}) (spread)" for heading, _, _, _, goal in LINE_PAIRS]
    cells = []
    for size, size_name in LINE_LENGTHS:
        pairs = [found.get(f"{name}/{size}") for _, name, _, _, _ in LINE_PAIRS]
        if all(pair is None for pair in pairs):
            continue
        fastest = {}
        for pair, (_, _, ours, peer, _) in zip(pairs, LINE_PAIRS):
            if pair is not None:
                for heading, ns in ((ours, pair[1]), (peer, pair[2])):
                    fastest[heading] = min(ns, fastest.get(heading, ns))
        row = [size_name] + [f"{fastest[h]:.3f}" if h in fastest else "-" for h in columns]
        for pair, (_, _, _, _, goal) in zip(pairs, LINE_PAIRS):
            if pair is None:
                row.append("-")
                continue
            ratio = statistics.median(pair[0])
            ratio_spread = max(pair[0]) / min(pair[0])
            row.append(f"{ratio:.2f}" + ("" if ratio <= goal + 1e-9 else " NO") +
                       f" ({ratio_spread:.2f}" +
                       (" !)" if ratio_spread > RATIO_SPREAD_FLAG else ")"))
        cells.append(row)
    return ("Lines as they grow" + run_name, header, cells) if cells else None


def growth_tables(found, run_name=""):
    """The growth tables of one growth run; each time with the spread of its repetitions."""
    tables = [table for table in [line_table(found, run_name)] if table is not None]
    for title, unit, counted, sizes, columns in GROWTH:
        header = [counted] + [f"{heading} {unit} (spread)" for heading, _ in columns]
        cells = []
        for size, size_name in sizes:
            measures = [found.get(f"{name}/{size}") for _, name in columns]
            if all(m is None for m in measures):
                continue
            cells.append([size_name] + ["-" if m is None else f"{m[0]:.3f} ({spread(m)})"
                                        for m in measures])
        if cells:
            tables.append((title + run_name, header, cells))
    return tables


def print_table(header, cells, markdown):
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for row in cells:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(row[k]) for row in cells + [header]) for k in range(len(header))]
    for row in [header] + cells:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())


def gnuplot_chart(rows, path):
    """Draws one horizontal bar per row with a peer with gnuplot (bench/setup.sh installs it):
    the ratio, the goal marked across the bar, and the dashed line at 1 where the run-time and
    its peer are as fast. False when there is no gnuplot."""
    rows = [row for row in rows if row[4] is not None]
    if shutil.which("gnuplot") is None:
        return False
    data = []
    for k, (operation, peer, _, _, ratio, goal, _, _) in enumerate(rows):
        colour = 0x4A90D9 if goal is None else (0x3A9A4A if ratio <= goal + 1e-9 else 0xD0453A)
        label = f"{operation} vs {peer}".replace('"', "'")
        data.append(f'{k} {ratio:.4f} {goal if goal is not None else "NaN"} {colour} "{label}"')
    scale_max = max([2.0] + [row[4] for row in rows] + [row[5] or 0 for row in rows])
    script = "\n".join([
        f'set terminal svg size 1100,{100 + 24 * len(rows)} font "sans,12" background "white"',
        f'set output "{path}"',
        'set termoption noenhanced',
        'set label "run-time / peer, time per item: below 1 the run-time is faster" '
        'at screen 0.5, screen 1 offset 0, -1.2 center',
        'set label "green: goal met, red: goal missed, blue: no goal; '
        'black mark: the goal; dashed: as fast as the peer" at screen 0.5, screen 0 '
        'offset 0, 1 center',
        'set tmargin 3',
        'set bmargin 4',
        'set key off',
        'set border 3',
        'set tics nomirror',
        f'set xrange [0:{scale_max * 1.12:.2f}]',
        'set xtics 0.5',
        'set grid xtics lc rgb "#dddddd"',
        f'set yrange [{len(rows) - 0.5}:-0.5]',
        'set ytics scale 0',
        'set arrow from 1, graph 0 to 1, graph 1 nohead dt 2 lc rgb "#666666"',
        '$rows << EOD', *data, 'EOD',
        'plot $rows using (0):1:(0):2:($1 - 0.35):($1 + 0.35):4:ytic(5) '
        'with boxxyerror fill solid 1 noborder lc rgb variable, '
        '$rows using 3:($1 - 0.45):(0):(0.9) with vectors nohead lw 2 lc rgb "black", '
        '$rows using 2:1:(sprintf(" %.2f", $2)) with labels left',
    ]) + "\n"
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return True


def report(path, markdown=False, svg=None):
    found = results(path)
    rows = ratio_rows(found.get(None, {}))
    flagged = False
    if rows:
        header, cells = ratio_table(rows)
        print_table(header, cells, markdown)
        flagged = any("!" in row[7] for row in rows)
    for run, run_name in GROWTH_RUNS.items():
        for title, header, cells in growth_tables(found.get(run, {}), run_name):
            print(f"\n{title}:")
            print_table(header, cells, markdown)
            flagged = flagged or any("!" in cell for row in cells for cell in row)
    if flagged:
        print(f"\n!: repetitions that disagree by more than a factor of {SPREAD_FLAG:g}, or "
              f"pairs' ratios by more than {RATIO_SPREAD_FLAG:g}")
    if svg and rows:
        if gnuplot_chart(rows, svg):
            print(f"\nchart: {svg}")
        else:
            print("\nno chart: gnuplot is missing (bench/setup.sh installs it)")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    svg = sys.argv[sys.argv.index("--svg") + 1] if "--svg" in sys.argv else None
    report(sys.argv[1], "--markdown" in sys.argv, svg)


if __name__ == "__main__":
    main()
