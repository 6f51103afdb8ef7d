#!/usr/bin/env bash
# bench_nq_cache: 1,000 GETs of 10 KB WML decks (ten decks, each asked for 100 times) answered by
# the request layer from the cache that browse fetch keeps in --store (all URLs in one run, after
# a first run filled the cache) beside curl fetching the same URLs from nginx over loopback in one
# run: the cost of going to the network. Runs in a network namespace of its own. Prints both
# times and the ratio browse / curl (target <= 0.5). --benchmark_out=FILE writes the figures as
# JSON. HANDSET_BENCH_QUICK makes it 100 GETs.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
browse="$dir/browse"
PATH=$PATH:/usr/sbin:/sbin
rounds=100 runs=3
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then rounds=10 runs=1; fi
command -v curl > /dev/null || { echo "skipped: curl is not installed"; exit 77; }
command -v nginx > /dev/null || { echo "skipped: nginx is not installed"; exit 77; }
ip link set lo up
work=$(mktemp -d)
trap 'kill $server 2> /dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/site" "$work/tmp"
# Ten WML decks of exactly 10,240 bytes each.
python3 - "$work/site" <<'PY'
import sys
for d in range(10):
    head = ('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
            '"http://www.wapforum.org/DTD/wml_1.1.xml">\n<wml><card id="c%d" title="Deck %d">\n' % (d, d))
    tail = '</card></wml>\n'
    lines, l = "", 0
    while len(head) + len(lines) + len(tail) + 60 < 10240:
        l += 1
        lines += "<p>deck %d line %03d of the cached page</p>\n" % (d, l)
    pad = 10240 - len(head) - len(lines) - len(tail) - len("<p></p>\n")
    lines += "<p>" + "x" * pad + "</p>\n"
    with open("%s/d%d.wml" % (sys.argv[1], d), "w") as f:
        f.write(head + lines + tail)
PY
port=8096
cat > "$work/nginx.conf" <<CONF
daemon off; master_process off; user root root; pid $work/nginx.pid; error_log $work/error.log;
events { worker_connections 64; }
http { include /etc/nginx/mime.types; access_log off;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:$port; root $work/site; }
}
CONF
nginx -e "$work/error.log" -c "$work/nginx.conf" -p "$work" > /dev/null 2>&1 &
server=$!
for _ in $(seq 200); do curl -s -o /dev/null "http://127.0.0.1:$port/d0.wml" && break; sleep 0.05; done
urls=() curls=() first=()
for d in $(seq 0 9); do first+=("http://127.0.0.1:$port/d$d.wml"); done
for _ in $(seq "$rounds"); do
  for d in $(seq 0 9); do
    urls+=("http://127.0.0.1:$port/d$d.wml")
    curls+=(-o /dev/null "http://127.0.0.1:$port/d$d.wml")
  done
done
n=${#urls[@]}
store="$work/store"
"$browse" fetch --raw --store "$store" "${first[@]}" > /dev/null
# Every GET must come whole from the cache, and from nginx, before anything is timed.
got=$("$browse" fetch --raw --store "$store" "${urls[@]}" | grep -c '^from cache$' || true)
[ "$got" = "$n" ] || { echo "bench_nq_cache: the cache answered $got of $n GETs"; exit 1; }
got=$(curl -s -w '%{size_download}\n' "${curls[@]}" | grep -c '^10240$' || true)
[ "$got" = "$n" ] || { echo "bench_nq_cache: curl fetched $got of $n"; exit 1; }
b=$(bench_best_of "$runs" "$browse" fetch --raw --store "$store" "${urls[@]}")
c=$(bench_best_of "$runs" curl -s "${curls[@]}")
printf '%d GETs of 10 KB decks: browse fetch from the cache %.3f s  curl from nginx %.3f s  ratio %.2f (target <= 0.5)\n' \
  "$n" "$b" "$c" "$(bench_calc "$b / $c")"
bench_record nq_cache_browse "$b"
bench_record nq_cache_curl "$c"
bench_write
