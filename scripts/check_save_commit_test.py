#!/usr/bin/env python3
"""The save-commit checker's own test: a small tree written in a temporary
folder, with the ways a program commits a QSaveFile itself and the ways it may
not be taken for one; the checker must fail it naming exactly the former."""
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent

FILES = {
    # A local QSaveFile committed directly: refused.
    "common/list.cpp": """#include <QSaveFile>
bool write(const QString &path) {
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    return file.commit();
}
""",
    # Through the checked commit, a database transaction's commit, a line let
    # through with its reason: all allowed.
    "common/allowed.cpp": """#include <QSaveFile>
bool write(const QString &path, db::Transaction &transaction) {
    QSaveFile file(path);
    transaction.commit();
    return sys::commitChecked(file) && file.commit(); // commit: the checker's fixture
}
""",
    # A pointer and a smart pointer: refused.
    "platform/net/fetch.cpp": """#include <QSaveFile>
void finish(QSaveFile *answer, std::unique_ptr<QSaveFile> copy) {
    answer->commit();
    if (copy)
        copy
            ->commit();
    copy->commit();
}
""",
    # A member declared in the header, committed in the source: refused.
    "reports/window/writer.h": """class Writer { QSaveFile m_out; };
""",
    "reports/window/writer.cpp": """#include "writer.h"
void Writer::end() { m_out.commit(); }
""",
    # Test programs, benchmarks and the one place that commits are not checked.
    "common/list_test.cpp": """QSaveFile file(path); file.commit();
""",
    "bench/bench_list.cpp": """QSaveFile file(path); file.commit();
""",
    "platform/sys/durable_files.cpp": """bool commitChecked(QSaveFile &file) { return file.commit(); }
""",
}

EXPECTED = {
    "common/list.cpp:5",
    "platform/net/fetch.cpp:3",
    "platform/net/fetch.cpp:7",
    "reports/window/writer.cpp:2",
}


def main():
    with tempfile.TemporaryDirectory() as top:
        for name, text in FILES.items():
            path = pathlib.Path(top) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        run = subprocess.run([sys.executable, str(HERE / "check_save_commit.py"), top], capture_output=True, text=True)
        found = {":".join(line.split(":")[:2]) for line in run.stderr.splitlines() if line.strip()}
        # A commit split over two lines is not seen: the check is a help, not a proof.
        if run.returncode != 1 or found != EXPECTED:
            print(f"checker returned {run.returncode}; expected {sorted(EXPECTED)}, found {sorted(found)}",
                  file=sys.stderr)
            return 1
        clean = subprocess.run([sys.executable, str(HERE / "check_save_commit.py")], capture_output=True, text=True)
        if clean.returncode != 0:
            print("the suite itself commits a QSaveFile directly:\n" + clean.stderr, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
