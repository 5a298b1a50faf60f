#!/usr/bin/env bash
# Builds the libFuzzer targets of the return readers (tests/fuzz/) with clang in their own
# build folder and runs each for the given time, seeded with the real return files of
# ../shared/fixtures/peers/retorno when they are there. An input that makes a target fail
# is kept under <build>/artefatos/ and the script ends with an error.
#
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
#   tools/fuzz.sh 30 fuzz_leitor_bradesco fuzz_quadro_retorno
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KT_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
TEMPO="${1:-60}"
shift || true
[[ "$TEMPO" =~ ^[0-9]+$ ]] || { echo "uso: $0 [segundos por alvo] [alvo ...]" >&2; exit 2; }

LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKT_FUZZ=ON -DKT_BENCH=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" --target fuzz_targets -j "${KT_FUZZ_JOBS:-3}"

ALVOS=("$@")
if [ ${#ALVOS[@]} -eq 0 ]; then
  mapfile -t ALVOS < <(cd "$BUILD/fuzz" && ls fuzz_* | sort)
fi
# Beside the checkout, or two levels up from a worktree.
SEMENTES="${KT_FUZZ_SEMENTES:-$ROOT/../shared/fixtures/peers/retorno}"
[ -d "$SEMENTES" ] || SEMENTES="$ROOT/../../shared/fixtures/peers/retorno"
if [ ! -d "$SEMENTES" ]; then
  echo "sem $SEMENTES: os alvos começam sem sementes" >&2
  SEMENTES=""
fi

mkdir -p "$BUILD/artefatos"
FALHAS=()
for alvo in "${ALVOS[@]}"; do
  echo "== $alvo (${TEMPO}s)"
  mkdir -p "$BUILD/corpus/$alvo"
  # The first folder receives what the fuzzer finds; the seeds are only read.
  if ! "$BUILD/fuzz/$alvo" -max_total_time="$TEMPO" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$BUILD/artefatos/$alvo-" "$BUILD/corpus/$alvo" ${SEMENTES:+"$SEMENTES"} \
       > "$BUILD/artefatos/$alvo.log" 2>&1; then
    FALHAS+=("$alvo")
    tail -n 30 "$BUILD/artefatos/$alvo.log"
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$BUILD/artefatos/$alvo.log" || true
  fi
done
if [ ${#FALHAS[@]} -gt 0 ]; then
  echo "falharam: ${FALHAS[*]} (entradas em $BUILD/artefatos/)" >&2
  exit 1
fi
echo "nenhuma falha"
