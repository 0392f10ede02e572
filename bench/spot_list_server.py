#!/usr/bin/env python3
"""A forecast service whose spot search answers with a long list, for measuring the widget's memory.

Usage: bench/spot_list_server.py SPOTS [PORT]
Every search (whatever its query) answers with SPOTS entries, the wanted spot "us-fl-keys" in the middle of
them; every forecast request answers with one ready document. Prints "listening on http://127.0.0.1:PORT" and
the answer's size once it serves.
"""
import http.server
import json
import random
import sys

WANTED = "us-fl-keys"


def spot_list(count):
    rng = random.Random(42)
    entries = []
    for i in range(count):
        spot_id = WANTED if i == count // 2 else f"xx-region-{i:06d}"
        entries.append({
            "id": spot_id,
            "name": f"Fishing Spot Number {i}",
            "country": "US",
            "region": f"Region {i % 97}",
            "lat": round(rng.uniform(-60, 70), 6),
            "lon": round(rng.uniform(-180, 180), 6),
        })
    return json.dumps({"spots": entries}, separators=(",", ":")).encode()


FORECAST = json.dumps({
    "spotId": WANTED, "name": "Florida Keys", "country": "US", "score": 81, "label": "Good",
    "updatedAt": "2025-06-01T05:30:00Z",
    "best": {"startLocal": "2025-06-01T06:00:00", "endLocal": "2025-06-01T09:00:00"},
}).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        body = SEARCH if self.path.startswith("/api/public/spots") else FORECAST
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    SEARCH = spot_list(int(sys.argv[1]))
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(f"listening on http://127.0.0.1:{server.server_port}", flush=True)
    print(f"search answer {len(SEARCH)} bytes", flush=True)
    server.serve_forever()
