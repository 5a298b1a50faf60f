#!/usr/bin/env bash
# Private PostgreSQL cluster for the module's tests and demo: a folder of its own, its
# socket in that folder, no TCP. The host's objects (kevra/db) go into the template
# database kevra_modelo, copied to kevra; tests copy the template once per test program.
#
#   tools/kevra-db.sh start [DIR]    create (if needed) and start; prints the SERVER NAME
#   tools/kevra-db.sh fresh [DIR]    remove what an interrupted run left in DIR, then start
#   tools/kevra-db.sh stop  [DIR]    stop and remove the folder
#   tools/kevra-db.sh reload [DIR]   reload kevra/db into a running cluster
#   tools/kevra-db.sh status [DIR]
#   tools/kevra-db.sh env   [DIR]    prints the variables the tests read
#
# DIR defaults to $KT_PGDIR, else /tmp/kt77013-pg. The login is "kevra" with the password
# $KT_PGSENHA (default "kevra").
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CMD="${1:-status}"
DIR="${2:-${KT_PGDIR:-/tmp/kt77013-pg}}"
SENHA="${KT_PGSENHA:-kevra}"
PGBIN="${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"
DATA="$DIR/data"

if [ "$(id -u)" = 0 ]; then
  as_pg() { runuser -u postgres -- "$@"; }
  DONO=postgres
else
  as_pg() { "$@"; }
  DONO="$(id -un)"
fi

psql_pg() { PGOPTIONS="-c client_min_messages=warning" as_pg "$PGBIN/psql" -h "$DIR" -d "${BANCO:-postgres}" -v ON_ERROR_STOP=1 -q -X "$@"; }

running() { [ -f "$DATA/postmaster.pid" ] && as_pg "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; }

load_schema() {
  psql_pg -c "DROP DATABASE IF EXISTS kevra WITH (FORCE)" >/dev/null
  psql_pg -c "UPDATE pg_database SET datistemplate = false WHERE datname = 'kevra_modelo'" >/dev/null
  psql_pg -c "DROP DATABASE IF EXISTS kevra_modelo WITH (FORCE)" >/dev/null
  psql_pg -c "CREATE DATABASE kevra_modelo" >/dev/null
  for f in "$ROOT"/kevra/db/*.sql; do
    BANCO=kevra_modelo psql_pg -f "$f" >/dev/null
  done
  psql_pg -c "UPDATE pg_database SET datistemplate = true WHERE datname = 'kevra_modelo'" >/dev/null
  psql_pg -c "CREATE DATABASE kevra TEMPLATE kevra_modelo OWNER kevra" >/dev/null
}

parar_e_remover() {
  if running; then
    as_pg "$PGBIN/pg_ctl" -D "$DATA" -m immediate -w stop >/dev/null || true
  fi
  rm -rf "$DIR"
}

case "$CMD" in
  fresh)
    # The tests' own cluster: never trust a folder left by a run that was cut short
    # (its template may be half loaded or older than kevra/db).
    parar_e_remover
    exec "$0" start "$DIR"
    ;;
  start)
    if ! running; then
      mkdir -p "$DIR"
      chown "$DONO" "$DIR" 2>/dev/null || true
      chmod 700 "$DIR"
      if [ ! -f "$DATA/PG_VERSION" ]; then
        as_pg "$PGBIN/initdb" -D "$DATA" -U postgres -E UTF8 --locale=C.UTF-8 -A peer >/dev/null
        cat >>"$DATA/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$DIR'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
CONF
        cat >"$DATA/pg_hba.conf" <<HBA
local all postgres peer
local all all scram-sha-256
HBA
        NOVO=1
      fi
      as_pg "$PGBIN/pg_ctl" -D "$DATA" -l "$DIR/server.log" -w -t 60 start >/dev/null
      if [ "${NOVO:-0}" = 1 ]; then
        psql_pg -c "CREATE ROLE kevra_user NOLOGIN" >/dev/null
        psql_pg -c "CREATE ROLE kevra LOGIN CREATEDB PASSWORD '$SENHA' IN ROLE kevra_user" >/dev/null
        load_schema
      fi
    fi
    echo "$DIR/kevra"
    ;;
  reload)
    load_schema
    ;;
  stop)
    parar_e_remover
    ;;
  status)
    if running; then echo "running: $DIR"; else echo "stopped: $DIR"; exit 1; fi
    ;;
  env)
    echo "KT_PGDIR=$DIR"
    echo "KT_PGSENHA=$SENHA"
    ;;
  *)
    echo "usage: $0 start|fresh|stop|reload|status|env [DIR]" >&2
    exit 2
    ;;
esac
