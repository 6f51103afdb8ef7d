#!/usr/bin/env bash
# bench_jvm: the workloads of Work.java under jrun beside java -Xint on the same class files, in
# one run: each ratio of wall times (start-up of each subtracted), their geometric mean, and
# both start-up times to the first line of a hello world; --benchmark_out=FILE writes the
# figures as JSON. HANDSET_BENCH_QUICK runs each program once and two workloads only.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
jrun="$dir/jrun"
classes="$dir/../bench/jvm/classes"
runs=3 workloads="int float calls virtual interface fields arrays alloc strings exceptions"
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 workloads="int calls"; fi
jrun_start=$(bench_best_of "$runs" "$jrun" -cp "$classes" Work hello)
java_start=$(bench_best_of "$runs" java -Xint -cp "$classes" Work hello)
printf 'start-up to hello world: jrun %.3f s, java %.3f s\n' "$jrun_start" "$java_start"
bench_record BM_JrunStartUp "$(printf '%.6f' "$jrun_start")"
bench_record BM_JavaStartUp "$(printf '%.6f' "$java_start")"
logsum=0 logj=0 logv=0 count=0
for w in $workloads; do
    tj=$(bench_best_of "$runs" "$jrun" -cp "$classes" Work "$w")
    tv=$(bench_best_of "$runs" java -Xint -cp "$classes" Work "$w")
    rj=$(bench_calc "($tj - $jrun_start < 0.001) ? 0.001 : $tj - $jrun_start")
    rv=$(bench_calc "($tv - $java_start < 0.001) ? 0.001 : $tv - $java_start")
    ratio=$(bench_calc "$rj / $rv")
    printf '%-10s jrun %7.3f s  java -Xint %7.3f s  ratio %6.2f\n' "$w" "$rj" "$rv" "$ratio"
    logsum=$(bench_calc "$logsum + log($ratio)")
    logj=$(bench_calc "$logj + log($rj)")
    logv=$(bench_calc "$logv + log($rv)")
    count=$((count + 1))
done
printf 'geometric mean ratio: %.2f\n' "$(bench_calc "exp($logsum / $count)")"
# The geometric means of the workloads' times, whose ratio is the mean ratio above.
bench_record BM_JrunWorkloads "$(bench_calc "exp($logj / $count)")"
bench_record BM_JavaWorkloads "$(bench_calc "exp($logv / $count)")"
bench_write
