#!/usr/bin/env bash
# bench_nq_wtp: 200 exchanges with kannel's WAP gateway (bearerbox and wapbox on 127.0.0.1), each
# a WSP session's Connect, a Get of a 1 KB deck (the Reply acknowledged) and Disconnect, made by
# the handset's WAP stack (nq_wtp_exchanges) beside kannel's fakewap making the same 200
# (its connection mode, no pause) against the same wapbox. Runs in a network namespace of its
# own. Prints both wall times and the ratio ours / fakewap's (target <= 2).
# --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK makes it 20 exchanges.
set -euo pipefail
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/kannel_bench.sh"
case "${1:-}" in -h|--help) kannel_bench_help "$0"; exit 0 ;; esac
ours="$dir/nq_wtp_exchanges"
fakewap=/usr/lib/kannel/test/fakewap
kannel_bench_begin bench_nq_wtp "$fakewap"
# About 1 KB of WMLC once the gateway compiled it.
kannel_bench_deck 25 '<p>Line %d of the deck, with some words.</p>'
kannel_bench_start
# One exchange of each must pass before anything is timed.
kannel_bench_warm "no page through the gateway" "$ours" 9201 1 "$url" "Line 25"
"$fakewap" -g 127.0.0.1 -p 9201 -m 1 -i 0 -M 1 "$url" > "$work/fakewap.out" 2>&1 ||
  { echo "bench_nq_wtp: fakewap failed"; cat "$work/fakewap.out"; exit 1; }
# Both timed the same way: the wall time of the whole program, its start included.
start=$(date +%s.%N)
"$ours" 9201 "$n" "$url" "Line 25" > "$work/ours.out" ||
  { echo "bench_nq_wtp: our stack failed"; exit 1; }
end=$(date +%s.%N)
o=$(bench_calc "$end - $start")
start=$(date +%s.%N)
"$fakewap" -g 127.0.0.1 -p 9201 -m "$n" -i 0 -M 1 "$url" > "$work/fakewap.out" 2>&1 ||
  { echo "bench_nq_wtp: fakewap failed"; cat "$work/fakewap.out"; exit 1; }
end=$(date +%s.%N)
grep -q "made total $n transactions" "$work/fakewap.out" ||
  { echo "bench_nq_wtp: fakewap did not make $n transactions"; cat "$work/fakewap.out"; exit 1; }
f=$(bench_calc "$end - $start")
printf '%d exchanges with the gateway: our WAP stack %.3f s  fakewap %.3f s  ratio %.2f (target <= 2)\n' \
  "$n" "$o" "$f" "$(bench_calc "$o / $f")"
bench_record nq_wtp_exchanges_ours "$o"
bench_record nq_wtp_exchanges_fakewap "$f"
bench_write
