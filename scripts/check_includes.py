#!/usr/bin/env python3
"""Checks that the folders of estimating/ include each other only downwards.

The allowed folder-to-folder includes are the libraries' own link lists in
estimating/CMakeLists.txt: a line `kz_estimating_folder(NAME BELOW...)` lets
folder NAME include the folders BELOW (and itself). Every
`#include "estimating/FOLDER/..."` of a production file that its folder's line
does not allow fails the run, and so does a circle in the table. Tests
(`*_test.cpp`, `*_test_support.h`) sit above every folder and are not checked.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EST = os.path.join(ROOT, 'estimating')


def read_table():
    table = {}
    text = open(os.path.join(EST, 'CMakeLists.txt'), encoding='utf-8').read()
    for match in re.finditer(r'^\s*kz_estimating_folder\(([^)]*)\)', text, re.M):
        words = match.group(1).split()
        name, rest = words[0], words[1:]
        below = rest[rest.index('BELOW') + 1:] if 'BELOW' in rest else []
        table[name] = set(below)
    return table


def find_circle(table):
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(table.get(node, ())):
            if state.get(nxt) == 1:
                return path + [node, nxt]
            if nxt not in state:
                found = visit(nxt, path + [node])
                if found:
                    return found
        state[node] = 2
        return None

    for node in sorted(table):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def files_of(folder):
    """The files of a folder and of its sub-folders (as paths below it): a
    sub-folder follows its folder's rules, so nothing hides below one. The
    test peers (`test_*/`) are test programs and are not checked."""
    for directory, subdirectories, names in os.walk(folder):
        subdirectories[:] = [d for d in subdirectories if not d.startswith('test_')]
        for name in names:
            yield os.path.relpath(os.path.join(directory, name), folder)


def main():
    table = read_table()
    errors = []
    circle = find_circle(table)
    if circle:
        errors.append('circle in the table: ' + ' -> '.join(circle))
    for folder in sorted(os.listdir(EST)):
        path = os.path.join(EST, folder)
        if not os.path.isdir(path):
            continue
        if folder not in table:
            errors.append(f'estimating/{folder}/ has no kz_estimating_folder line')
            continue
        for name in sorted(files_of(path)):
            if not name.endswith(('.h', '.cpp')) or name.endswith(('_test.cpp', '_test_support.h')):
                continue
            with open(os.path.join(path, name), encoding='utf-8') as source:
                for number, line in enumerate(source, 1):
                    match = re.match(r'\s*#\s*include\s+"estimating/([^/"]+)/', line)
                    if not match:
                        continue
                    target = match.group(1)
                    if target != folder and target not in table[folder]:
                        errors.append(f'estimating/{folder}/{name}:{number}: includes estimating/{target}/, '
                                      f'which {folder}/ may not include')
    for error in errors:
        print(error, file=sys.stderr)
    if errors:
        print(f'{len(errors)} include(s) against the folders\' order (see docs/ARCHITECTURE.md)', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
