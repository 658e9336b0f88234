#!/usr/bin/env python3
"""Merges message fragments into the French language file.

Usage: scripts/merge_messages.py resources/messages-*.tsv

Each fragment holds lines "<number>\t<text>". The texts are written into
resources/KZResFR.dll (line 2 the version text, message n on line n - 69);
a number given twice with different texts is an error. A message the language
file already has keeps its text: one number is one text everywhere, so a
fragment that gives another text is reported (use --replace to take it).
"""
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LANGUAGE_FILE = ROOT / "resources" / "KZResFR.dll"
VERSION = "6.07"
FIRST_LINE = 32   # line of message 101
LAST_MESSAGE = 9999


def read_language_file():
    messages = {}
    if LANGUAGE_FILE.exists():
        lines = LANGUAGE_FILE.read_text(encoding="utf-8").split("\n")
        for index, text in enumerate(lines[FIRST_LINE - 1:]):
            if text:
                messages[101 + index] = text
    return messages


def main(arguments):
    replace = "--replace" in arguments
    fragments = [a for a in arguments if a != "--replace"]
    messages = read_language_file()
    given = {}
    for fragment in fragments:
        for number_line, line in enumerate(Path(fragment).read_text(encoding="utf-8").splitlines(), 1):
            if not line.strip():
                continue
            number, _, text = line.partition("\t")
            number = int(number)
            if not 101 <= number <= LAST_MESSAGE:
                sys.exit(f"{fragment}:{number_line}: message number {number} out of range")
            if number in given and given[number] != text:
                sys.exit(f"{fragment}:{number_line}: message {number} given twice with different texts")
            given[number] = text
    for number, text in given.items():
        if number in messages and messages[number] != text and not replace:
            print(f"message {number} kept as {messages[number]!r}; the fragment gives {text!r}", file=sys.stderr)
            continue
        messages[number] = text
    last = max(messages) if messages else 100
    lines = ["Vazuziv - fichier de langue française", VERSION] + [""] * (FIRST_LINE - 3)
    lines += [messages.get(n, "") for n in range(101, last + 1)]
    LANGUAGE_FILE.write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1:])
