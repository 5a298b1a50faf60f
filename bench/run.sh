#!/usr/bin/env bash
# Builds the benchmarks in Release (build-rel), starts a private database cluster of their
# own, runs every benchmark and prints its figures, then removes the cluster.
#
#   bench/run.sh                 10k and 100k lines read; a 100k-line return imported and
#                                processed (its peak memory); imports and processing of 10k and
#                                50k rows on the demo database and on a host of real size
#                                (tools/kevra-grande.sh), side by side (bench_vazia_grande); a
#                                10k- and a 100k-line return imported and processed through the
#                                window on both, each in a process of its own: the cost a line
#                                at the two sizes, their ratio and each job's peak memory beside
#                                their targets (bench_retorno_grande)
#   KT_BENCH_GRANDE=1 bench/run.sh   also the 1M-line returns (bench_retorno_grande: 100k and 1M;
#                                some hours)
#
# BUILD (default build-rel) and PGDIR (default /tmp/kt77013-bench-$USER) can be set; extra
# arguments go to every benchmark (e.g. --benchmark_filter=Cnab240).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build-rel}"
PGDIR="${PGDIR:-/tmp/kt77013-bench-$(id -un)}"

if [ "${KT_BENCH_GRANDE:-0}" = 1 ]; then
  export KT_BENCH_1M=1
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"${JOBS:-4}" --target \
  bench_remessa_bradesco bench_leitura_retorno bench_linhas_remessa bench_importacao_retorno bench_processamento_retorno \
  bench_memoria_retorno bench_vazia_grande bench_retorno_grande

# The server's buffer cache as a host of real size has it (PostgreSQL's default of 128 MB
# holds a sixth of that host): the benchmarks measure the module, not the server reading
# its own pages back from the kernel.
KT_PG_SHARED_BUFFERS="${KT_PG_SHARED_BUFFERS:-1GB}" "$ROOT/tools/kevra-db.sh" start "$PGDIR" >/dev/null
trap '"$ROOT/tools/kevra-db.sh" stop "$PGDIR" >/dev/null 2>&1 || true' EXIT

export KT_PGDIR="$PGDIR" QT_QPA_PLATFORM=offscreen
export KT77013_CONFIG="$BUILD/lib/M51872_KT77013.ini"
for b in remessa_bradesco leitura_retorno linhas_remessa memoria_retorno; do
  echo "== bench_$b"
  "$BUILD/bin/bench_$b" --benchmark_counters_tabular=true "$@"
done
# The import and the processing on the database as made and on a host of real size, in one
# run: the large one is a template of its own beside kevra_modelo.
"$ROOT/tools/kevra-grande.sh" "$PGDIR" kevra_grande
echo "== bench_vazia_grande"
"$BUILD/bin/bench_vazia_grande" "$@"
echo "== bench_retorno_grande"
"$BUILD/bin/bench_retorno_grande" "$@"
