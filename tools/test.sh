#!/usr/bin/env bash
# Builds the rest (tests, benchmarks) with the flags of tools/setup.sh, so nothing set-up
# built is built again, and runs every test (the private database is started and removed
# by the test run itself).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KT_BUILD_DIR:-$ROOT/build}"
"$ROOT/tools/deps.sh"
"$ROOT/tools/configura.sh" "$BUILD"
cmake --build "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)"
