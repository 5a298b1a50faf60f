#!/usr/bin/env bash
# Installs a build folder into a prefix and runs what was installed, as a host would:
#
#   tools/instalacao_teste.sh BUILD PREFIX
#
# BUILD is a configured and built folder (tools/configura.sh), PREFIX an empty or missing
# folder (removed first when it holds only an earlier install of this script). It checks
# the installed files (the versioned library and its links, the settings in etc/, the
# header, the host stand-in, the database migrations and the command that applies them),
# that the library is stripped and its debug information kept in a file of its own under
# lib/debug/.build-id/, named by its debug link; starts a private cluster of its own, applies
# the installed migrations twice to a fresh host database (the ledger of posted payments is
# made once, the second run changes nothing, a login that is not the owner is refused before
# anything), runs the installed host
# with --sem-janela (the module it loads and the settings it reads must be the installed
# ones), builds a small C++ host from the installed header alone that must survive a wrong
# password and report it (a C compiler must refuse the header), checks that the installed
# settings hold every key the README lists, then runs the README's example of the demo
# boleto service and of the demo return (the checkout must stay as it was), and removes the
# cluster. Exits non-zero at the first fault.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 2 ] || { echo "uso: $0 PASTA_DO_BUILD PREFIXO" >&2; exit 2; }
BUILD="$(realpath -e -- "$1")"
PREFIX="$(realpath -m -- "$2")"
falha() { echo "instalacao_teste: $*" >&2; exit 1; }

if [ -e "$PREFIX" ]; then
  if [ -f "$PREFIX/.instalacao_teste" ]; then
    rm -rf -- "$PREFIX"
  elif [ -n "$(ls -A -- "$PREFIX")" ]; then
    falha "$PREFIX não está vazio"
  fi
fi
mkdir -p "$PREFIX"
touch "$PREFIX/.instalacao_teste"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

LIB="$PREFIX/lib/libM51872_KT77013.so"
[ -f "$(realpath -e "$LIB" 2>/dev/null || true)" ] || falha "$LIB não foi instalada"
VERSAO="$(readlink -f "$LIB")"
case "$VERSAO" in */libM51872_KT77013.so.[0-9]*.[0-9]*.[0-9]*) ;; *) falha "nome sem versão: $VERSAO" ;; esac
[ -L "$LIB" ] || falha "$LIB deveria ser um link para $VERSAO"
for f in etc/M51872_KT77013.ini include/M51872_KT77013.h bin/kevra_host; do
  [ -f "$PREFIX/$f" ] || falha "$PREFIX/$f não foi instalado"
done
cmp -s "$ROOT/config/M51872_KT77013.ini" "$PREFIX/etc/M51872_KT77013.ini" || falha "etc/M51872_KT77013.ini difere de config/"

# The library stripped; its debug information in a file of its own where Debian keeps it,
# named by the library's build id and by its debug link (gdb, when here, reads it there).
SECOES="$(readelf -S -W "$VERSAO")"
if grep -qE '[ ]\.(debug_[a-z_]+|symtab)[ ]' <<<"$SECOES"; then
  falha "$VERSAO não foi despojada: $(grep -oE '\.(debug_[a-z_]+|symtab)' <<<"$SECOES" | tr '\n' ' ')"
fi
ID="$(readelf -n "$VERSAO" | sed -n 's/^ *Build ID: *//p')"
[ -n "$ID" ] || falha "$VERSAO não tem build id"
DEPURACAO="$PREFIX/lib/debug/.build-id/${ID:0:2}/${ID:2}.debug"
[ -f "$DEPURACAO" ] || falha "a informação de depuração de $VERSAO não está em $DEPURACAO"
readelf -S -W "$DEPURACAO" | grep -q '[ ]\.debug_info[ ]' || falha "$DEPURACAO não tem a informação de depuração"
ELO="$(readelf --string-dump=.gnu_debuglink "$VERSAO" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p')"
[ "$ELO" = "${ID:2}.debug" ] || falha "o link de depuração de $VERSAO é '$ELO', não ${ID:2}.debug"
if command -v gdb >/dev/null; then
  gdb -batch -nx -ex "set debug-file-directory $PREFIX/lib/debug" -ex "file $VERSAO" -ex "info line DBSyncXE" 2>&1 |
    grep -q '^Line [0-9]* of ".*inicializacao\.cpp"' || falha "o gdb não achou a depuração de $VERSAO em $PREFIX/lib/debug"
fi
echo "instalacao_teste: biblioteca despojada ($(du -h "$VERSAO" | cut -f1)), depuração em $DEPURACAO"

# The migrations a host's database needs, and the command that applies them.
MIGRACOES="$PREFIX/share/M51872_KT77013/migracoes"
MIGRA="$PREFIX/bin/M51872_KT77013_migracoes"
[ "$(cd "$ROOT/kevra/db/migracoes" && ls -- *.sql)" = "$(cd "$MIGRACOES" 2>/dev/null && ls)" ] ||
  falha "$MIGRACOES não tem as migrações de kevra/db/migracoes"
for f in "$ROOT"/kevra/db/migracoes/*.sql; do
  cmp -s "$f" "$MIGRACOES/${f##*/}" || falha "$MIGRACOES/${f##*/} difere de kevra/db/migracoes"
done
[ -x "$MIGRA" ] || falha "$MIGRA não foi instalado"

PGDIR="$(mktemp -d -u /tmp/kt77013-inst-XXXXXX)"
TRABALHO="$(mktemp -d /tmp/kt77013-inst-trab-XXXXXX)"
limpa() { "$ROOT/tools/kevra-db.sh" stop "$PGDIR" >/dev/null 2>&1 || true; rm -rf -- "$TRABALHO"; }
trap limpa EXIT
# The cluster runs as "postgres" when this runs as root: the work folder must be its to enter.
chmod 755 "$TRABALHO"
SERVIDOR="$("$ROOT/tools/kevra-db.sh" start "$PGDIR")"

# The installed command on a fresh host database made, by its owner, before the ledger of
# posted payments: the first run makes the ledger, the second changes nothing. The module's
# login owns nothing of the cluster's database kevra: there it is refused before any file.
como_kevra() { PGPASSWORD="${KT_PGSENHA:-kevra}" PGOPTIONS="-c client_min_messages=warning" "$@"; }
psql_kevra() { como_kevra psql -X -q -v ON_ERROR_STOP=1 -h "$PGDIR" -U kevra "$@"; }
migra() { como_kevra "$MIGRA" -h "$PGDIR" -U kevra "$@"; }
despeja() { como_kevra pg_dump -h "$PGDIR" -U kevra kt_migracoes | grep -v '^\\\(un\)\?restrict '; }
psql_kevra -d postgres -c "CREATE DATABASE kt_migracoes" >/dev/null
cat "$ROOT"/kevra/db/*.sql | psql_kevra -d kt_migracoes -f - >/dev/null || falha "o banco do host não carregou"
psql_kevra -d kt_migracoes -c "DROP TABLE kevra_fin.pagamento_lancado"
SAIDA="$(migra -d kevra 2>&1)" && falha "as migrações foram aplicadas por quem não é o dono: $SAIDA"
grep -q 'o usuário "kevra" não é o dono dos objetos do host' <<<"$SAIDA" || falha "a recusa a quem não é o dono não diz por quê: $SAIDA"
SAIDA="$(migra -d kt_migracoes 2>&1)" || falha "as migrações instaladas falharam: $SAIDA"
for f in "$MIGRACOES"/*.sql; do
  grep -qxF "M51872_KT77013_migracoes: aplicada ${f##*/}" <<<"$SAIDA" || falha "${f##*/} não foi aplicada: $SAIDA"
done
[ "$(psql_kevra -d kt_migracoes -At -c "SELECT string_agg(privilege_type, ',' ORDER BY privilege_type)
                                          FROM information_schema.role_table_grants
                                         WHERE table_schema = 'kevra_fin' AND table_name = 'pagamento_lancado'
                                           AND grantee = 'kevra_user'")" = "INSERT,SELECT" ] ||
  falha "as migrações não fizeram o livro de pagamentos lançados, só de leitura e inclusão para kevra_user"
PRIMEIRA="$(despeja)"
SAIDA="$(migra -d kt_migracoes 2>&1)" || falha "as migrações aplicadas de novo falharam: $SAIDA"
[ "$PRIMEIRA" = "$(despeja)" ] || falha "as migrações aplicadas de novo mudaram o banco: $(diff <(echo "$PRIMEIRA") <(despeja) | head -20)"
grep -q 'CREATE TABLE kevra_fin.pagamento_lancado ' <<<"$PRIMEIRA" || falha "o livro de pagamentos lançados sumiu"
echo "instalacao_teste: migrações instaladas aplicadas duas vezes; a segunda não mudou nada"

# The installed host, with nothing pointing at the build tree: it must load the installed
# library, which must read the installed settings (their log file proves it).
LOG="$TRABALHO/instalado.log"
sed -i "s|^arquivo=.*|arquivo=$LOG|" "$PREFIX/etc/M51872_KT77013.ini"
SAIDA="$(cd "$TRABALHO" && env -u KT77013_CONFIG -u KT77013_LOG_ARQUIVO QT_QPA_PLATFORM=offscreen \
         "$PREFIX/bin/kevra_host" --servidor "$SERVIDOR" --sem-janela 2>&1)" || falha "o host instalado falhou: $SAIDA"
grep -qxF "kevra_host: módulo $LIB" <<<"$SAIDA" || falha "o host instalado não carregou $LIB: $SAIDA"
grep -q "^kevra_host: conectado a " <<<"$SAIDA" || falha "o host instalado não conectou: $SAIDA"
grep -q "DBSyncXE: conectado" "$LOG" 2>/dev/null || falha "o módulo instalado não leu etc/M51872_KT77013.ini (nada em $LOG)"
echo "instalacao_teste: host instalado conectado ($LIB, $PREFIX/etc/M51872_KT77013.ini)"

# A host of its own, as an integrator writes one from the installed header alone: it is C++
# (a C program cannot include the header, whose errors are C++ exceptions), catches
# std::exception around each call, survives a wrong password, reports it and connects then.
cat >"$TRABALHO/hospede.cpp" <<'FIM'
#include <M51872_KT77013.h>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string servidor = std::string("SERVER NAME=") + argv[1] + "\r\nUSER NAME=kevra\r\nPASSWORD=";
    try {
        DBSyncXE(nullptr, nullptr, (servidor + "errada-de-proposito\r\n").c_str());
        std::printf("hospede: a senha errada foi aceita\n");
        LibExit();
        return 1;
    } catch (const std::exception& e) {
        std::printf("hospede: senha errada recusada: %s\n", e.what());
    }
    try {
        DBSyncXE(nullptr, nullptr, (servidor + argv[2] + "\r\n").c_str());
        SetEmpresa(1);
        std::printf("hospede: conectado depois da recusa\n");
    } catch (const std::exception& e) {
        std::printf("hospede: %s\n", e.what());
        LibExit();
        return 1;
    }
    LibExit();
    return 0;
}
FIM
COMPILADOR="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$BUILD/CMakeCache.txt")"
SANITIZADORES=()
grep -qx 'KT_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" && SANITIZADORES=(-fsanitize=address,undefined)
"${COMPILADOR:-g++}" -std=c++17 "${SANITIZADORES[@]}" -I"$PREFIX/include" "$TRABALHO/hospede.cpp" -o "$TRABALHO/hospede" \
  -L"$PREFIX/lib" -lM51872_KT77013 -Wl,-rpath,"$PREFIX/lib" 2>"$TRABALHO/hospede.err" ||
  falha "o host de exemplo não compilou com o cabeçalho instalado: $(cat "$TRABALHO/hospede.err")"
SAIDA="$(cd "$TRABALHO" && env -u KT77013_CONFIG -u KT77013_LOG_ARQUIVO QT_QPA_PLATFORM=offscreen \
         "$TRABALHO/hospede" "$SERVIDOR" "${KT_PGSENHA:-kevra}" 2>&1)" || falha "o host de exemplo não sobreviveu à senha errada: $SAIDA"
grep -q "^hospede: senha errada recusada: ." <<<"$SAIDA" || falha "o host de exemplo não relatou a recusa: $SAIDA"
grep -qx "hospede: conectado depois da recusa" <<<"$SAIDA" || falha "o host de exemplo não conectou depois da recusa: $SAIDA"
echo "instalacao_teste: $(grep '^hospede: senha errada recusada' <<<"$SAIDA")"
printf '#include <M51872_KT77013.h>\nint main(void) { return 0; }\n' >"$TRABALHO/hospede_c.c"
COMPILADOR_C="$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$BUILD/CMakeCache.txt")"
COMPILADOR_C="${COMPILADOR_C:-$(command -v cc || true)}"
if [ -n "$COMPILADOR_C" ]; then
  if "$COMPILADOR_C" -fsyntax-only -I"$PREFIX/include" "$TRABALHO/hospede_c.c" 2>"$TRABALHO/hospede_c.err"; then
    falha "um host em C compilou com o cabeçalho instalado"
  fi
  grep -q "must be written in C++" "$TRABALHO/hospede_c.err" || falha "o cabeçalho não diz a um host em C por que o recusa: $(cat "$TRABALHO/hospede_c.err")"
fi

# Every setting the README lists is in the installed settings file.
for chave in $(sed -n '/^## Settings/,/^## /p' "$ROOT/README.md" | grep '^| `' | cut -d'|' -f2 | grep -o '`[a-z]*/[A-Za-z_]*`' | tr -d '`'); do
  grupo="${chave%%/*}"
  nome="${chave#*/}"
  sed -n "/^\[$grupo\]/,/^\[/p" "$PREFIX/etc/M51872_KT77013.ini" | grep -q "^$nome=" ||
    falha "a configuração $chave, que o README lista, falta em etc/M51872_KT77013.ini"
done
echo "instalacao_teste: etc/M51872_KT77013.ini tem todas as configurações do README"

# The README's examples, as written there, on this cluster; the checkout stays as it was.
ANTES="$(cd "$ROOT" && find kevra -type f -newer "$PREFIX/.instalacao_teste" | sort; ls -la kevra/host/exemplos)"
mkdir -p "$TRABALHO/remessas"
SAIDA="$(cd "$ROOT" && KT_PGDIR="$PGDIR" QT_QPA_PLATFORM=offscreen KT77013_LOG_ARQUIVO="$TRABALHO/build.log" \
         "$BUILD/bin/kevra_host" --servico-demo --gera-remessa 7654321:90 --pasta "$TRABALHO/remessas" 2>&1)" ||
  falha "o exemplo do serviço de demonstração falhou: $SAIDA"
grep -q "^kevra_host: arquivo gerado: $TRABALHO/remessas/" <<<"$SAIDA" || falha "o exemplo do serviço não gerou o arquivo: $SAIDA"
[ -n "$(ls -A "$TRABALHO/remessas")" ] || falha "nenhum arquivo em $TRABALHO/remessas"
echo "instalacao_teste: exemplo do serviço de demonstração: $(grep '^kevra_host: arquivo gerado' <<<"$SAIDA")"
SAIDA="$(cd "$ROOT" && KT_PGDIR="$PGDIR" QT_QPA_PLATFORM=offscreen KT77013_LOG_ARQUIVO="$TRABALHO/build.log" \
         "$BUILD/bin/kevra_host" --importa-retorno 4 --banco 237 --desde 01/12/2026 \
         --arquivo kevra/host/exemplos/CB101201.RET 2>&1)" || falha "o exemplo do retorno falhou: $SAIDA"
DEPOIS="$(cd "$ROOT" && find kevra -type f -newer "$PREFIX/.instalacao_teste" | sort; ls -la kevra/host/exemplos)"
[ "$ANTES" = "$DEPOIS" ] || falha "os exemplos mudaram o checkout: $DEPOIS"
echo "instalacao_teste: exemplos do README concluídos; checkout intacto"
