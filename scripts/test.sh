#!/usr/bin/env bash
# Builds the suite and runs every test, headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# LibreOffice Calc only serves the tests: they compare what it computes from the
# Excel files the suite writes.
"$top/scripts/setup.sh" libreoffice-calc-nogui
# The folders of the estimating program include each other only downwards.
python3 "$top/scripts/check_includes.py"
"$top/scripts/build.sh"
# The tree also configures without its tests (a program-only build).
without_tests=$(mktemp -d)
trap 'rm -rf "$without_tests"' EXIT
cmake -S "$top" -B "$without_tests" -G Ninja -DKZ_BUILD_TESTS=OFF -DKZ_BUILD_BENCHMARKS=OFF > /dev/null
export QT_QPA_PLATFORM=offscreen
cd "${KZ_BUILD_DIR:-$top/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
