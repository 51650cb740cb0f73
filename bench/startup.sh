#!/usr/bin/env bash
# Start-up benchmark: launch to the first drawn frame of the main window, Morvela against surf
# (a minimal WebKitGTK browser) on the same virtual display, in the same run.
#
# Every launch gets a fresh home folder (first start: no settings, no caches). After one warm-up
# round (the system's file cache), the rounds alternate the browsers so that a busy machine
# weighs on all of them alike. Times are taken from outside, the same way for every browser
# (bench_first_frame: from the launch to the first damage of the mapped window that reads back
# as more than black), and Morvela also prints its own timeline (MORVELA_STARTUP_TIMELINE=1:
# process start, main, GTK ready, renderer chosen, window mapped, first frame, held work done).
#
# Two Morvela paths: as it starts by itself (it picks GTK's cairo renderer where OpenGL is
# Mesa's software rasteriser, as under Xvfb) and with GTK's OpenGL renderer forced
# (GSK_RENDERER=gl), which is what a machine with a GPU runs. Xvfb has no GPU, so the second
# path is measured on software OpenGL here; the hardware case needs a machine with a GPU.
# Target: Morvela's median at most 0.8x surf's.
#
# Screenshots of the last round's windows at their first frame and 1.5 s later go to the output
# folder (PNG), to check that the window that appears is drawn.
#
#   bench/startup.sh [build-dir] [rounds] [output-dir]   (defaults: build, 7, /tmp/morvela-startup)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-7}
out=${3:-/tmp/morvela-startup}
browser="$PWD/$build/ui/morvela"
probe="$PWD/$build/bench/bench_first_frame"

if [[ -z "${MORVELA_STARTUP_INNER:-}" ]]; then
    [[ -x "$browser" ]] || { echo "missing $browser (cmake --build $build)" >&2; exit 2; }
    [[ -x "$probe" ]] || { echo "missing $probe (cmake --build $build --target bench_first_frame)" >&2; exit 2; }
    # The baseline is installed by the benchmark itself, never by the tests.
    if ! command -v surf >/dev/null 2>&1; then
        echo "installing surf (the baseline)..." >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends surf >/dev/null
    fi
    mkdir -p "$out"
    export MORVELA_STARTUP_INNER=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$build" "$rounds" "$out"
fi

homes=$(mktemp -d /tmp/morvela-startup-homes.XXXXXX)
trap 'rm -rf "$homes"' EXIT

# launch NAME SHOT -- command...: one launch with a fresh home; appends "NAME frame_ms map_ms
# frame_colours colours" to the results and the browser's own timeline, if any, to timelines.
launch() {
    local name=$1 shot=$2
    shift 3
    local home
    home=$(mktemp -d "$homes/home.XXXXXX")
    local args=(--timeout 30 --settle 1500)
    [[ -n "$shot" ]] && args+=(--shot "$homes/$name")
    local line
    line=$(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
               XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
               MORVELA_STARTUP_TIMELINE=1 \
               "$probe" "${args[@]}" -- "$@" 2>"$home/stderr" || true)
    grep -h '^morvela startup:' "$home/stderr" | sed "s/^/$name /" >>"$homes/timelines" || true
    field() { sed -n "s/.*[[:space:]]$1=\([^[:space:]]*\).*/\1/p" <<<" $line"; }
    echo "$name $(field frame_ms) $(field map_ms) $(field frame_colours) $(field colours)" >>"$homes/results"
    if [[ -n "$shot" ]]; then
        for when in first settled; do
            [[ -f "$homes/$name-$when.ppm" ]] && python3 bench/ppm_to_png.py "$homes/$name-$when.ppm" "$out/$name-$when.png"
        done
    fi
    rm -rf "$home"
}

round() {
    local shot=$1
    launch surf "$shot" -- surf about:blank
    launch morvela "$shot" -- "$browser"
    launch morvela-gl "$shot" -- env GSK_RENDERER=gl "$browser"
}

round ""  # warm-up: loads every library into the file cache
: >"$homes/results"
: >"$homes/timelines"
for ((r = 1; r <= rounds; r++)); do
    shot=""
    ((r == rounds)) && shot=yes
    round "$shot"
done

echo "== launch to the first drawn frame, $rounds rounds, fresh home each (ms)"
awk '
function median(list, n,   i, j, t, a) {
    split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
$2 >= 0 { frames[$1] = frames[$1] " " $2; maps[$1] = maps[$1] " " $3; n[$1]++; colours[$1] = $4 " first frame, " $5 " settled" }
$2 < 0 { failed[$1]++ }
END {
    for (b in n) {
        med[b] = median(frames[b], n[b])
        printf "%-11s first frame median %7.1f  (window mapped %7.1f)  runs %d  failed %d  colours: %s\n", b, med[b], median(maps[b], n[b]), n[b], failed[b] + 0, colours[b]
    }
    if (med["surf"] > 0) {
        for (b in med) if (b != "surf") {
            ratio = med[b] / med["surf"]
            printf "%s / surf = %.2f (target <= 0.80): %s\n", b, ratio, (ratio <= 0.8 ? "met" : "MISSED")
        }
    }
}' "$homes/results" | sort

echo "== Morvela's own timeline, medians (ms since the process started)"
awk '
{
    name = $1
    for (i = 4; i <= NF; i++) {
        split($i, kv, "=")
        if (kv[2] ~ /^[0-9.]+$/) { v[name, kv[1]] = v[name, kv[1]] " " kv[2]; c[name, kv[1]]++; steps[name] = steps[name] (index(steps[name], " " kv[1] " ") ? "" : " " kv[1] " ") }
        else other[name] = other[name] " " $i
    }
}
function median(list, n,   i, j, t, a) {
    split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
END {
    for (name in steps) {
        line = name ":"
        k = split(steps[name], s, " ")
        for (i = 1; i <= k; i++) if (s[i] != "") line = line sprintf(" %s=%.1f", s[i], median(v[name, s[i]], c[name, s[i]]))
        print line
    }
}' "$homes/timelines" | sort
grep -h "renderer=" "$homes/timelines" | sed "s/^\([^ ]*\) .*\(renderer=[^ ]*\) \(choice=[^ ]*\).*/\1 \2 \3/" | sort | uniq -c | sed "s/^/   /" || true
echo "screenshots of the last round (first frame, and 1.5 s later): $out/{surf,morvela,morvela-gl}-{first,settled}.png"
