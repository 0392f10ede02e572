#!/usr/bin/env bash
# One whole `BrookwiseWidget timeline` process against the loopback forecast service, beside one `curl -s` process
# that fetches the same two URLs (the spot search that finds the configured spot again, and its forecast).
# Wall time with hyperfine, peak memory with /usr/bin/time -v; prints both and the ratios widget/curl.
# Usage: bench/widget_process.sh [BUILD_DIR]   (a release build: scripts/build build-release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
widget="$build/widget-extension/BrookwiseWidget"
service="$build/devtools/forecast-service/brookwise-forecast-service"
spot="${SPOT_ID:-us-fl-keys}"
runs="${RUNS:-40}"
for tool in hyperfine curl /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "widget_process.sh: $tool is missing (scripts/bootstrap)" >&2; exit 1; }
done

# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
start_forecast_service "$service" || exit 1
export BROOKWISE_FORECAST_BASE_URL="$base"

urls="$base/api/public/spots?q=$spot $base/api/public/spot-forecast/$spot"
widget_cmd="$widget timeline --kind BrookwiseSpotWidget --family systemSmall --spot-id $spot"
curl_cmd="curl -s $urls"
# The same requests as the widget's session makes: compressed answers accepted (the service answers
# uncompressed all the same) and one connection per request, where plain curl keeps one connection for both.
curl_alike_cmd="curl -s --compressed -H Connection:close $urls"

hyperfine --shell=none --warmup 5 --runs "$runs" --export-json "$work/wall.json" \
  -n widget "$widget_cmd" -n curl "$curl_cmd" -n curl-alike "$curl_alike_cmd"

# Peak resident memory: the median of several runs of each.
peak() {
  for _ in $(seq 15); do
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^\s*Maximum resident set size (kbytes): //p'
  done | sort -n | sed -n 8p
}
# shellcheck disable=SC2086
widget_kb="$(peak $widget_cmd)"
# shellcheck disable=SC2086
curl_kb="$(peak $curl_cmd)"
# shellcheck disable=SC2086
curl_alike_kb="$(peak $curl_alike_cmd)"

python3 - "$work/wall.json" "$widget_kb" "$curl_kb" "$curl_alike_kb" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
peak = {"widget": int(sys.argv[2]), "curl": int(sys.argv[3]), "curl-alike": int(sys.argv[4])}
w = results["widget"]
print()
print(f"{'':12}{'mean ms':>9}{'median ms':>11}{'peak MB':>9}")
for name in ("widget", "curl", "curl-alike"):
    r = results[name]
    print(f"{name:12}{r['mean']*1000:9.2f}{r['median']*1000:11.2f}{peak[name]/1024:9.2f}")
for name in ("curl", "curl-alike"):
    r = results[name]
    print(f"widget/{name}: wall {w['mean']/r['mean']:.2f} (limit 1.2), "
          f"memory {peak['widget']/peak[name]:.2f} (limit 1.5)")
PY
