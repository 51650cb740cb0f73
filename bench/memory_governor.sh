#!/usr/bin/env bash
# Memory governor benchmark: 30 tabs of a heavy local page in one window, once under a 512 MB
# budget and once without budget pressure (no tab ever sleeps). Reports the resident size of the
# browser's process tree after the passes settle, by process, and how long passes take.
# Targets: the governed tree at least 3x smaller than the unpressured one, and at or under
# 512 MiB.
#
#   bench/memory_governor.sh [build-dir]     (default: build; needs bench_memory_governor built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin="$build/bench/bench_memory_governor"
[[ -x "$bin" ]] || { echo "missing $bin (ninja -C $build bench_memory_governor)" >&2; exit 2; }

# Under Xvfb there is no GPU: GTK and WebKit draw through Mesa's software OpenGL, whose buffers
# and code generator add about 140 MiB to the browser and 100 MiB to every web process, which a
# desktop with a graphics card does not pay in the same way. Each comparison is therefore made
# twice: with OpenGL drawing as it comes, and with software drawing (GTK's cairo renderer, WebKit
# without accelerated compositing). The governor can put every tab but the active one to sleep,
# so the settled tree cannot go below the browser, the network process and one awake page.
run() {
    dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" env "${@:2}" "$bin" --budget "$1" --tabs 30 \
        2>/dev/null | grep '^budget='
}
field() { sed -n "s/.*[[:space:]]$2=\([^[:space:]]*\).*/\1/p" <<<" $1"; }

compare() {
    local label=$1; shift
    local governed free
    governed=$(run 512 "$@")
    free=$(run none "$@")
    echo "== $label"
    echo "512 MB budget: $governed"
    echo "no pressure:   $free"
    awk -v g="$(field "$governed" tree_mib)" -v f="$(field "$free" tree_mib)" \
        -v pm="$(field "$governed" pass_ms_median)" -v am="$(field "$governed" acting_pass_ms_median)" \
        -v ax="$(field "$governed" acting_pass_ms_max)" -v mm="$(field "$free" measure_ms_median)" 'BEGIN {
        ratio = f / g
        printf "process tree: %.0f MiB governed vs %.0f MiB unpressured, %.2fx smaller (target >= 3x): %s\n",
               g, f, ratio, (ratio >= 3 ? "met" : "MISSED")
        printf "governed tree at or under the 512 MiB budget: %s\n", (g <= 512 ? "met" : "MISSED")
        printf "passes: median %.2f ms; passes that put tabs to sleep: median %.2f ms, longest %.2f ms\n", pm, am, ax
        printf "measurement of the tree with 30 awake tabs: median %.2f ms\n", mm
    }'
}

compare "OpenGL drawing (Mesa software OpenGL under Xvfb)" MORVELA_BENCH_DRAWING=gl
compare "software drawing" GSK_RENDERER=cairo WEBKIT_DISABLE_COMPOSITING_MODE=1
