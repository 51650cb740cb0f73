#!/usr/bin/env bash
# Installs every Debian package Morvela needs to build, run and test, and the pinned npm
# packages the page-script data is generated from. Safe to run again: it only installs what
# is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang ccache
  libclang-rt-14-dev
  libgtkmm-4.0-dev libwebkitgtk-6.0-dev libsoup-3.0-dev libsecret-1-dev
  libglib2.0-dev libicu-dev nlohmann-json3-dev libpsl-dev publicsuffix
  glib-networking ca-certificates
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  libx11-dev libxdamage-dev
  xvfb xauth dbus dbus-x11 gnome-keyring locales-all adwaita-icon-theme librsvg2-common fonts-dejavu-core
  libxtst-dev x11-xkb-utils

)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js may come from elsewhere on the machine; only ask Debian for it when absent.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm data sources for the page-analysis bundle (pinned in resources/package-lock.json).
if [ -f resources/package.json ] && [ ! -d resources/node_modules ]; then
  (cd resources && npm ci --no-audit --no-fund --ignore-scripts)
fi
