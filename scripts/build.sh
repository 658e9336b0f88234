#!/usr/bin/env bash
# Installs what is missing, then configures and builds the whole tree in build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=${KZ_BUILD_DIR:-$top/build}
# The folder is configured again when packages were installed since it was
# last configured (scripts/test.sh installs the LibreOffice SDK after
# scripts/run.sh built the tree without it, and the spreadsheet extension is
# packed only when its tools are there); otherwise a start pays nothing.
stamp=$build/.configured
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    touch "$stamp"
elif [ ! -f "$stamp" ] || [ /var/lib/dpkg/status -nt "$stamp" ]; then
    cmake -S "$top" -B "$build" > /dev/null
    touch "$stamp"
fi
cmake --build "$build" -j "$(nproc)"
