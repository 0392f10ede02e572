#!/usr/bin/env bash
# One whole `BrookwiseIntents run` process beside `curl -s` of the same forecast URL, against the loopback
# forecast service. Limits: median wall time at most 1.2x curl's, peak memory (max RSS) at most 1.5x curl's.
# Usage: bench/intents_process.sh [BUILD_DIR] [RUNS]     (a release build: scripts/build build-release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-40}"
intents="$build/intents-extension/BrookwiseIntents"
service="$build/devtools/forecast-service/brookwise-forecast-service"

for exe in "$intents" "$service"; do
    [[ -x "$exe" ]] || { echo "missing $exe: build it first" >&2; exit 2; }
done

# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
start_forecast_service "$service" || exit 2
url="$base/api/public/spot-forecast/us-fl-keys"

export BROOKWISE_FORECAST_BASE_URL="$base"
answer="$("$intents" run)"
case "$answer" in
    *"out of 100."*) ;;
    *) echo "the intent did not get the forecast: $answer" >&2; exit 2 ;;
esac
curl -s "$url" >/dev/null  # both programs are now in the page cache

# Median wall time of each command in microseconds, measured with the shell's own clock (no extra process).
# The two commands take turns, so that both see the same load on the machine.
median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }
intents_times=()
curl_times=()
for _ in $(seq "$runs"); do
    start=${EPOCHREALTIME/./}
    "$intents" run >/dev/null
    middle=${EPOCHREALTIME/./}
    curl -s "$url" >/dev/null
    end=${EPOCHREALTIME/./}
    intents_times+=($((middle - start)))
    curl_times+=($((end - middle)))
done

# Largest maximum resident set size over the runs, in KB.
peak_rss() {
    local peak=0 rss
    for _ in $(seq "$runs"); do
        rss=$( { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -n 1)
        ((rss > peak)) && peak=$rss
    done
    echo "$peak"
}

intents_wall=$(printf '%s\n' "${intents_times[@]}" | median)
curl_wall=$(printf '%s\n' "${curl_times[@]}" | median)
intents_rss=$(peak_rss "$intents" run)
curl_rss=$(peak_rss curl -s "$url")

printf '%-22s %12s %12s\n' "" "median wall" "peak RSS"
printf '%-22s %9d us %9d KB\n' "BrookwiseIntents run" "$intents_wall" "$intents_rss"
printf '%-22s %9d us %9d KB\n' "curl -s" "$curl_wall" "$curl_rss"

status=0
awk -v a="$intents_wall" -v b="$curl_wall" 'BEGIN { r = a / b; printf "wall ratio   %.2f (limit 1.20)\n", r; exit !(r <= 1.2) }' ||
    status=1
awk -v a="$intents_rss" -v b="$curl_rss" 'BEGIN { r = a / b; printf "memory ratio %.2f (limit 1.50)\n", r; exit !(r <= 1.5) }' ||
    status=1
[[ $status -eq 0 ]] && echo "within limits" || echo "OVER LIMIT"
exit $status
