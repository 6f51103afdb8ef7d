#!/usr/bin/env bash
# bench_gc_java: the collector's Java programs on the same class files under jrun and under
# java -Xint -XX:+UseSerialGC with a fixed heap of the handset's size (-Xms and -Xmx of the
# handset's Runtime.totalMemory), each timed inside after a warm-up, the results compared and
# the collections of the timed part counted on both sides (the handset's own count, the
# peer's -Xlog:gc): the allocation-heavy program and the live-set program (100,000 live
# objects, 3 million short arrays); and the peer's mean pause of System.gc() (a full collection
# of the serial collector, from -Xlog:gc) with a live set of 10,000 and 100,000 objects, beside
# bench_gc's. The run fails when the results differ, or when one side collected in the timed
# part and the other did not. --benchmark_out=FILE writes the figures as JSON.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/gc/classes"
runs=3 allocations=1000000 arrays=3000000 collections=6
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 allocations=20000 arrays=400000 collections=2; fi
fail() { echo "bench_gc_java: $*" >&2; exit 1; }
memory=$("$bench_jrun" -cp "$classes" GcWork memory | sed -n 's/^memory //p')
[ -n "$memory" ] && [ "$memory" -gt 0 ] || fail "jrun gave no heap size"
heap="$((memory / 1024))k"
peer_java=(java -Xint -XX:+UseSerialGC "-Xms$heap" "-Xmx$heap")

# gc_best RUNS COMMAND...: the best of RUNS runs of a timed GcWork program. Sets gc_ms,
# gc_result and gc_collections (of the fastest run: the handset's "collections N", else the
# collector log's pauses after the line "timed"); stops the script when a run fails or gives
# another result.
gc_best() {
  local runs=$1 run out line ms n first= best=
  shift
  for run in $(seq 1 "$runs"); do
    out=$("$@" 2>&1) || fail "$* failed: $out"
    line=$(printf '%s\n' "$out" | grep -E '^[^ ]+ result .* ms [0-9]+$' | tail -n 1) ||
      fail "$* printed no result line: $out"
    n=$(printf '%s\n' "$out" | sed -n 's/^collections //p')
    [ -n "$n" ] || n=$(printf '%s\n' "$out" | sed -n '/^timed$/,/ result /p' | grep -c 'GC(.*Pause') || true
    ms=${line##* ms }
    [ -z "$first" ] || [ "$first" = "${line% ms *}" ] || fail "$* gave '$first', then '${line% ms *}'"
    first=${line% ms *}
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms gc_collections=$n; fi
  done
  gc_ms=$best gc_result=$first
}

# gc_pair NAME OURS PEER ARGS...: the program ARGS on both sides, its figures recorded.
gc_pair() {
  local what=$1 ours=$2 peer=$3 ours_ms ours_n ours_result
  shift 3
  gc_best "$runs" "${bench_jrun_timed[@]}" -cp "$classes" GcWork "$@"
  ours_ms=$gc_ms ours_n=$gc_collections ours_result=$gc_result
  gc_best "$runs" "${peer_java[@]}" -Xlog:gc -cp "$classes" GcWork "$@"
  [ "$ours_result" = "$gc_result" ] || fail "jrun says '$ours_result', the peer says '$gc_result'"
  if { [ "$ours_n" -eq 0 ] && [ "$gc_collections" -ne 0 ]; } ||
     { [ "$ours_n" -ne 0 ] && [ "$gc_collections" -eq 0 ]; }; then
    fail "$what: jrun made $ours_n collections, the peer $gc_collections: not the same work"
  fi
  printf '%s: jrun %d ms (%d collections), java with a %s heap %d ms (%d collections)\n' \
    "$what" "$ours_ms" "$ours_n" "$heap" "$gc_ms" "$gc_collections"
  bench_record "$ours" "$(bench_calc "$ours_ms / 1000")"
  bench_record "$peer" "$(bench_calc "$gc_ms / 1000")"
}

gc_pair "allocation-heavy program" BM_JrunAllocHeavy BM_JavaAllocHeavy alloc "$allocations"
gc_pair "live-set program" BM_JrunLiveSet BM_JavaLiveSet liveset 100000 "$arrays"
for live in 10000 100000; do
    # The mean of the pauses after the first, in seconds.
    pause=$("${peer_java[@]}" -cp "$classes" -Xlog:gc GcWork pause "$live" $((collections + 1)) |
        sed -n 's/.*Pause Full (System.gc()).* \([0-9.]*\)ms$/\1/p' | tail -n +2 |
        awk '{ s += $1; n++ } END { if (n) printf "%.9f", s / n / 1000; else print "0" }')
    printf 'pause with %6d live: %.3f ms\n' "$live" "$(bench_calc "$pause * 1000")"
    bench_record "BM_JavaGcPause/$live" "$pause"
done
bench_write
