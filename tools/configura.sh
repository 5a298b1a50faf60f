#!/usr/bin/env bash
# Configures a build folder (default build/) with the flags that set-up and the test command
# share: the test command then builds only what set-up left out.
# KT_SANITIZE=1 in the environment builds under AddressSanitizer and UndefinedBehaviorSanitizer
# (CI does so, so that the README's own commands build the one build it tests).
# The project compiles through ccache when it is installed (cmake/ccache.cmake).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
case "${KT_SANITIZE:-}" in
  1|ON|on|yes|true) SANITIZA=ON ;;
  *) SANITIZA=OFF ;;
esac
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT_WERROR=ON \
  -DKT_SANITIZE="$SANITIZA" >/dev/null
