#!/usr/bin/env python3
"""Whole-program benchmark: build/quandrel against a static C program with the same dialogue.

Runs both alternately with "3" on a regular-file standard input, and prints the median wall-time
ratio and the peak resident memory of each; where valgrind is present, also the instruction
counts of one run of each under callgrind, which repeat exactly.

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
        report = subprocess.run([measure, input_path, str(runs), quandrel, peer], check=True,
                                capture_output=True, text=True).stdout.split("\n")
        (_, ours, our_peak), (_, theirs, their_peak) = (line.split() for line in report[:2])
        print(f"{'program':<24}{'median wall':>14}{'peak RSS':>12}")
        print(f"{'quandrel':<24}{float(ours):>11.0f} us{our_peak:>9} KB")
        print(f"{'C printf/scanf (static)':<24}{float(theirs):>11.0f} us{their_peak:>9} KB")
        print(f"wall-time ratio quandrel / C: {float(ours) / float(theirs):.2f} (goal <= 1.0)")
        print(f"peak memory ratio quandrel / C: {int(our_peak) / int(their_peak):.2f} "
              f"(goal <= 1.0)")
        if shutil.which("valgrind"):
            ours_i = instructions(quandrel, input_path, folder)
            theirs_i = instructions(peer, input_path, folder)
            if ours_i and theirs_i:
                print(f"instructions: quandrel {ours_i}, C {theirs_i}, "
                      f"ratio {ours_i / theirs_i:.2f} (goal <= 1.1)")


if __name__ == "__main__":
    main()
