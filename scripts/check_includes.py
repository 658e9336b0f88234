#!/usr/bin/env python3
"""Checks that the libraries of the suite include each other only downwards.

The folders of estimating/: the allowed folder-to-folder includes are the
libraries' own link lists in estimating/CMakeLists.txt: a line
`kz_estimating_folder(NAME BELOW...)` lets folder NAME include the folders
BELOW (and itself). Every `#include "estimating/FOLDER/..."` of a production
file that its folder's line does not allow fails the run, and so does a
circle in the table.

The libraries below the programs: the lines `kz_common_library(FOLDER
[BELOW...] [CORE_ONLY])` of common/CMakeLists.txt. A file of common/ belongs to
the deepest library folder that holds it; it may include its own library and
those BELOW, never `estimating/`. A CORE_ONLY library includes no Qt Gui,
Widgets or PrintSupport header (<QtWidgets/...> or a class header such as
<QDialog>). So the price databases (common/pricedb, Qt Core) include neither
a widget nor their windows (common/pricedb/windows), and neither includes the
estimating program: what the windows need of an estimate they ask through
their EstimateLink. The companion programs (reports/, management/, conversion/,
maintenance/, followup/, download/, pricelibrary/, toolbox/, when they exist) never include
`estimating/`; the report engine (reports/engine/), the conversion core (conversion/core/), the
management core (management/core/), the maintenance core (maintenance/core/), the
download core (download/core/) and the price-library core (pricelibrary/core/) include neither their program's window part nor a
screen header.

Tests (`*_test.cpp`, `*_test_support.h`) sit above every folder and are not
checked. The tree checked is the repository, or the folder given as the first
argument (the checker's own fixture).
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EST = os.path.join(ROOT, 'estimating')
COMPANIONS = ('reports', 'management', 'conversion', 'maintenance', 'followup', 'download', 'pricelibrary',
              'toolbox')
INCLUDE = re.compile(r'\s*#\s*include\s+(["<])([^">]+)[">]')
# The parts of the companion programs tested without any window, and the
# window part each lies below.
SCREENLESS_PARTS = (('reports/engine/', 'reports/window/'), ('conversion/core/', 'conversion/window/'),
                    ('management/core/', 'management/window/'), ('followup/core/', 'followup/window/'),
                    ('maintenance/core/', 'maintenance/window/'), ('download/core/', 'download/window/'),
                    ('pricelibrary/core/', 'pricelibrary/window/'))
SCREEN_HEADER = re.compile(r'^(QWidget|QtWidgets/.*|QtGui/.*)$')
# A Qt class header (<QDialog>) of a screen module: found in the installed Qt
# headers, or one of the usual ones when Qt is not where it is looked for.
QT_INCLUDE_ROOTS = ('/usr/include/x86_64-linux-gnu/qt6', '/usr/include/aarch64-linux-gnu/qt6', '/usr/include/qt6')
SCREEN_MODULES = ('QtGui', 'QtWidgets', 'QtPrintSupport')
USUAL_SCREEN_CLASSES = {
    'QApplication', 'QGuiApplication', 'QDialog', 'QLabel', 'QPushButton', 'QMessageBox', 'QMainWindow',
    'QTableWidget', 'QTreeWidget', 'QLineEdit', 'QComboBox', 'QCheckBox', 'QColor', 'QFont', 'QIcon', 'QImage',
    'QPixmap', 'QPainter', 'QClipboard', 'QKeyEvent', 'QPrinter',
}


def is_screen_header(target):
    """An include of Qt Gui, Widgets or PrintSupport."""
    if SCREEN_HEADER.match(target) or target.startswith('QtPrintSupport/'):
        return True
    if '/' in target or not re.match(r'^Q[A-Z]\w*$', target):
        return False
    if target in USUAL_SCREEN_CLASSES:
        return True
    return any(os.path.isfile(os.path.join(root, module, target))
               for root in QT_INCLUDE_ROOTS for module in SCREEN_MODULES)


def is_test(name):
    return name.endswith(('_test.cpp', '_test_support.h'))


def includes_of(path):
    with open(path, encoding='utf-8') as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), match.group(2)


def production_files(folder):
    for top, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(('.h', '.cpp')) and not is_test(name):
                yield os.path.join(top, name)


def read_library_table():
    table = {}
    path = os.path.join(ROOT, 'common', 'CMakeLists.txt')
    if not os.path.exists(path):
        return table
    text = open(path, encoding='utf-8').read()
    for match in re.finditer(r'^\s*kz_common_library\(([^)]*)\)', text, re.M):
        words = match.group(1).split()
        name, rest = words[0], words[1:]
        core_only = 'CORE_ONLY' in rest
        rest = [word for word in rest if word != 'CORE_ONLY']
        below = rest[rest.index('BELOW') + 1:] if 'BELOW' in rest else []
        table[name] = (set(below), core_only)
    return table


def library_of(relative, table):
    """The deepest library folder of the table that holds `relative` (a path with /)."""
    best = None
    for name in table:
        if relative.startswith(name + '/') and (best is None or len(name) > len(best)):
            best = name
    return best


def check_libraries(errors):
    table = read_library_table()
    common = os.path.join(ROOT, 'common')
    if table and os.path.isdir(common):
        for path in production_files(common):
            relative = os.path.relpath(path, ROOT).replace(os.sep, '/')
            library = library_of(relative, table)
            if library is None:
                errors.append(f'{relative}: in no library of common/CMakeLists.txt')
                continue
            below, core_only = table[library]
            for number, quote, target in includes_of(path):
                where = f'{relative}:{number}'
                if quote == '<':
                    if core_only and is_screen_header(target):
                        errors.append(f'{where}: includes <{target}>, but {library}/ is Qt Core only')
                    continue
                if target.startswith('estimating/'):
                    errors.append(f'{where}: includes {target}: {library}/ lies below the programs')
                    continue
                if not target.startswith('common/'):
                    continue
                owner = library_of(target, table)
                if owner is not None and owner != library and owner not in below:
                    errors.append(f'{where}: includes {owner}/, which {library}/ may not include')
    for companion in COMPANIONS:
        folder = os.path.join(ROOT, companion)
        if not os.path.isdir(folder):
            continue
        for path in production_files(folder):
            relative = os.path.relpath(path, ROOT).replace(os.sep, '/')
            for number, quote, target in includes_of(path):
                if quote == '"' and target.startswith('estimating/'):
                    errors.append(f'{relative}:{number}: includes {target}: '
                                  f'a companion program links the libraries below the programs only')
                # The screenless part of a program lies below its window.
                for lower, window in SCREENLESS_PARTS:
                    if not relative.startswith(lower):
                        continue
                    if quote == '"' and target.startswith(window):
                        errors.append(f'{relative}:{number}: includes {target}: '
                                      f'{lower} lies below {window}')
                    if SCREEN_HEADER.match(target) or target.startswith(('QtWidgets', 'QtGui', 'common/ui/')):
                        errors.append(f'{relative}:{number}: includes {target}: '
                                      f'{lower} needs no screen')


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
    global ROOT, EST
    if len(sys.argv) > 1:
        ROOT = os.path.abspath(sys.argv[1])
        EST = os.path.join(ROOT, 'estimating')
    table = read_table()
    errors = []
    circle = find_circle(table)
    if circle:
        errors.append('circle in the table: ' + ' -> '.join(circle))
    for folder in sorted(os.listdir(EST)) if os.path.isdir(EST) else []:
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
    check_libraries(errors)
    for error in errors:
        print(error, file=sys.stderr)
    if errors:
        print(f'{len(errors)} include(s) against the folders\' order (see docs/ARCHITECTURE.md)', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
