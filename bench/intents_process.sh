#!/usr/bin/env bash
# One whole `BrookwiseIntents run` process beside `curl -s` of the same forecast URL, against the loopback
# forecast service. Limits: median wall time at most 1.2x curl's, peak memory (max RSS) at most 1.5x curl's.
# Usage: bench/intents_process.sh [BUILD_DIR] [RUNS]     (port: BENCH_PORT, default 18791)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-40}"
port="${BENCH_PORT:-18791}"
intents="$build/intents-extension/BrookwiseIntents"
service="$build/devtools/forecast-service/brookwise-forecast-service"
base="http://127.0.0.1:$port"
url="$base/api/public/spot-forecast/us-fl-keys"

for exe in "$intents" "$service"; do
    [[ -x "$exe" ]] || { echo "missing $exe: build it first" >&2; exit 2; }
done

"$service" --port "$port" >/dev/null 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    curl -s -o /dev/null "$url" && break
    sleep 0.05
done

export BROOKWISE_FORECAST_BASE_URL="$base"
answer="$("$intents" run)"
case "$answer" in
    *"out of 100."*) ;;
    *) echo "the intent did not get the forecast: $answer" >&2; exit 2 ;;
esac

# Median of per-run wall times in microseconds, measured with the shell's own clock (no extra process).
wall_median() {
    local times=() start end
    for _ in $(seq "$runs"); do
        start=${EPOCHREALTIME/./}
        "$@" >/dev/null
        end=${EPOCHREALTIME/./}
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# Largest maximum resident set size over the runs, in KB.
peak_rss() {
    local peak=0 rss
    for _ in $(seq "$runs"); do
        rss=$( { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -n 1)
        ((rss > peak)) && peak=$rss
    done
    echo "$peak"
}

"$intents" run >/dev/null; curl -s "$url" >/dev/null  # warm the page cache
intents_wall=$(wall_median "$intents" run)
curl_wall=$(wall_median curl -s "$url")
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
