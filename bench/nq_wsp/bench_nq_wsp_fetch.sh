#!/usr/bin/env bash
# bench_nq_wsp_fetch: 200 fetches of a WML deck through kannel's WAP gateway (bearerbox and
# wapbox on 127.0.0.1; browse fetch --proxy wsp://, a WSP session each) beside the same 200 by
# browse fetch straight from the origin (Python's http.server) over HTTP. Runs in a network
# namespace of its own. Prints both wall times and the ratio WSP / HTTP (target <= 2).
# --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK makes it 20 fetches.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
browse="$dir/browse"
PATH=$PATH:/usr/sbin:/sbin
n=200
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then n=20; fi
for tool in /usr/sbin/bearerbox /usr/sbin/wapbox; do
  [ -x "$tool" ] || { echo "skipped: $tool missing (./handset setup installs kannel)"; exit 77; }
done
ip link set lo up
work=$(mktemp -d)
trap 'python3 "$dir/kannel_gateway.py" stop "$work" || true; rm -rf "$work"' EXIT
mkdir "$work/www"
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">'
  echo '<wml><card id="a" title="Bench">'
  for i in $(seq 20); do echo "<p>Line $i of the deck, with <b>some</b> words.</p>"; done
  echo '</card></wml>'
} > "$work/www/deck.wml"
# The origin serving www/ and the gateway's boxes, their logs in $work (log level 4: warnings).
port=$(python3 "$dir/kannel_gateway.py" start --owner $$ "$work" "$work/www" 4) ||
  { echo "bench_nq_wsp_fetch: the gateway did not start"; exit 1; }
url="http://127.0.0.1:$port/deck.wml"
# The gateway's boxes meet first; every fetch must give the page before anything is timed.
for _ in $(seq 30); do
  "$browse" fetch --proxy wsp://127.0.0.1:9201 --tree-only "$url" > /dev/null 2>&1 && break
  sleep 0.5
done
"$browse" fetch --proxy wsp://127.0.0.1:9201 --tree-only "$url" | grep -q "Line 20" ||
  { echo "bench_nq_wsp_fetch: no page through the gateway"; exit 1; }
"$browse" fetch --tree-only "$url" | grep -q "Line 20" ||
  { echo "bench_nq_wsp_fetch: no page from the origin"; exit 1; }
run() { # MODE: the wall time of n fetches
  local start end i
  start=$(date +%s.%N)
  for i in $(seq "$n"); do
    if [ "$1" = wsp ]; then
      "$browse" fetch --proxy wsp://127.0.0.1:9201 "$url" > /dev/null
    else
      "$browse" fetch "$url" > /dev/null
    fi
  done
  end=$(date +%s.%N)
  bench_calc "$end - $start"
}
w=$(run wsp)
h=$(run http)
printf '%d deck fetches: through the WAP gateway %.3f s  over HTTP %.3f s  ratio %.2f (target <= 2)\n' \
  "$n" "$w" "$h" "$(bench_calc "$w / $h")"
bench_record nq_wsp_fetch_gateway "$w"
bench_record nq_wsp_fetch_http "$h"
bench_write
