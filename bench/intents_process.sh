#!/usr/bin/env bash
# One whole `BrookwiseIntents run` process beside `curl -s` of the same forecast URL, against the loopback
# forecast service. The two run in turn; prints the medians of wall time and peak memory and the ratios
# intents/curl, and exits with 1 when the intent takes more than 1.10x curl's time or 1.15x its memory.
# Usage: bench/intents_process.sh [BUILD_DIR] [RUNS]     (a release build: scripts/build build-release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-60}"
intents="$build/intents-extension/BrookwiseIntents"
service="$build/devtools/forecast-service/brookwise-forecast-service"

for exe in "$intents" "$service"; do
    [[ -x "$exe" ]] || { echo "missing $exe: build it first" >&2; exit 2; }
done

# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
start_forecast_service "$service" || exit 2
export BROOKWISE_FORECAST_BASE_URL="$base"

product=("$intents" run)
product_name=intents
yardstick=(curl -s "$base/api/public/spot-forecast/us-fl-keys")
case "$("${product[@]}")" in
    *"out of 100."*) ;;
    *) echo "the intent did not get the forecast" >&2; exit 2 ;;
esac
compare_processes "$runs" 1.10 1.15
