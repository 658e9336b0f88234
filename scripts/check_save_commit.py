#!/usr/bin/env python3
"""Fails when program code commits a QSaveFile itself. Qt's commit renames a
file the disk took only part of (a full disk) over the former one and says it
was written: every file written beside and renamed goes through
kz::sys::commitChecked(), kz::sys::commitDurably() or kz::sys::writeFileWhole()
(platform/sys/durable_files.h), which refuse such a file.

The QSaveFile objects of each file (local, member, pointer or smart pointer)
are found by their declarations; a `.commit()` or `->commit()` on one of them
is a fault. A line may end with "// commit: <reason>" to be let through."""
import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
# Test programs and benchmarks write their own scratch files.
SKIPPED_FOLDERS = {"build", "tests", "bench", "fuzz", ".git"}
NOT_CHECKED = re.compile(r"_test\.(cpp|h)$")
# The one place that commits.
ALLOWED = {"platform/sys/durable_files.cpp"}

DECLARATION = re.compile(
    r"\bQSaveFile\s*(?:\*|&)?\s*(\w+)\s*[({;=,)]"
    r"|(?:unique_ptr|shared_ptr|QScopedPointer|optional)<\s*QSaveFile\s*>\s*&?\s*(\w+)")


def names_of(text):
    names = set()
    for match in DECLARATION.finditer(text):
        name = match.group(1) or match.group(2)
        if name and name not in ("const", "override"):
            names.add(name)
    return names


def check(path, text, names):
    problems = []
    if not names:
        return problems
    call = re.compile(r"\b(" + "|".join(sorted(map(re.escape, names))) + r")\s*(?:\.|->)\s*commit\s*\(")
    for number, line in enumerate(text.splitlines(), 1):
        if line.strip().startswith("//") or "// commit:" in line:
            continue
        if call.search(line):
            problems.append(f"{path}:{number}: QSaveFile committed directly (use sys::commitChecked, "
                            f"sys::commitDurably or sys::writeFileWhole)")
    return problems


def source_files(top):
    for path in sorted(top.rglob("*")):
        relative = path.relative_to(top)
        if relative.parts and relative.parts[0] in SKIPPED_FOLDERS:
            continue
        if path.suffix in (".cpp", ".h") and not NOT_CHECKED.search(path.name) and path.is_file():
            yield path, relative.as_posix()


def run(top):
    problems = []
    files = list(source_files(top))
    # A member declared in a header is committed in its source file.
    header_names = {}
    for path, relative in files:
        if path.suffix == ".h":
            header_names[relative] = names_of(path.read_text(encoding="utf-8", errors="replace"))
    for path, relative in files:
        if relative in ALLOWED:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        names = names_of(text)
        if path.suffix == ".cpp":
            names |= header_names.get(relative[:-4] + ".h", set())
        problems += check(relative, text, names)
    return problems


def main():
    top = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else TOP
    problems = run(top)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
