#!/usr/bin/env bash
# Private PostgreSQL cluster for the module's tests and demo: a folder of its own, its
# socket in that folder, no TCP. The host's objects (kevra/db) go into the template
# database kevra_modelo, copied to kevra; tests copy the template once per test program.
#
#   tools/kevra-db.sh start [DIR]    create (if needed) and start; prints the SERVER NAME
#   tools/kevra-db.sh fresh [DIR]    remove what an interrupted run left in DIR, then start
#   tools/kevra-db.sh stop  [DIR]    stop and remove the folder (only one this tool made)
#   tools/kevra-db.sh halt  [DIR]    stop the server and keep the folder (start starts it again)
#   tools/kevra-db.sh reload [DIR]   reload kevra/db into a running cluster
#   tools/kevra-db.sh status [DIR]
#   tools/kevra-db.sh env   [DIR]    prints the variables the tests read
#
# DIR defaults to $KT_PGDIR, else /tmp/kt77013-pg. The login is "kevra" with the password
# $KT_PGSENHA (default "kevra"). $KT_PG_SHARED_BUFFERS (a size such as 1GB) sets the
# server's buffer cache of a cluster created now (PostgreSQL's default otherwise). A folder this tool made holds its marker file
# (.kevra-db); a folder without it is never reused, changed or removed.
#
# Run as root, the server runs as "postgres": that user needs the cluster's folder and to
# enter every folder above it. Its commands start from "/" and the SQL files are read by the
# invoking user, so the checkout may sit in a folder "postgres" cannot enter.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CMD="${1:-status}"
DIR="$(realpath -ms -- "${2:-${KT_PGDIR:-/tmp/kt77013-pg}}")"
SENHA="${KT_PGSENHA:-kevra}"
BUFFERS="${KT_PG_SHARED_BUFFERS:-}"
if [ -n "$BUFFERS" ] && ! [[ "$BUFFERS" =~ ^[0-9]+(kB|MB|GB)$ ]]; then
  echo "kevra-db.sh: KT_PG_SHARED_BUFFERS '$BUFFERS' is no size (e.g. 512MB, 1GB)" >&2
  exit 1
fi
PGBIN="${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"
DATA="$DIR/data"
MARCA="$DIR/.kevra-db"

if [ "$(id -u)" = 0 ]; then
  as_pg() { (cd / && runuser -u postgres -- "$@"); }
  DONO=postgres
else
  as_pg() { (cd / && "$@"); }
  DONO="$(id -un)"
fi

# True when DIR is a folder this tool made: its marker, and nothing but what the tool
# and the server put there.
nosso() {
  [ -d "$DIR" ] && [ ! -L "$DIR" ] && [ -f "$MARCA" ] || return 1
  local f
  for f in "$DIR"/* "$DIR"/.[!.]*; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    case "${f##*/}" in
      .kevra-db | data | server.log | .s.PGSQL.* ) ;;
      *) return 1 ;;
    esac
  done
}

recusa() {
  echo "kevra-db.sh: $DIR was not made by this tool (no $MARCA, or other files in it): $1" >&2
  exit 1
}

psql_pg() { PGOPTIONS="-c client_min_messages=warning" as_pg "$PGBIN/psql" -h "$DIR" -d "${BANCO:-postgres}" -v ON_ERROR_STOP=1 -q -X "$@"; }

running() { [ -f "$DATA/postmaster.pid" ] && as_pg "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; }

load_schema() {
  psql_pg -c "DROP DATABASE IF EXISTS kevra WITH (FORCE)" >/dev/null
  psql_pg -c "UPDATE pg_database SET datistemplate = false WHERE datname = 'kevra_modelo'" >/dev/null
  psql_pg -c "DROP DATABASE IF EXISTS kevra_modelo WITH (FORCE)" >/dev/null
  psql_pg -c "CREATE DATABASE kevra_modelo" >/dev/null
  local f
  for f in "$ROOT"/kevra/db/*.sql; do
    if ! BANCO=kevra_modelo psql_pg -f - <"$f" >/dev/null; then
      echo "kevra-db.sh: loading $f failed" >&2
      exit 1
    fi
  done
  psql_pg -c "UPDATE pg_database SET datistemplate = true WHERE datname = 'kevra_modelo'" >/dev/null
  psql_pg -c "CREATE DATABASE kevra TEMPLATE kevra_modelo OWNER kevra" >/dev/null
}

parar_e_remover() {
  [ -e "$DIR" ] || [ -L "$DIR" ] || return 0
  nosso || recusa "nothing removed"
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
      if [ -e "$DIR" ] || [ -L "$DIR" ]; then
        # An empty folder may be taken; anything else must be ours.
        if [ -d "$DIR" ] && [ ! -L "$DIR" ] && [ -z "$(ls -A "$DIR")" ]; then
          : >"$MARCA"
        fi
        nosso || recusa "not used"
      else
        mkdir -p "$DIR"
        : >"$MARCA"
      fi
      chown "$DONO" "$DIR" 2>/dev/null || true
      chmod 700 "$DIR"
      if ! as_pg test -w "$DIR"; then
        echo "kevra-db.sh: user $DONO cannot enter $DIR: choose a folder whose parents it can reach (e.g. under /tmp)" >&2
        exit 1
      fi
      if [ ! -f "$DATA/PG_VERSION" ]; then
        as_pg "$PGBIN/initdb" -D "$DATA" -U postgres -E UTF8 --locale=C.UTF-8 -A peer --no-sync >/dev/null
        cat >>"$DATA/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$DIR'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
CONF
        if [ -n "$BUFFERS" ]; then
          echo "shared_buffers = $BUFFERS" >>"$DATA/postgresql.conf"
        fi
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
    nosso || recusa "not reloaded"
    load_schema
    ;;
  stop)
    parar_e_remover
    ;;
  halt)
    # As an administrator stops the server: sessions are told and ended, the data stays.
    nosso || recusa "not stopped"
    if running; then
      as_pg "$PGBIN/pg_ctl" -D "$DATA" -m fast -w -t 60 stop >/dev/null
    fi
    ;;
  status)
    if running; then echo "running: $DIR"; else echo "stopped: $DIR"; exit 1; fi
    ;;
  env)
    echo "KT_PGDIR=$DIR"
    echo "KT_PGSENHA=$SENHA"
    ;;
  *)
    echo "usage: $0 start|fresh|stop|halt|reload|status|env [DIR]" >&2
    exit 2
    ;;
esac
