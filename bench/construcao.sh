#!/usr/bin/env bash
# The build itself, measured as a newcomer and a developer meet it (run by hand, never in CI):
# for each commit named (default HEAD), in a fresh clone with an empty compiler cache and then
# in a second fresh clone with the cache the first one filled:
#   - the README's set-up command (tools/setup.sh),
#   - the test command's build (what tools/test.sh builds after set-up) and its run,
#   - in the warm clone, one source file edited and the test command's build again.
# Each figure is printed with the CPU it took (user + system, children included) and, for a
# build, its steps; the cache's hits are read from the cache's own statistics.
#
#   bench/construcao.sh [--nucleos N] [--sem-testes] [COMMIT...]
#
# --nucleos N runs everything on the first N cores (taskset), as CI's two; --sem-testes skips
# running the tests (their build is still measured). Several commits are measured one after
# the other in the same run, so that a before and an after meet the same machine.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NUCLEOS=""
TESTES=1
COMMITS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --nucleos) NUCLEOS="$2"; shift 2 ;;
    --sem-testes) TESTES=0; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) COMMITS+=("$1"); shift ;;
  esac
done
[ ${#COMMITS[@]} -gt 0 ] || COMMITS=(HEAD)
command -v ccache >/dev/null || { echo "construcao.sh: ccache is not installed (tools/deps.sh installs it)" >&2; exit 2; }

PREFIXO=()
if [ -n "$NUCLEOS" ]; then
  PREFIXO=(taskset -c "0-$((NUCLEOS - 1))")
fi
TRABALHO="$(mktemp -d /tmp/kt-construcao-XXXXXX)"
trap 'rm -rf "$TRABALHO"' EXIT

# mede NOME COMANDO...: runs the command in the current folder, prints wall time, CPU and,
# when it built, the steps ninja ran.
mede() {
  local nome="$1"; shift
  local saida="$TRABALHO/saida.txt" tempos="$TRABALHO/tempos.txt"
  local TIMEFORMAT='%R %U %S'
  { time "${PREFIXO[@]}" "$@" >"$saida" 2>&1; } 2>"$tempos" || { cat "$saida" >&2; echo "construcao.sh: '$nome' failed" >&2; exit 1; }
  local passos
  passos="$(grep -oE '^\[[0-9]+/[0-9]+\]' "$saida" | tail -1 | tr -d '[]' | cut -d/ -f2 || true)"
  read -r real usuario sistema <"$tempos"
  printf '  %-34s %8.1f s   CPU %8.1f s (user %.1f, system %.1f)%s\n' "$nome" "$real" \
    "$(echo "$usuario + $sistema" | bc)" "$usuario" "$sistema" "${passos:+   $passos steps}"
}

acertos() {
  # Out of every compilation, those ccache could not cache (a precompiled header) included.
  ccache -s | awk '/^Cacheable calls:/ {t=$5} /^ *Hits:/ && !h {h=$2} END {if (t > 0) printf "  cache: %d of %d compilations served (%.1f %%)\n", h, t, 100 * h / t}'
}

clona() {
  local destino="$1" commit="$2"
  git clone -q "$ROOT" "$destino"
  git -C "$destino" checkout -q "$commit"
  # The tests read the real bank files of ../shared beside the checkout.
  [ -d "$ROOT/../shared" ] && ln -sfn "$(cd "$ROOT/../shared" && pwd)" "$(dirname "$destino")/shared"
  return 0
}

echo "machine: $(nproc) cores available${NUCLEOS:+ (taskset to $NUCLEOS)}, load $(cut -d' ' -f1-3 /proc/loadavg)"
for commit in "${COMMITS[@]}"; do
  id="$(git -C "$ROOT" rev-parse --short "$commit")"
  echo "== $commit ($id): $(git -C "$ROOT" log -1 --format=%s "$commit" | cut -c1-80)"
  export CCACHE_DIR="$TRABALHO/cache-$id"
  mkdir -p "$CCACHE_DIR"
  for vez in vazio quente; do
    pasta="$TRABALHO/$id-$vez"
    mkdir -p "$pasta"
    clona "$pasta/kt" "$commit"
    cd "$pasta/kt"
    ccache -z >/dev/null
    echo " cache $([ $vez = vazio ] && echo empty || echo warm):"
    mede "set-up (tools/setup.sh)" tools/setup.sh
    mede "test command's build" cmake --build build
    acertos
    if [ "$TESTES" = 1 ] && [ $vez = vazio ]; then
      mede "test command's run (ctest)" tools/test.sh
    fi
    if [ $vez = quente ]; then
      # One source of the library and one test file edited as a developer would: each
      # rebuilds its own batch and links what depends on it.
      for fonte in src/layouts/remessa/bradesco.cpp tests/unit/texto_banco_test.cpp; do
        [ -f "$fonte" ] || continue
        printf '\nnamespace { [[maybe_unused]] const int kEditadoPeloBenchmark = %d; }\n' "$RANDOM" >>"$fonte"
        ccache -z >/dev/null
        mede "edit $(basename "$fonte"), rebuild" cmake --build build
        git checkout -q -- "$fonte"
      done
      mede "nothing edited, rebuild" cmake --build build
    fi
    cd "$ROOT"
    rm -rf "$pasta"
  done
  du -sh "$CCACHE_DIR" | awk '{print "  cache size: " $1}'
  rm -rf "$CCACHE_DIR"
done
