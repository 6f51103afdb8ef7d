#!/usr/bin/env bash
# bench_gc_java: the collector's Java programs on the same class files under jrun and under
# java -Xint -XX:+UseSerialGC, each timed inside after a warm-up, the results compared: the
# allocation-heavy program and the live-set program (100,000 live objects, 3 million short
# arrays); and the peer's mean pause of System.gc() (a full collection of the serial collector,
# from -Xlog:gc) with a live set of 10,000 and 100,000 objects, beside bench_gc's.
# --benchmark_out=FILE writes the figures as JSON.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/gc/classes"
bench_java=(java -Xint -XX:+UseSerialGC)
runs=3 allocations=1000000 arrays=3000000 collections=6
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 allocations=20000 arrays=50000 collections=2; fi
bench_vm_pair "$runs" "$classes" GcWork alloc "$allocations"
printf 'allocation-heavy program: jrun %d ms, java %d ms\n' "$vm_ours_ms" "$vm_peer_ms"
bench_record BM_JrunAllocHeavy "$(bench_calc "$vm_ours_ms / 1000")"
bench_record BM_JavaAllocHeavy "$(bench_calc "$vm_peer_ms / 1000")"
bench_vm_pair "$runs" "$classes" GcWork liveset 100000 "$arrays"
printf 'live-set program: jrun %d ms, java %d ms\n' "$vm_ours_ms" "$vm_peer_ms"
bench_record BM_JrunLiveSet "$(bench_calc "$vm_ours_ms / 1000")"
bench_record BM_JavaLiveSet "$(bench_calc "$vm_peer_ms / 1000")"
for live in 10000 100000; do
    # The mean of the pauses after the first, in seconds.
    pause=$("${bench_java[@]}" -cp "$classes" -Xlog:gc GcWork pause "$live" $((collections + 1)) |
        sed -n 's/.*Pause Full (System.gc()).* \([0-9.]*\)ms$/\1/p' | tail -n +2 |
        awk '{ s += $1; n++ } END { if (n) printf "%.9f", s / n / 1000; else print "0" }')
    printf 'pause with %6d live: %.3f ms\n' "$live" "$(bench_calc "$pause * 1000")"
    bench_record "BM_JavaGcPause/$live" "$pause"
done
bench_write
