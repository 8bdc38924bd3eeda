#!/usr/bin/env bash
# pg_cluster.sh start|stop|halt|resume DIR: a throwaway PostgreSQL cluster for
# the tests and benchmarks.
#   start  makes a cluster in DIR/data (initdb), listening only on a Unix
#          socket in DIR, and starts it; DIR/conninfo then holds the
#          conninfo text that reaches it.  With PG_CLUSTER_DURABLE=1 the
#          server syncs its commits as a production server does (for
#          benchmarks); otherwise nothing is synced.
#   stop   stops the cluster (fast) and removes DIR.
#   halt   stops the server (fast: every connection is ended), keeping DIR.
#   resume starts the halted server again.
# The server refuses to run as root: as root the cluster belongs to the
# unprivileged user "nobody".  Debian's binaries are used
# (/usr/lib/postgresql/<version>/bin, the newest version).
set -euo pipefail
action=${1:?start or stop}
dir=$(realpath -m "${2:?folder}")
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] || { echo "pg_cluster: no PostgreSQL server installed (/usr/lib/postgresql/*/bin)" >&2; exit 1; }
as=()
[ "$(id -u)" -ne 0 ] || as=(runuser -u nobody --)
# The programs run from a folder the unprivileged user may enter.
cd /

case $action in
start)
  [ ! -d "$dir/data" ] || "$0" stop "$dir"
  mkdir -p "$dir"
  [ ${#as[@]} -eq 0 ] || chown nobody "$dir"
  "${as[@]}" "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C -N >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  options="-k $dir -c listen_addresses='' -c max_connections=200"
  # Nothing here must survive a crash: no syncs (unless asked for).
  [ "${PG_CLUSTER_DURABLE:-0}" = 1 ] || options+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  echo "$options" >"$dir/options"
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$options" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  echo "host=$dir dbname=postgres user=postgres" >"$dir/conninfo"
  ;;
stop)
  if [ -d "$dir/data" ]; then "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  ;;
halt)
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
resume)
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$(cat "$dir/options")" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  ;;
*) echo "pg_cluster: start, stop, halt or resume" >&2; exit 2 ;;
esac
