#!/usr/bin/env bash
# tools/kevra-db.sh: it removes, reuses or changes only folders it made, and it works from a
# checkout in a folder the database user cannot enter.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
FALHAS=0
falha() { echo "FALHOU: $*"; FALHAS=$((FALHAS + 1)); }

LUGAR="$(mktemp -d /tmp/kt77013-ferramenta.XXXXXX)"
chmod 755 "$LUGAR"
CHECKOUT="$(mktemp -d)"   # mode 700, as mktemp makes it
trap 'rm -rf "$LUGAR" "$CHECKOUT"' EXIT

# A folder of someone else's: refused with a message, left as it was.
recusa() {
  local comando="$1" pasta="$2" saida
  saida="$("$ROOT/tools/kevra-db.sh" "$comando" "$pasta" 2>&1)"
  local rc=$?
  [ $rc -ne 0 ] || falha "$comando $pasta: exit 0"
  case "$saida" in *"was not made by this tool"*) ;; *) falha "$comando $pasta: message '$saida'" ;; esac
}
mkdir "$LUGAR/notas" && echo "não apagar" >"$LUGAR/notas/notas.txt"
for comando in stop fresh start reload; do
  recusa "$comando" "$LUGAR/notas"
  [ "$(cat "$LUGAR/notas/notas.txt" 2>/dev/null)" = "não apagar" ] || falha "$comando removed the notes"
  [ ! -e "$LUGAR/notas/.kevra-db" ] || falha "$comando marked the folder"
  [ "$(stat -c %U:%a "$LUGAR/notas")" = "$(id -un):755" ] || falha "$comando changed the folder's owner or mode"
done
# The marker alone does not make a folder ours when it holds something else.
mkdir "$LUGAR/marcada" && : >"$LUGAR/marcada/.kevra-db" && echo x >"$LUGAR/marcada/outro.txt"
recusa stop "$LUGAR/marcada"
[ -f "$LUGAR/marcada/outro.txt" ] || falha "stop removed a marked folder holding another file"
# A link to a folder is not followed.
mkdir "$LUGAR/alvo" && : >"$LUGAR/alvo/.kevra-db" && ln -s "$LUGAR/alvo" "$LUGAR/link"
recusa stop "$LUGAR/link"
[ -f "$LUGAR/alvo/.kevra-db" ] || falha "stop followed a link"
# A folder that does not exist: nothing to stop.
"$ROOT/tools/kevra-db.sh" stop "$LUGAR/nenhuma" || falha "stop of a missing folder failed"

# From a checkout in a mode-700 folder, run from inside it: start, use, stop.
mkdir -p "$CHECKOUT/kevra"
cp -r "$ROOT/tools" "$CHECKOUT/"
cp -r "$ROOT/kevra/db" "$CHECKOUT/kevra/"
CLUSTER="$LUGAR/cluster"
# A buffer size that is no size is refused before anything is made.
saida="$(KT_PG_SHARED_BUFFERS="1GB'; listen_addresses='*" "$ROOT/tools/kevra-db.sh" start "$CLUSTER" 2>&1)" &&
  falha "a buffer size with a setting in it was taken"
case "$saida" in *"is no size"*) ;; *) falha "buffer size refused with '$saida'" ;; esac
[ ! -e "$CLUSTER" ] || falha "a refused start made the folder"
if servidor="$(cd "$CHECKOUT" && KT_PG_SHARED_BUFFERS=64MB tools/kevra-db.sh start "$CLUSTER" 2>&1)"; then
  [ "$servidor" = "$CLUSTER/kevra" ] || falha "start printed '$servidor'"
  b="$(PGPASSWORD="${KT_PGSENHA:-kevra}" psql -X -h "$CLUSTER" -U kevra -d kevra -Atc "SHOW shared_buffers" 2>&1)"
  [ "$b" = "64MB" ] || falha "shared_buffers is '$b', not the 64MB asked"
  n="$(PGPASSWORD="${KT_PGSENHA:-kevra}" psql -X -h "$CLUSTER" -U kevra -d kevra -Atc "SELECT count(*) FROM kevra_fin.retorno" 2>&1)"
  [ "${n:-0}" -gt 0 ] 2>/dev/null || falha "the demo data is not there: $n"
  # halt stops the server and keeps the data; start starts it again on the same data.
  (cd "$CHECKOUT" && tools/kevra-db.sh halt "$CLUSTER") || falha "halt failed"
  ! "$ROOT/tools/kevra-db.sh" status "$CLUSTER" >/dev/null 2>&1 || falha "halt left the server running"
  PGPASSWORD="${KT_PGSENHA:-kevra}" psql -X -h "$CLUSTER" -U kevra -d kevra -Atc "CREATE TABLE kt_marca ()" >/dev/null 2>&1 &&
    falha "halted, the server still answered"
  [ "$(cd "$CHECKOUT" && tools/kevra-db.sh start "$CLUSTER" 2>&1)" = "$CLUSTER/kevra" ] || falha "start after halt"
  m="$(PGPASSWORD="${KT_PGSENHA:-kevra}" psql -X -h "$CLUSTER" -U kevra -d kevra -Atc "SELECT count(*) FROM kevra_fin.retorno" 2>&1)"
  [ "$m" = "$n" ] || falha "after halt and start the data is not the same: $m, was $n"
else
  falha "start from a mode-700 checkout: $servidor"
fi
(cd "$CHECKOUT" && tools/kevra-db.sh stop "$CLUSTER") || falha "stop of its own cluster failed"
[ ! -e "$CLUSTER" ] || falha "stop left $CLUSTER"

[ $FALHAS -eq 0 ] && echo "ok" || exit 1
