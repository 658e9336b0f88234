#!/usr/bin/env python3
"""Fails on engine-specific SQL in the code that reads price and management
databases: that code runs on SQLite files and on a PostgreSQL server alike, so
it writes only the layer's dialect (docs/database-layer.md, "The SQL
dialect"). Estimate files are SQLite only and are not checked.

Each string literal of the checked files is searched for the constructs one
engine has and the other lacks; a line may end with "// dialect: <reason>" to
be let through."""
import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
# The price and management database code; estimate files stay SQLite only.
CHECKED = ["common/databases", "common/register", "common/pricedb", "estimating/articles", "estimating/pricedbcommands",
           "management/core", "management/window"]
NOT_CHECKED = re.compile(r"(estimate_database|_test)\.(cpp|h)$")

FORBIDDEN = [
    (r"\browid\b|\boid\b|\bctid\b|\bxmin\b", "a row number of one engine"),
    (r"\bPRAGMA\b|\bsqlite_\w+|\bpg_\w+|\binformation_schema\b", "an engine's catalogue or settings"),
    (r"\bATTACH\b|\bDETACH\b|\bVACUUM\b|\bREINDEX\b|\bANALYZE\b", "an engine's maintenance (use the layer's operations)"),
    (r"\bINSERT\s+OR\b|\bREPLACE\s+INTO\b|\bON\s+CONFLICT\b|\bRETURNING\b", "an engine's upsert or returning clause"),
    (r"\bINSERT\s+INTO\s+\w+\s+(SELECT|VALUES)\b", "an INSERT that does not name its columns"),
    (r"\bI?LIKE\b|\bGLOB\b|\bREGEXP\b|\bSIMILAR\s+TO\b|~", "a pattern test of one engine (use jetLikeCondition)"),
    (r"\b(IFNULL|INSTR|PRINTF|STRFTIME|JULIANDAY|TOTAL|GROUP_CONCAT|STRING_AGG|NOW|ILIKE)\s*\(", "a function of one engine"),
    (r"::|\bSTRICT\b|\bAUTOINCREMENT\b|\bSERIAL\b|\bBEGIN\b|\bCOMMIT\b|\bSAVEPOINT\b", "an engine's syntax (types, transactions)"),
    (r"\bLIMIT\s+-1\b|\bLIMIT\s+\?\s*,|\bTOP\s+\d", "an engine's row limit"),
    (r"\$\d", "a numbered parameter (use ?)"),
]

STRING = re.compile(r'(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)?\(?\s*"((?:[^"\\\n]|\\.)*)"')
SQL_WORDS = re.compile(r"\b(SELECT|INSERT|UPDATE|DELETE|CREATE|DROP|ALTER|WHERE|FROM|PRAGMA|ATTACH|VACUUM|BEGIN)\b")


def check(path):
    problems = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        stripped = line.strip()
        if stripped.startswith("//") or "// dialect:" in line:
            continue
        for literal in STRING.findall(line):
            if not SQL_WORDS.search(literal) and not re.search(r"rowid|PRAGMA|sqlite_", literal):
                continue
            for pattern, why in FORBIDDEN:
                if re.search(pattern, literal, re.IGNORECASE if pattern.startswith(r"\b(") else 0):
                    problems.append(f"{path.relative_to(TOP)}:{number}: {why}: \"{literal}\"")
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if re.match(r'\s*#include\s+[<"](sqlite3|libpq-fe)\.h[>"]', line):
            problems.append(f"{path.relative_to(TOP)}:{number}: an engine's own interface (use platform/db)")
    return problems


def main():
    problems = []
    for folder in CHECKED:
        for path in sorted((TOP / folder).rglob("*")):
            if path.suffix in (".cpp", ".h") and not NOT_CHECKED.search(path.name):
                problems += check(path)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} engine-specific SQL construct(s) in price-database code; "
              "see docs/database-layer.md, 'The SQL dialect'", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
