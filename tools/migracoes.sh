#!/usr/bin/env bash
# Brings a host's database to what this version of the module needs: applies the files of
# the migrations folder, in the order of their names, in one psql session as the owner of
# the host's objects. Installed as bin/M51872_KT77013_migracoes, beside the library:
#
#   M51872_KT77013_migracoes [-h SERVIDOR] [-p PORTA] [-U DONO] [-d BANCO]
#
# The connection is psql's: these options, or PGHOST, PGPORT, PGUSER, PGDATABASE and the
# password in PGPASSWORD or ~/.pgpass (psql asks for it once when it must); -d may be a
# connection string. Each file is one transaction, and a file applied before changes
# nothing when applied again, so the command may be run after every install. Before any
# file it refuses a database without the host's schema kevra_fin and a login that cannot
# act as that schema's owner; a file that fails leaves nothing of its own, and those before
# it stay applied.
#
# The files are read from ../share/M51872_KT77013/migracoes beside the installed command,
# or from kevra/db/migracoes of the checkout when run from tools/.
set -euo pipefail
NOME="M51872_KT77013_migracoes"
uso() { echo "uso: $NOME [-h SERVIDOR] [-p PORTA] [-U DONO] [-d BANCO]" >&2; exit 2; }

CONEXAO=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | -p | -U | -d)
      [ $# -ge 2 ] || uso
      CONEXAO+=("$1" "$2")
      shift 2
      ;;
    *) uso ;;
  esac
done

AQUI="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PASTA=""
for p in "$AQUI/../share/M51872_KT77013/migracoes" "$AQUI/../kevra/db/migracoes"; do
  if [ -d "$p" ]; then
    PASTA="$(cd "$p" && pwd)"
    break
  fi
done
[ -n "$PASTA" ] || { echo "$NOME: a pasta das migrações não está em $AQUI/../share/M51872_KT77013/migracoes" >&2; exit 1; }
command -v psql >/dev/null || { echo "$NOME: psql não foi encontrado (Debian: postgresql-client)" >&2; exit 1; }

ARQUIVOS=()
while IFS= read -r -d '' f; do
  ARQUIVOS+=("$f")
done < <(find "$PASTA" -maxdepth 1 -type f -name '*.sql' -print0 | LC_ALL=C sort -z)
[ ${#ARQUIVOS[@]} -gt 0 ] || { echo "$NOME: nenhuma migração em $PASTA" >&2; exit 1; }

# psql's own quoting of a file name: inside single quotes, a quote is written twice.
cita() { printf "'%s'" "${1//\'/\'\'}"; }

roteiro() {
  cat <<'SQL'
\set ON_ERROR_STOP 1
\set VERBOSITY terse
SET client_min_messages = warning;
DO $$
DECLARE
    dono oid;
BEGIN
    SELECT nspowner INTO dono FROM pg_namespace WHERE nspname = 'kevra_fin';
    IF dono IS NULL THEN
        RAISE EXCEPTION 'o banco "%" não tem o esquema kevra_fin: não é o banco de um host', current_database();
    END IF;
    IF NOT pg_has_role(current_user, dono, 'USAGE') THEN
        RAISE EXCEPTION 'o usuário "%" não é o dono dos objetos do host (o esquema kevra_fin é de "%"): conecte-se como o dono',
            current_user, pg_get_userbyid(dono);
    END IF;
END;
$$;
\echo M51872_KT77013_migracoes: banco :DBNAME, usuário :USER
SQL
  local f
  for f in "${ARQUIVOS[@]}"; do
    echo "\\i $(cita "$f")"
    echo "\\echo $NOME: aplicada $(cita "${f##*/}")"
  done
}

if ! roteiro | psql -X -q -v ON_ERROR_STOP=1 "${CONEXAO[@]}" -f -; then
  echo "$NOME: falhou; nada da migração que falhou ficou no banco, e as anteriores a ela, já aplicadas, não mudam ao aplicar de novo" >&2
  exit 1
fi
echo "$NOME: ${#ARQUIVOS[@]} migrações aplicadas"
