#!/usr/bin/env bash
# bench_http: 200 keep-alive GETs of a 20 KB file from nginx on 127.0.0.1 through the suite's HTTP
# client (browse fetch, one run over the network road) beside curl fetching the same 200 URLs in
# one run. Runs in a network namespace of its own. Prints both times and the ratio browse / curl
# (target <= 3). --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK: 20 GETs.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
browse="$dir/browse"
PATH=$PATH:/usr/sbin:/sbin
n=200 runs=3
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then n=20 runs=1; fi
command -v curl > /dev/null || { echo "skipped: curl is not installed"; exit 77; }
nginx=$(command -v nginx || true)
[ -n "$nginx" ] || { echo "skipped: nginx is not installed (nginx-light)"; exit 77; }
ip link set lo up
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill $server 2> /dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/site" "$work/tmp"
head -c 20480 /dev/urandom > "$work/site/file.bin"
cat > "$work/nginx.conf" <<CONF
daemon off; master_process off; user root root; pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 16; }
http { log_format reuse '\$connection \$status \$body_bytes_sent';
  access_log $work/access.log reuse; keepalive_timeout 60; keepalive_requests 10000;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:8090; root $work/site; }
}
CONF
"$nginx" -e "$work/error.log" -c "$work/nginx.conf" -p "$work" > /dev/null 2>&1 < /dev/null &
server=$!
up=
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', 8090)).close()" 2> /dev/null \
    && { up=1; break; }
  sleep 0.05
done
[ -n "$up" ] || { echo "bench_http: nginx did not start"; cat "$work/error.log"; exit 1; }
urls=() curls=()
for i in $(seq "$n"); do
  urls+=("http://127.0.0.1:8090/file.bin?$i")
  curls+=(-o /dev/null "http://127.0.0.1:8090/file.bin?$i")
done
# Every fetch must arrive whole, over kept-alive connections, before anything is timed.
: > "$work/access.log"
got=$("$browse" fetch "${urls[@]}" | grep -c '^body 20480$' || true)
[ "$got" = "$n" ] || { echo "bench_http: browse fetched $got of $n"; exit 1; }
conns=$(cut -d' ' -f1 "$work/access.log" | sort -u | wc -l)
[ "$conns" -le 2 ] || { echo "bench_http: browse used $conns connections for $n GETs"; exit 1; }
got=$(curl -s -w '%{size_download}\n' "${curls[@]}" | grep -c '^20480$' || true)
[ "$got" = "$n" ] || { echo "bench_http: curl fetched $got of $n"; exit 1; }
b=$(bench_best_of "$runs" "$browse" fetch "${urls[@]}")
c=$(bench_best_of "$runs" curl -s "${curls[@]}")
printf '%d keep-alive GETs of a 20 KB file from nginx: browse fetch %.3f s  curl %.3f s  ratio %.2f (target <= 3)\n' \
  "$n" "$b" "$c" "$(bench_calc "$b / $c")"
bench_record BM_HttpClientGets "$b"
bench_record BM_CurlGets "$c"
bench_write
