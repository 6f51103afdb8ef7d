#!/usr/bin/env bash
# bench_jvm: the workloads of Work.java under jrun beside java -Xint on the same class files, in
# one run. Each program warms up, then times its work inside itself; the bench fails when the two
# VMs' results differ. Prints each ratio, their geometric mean, and both start-up times to the
# first line of a hello world; --benchmark_out=FILE writes the figures as JSON.
# HANDSET_BENCH_QUICK runs each program once, two workloads only, at 1/100 of their sizes.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/jvm/classes"
runs=3 divisor=1
workloads="int float long matrix mandelbrot sieve calls virtual interface fields arrays alloc strings exceptions"
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 divisor=100 workloads="int matrix"; fi
jrun_start=$(bench_best_of "$runs" "$bench_jrun" -cp "$classes" Work hello)
java_start=$(bench_best_of "$runs" "${bench_java[@]}" -cp "$classes" Work hello)
printf 'start-up to hello world: jrun %.3f s, java %.3f s\n' "$jrun_start" "$java_start"
bench_record BM_JrunStartUp "$(printf '%.6f' "$jrun_start")"
bench_record BM_JavaStartUp "$(printf '%.6f' "$java_start")"
logsum=0 logj=0 logv=0 count=0
for w in $workloads; do
    bench_vm_pair "$runs" "$classes" Work "$w" "$divisor"
    if [ "$vm_ours_ms" = 0 ] || [ "$vm_peer_ms" = 0 ]; then
        printf '%-10s jrun %6d ms  java -Xint %6d ms  (too short to compare)\n' "$w" "$vm_ours_ms" "$vm_peer_ms"
        continue
    fi
    ratio=$(bench_calc "$vm_ours_ms / $vm_peer_ms")
    printf '%-10s jrun %6d ms  java -Xint %6d ms  ratio %6.2f\n' "$w" "$vm_ours_ms" "$vm_peer_ms" "$ratio"
    logsum=$(bench_calc "$logsum + log($ratio)")
    logj=$(bench_calc "$logj + log($vm_ours_ms / 1000)")
    logv=$(bench_calc "$logv + log($vm_peer_ms / 1000)")
    count=$((count + 1))
done
[ "$count" -gt 0 ] || { bench_write; exit 0; }
printf 'geometric mean ratio: %.2f\n' "$(bench_calc "exp($logsum / $count)")"
# The geometric means of the workloads' times, whose ratio is the mean ratio above.
bench_record BM_JrunWorkloads "$(bench_calc "exp($logj / $count)")"
bench_record BM_JavaWorkloads "$(bench_calc "exp($logv / $count)")"
bench_write
