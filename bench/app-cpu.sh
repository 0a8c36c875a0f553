#!/usr/bin/env bash
# The running application's share of one core, from /proc/PID/stat, while
# it scans a scenario on one tab of a 1500x950 Xvfb screen.
#   bench/app-cpu.sh BINARY TAB [NETWORKS] [SECONDS] [CPUS]
# TAB 0 Network Details, 1 Signal Strength, 2 Spectrum, 3 Advanced Details.
# NETWORKS repeats the shipped scenario's networks under new BSSIDs (37: as
# shipped); CPUS pins the application (taskset -c). 15 s of warm-up first.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$1; tab=$2; count=${3:-37}; secs=${4:-60}; cpus=${5:-}
home=$(mktemp -d)
xpid=; app=
trap 'kill $app $xpid 2>/dev/null; wait $app $xpid 2>/dev/null; rm -rf "$home"' EXIT
mkdir -p "$home/.config/Skyvane"
printf '[General]\nSelectedTabViewIdentifier=%s\n' "$tab" > "$home/.config/Skyvane/Skyvane.conf"
scenario=resources/scenarios/office.json
if [ "$count" != 37 ]; then
  scenario=$home/scenario.json
  python3 - "$count" "$scenario" <<'PY'
import json, sys
src = json.load(open('resources/scenarios/office.json'))
count, base, out = int(sys.argv[1]), src['networks'], []
for i in range(count):
    n = dict(base[i % len(base)])
    k = i // len(base)
    if k:
        o = n['bssid'].split(':')
        o[2] = '%02x' % ((int(o[2], 16) + (k >> 8)) & 0xff)
        o[3] = '%02x' % ((int(o[3], 16) + k) & 0xff)
        n['bssid'] = ':'.join(o)
    out.append(n)
src['networks'] = out
json.dump(src, open(sys.argv[2], 'w'))
PY
fi
Xvfb -displayfd 5 -screen 0 1500x950x24 -nolisten tcp 5>"$home/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$home/display" ] && break; sleep 0.1; done
pin=(); [ -n "$cpus" ] && pin=(taskset -c "$cpus")
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  DISPLAY=":$(cat "$home/display")" QT_QPA_PLATFORM=xcb "${pin[@]}" "$bin" --scenario "$scenario" >/dev/null 2>&1 &
app=$!
sleep 15
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
# Every thread's switches: a parked pool thread woken for a job costs two.
switches() { cat /proc/$app/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n}'; }
t0=$(ticks); c0=$(switches); s0=$(date +%s.%N)
sleep "$secs"
t1=$(ticks); c1=$(switches); s1=$(date +%s.%N)
echo "$t0 $t1 $s0 $s1 $(getconf CLK_TCK) $c0 $c1" |
  awk '{d = $4 - $3; printf "%.2f %% of a core, %.0f context switches a second\n", ($2 - $1) / $5 / d * 100, ($7 - $6) / d}'
