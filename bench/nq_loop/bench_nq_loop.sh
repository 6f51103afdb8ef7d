#!/usr/bin/env bash
# bench_nq_loop: the browser suite loop's wake-to-dispatch latency for an event posted from
# another Java thread, beside a Java Object.wait/notify hand-off between two threads, both under
# jrun (LoopWake.java): the best of three runs of N and of no hand-offs, their difference over N.
# Prints both per hand-off and their ratio; --benchmark_out=FILE writes the figures as JSON.
# HANDSET_BENCH_QUICK runs 2000 hand-offs instead of 200000.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/nq_loop/classes"
n=200000 runs=3
[ -n "${HANDSET_BENCH_QUICK:-}" ] && n=2000 runs=1
per_handoff() {
    local full empty
    full=$(bench_best_of "$runs" "$bench_jrun" -cp "$classes" LoopWake "$1" "$n")
    empty=$(bench_best_of "$runs" "$bench_jrun" -cp "$classes" LoopWake "$1" 0)
    bench_calc "($full - $empty) / $n"
}
suite_s=$(per_handoff suite)
java_s=$(per_handoff java)
printf 'per hand-off: suite loop %.0f ns, Java wait/notify %.0f ns' \
    "$(bench_calc "$suite_s * 1e9")" "$(bench_calc "$java_s * 1e9")"
if [ "$(bench_calc "($java_s > 0)")" != 0.000000000 ]; then
    printf ', ratio %.2f\n' "$(bench_calc "$suite_s / $java_s")"
else
    printf ' (too short to compare)\n'
fi
bench_record BM_SuiteLoopWake "$suite_s"
bench_record BM_JavaWaitNotify "$java_s"
bench_write
