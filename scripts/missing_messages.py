#!/usr/bin/env python3
"""Lists the message numbers that the code uses and the language file lacks.

Usage: scripts/missing_messages.py [folder...]   (default: common estimating platform)

A number counts as used where the code writes msg(<number>) or lists it in a
table of message numbers ({<number>, ...} rows are not guessed: only msg()).
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LANGUAGE_FILE = ROOT / "resources" / "KZResFR.dll"


def texts():
    lines = LANGUAGE_FILE.read_text(encoding="utf-8").split("\n")
    return {101 + i: t for i, t in enumerate(lines[31:]) if t}


def used(folders):
    found = {}
    for folder in folders:
        for path in (ROOT / folder).rglob("*.cpp"):
            if path.name.endswith("_test.cpp"):
                continue
            for number in re.findall(r"\bmsg\((\d+)\)", path.read_text(encoding="utf-8")):
                found.setdefault(int(number), path.relative_to(ROOT))
    return found


def main(folders):
    known = texts()
    missing = {n: p for n, p in used(folders or ["common", "estimating", "platform"]).items() if n not in known}
    for number in sorted(missing):
        print(f"{number}\t{missing[number]}")


if __name__ == "__main__":
    main(sys.argv[1:])
