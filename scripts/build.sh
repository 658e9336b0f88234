#!/usr/bin/env bash
# Installs what is missing, then configures and builds the whole tree in build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=${KZ_BUILD_DIR:-$top/build}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
else
    # Configured again, so that what was installed since it was first
    # configured is found: scripts/test.sh installs the LibreOffice SDK after
    # scripts/run.sh built the tree without it, and the spreadsheet
    # extension is packed only when its tools are there. Nothing is rebuilt
    # that did not change.
    cmake -S "$top" -B "$build" > /dev/null
fi
cmake --build "$build" -j "$(nproc)"
