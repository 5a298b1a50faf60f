#!/usr/bin/env bash
# A CTest entry of a whole suite (unit and service programs) whose cases skip is reported as
# skipped, not as passed; a suite that runs is reported as passed. The TLS suite of the
# service's tests skips without openssl: here the program gets no PATH to find it.
#
#   tests/tools/suites_puladas_test.sh BUILD
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
PROGRAMA="$BUILD/bin/boleto_service_tests"
[ -x "$PROGRAMA" ] || { echo "FALHOU: $PROGRAMA não existe"; exit 1; }
TEMP="$(mktemp -d)"
trap 'rm -rf "$TEMP"' EXIT
# The entries as the build's own listing makes them, for this program alone.
cat >"$TEMP/CTestTestfile.cmake" <<FIM
set(KT_PROGRAMA [==[$PROGRAMA]==])
set(KT_PREFIXO [==[t.]==])
set(KT_AMBIENTE [==[PATH=/nenhuma;QT_QPA_PLATFORM=offscreen;KT77013_CONFIG=$BUILD/lib/M51872_KT77013.ini;KT77013_LOG_ARQUIVO=$TEMP/log]==])
set(KT_TEMPO_LIMITE 300)
include([==[$ROOT/cmake/casos_por_suite.cmake]==])
FIM
SAIDA="$(cd "$TEMP" && ctest -R '^t\.(ClienteServicoTLS|PlugBoletoProtocolo)$' 2>&1)"
FALHAS=0
falha() { echo "FALHOU: $*"; FALHAS=$((FALHAS + 1)); }
grep -Eq 't\.ClienteServicoTLS \.+\**Skipped' <<<"$SAIDA" || falha "a suite pulada não foi dada como pulada"
grep -Eq 't\.PlugBoletoProtocolo \.+ +Passed' <<<"$SAIDA" || falha "a suite que roda não foi dada como aprovada"
[ "$FALHAS" -eq 0 ] || { echo "$SAIDA"; exit 1; }
echo "suites puladas: dadas como puladas"
