#!/usr/bin/env bash
# Builds the suite and runs every test, headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "${KZ_BUILD_DIR:-$top/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
