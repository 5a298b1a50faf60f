#!/usr/bin/env bash
# Installs what is missing and builds what the host needs into build/: the module and the
# host stand-in (tests and benchmarks are left to tools/test.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/deps.sh"
"$ROOT/tools/configura.sh" "$ROOT/build"
cmake --build "$ROOT/build" --target kevra_host
