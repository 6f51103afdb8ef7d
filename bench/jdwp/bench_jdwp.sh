#!/usr/bin/env bash
# bench_jdwp: the interpreter's workloads (bench/jvm's Work.java) under jrun, whose VM has the
# debugger agent built in (no debugger attached), beside jrun_noagent, the same VM built without
# it; the two run alternately, each workload several times; prints each workload's ratio of
# median wall times and the median of those ratios, which must stay at or below 1.03 (the exit
# status is 1 above it); --benchmark_out=FILE writes the figures as JSON.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/jvm/classes"
runs=5 workloads="int float calls virtual interface fields arrays alloc strings exceptions"
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 workloads="int calls"; fi
now() { date +%s.%N; }
once() { # program workload: one wall time in seconds
    local start end
    start=$(now)
    "$dir/$1" -cp "$classes" Work "$2" > /dev/null 2>&1 || { echo "bench_jdwp: $1 $2 failed" >&2; exit 1; }
    end=$(now)
    bench_calc "$end - $start"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios=() loga=0 logb=0 count=0
for w in $workloads; do
    with=() without=()
    for run in $(seq 1 "$runs"); do
        with+=("$(once jrun "$w")")
        without+=("$(once jrun_noagent "$w")")
    done
    a=$(median "${with[@]}") b=$(median "${without[@]}")
    ratio=$(bench_calc "$a / $b")
    printf '%-10s agent %7.3f s  no agent %7.3f s  ratio %5.3f\n' "$w" "$a" "$b" "$ratio"
    bench_record "BM_Agent_$w" "$a"
    bench_record "BM_NoAgent_$w" "$b"
    ratios+=("$ratio")
    loga=$(bench_calc "$loga + log($a)") logb=$(bench_calc "$logb + log($b)") count=$((count + 1))
done
# The table's figure: the geometric means of the workloads' medians, with and without the agent.
bench_record BM_AgentWorkloads "$(bench_calc "exp($loga / $count)")"
bench_record BM_NoAgentWorkloads "$(bench_calc "exp($logb / $count)")"
m=$(median "${ratios[@]}")
printf 'median ratio: %.3f\n' "$m"
bench_write
[ "$(bench_calc "$m <= 1.03")" != 0.000000000 ] || { echo "bench_jdwp: the agent costs more than 3%" >&2; exit 1; }
