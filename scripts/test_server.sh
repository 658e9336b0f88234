#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests of the database layer's server
# engine, in a temporary folder, listening on 127.0.0.1 only, on a free port.
#
#   scripts/test_server.sh start <folder>   prints the server location
#                                           ("postgresql://127.0.0.1:<port>")
#   scripts/test_server.sh stop <folder>    stops it (the folder stays)
#   scripts/test_server.sh resume <folder>  starts it again on its port
#
# The tests connect as the role "kz_test" (PGUSER), trusted on that address
# only. initdb refuses to run as root: as root, the server runs as the
# "postgres" user of Debian's package. Exits non-zero, saying why, when no
# server can be started: the tests that need one then report themselves
# skipped.
set -euo pipefail
action=${1:?start or stop}
folder=${2:?folder}

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "test_server: no PostgreSQL server installed" >&2
    exit 1
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    if ! id postgres > /dev/null 2>&1; then
        echo "test_server: running as root and no postgres user to run the server" >&2
        exit 1
    fi
    as_owner=(runuser -u postgres --)
fi

case "$action" in
start)
    mkdir -p "$folder"
    [ ${#as_owner[@]} -eq 0 ] || chown postgres "$folder"
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    echo "$port" > "$folder/port"
    "${as_owner[@]}" "$bin/initdb" -D "$folder/data" -U kz_test --auth=trust -E UTF8 --locale=C.UTF-8 > "$folder/initdb.log" 2>&1 \
        || { cat "$folder/initdb.log" >&2; exit 1; }
    "$0" resume "$folder"
    echo "postgresql://127.0.0.1:$port"
    ;;
resume)
    port=$(cat "$folder/port")
    "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
        -o "-p $port -k $folder -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start > /dev/null || { cat "$folder/server.log" >&2; exit 1; }
    ;;
stop)
    if [ -f "$folder/data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w stop > /dev/null || true
    fi
    ;;
*)
    echo "test_server: start or stop" >&2
    exit 2
    ;;
esac
