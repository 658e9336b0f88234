#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, run and test, when they
# are missing. Idempotent: a machine that has them all is left alone. Extra
# package names given as arguments are installed too (scripts/fuzz.sh asks
# for clang and its libFuzzer runtime).
set -euo pipefail

packages=(
    cmake ninja-build g++ ccache pkg-config
    qt6-base-dev libgl-dev
    libsqlite3-dev libpq-dev libzip-dev zlib1g-dev libcurl4-openssl-dev libxml2-dev
    libxlsxwriter-dev liborcus-dev libfreexl-dev
    pxlib-dev mdbtools-dev unixodbc-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    poppler-utils
    qt6-translations-l10n
    breeze-icon-theme libqt6svg6
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
# sudo starts apt-get with a clean environment: the front end that asks no
# question is handed over on its command line.
if [ "$(id -u)" -eq 0 ]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
else
    as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
