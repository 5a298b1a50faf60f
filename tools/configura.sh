#!/usr/bin/env bash
# Configures a build folder (default build/) with the flags that set-up and the test command
# share: the test command then builds only what set-up left out.
# KT_SANITIZE=1 in the environment builds under AddressSanitizer and UndefinedBehaviorSanitizer
# (CI does so, so that the README's own commands build the one build it tests).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
LANCADOR=()
if command -v ccache >/dev/null 2>&1; then
  LANCADOR=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
case "${KT_SANITIZE:-}" in
  1|ON|on|yes|true) SANITIZA=ON ;;
  *) SANITIZA=OFF ;;
esac
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT_WERROR=ON \
  -DKT_SANITIZE="$SANITIZA" "${LANCADOR[@]}" >/dev/null
