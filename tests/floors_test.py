"""Keeps the library's dependencies pointing one way, and its installed headers whole.

Reads every quoted include under zorvel/ and program/ and fails on one that points up a floor,
or that is not written from the repository root, and on an installed header or a program file
that includes an internal one (a header in an internal/ folder, which is not installed). Floors, lowest first: runtime, core,
exceptions, textio, intio, driver, then the program. Core and exceptions need each other (a
raise allocates, the heap raises), so a core source file may include exceptions too; a core
header may not, so that every header can be read with only the floors below it.

Usage: floors_test.py REPOSITORY_ROOT
"""

import pathlib
import re
import sys

FLOORS = ["zorvel/runtime", "zorvel/core", "zorvel/exceptions", "zorvel/textio", "zorvel/intio",
          "zorvel/driver", "program"]
ALLOWED_UPWARD = {("zorvel/core", "zorvel/exceptions")}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def Floor_Of(path):
    """The floor a repository path lies on, or None outside the floors."""
    for floor in FLOORS:
        if path.startswith(floor + "/"):
            return floor
    return None


def Is_Internal(path):
    return "/internal/" in path


def Fault(source, target):
    """Why SOURCE may not include TARGET, or None when it may."""
    source_floor, target_floor = Floor_Of(source), Floor_Of(target)
    if target_floor is None:
        return "not written from the repository root, or outside the floors"
    if Is_Internal(target) and not Is_Internal(source):
        if source.endswith(".h"):
            return "makes an installed header include an internal one"
        if source_floor == "program":
            return "reaches into the library's internal headers"
    if FLOORS.index(target_floor) <= FLOORS.index(source_floor):
        return None
    if (source_floor, target_floor) in ALLOWED_UPWARD and source.endswith(".cpp"):
        return None
    return f"points up from {source_floor} to {target_floor}"


def Check_Self():
    """The rule itself, on made-up includes, so that a broken rule cannot pass everything."""
    cases = [
        ("zorvel/textio/text_files.cpp", "zorvel/core/heap.h", None),
        ("zorvel/textio/text_files.cpp", "zorvel/textio/text_input.h", None),
        ("zorvel/core/heap.cpp", "zorvel/exceptions/occurrences.h", None),
        ("zorvel/core/heap.h", "zorvel/exceptions/occurrences.h", "up"),
        ("program/quandrel.cpp", "zorvel/driver/startup.h", None),
        ("zorvel/runtime/c_stdio.cpp", "zorvel/core/hooks.h", "up"),
        ("zorvel/exceptions/information.cpp", "zorvel/textio/text_output.h", "up"),
        ("zorvel/core/hooks.cpp", "zorvel/textio/file_control.h", "up"),
        ("zorvel/driver/startup.cpp", "program/quandrel.h", "up"),
        ("zorvel/textio/text_files.cpp", "text_input.h", "root"),
        ("zorvel/textio/text_input.cpp", "zorvel/textio/internal/text_input.h", None),
        ("zorvel/intio/internal/integer_input.h", "zorvel/textio/internal/text_input.h", None),
        ("zorvel/textio/text_input.h", "zorvel/runtime/internal/c_stdio.h", "installed"),
        ("program/quandrel.cpp", "zorvel/textio/internal/text_files.h", "internal"),
    ]
    for source, target, expected in cases:
        fault = Fault(source, target)
        if (fault is None) != (expected is None) or (expected and expected not in fault):
            sys.exit(f"rule check: {source} -> {target} gave {fault!r}, expected {expected!r}")


def main():
    root = pathlib.Path(sys.argv[1])
    Check_Self()
    faults, crossing, files = [], [], 0
    for floor in FLOORS:
        for path in sorted((root / floor).glob("**/*.[ch]*")):
            files += 1
            source = path.relative_to(root).as_posix()
            for target in INCLUDE.findall(path.read_text()):
                fault = Fault(source, target)
                if fault:
                    faults.append(f"{source}: #include \"{target}\" {fault}")
                elif (Floor_Of(source), Floor_Of(target)) in ALLOWED_UPWARD:
                    crossing.append(f"{source} -> {target}")
    if files == 0:
        sys.exit(f"no sources found under {root}")
    print("allowed upward includes (core and exceptions):", *crossing, sep="\n  ")
    if faults:
        sys.exit("\n".join(faults))


if __name__ == "__main__":
    main()
