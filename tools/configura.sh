#!/usr/bin/env bash
# Configures a build folder (default build/) with the flags that set-up and the test command
# share: the test command then builds only what set-up left out.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
LANCADOR=()
if command -v ccache >/dev/null 2>&1; then
  LANCADOR=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT_WERROR=ON "${LANCADOR[@]}" >/dev/null
