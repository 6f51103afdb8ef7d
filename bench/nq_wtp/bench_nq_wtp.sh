#!/usr/bin/env bash
# bench_nq_wtp: 200 exchanges with kannel's WAP gateway (bearerbox and wapbox on 127.0.0.1), each
# a WSP session's Connect, a Get of a 1 KB deck (the Reply acknowledged) and Disconnect, made by
# the handset's WAP stack (nq_wtp_exchanges) beside kannel's fakewap making the same 200
# (its connection mode, no pause) against the same wapbox. Runs in a network namespace of its
# own. Prints both wall times and the ratio ours / fakewap's (target <= 2).
# --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK makes it 20 exchanges.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
ours="$dir/nq_wtp_exchanges"
fakewap=/usr/lib/kannel/test/fakewap
PATH=$PATH:/usr/sbin:/sbin
n=200
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then n=20; fi
for tool in /usr/sbin/bearerbox /usr/sbin/wapbox "$fakewap"; do
  [ -x "$tool" ] || { echo "skipped: $tool missing (./handset setup installs kannel)"; exit 77; }
done
ip link set lo up
work=$(mktemp -d)
trap 'python3 "$dir/kannel_gateway.py" stop "$work" || true; rm -rf "$work"' EXIT
mkdir "$work/www"
# About 1 KB of WMLC once the gateway compiled it.
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">'
  echo '<wml><card id="a" title="Bench">'
  for i in $(seq 25); do echo "<p>Line $i of the deck, with some words.</p>"; done
  echo '</card></wml>'
} > "$work/www/deck.wml"
# The origin serving www/ and the gateway's boxes, their logs in $work (log level 4: warnings).
port=$(python3 "$dir/kannel_gateway.py" start --owner $$ "$work" "$work/www" 4) ||
  { echo "bench_nq_wtp: the gateway did not start"; exit 1; }
url="http://127.0.0.1:$port/deck.wml"
# The gateway's boxes meet first: one exchange of each must pass before anything is timed.
for _ in $(seq 30); do
  "$ours" 9201 1 "$url" "Line 25" > /dev/null 2>&1 && break
  sleep 0.5
done
"$ours" 9201 1 "$url" "Line 25" > /dev/null ||
  { echo "bench_nq_wtp: no page through the gateway"; exit 1; }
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
