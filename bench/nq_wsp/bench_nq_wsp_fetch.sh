#!/usr/bin/env bash
# bench_nq_wsp_fetch: 200 fetches of a WML deck through kannel's WAP gateway (bearerbox and
# wapbox on 127.0.0.1; browse fetch --proxy wsp://, a WSP session each) beside the same 200 by
# browse fetch straight from the origin (Python's http.server) over HTTP. Runs in a network
# namespace of its own. Prints both wall times and the ratio WSP / HTTP (target <= 2).
# --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK makes it 20 fetches.
set -euo pipefail
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/kannel_bench.sh"
case "${1:-}" in -h|--help) kannel_bench_help "$0"; exit 0 ;; esac
browse="$dir/browse"
kannel_bench_begin bench_nq_wsp_fetch
kannel_bench_deck 20 '<p>Line %d of the deck, with <b>some</b> words.</p>'
kannel_bench_start
# MODE (wsp or http): the deck's last line in the tree of one fetch.
has_page() {
  if [ "$1" = wsp ]; then
    "$browse" fetch --proxy wsp://127.0.0.1:9201 --tree-only "$url" | grep "Line 20" > /dev/null
  else
    "$browse" fetch --tree-only "$url" | grep "Line 20" > /dev/null
  fi
}
# Every fetch must give the page before anything is timed.
kannel_bench_warm "no page through the gateway" has_page wsp
kannel_bench_warm "no page from the origin" has_page http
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
