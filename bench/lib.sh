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
