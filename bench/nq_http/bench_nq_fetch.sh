#!/usr/bin/env bash
# bench_nq_fetch: 1,000 fetches of a 4 KB file from Python's http.server on 127.0.0.1 through the
# suite's HTTP request object (browse request, all URLs in one run) beside curl fetching the same
# URLs in one run; the server answers HTTP/1.0, so each fetch has a connection of its own. Runs
# in a network namespace of its own. Prints both times and the ratio browse / curl (target
# <= 2). --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK makes it 50
# fetches.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
browse="$dir/browse"
PATH=$PATH:/usr/sbin:/sbin
n=1000 runs=3
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then n=50 runs=1; fi
command -v curl > /dev/null || { echo "skipped: curl is not installed"; exit 77; }
ip link set lo up
work=$(mktemp -d)
trap 'kill $server 2> /dev/null; rm -rf "$work"' EXIT
head -c 4096 /dev/urandom > "$work/file.bin"
python3 - "$work" > "$work/port" <<'PY' &
import http.server, sys, functools
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
url="http://127.0.0.1:$(cat "$work/port")/file.bin"
urls=() curls=()
for _ in $(seq "$n"); do urls+=("$url"); curls+=(-o /dev/null "$url"); done
# Every fetch must arrive whole before anything is timed.
got=$("$browse" request "${urls[@]}" | grep -c '^end$')
[ "$got" = "$n" ] || { echo "bench_nq_fetch: browse ended $got of $n fetches"; exit 1; }
got=$(curl -s -w '%{size_download}\n' "${curls[@]}" | grep -c '^4096$')
[ "$got" = "$n" ] || { echo "bench_nq_fetch: curl fetched $got of $n"; exit 1; }
b=$(bench_best_of "$runs" "$browse" request "${urls[@]}")
c=$(bench_best_of "$runs" curl -s "${curls[@]}")
printf '%d fetches of 4 KB: browse request %.3f s  curl %.3f s  ratio %.2f (target <= 2)\n' \
  "$n" "$b" "$c" "$(bench_calc "$b / $c")"
bench_record nq_fetch_browse "$b"
bench_record nq_fetch_curl "$c"
bench_write
