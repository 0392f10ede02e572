#!/usr/bin/env bash
# One whole `BrookwiseWidget timeline` process against the loopback forecast service, beside one `curl -s` process
# that fetches the same two URLs (the spot search that finds the configured spot again, and its forecast). The two
# run in turn; prints the medians of wall time and peak memory and the ratios widget/curl, and exits with 1 when the
# widget takes more than 1.10x curl's time or 1.15x its memory.
# Usage: bench/widget_process.sh [BUILD_DIR] [RUNS]   (a release build: scripts/build build-release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-60}"
widget="$build/widget-extension/BrookwiseWidget"
service="$build/devtools/forecast-service/brookwise-forecast-service"
spot="${SPOT_ID:-us-fl-keys}"
for tool in curl /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "widget_process.sh: $tool is missing (scripts/bootstrap)" >&2; exit 2; }
done

# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
start_forecast_service "$service" || exit 2
export BROOKWISE_FORECAST_BASE_URL="$base"

product=("$widget" timeline --kind BrookwiseSpotWidget --family systemSmall --spot-id "$spot")
product_name=widget
yardstick=(curl -s "$base/api/public/spots?q=$spot" "$base/api/public/spot-forecast/$spot")
"${product[@]}" | grep -q "in 1800 s" || { echo "the widget did not get the forecast" >&2; exit 2; }
compare_processes "$runs" 1.10 1.15
