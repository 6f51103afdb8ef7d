#!/usr/bin/env bash
# bench_t9: the T9 candidates of 1000 key sequences (of every 20th word of the English database)
# typed under jrun (Lookup.java on a copy of the default flash image; the best wall time of
# three runs less that of a run without sequences) beside t9_lookup_peer making the engine's
# scan of the same word list in C, timed inside (the best of three); the candidates' counts
# must agree. The ratio printed.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
build="$dir/.."
classes="$build/bench/t9/classes"
words="$build/images/t9/english.words"
step=20
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then step=400; fi
sequences=$(python3 -c "
import sys
k={c:str(i) for i,g in enumerate(['abc','def','ghi','jkl','mno','pqrs','tuv','wxyz'],2) for c in g}
w=[l.strip() for l in open(sys.argv[1])][::int(sys.argv[2])]
print(' '.join(''.join(k[c] for c in x) for x in w))" "$words" "$step")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/images/nand.img" "$work/nand.img"
runs=3
[ -z "${HANDSET_BENCH_QUICK:-}" ] || runs=1
ours=$("$build/bin/jrun" --nand "$work/nand.img" -cp "$classes" Lookup $sequences)
all_s=$(bench_best_of "$runs" "$build/bin/jrun" --nand "$work/nand.img" -cp "$classes" Lookup $sequences)
none_s=$(bench_best_of "$runs" "$build/bin/jrun" --nand "$work/nand.img" -cp "$classes" Lookup)
peer_us=
for run in $(seq 1 "$runs"); do
  peer=$("$dir/t9_lookup_peer" "$words" $sequences)
  us=$(echo "$peer" | awk '/^us/ {print $2}')
  [ -n "$us" ] || { echo "bench_t9: the peer printed no time: $peer" >&2; exit 1; }
  if [ -z "$peer_us" ] || [ "$us" -lt "$peer_us" ]; then peer_us=$us; fi
done
ours_ms=$(bench_calc "($all_s - $none_s) * 1000")
peer_ms=$(bench_calc "$peer_us / 1000")
count=$(echo "$sequences" | wc -w)
ours_n=$(echo "$ours" | awk '/candidates/ {print $NF}')
peer_n=$(echo "$peer" | awk '/candidates/ {print $NF}')
[ -n "$ours_n" ] && [ "$ours_n" = "$peer_n" ] ||
  { echo "bench_t9: the candidates differ: $ours / $peer" >&2; exit 1; }
printf 'T9 candidates of %d key sequences (%d candidates): jrun %.1f ms  C scan %.1f ms' \
  "$count" "$ours_n" "$ours_ms" "$peer_ms"
[ "$peer_us" = 0 ] && echo || printf '  ratio %.2f\n' "$(bench_calc "$ours_ms / $peer_ms")"
bench_record BM_JrunT9Candidates "$(bench_calc "$ours_ms / 1000 / $count")"
bench_record BM_CT9Candidates "$(bench_calc "$peer_ms / 1000 / $count")"
bench_write
