#!/usr/bin/env bash
# Installs what is missing, builds Morvela and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target morvela
exec build/ui/morvela "$@"
