#!/usr/bin/env bash
# Fills the template database (kevra_modelo) of a private cluster that tools/kevra-db.sh
# started with a host of real size, for the benchmarks: 1,000,000 titles over five
# companies and nine accounts (four fifths of them written off by their receipts),
# 2,000,000 receipts and 200,000 remittance instructions not yet sent. Set-based
# statements, a few minutes; the databases copied from the template afterwards hold it.
#
#   tools/kevra-db.sh start /tmp/kt77013-bench
#   tools/kevra-grande.sh /tmp/kt77013-bench [DATABASE]
#
# With DATABASE (a plain name other than kevra_modelo) kevra_modelo stays as it is and the
# host goes into a template of that name copied from it, so that one cluster holds both
# (bench_vazia_grande compares the two).
#
# Keys: companies 801-804, accounts 801-804, titles 20000001-21000000, receipts
# 30000001-32000000, instructions 40000001-40200000: apart from
# the demo rows and from what the tests and benchmarks make. A template already filled is
# left as it is.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DIR="$(realpath -ms -- "${1:-${KT_PGDIR:-/tmp/kt77013-pg}}")"
PGBIN="${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"

if [ ! -f "$DIR/.kevra-db" ]; then
  echo "kevra-grande.sh: $DIR is no cluster of tools/kevra-db.sh" >&2
  exit 1
fi
if [ "$(id -u)" = 0 ]; then
  as_pg() { (cd / && runuser -u postgres -- "$@"); }
else
  as_pg() { (cd / && "$@"); }
fi
BANCO="${2:-kevra_modelo}"
if ! [[ "$BANCO" =~ ^[a-z_][a-z0-9_]*$ ]]; then
  echo "kevra-grande.sh: '$BANCO' is no plain database name" >&2
  exit 1
fi
psql_banco() {
  local banco="$1"
  shift
  PGOPTIONS="-c client_min_messages=warning" as_pg "$PGBIN/psql" -h "$DIR" -U postgres -d "$banco" \
    -v ON_ERROR_STOP=1 -q -X "$@"
}
psql_modelo() { psql_banco "$BANCO" "$@"; }

if [ "$BANCO" != kevra_modelo ] &&
  [ "$(psql_banco postgres -At -c "SELECT count(*) FROM pg_database WHERE datname = '$BANCO'")" = 0 ]; then
  psql_banco postgres -c "CREATE DATABASE $BANCO TEMPLATE kevra_modelo OWNER kevra" >/dev/null
  psql_banco postgres -c "UPDATE pg_database SET datistemplate = true WHERE datname = '$BANCO'" >/dev/null
fi

if [ "$(psql_modelo -At -c "SELECT count(*) FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = 21000000")" = 1 ]; then
  echo "kevra-grande.sh: $BANCO already filled"
  exit 0
fi

inicio=$(date +%s)
psql_modelo >/dev/null <<'SQL'
BEGIN;
-- Rows are made consistent here (receipts and the titles they write off, keys that exist):
-- the host's triggers and the key checks would run once a row.
SET LOCAL session_replication_role = replica;

-- Copies of a row of `tabela` (the one `onde` picks, alias o), one for each g of the series,
-- with the values `muda` (a jsonb of o and g) over its own; generated columns left to the table.
CREATE FUNCTION pg_temp.copia(tabela regclass, onde text, de bigint, ate bigint, muda text) RETURNS void
LANGUAGE plpgsql AS $f$
DECLARE
  colunas text;
  valores text;
BEGIN
  SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum), string_agg('r.' || quote_ident(attname), ', ' ORDER BY attnum)
    INTO colunas, valores
    FROM pg_attribute WHERE attrelid = tabela AND attnum > 0 AND NOT attisdropped AND attgenerated = '';
  EXECUTE format('INSERT INTO %s (%s) SELECT %s FROM %s o, generate_series(%s, %s) g,'
                 ' jsonb_populate_record(NULL::%s, to_jsonb(o) || %s) r WHERE %s',
                 tabela, colunas, valores, tabela, de, ate, tabela, muda, onde);
END $f$;

SELECT pg_temp.copia('kevra_fis.empresa', 'o.codigo_empresa = 1', 801, 804, $$jsonb_build_object('codigo_empresa', g)$$);
SELECT pg_temp.copia('kevra_fin.parametros', 'o.codigo_empresa = 1', 801, 804, $$jsonb_build_object('codigo_empresa', g)$$);
SELECT pg_temp.copia('kevra_fin.conta_corrente', 'o.sequencial_conta_corrente = 1', 801, 804,
                     $$jsonb_build_object('sequencial_conta_corrente', g, 'codigo_empresa', g, 'numero_conta', (90000 + g)::text)$$);

-- The accounts the titles are spread over: the demo company's five and one of each other company.
CREATE TEMP TABLE contas_grandes AS
SELECT row_number() OVER (ORDER BY c.sequencial_conta_corrente) - 1 AS n, c.sequencial_conta_corrente AS conta,
       c.codigo_empresa AS empresa, a.codigo_banco AS banco,
       (SELECT min(e.id_especie_cobranca) FROM kevra_fin.especie_cobranca e
         WHERE e.sequencial_conta_corrente IN (c.sequencial_conta_corrente, 1)) AS especie
  FROM kevra_fin.conta_corrente c JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia
 WHERE c.sequencial_conta_corrente IN (1, 2, 3, 4, 5, 801, 802, 803, 804);

-- Titles: g % 5 = 0 open, the others written off by their receipts.
INSERT INTO kevra_fin.titulo_receber SELECT r.*
  FROM kevra_fin.titulo_receber t, generate_series(1, 1000000) g
  JOIN contas_grandes k ON k.n = g % 9,
       jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t) || jsonb_build_object(
           'sequencial_titulo_receber', 20000000 + g, 'codigo_empresa', k.empresa, 'codigo_empresa_local', k.empresa,
           'numero_titulo', 'H' || g || '-01', 'codigo_cliente', 101 + g % 6, 'sequencial_conta_corrente', k.conta,
           'codigo_banco', k.banco, 'id_especie_cobranca', k.especie, 'numero_titulo_banco', lpad((20000000 + g)::text, 11, '0'),
           'valor', 100 + g % 5000, 'data_emissao', timestamp '2019-01-01' + (g % 2500) * interval '1 day',
           'data_vencimento', timestamp '2019-02-01' + (g % 2500) * interval '1 day',
           'data_baixa', CASE WHEN g % 5 = 0 THEN NULL ELSE timestamp '2019-02-03' + (g % 2500) * interval '1 day' END,
           'valor_recebido', CASE WHEN g % 5 = 0 THEN (100 + g % 5000) * 0.2 ELSE 100 + g % 5000 END,
           'sequencial_bordero', NULL)) r
 WHERE t.sequencial_titulo_receber = 1001;

-- Two receipts a title: halves of a written-off one, a tenth each of an open one.
INSERT INTO kevra_fin.recebimento_titulo (id_recebimento_titulo, sequencial_titulo_receber, codigo_tipo_baixa, data,
                                         valor_bruto, valor_liquido, acrescimo1, desconto1, usuario)
SELECT 30000000 + 2 * g - m, 20000000 + g, 1, timestamp '2019-02-03' + (g % 2500) * interval '1 day' - m * interval '10 days',
       v, v, 0, 0, 'kevra'
  FROM generate_series(1, 1000000) g, generate_series(0, 1) m,
       LATERAL (SELECT CASE WHEN g % 5 = 0 THEN (100 + g % 5000) * 0.1 ELSE (100 + g % 5000) * 0.5 END AS v) x;

-- Instructions of open titles not yet sent (the tests' set-up removes remittances it did not make).
INSERT INTO kevra_fin.instrucao_titulo SELECT r.*
  FROM kevra_fin.instrucao_titulo i, generate_series(1, 200000) g,
       jsonb_populate_record(NULL::kevra_fin.instrucao_titulo, to_jsonb(i) || jsonb_build_object(
           'sequencial_instrucao_receber', 40000000 + g, 'sequencial_titulo_receber', 20000000 + 5 * g,
           'sequencial_remessa', NULL, 'sequencial_bordero', NULL)) r
 WHERE i.sequencial_instrucao_receber = (SELECT min(sequencial_instrucao_receber) FROM kevra_fin.instrucao_titulo);
COMMIT;
SQL
psql_modelo -c "VACUUM ANALYZE"
echo "kevra-grande.sh: $BANCO filled in $(( $(date +%s) - inicio )) s ($(psql_modelo -At -c "SELECT pg_size_pretty(pg_database_size('$BANCO'))"))"
