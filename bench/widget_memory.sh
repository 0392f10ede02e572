#!/usr/bin/env bash
# The widget's peak memory when the spot search that finds its spot again answers with a long list.
# Runs `BrookwiseWidget timeline` against bench/spot_list_server.py twice: with a short list (SMALL spots) and a
# long one (LARGE spots, about 2.7 MB at the default), and prints the peak resident memory of each (median of 5
# runs of /usr/bin/time -v) and the extra memory per extra byte of answer.
# Usage: bench/widget_memory.sh [BUILD_DIR]   (SMALL=10 LARGE=21000 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
widget="$build/widget-extension/BrookwiseWidget"
small="${SMALL:-10}"
large="${LARGE:-21000}"
work="$(mktemp -d)"
server_pid=""
trap '[[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

# measure SPOTS: prints "BYTES KB" (the search answer's size, the widget's median peak).
measure() {
    python3 "$root/bench/spot_list_server.py" "$1" >"$work/server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 200); do
        grep -q '^search answer ' "$work/server.log" && break
        sleep 0.05
    done
    local base bytes kb
    base="$(sed -n 's/^listening on //p' "$work/server.log")"
    bytes="$(sed -n 's/^search answer \([0-9]*\) bytes/\1/p' "$work/server.log")"
    BROOKWISE_FORECAST_BASE_URL="$base" "$widget" timeline --kind BrookwiseSpotWidget --family systemSmall \
        --spot-id us-fl-keys | grep -q 'Florida Keys' || { echo "the widget did not show the spot" >&2; exit 1; }
    kb="$(for _ in 1 2 3 4 5; do
        BROOKWISE_FORECAST_BASE_URL="$base" /usr/bin/time -v "$widget" timeline --kind BrookwiseSpotWidget \
            --family systemSmall --spot-id us-fl-keys 2>&1 >/dev/null |
            sed -n 's/^\s*Maximum resident set size (kbytes): //p'
    done | sort -n | sed -n 3p)"
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
    echo "$bytes $kb"
}

read -r small_bytes small_kb < <(measure "$small")
read -r large_bytes large_kb < <(measure "$large")
python3 - "$small" "$small_bytes" "$small_kb" "$large" "$large_bytes" "$large_kb" <<'PY'
import sys
s, sb, skb, l, lb, lkb = map(int, sys.argv[1:])
print(f"{s:>6} spots {sb:>9} bytes: peak {skb / 1024:6.2f} MB")
print(f"{l:>6} spots {lb:>9} bytes: peak {lkb / 1024:6.2f} MB")
print(f"extra memory per byte of answer: {(lkb - skb) * 1024 / (lb - sb):.2f}")
PY
