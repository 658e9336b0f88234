#!/usr/bin/env bash
# Builds the suite and runs every test, headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# LibreOffice Calc only serves the tests: they compare what it computes from the
# Excel files the suite writes; the PostgreSQL server, the database layer's
# tests on a server; pyftpdlib, the FTP server the download tests start; the
# SQLite ODBC driver, the data source the table reader's tests read. The
# spreadsheet extension is packed with the LibreOffice SDK and tested in Calc
# through Python-UNO and the office's Python script provider.
"$top/scripts/setup.sh" libreoffice-calc-nogui postgresql python3-pyftpdlib libsqliteodbc \
    libreoffice-dev libreoffice-script-provider-python python3-uno
# The folders of the estimating program include each other only downwards.
python3 "$top/scripts/check_includes.py"
# The checker itself, on a fixture tree of allowed and forbidden includes.
python3 "$top/scripts/check_includes_test.py"
# Price-database code writes only the SQL both database engines accept.
python3 "$top/scripts/check_sql_dialect.py"
# Files written beside and renamed go through the checked commit, which refuses
# a file a full disk cut short; the checker and its own test.
python3 "$top/scripts/check_save_commit.py"
python3 "$top/scripts/check_save_commit_test.py"
"$top/scripts/build.sh"
# The tree also configures without its tests (a program-only build).
without_tests=$(mktemp -d)
# One throwaway PostgreSQL server for the whole run (127.0.0.1, a free port),
# stopped afterwards; without it the server tests report themselves skipped.
server_dir=$(mktemp -d)
chmod 755 "$server_dir"
cleanup() {
    "$top/scripts/test_server.sh" stop "$server_dir/server" || true
    rm -rf "$without_tests" "$server_dir"
}
trap cleanup EXIT
cmake -S "$top" -B "$without_tests" -G Ninja -DKZ_BUILD_TESTS=OFF -DKZ_BUILD_BENCHMARKS=OFF > /dev/null
if location=$("$top/scripts/test_server.sh" start "$server_dir/server"); then
    export KZ_TEST_SERVER="$location" KZ_TEST_SERVER_DIR="$server_dir/server" PGUSER=kz_test
else
    echo "No PostgreSQL test server: the server engine's tests are skipped." >&2
fi
export QT_QPA_PLATFORM=offscreen
cd "${KZ_BUILD_DIR:-$top/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
