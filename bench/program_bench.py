#!/usr/bin/env python3
"""Whole-program benchmark: build/quandrel against a static C program with the same dialogue.

Runs both alternately with "3" on a regular-file standard input, and prints, as a Markdown table
that it also adds to BUILD/bench.md, the median wall time and the peak resident memory of each
(the exact high-water mark of the process as it exits, not the kernel's rounded ru_maxrss: see
run_measure.c); where valgrind is present, also the instruction counts of one run of each under callgrind,
which repeat exactly; and the ratios, each with its goal (no more than the C program).

Usage: bench/program_bench.py [build folder] [runs]
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def build_static(folder, source, name):
    program = os.path.join(folder, name)
    subprocess.run(["gcc", "-O2", "-static", "-o", program, os.path.join(HERE, source)],
                   check=True)
    return program


def drop_from_page_cache(program):
    """Writes the program's file out and drops it from the page cache, so that each program is
    read in from the disk alike. A file just written by the linker or copied stays cached in
    pieces whose size depends on how it was written, and the kernel maps more or fewer of its
    pages around each fault accordingly: the same program measured 664 KB or 728 KB, and the C
    program 684 KB or 772 KB, by that alone."""
    descriptor = os.open(program, os.O_RDONLY)
    try:
        os.fsync(descriptor)
        os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(descriptor)


def instructions(program, input_path, folder):
    out = os.path.join(folder, "callgrind.out")
    with open(input_path, "rb") as stdin:
        subprocess.run(["env", "-i", "valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                        program], stdin=stdin, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
    with open(out) as text:
        for line in text:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return None


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    quandrel = os.path.abspath(os.path.join(build, "quandrel"))
    with tempfile.TemporaryDirectory() as folder:
        peer = build_static(folder, "dialogue.c", "dialogue")
        measure = build_static(folder, "run_measure.c", "run_measure")
        input_path = os.path.join(folder, "input")
        with open(input_path, "w") as text:
            text.write("3\n")
        for program in (quandrel, peer):
            drop_from_page_cache(program)
        report = subprocess.run([measure, input_path, str(runs), quandrel, peer], check=True,
                                capture_output=True, text=True).stdout.split("\n")
        (_, ours, our_peak), (_, theirs, their_peak) = (line.split() for line in report[:2])
        counts = [None, None]
        if shutil.which("valgrind"):
            counts = [instructions(program, input_path, folder) for program in (quandrel, peer)]
    table = program_table((float(ours), int(our_peak), counts[0]),
                          (float(theirs), int(their_peak), counts[1]))
    print("\n".join(table))
    with open(os.path.join(build, "bench.md"), "a") as markdown:
        markdown.write("\nThe whole program:\n" + "\n".join(table) + "\n")


def program_table(ours, theirs):
    """The whole-program table in Markdown, as README shows it: each program's median wall time,
    peak resident memory and instructions, and their ratios with the goals."""
    def cells(wall, peak, count):
        return [f"{wall:.0f} us", f"{peak} KB", "-" if count is None else str(count)]

    ratios = []
    for mine, other in zip(ours, theirs):
        if mine is None or not other:
            ratios.append("-")
            continue
        ratio = mine / other
        ratios.append(f"{ratio:.2f} (goal <= 1: {'yes' if ratio <= 1 + 1e-9 else 'NO'})")
    rows = [["quandrel"] + cells(*ours), ["C printf/scanf, static"] + cells(*theirs),
            ["ratio"] + ratios]
    header = ["Program", "median wall time", "peak resident memory", "instructions"]
    return ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)] + \
           ["| " + " | ".join(row) + " |" for row in rows]

if __name__ == "__main__":
    main()
