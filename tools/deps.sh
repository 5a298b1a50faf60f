#!/usr/bin/env bash
# Installs the Debian packages the module needs, only those that are missing.
set -euo pipefail
PACKAGES=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev libzip-dev libpq-dev
          libspreadsheet-parseexcel-perl
          postgresql-15 qt6-translations-l10n libgtest-dev libgmock-dev googletest libbenchmark-dev poppler-utils
          fonts-dejavu-core openssl)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
