#!/usr/bin/env bash
# Builds the suite and starts the main estimating program on the default data
# folder. Arguments are handed to the program (an estimate to open).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
exec "${KZ_BUILD_DIR:-$top/build}/bin/KZ6" "$@"
