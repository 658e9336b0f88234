#!/usr/bin/env python3
"""The include checker's own test: a fixture tree (fixtures/check_includes/)
with one allowed and one forbidden include of each kind; the checker must fail
it naming exactly the forbidden ones."""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, 'fixtures', 'check_includes')

EXPECTED = {
    'estimating/low/low.cpp:2',           # a folder including one above it
    'common/plain.cpp:2',                 # common/ including the estimate-file library
    'common/databases/names.cpp:2',       # common/ including a program's folder
    'common/estimatefile/lock.cpp:2',     # the library including a program's folder
    'common/estimatefile/lock.cpp:4',     # <QWidget> in the Qt Core library
    'common/estimatefile/lock.cpp:6',     # <QtGui/...>
    'common/estimatefile/lock.cpp:7',     # <QtWidgets/...>
    'common/ui/dialog.cpp:2',             # common/ui including the estimate-file library
    'reports/report.cpp:2',               # a companion program including a program's folder
    'conversion/core/layout.cpp:2',       # a program's core including its window
    'conversion/core/layout.cpp:3',       # a screen header in a program's core
    'management/core/query.cpp:2',        # the management core including its window
    'management/core/query.cpp:3',        # <QWidget> in the management core
    'common/pricedb/transfer.cpp:3',      # the price databases including a program's folder
    'common/pricedb/transfer.cpp:4',      # a widget (<QDialog>) in the Qt Core price databases
    'common/pricedb/transfer.cpp:5',      # the price databases including their windows
    'common/pricedb/transfer.cpp:6',      # <QApplication>
    'common/pricedb/windows/browser.cpp:3',  # the windows including a program's folder
}


def main():
    run = subprocess.run([sys.executable, os.path.join(HERE, 'check_includes.py'), FIXTURE],
                         capture_output=True, text=True)
    found = set()
    for line in run.stderr.splitlines():
        match = re.match(r'^(\S+:\d+): ', line)
        if match:
            found.add(match.group(1))
    failures = []
    if run.returncode != 1:
        failures.append(f'the checker returned {run.returncode} on the fixture, not 1')
    for missing in sorted(EXPECTED - found):
        failures.append(f'not reported: {missing}')
    for extra in sorted(found - EXPECTED):
        failures.append(f'reported although allowed: {extra}')
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(run.stderr, file=sys.stderr)
        return 1
    print(f'check_includes fixture: {len(EXPECTED)} forbidden includes reported, the allowed ones passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
