#!/usr/bin/env bash
# Soak benchmark: one window typing the addresses of two small loopback pages alternately, N
# navigations, the browser process's resident size every K navigations: with GTK's OpenGL
# renderer (Mesa's software rasteriser under Xvfb), with GTK's cairo renderer alone, and as the
# browser starts by itself on software OpenGL (cairo, and no OpenGL in GTK at all).
# Target: after the warm-up, growth under 0.1 MiB per navigation. Each summary also gives the
# median and 99th-percentile time of a navigation and the resident size after the window has
# stood idle long enough for the browser to give freed memory back (idle_mib).
#
# A screenshot of the window after the last navigation goes to the output folder (PNG), to check
# that pages are drawn with each renderer.
#
#   bench/soak.sh [build-dir] [navigations] [every] [warm-up] [output-dir]
#   (defaults: build 240 10 60 /tmp/morvela-soak)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
navigations=${2:-240}
every=${3:-10}
warmup=${4:-60}
out=${5:-/tmp/morvela-soak}
mkdir -p "$out"
bin="$build/bench/bench_soak"
[[ -x "$bin" ]] || { echo "missing $bin (cmake --build $build --target bench_soak)" >&2; exit 2; }

soak() {
    local label=$1 name=$2; shift 2
    echo "== $label"
    local result
    result=$(dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" env "$@" "$bin" \
          --navigations "$navigations" --every "$every" --warmup "$warmup" --shot "$out/$name.ppm" \
          2>"$out/$name.stderr" || true)
    [[ -f "$out/$name.ppm" ]] && python3 bench/ppm_to_png.py "$out/$name.ppm" "$out/$name.png" && rm -f "$out/$name.ppm"
    grep '^nav=' <<<"$result" | awk '{ printf "%s%s", (NR > 1 ? "  " : ""), $0 } END { print "" }' | fold -s -w 110
    local summary
    summary=$(grep '^renderer=' <<<"$result" || true)
    echo "$summary"
    awk -v s="$(sed -n 's/.*growth_mib_per_nav=\([^ ]*\).*/\1/p' <<<"$summary")" 'BEGIN {
        if (s == "") { print "no result"; exit }
        printf "growth after the warm-up: %.3f MiB per navigation (target < 0.1): %s\n", s, (s < 0.1 ? "met" : "MISSED")
    }'
}

soak "GTK OpenGL renderer (Mesa software OpenGL under Xvfb)" gl GSK_RENDERER=gl
soak "GTK cairo renderer, OpenGL still set up" cairo GSK_RENDERER=cairo
soak "the browser's own choice (cairo, no OpenGL in GTK)" own MORVELA_SOAK=own
echo "screenshots after the last navigation: $out/{gl,cairo,own}.png"
