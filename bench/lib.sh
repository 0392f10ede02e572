# shellcheck shell=bash
# Shared by the process benchmarks; source it, do not run it.

# start_forecast_service SERVICE_EXECUTABLE: starts the loopback forecast service on a free port and sets
# `base` (its base URL) and `work` (a scratch folder). Both go away when the script exits. Returns 1, with the
# service's log on stderr, when it does not come up.
start_forecast_service() {
    work="$(mktemp -d)"
    "$1" --port 0 >"$work/service.log" 2>&1 &
    service_pid=$!
    trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
    for _ in $(seq 100); do
        grep -q '^listening on ' "$work/service.log" && break
        sleep 0.05
    done
    base="$(sed -n 's/^listening on //p' "$work/service.log")"
    if [[ -z "$base" ]]; then
        echo "$(basename "$0"): the forecast service did not start" >&2
        cat "$work/service.log" >&2
        return 1
    fi
}

# compare_processes RUNS WALL_LIMIT MEMORY_LIMIT: runs the commands in the arrays `product` and `yardstick`
# in turn, A B A B ..., RUNS times each, once for the wall time (the shell's own clock, no extra process) and
# once under /usr/bin/time for the peak memory (max RSS). Prints each command's medians, the median of the
# pairwise wall ratios and the ratio of the memory medians; returns 1 when a ratio is over its limit.
# shellcheck disable=SC2154  # the caller sets product and yardstick
compare_processes() {
    local runs=$1 wall_limit=$2 memory_limit=$3 i start middle end
    local -a wall_a=() wall_b=() ratios=() rss_a=() rss_b=()
    "${product[@]}" >/dev/null 2>&1
    "${yardstick[@]}" >/dev/null 2>&1  # both are now in the page cache
    for ((i = 0; i < runs; i++)); do
        start=${EPOCHREALTIME/./}
        "${product[@]}" >/dev/null 2>&1
        middle=${EPOCHREALTIME/./}
        "${yardstick[@]}" >/dev/null 2>&1
        end=${EPOCHREALTIME/./}
        wall_a+=($((middle - start)))
        wall_b+=($((end - middle)))
        ratios+=("$(awk -v a=$((middle - start)) -v b=$((end - middle)) 'BEGIN { printf "%.4f", a / b }')")
    done
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -f '%M' -o "$work/rss" "${product[@]}" >/dev/null 2>&1
        rss_a+=("$(tail -n 1 "$work/rss")")
        /usr/bin/time -f '%M' -o "$work/rss" "${yardstick[@]}" >/dev/null 2>&1
        rss_b+=("$(tail -n 1 "$work/rss")")
    done
    median() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print (m >= 100) ? int(m + 0.5) : m }'; }
    local wa wb r ma mb
    wa=$(printf '%s\n' "${wall_a[@]}" | median)
    wb=$(printf '%s\n' "${wall_b[@]}" | median)
    r=$(printf '%s\n' "${ratios[@]}" | median)
    ma=$(printf '%s\n' "${rss_a[@]}" | median)
    mb=$(printf '%s\n' "${rss_b[@]}" | median)
    printf '%-12s %14s %12s\n' "" "median wall" "peak RSS"
    printf '%-12s %11d us %9d KB\n' "${product_name:-product}" "$wa" "$ma" "${yardstick_name:-curl}" "$wb" "$mb"
    local status=0
    awk -v r="$r" -v n="$runs" -v l="$wall_limit" \
        'BEGIN { printf "wall ratio   %.2f (median of %d pairs; limit %.2f)\n", r, n, l; exit !(r <= l) }' || status=1
    awk -v a="$ma" -v b="$mb" -v l="$memory_limit" \
        'BEGIN { printf "memory ratio %.2f (limit %.2f)\n", a / b, l; exit !(a / b <= l) }' || status=1
    return $status
}
