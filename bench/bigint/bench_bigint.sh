#!/usr/bin/env bash
# bench_bigint: modPow of 1024-bit operands (ModPow.java) under jrun beside java -Xint on the same
# class files: the ratio of wall times with each one's start-up subtracted; --benchmark_out=FILE
# writes the figures as JSON. HANDSET_BENCH_QUICK runs once with fewer operations.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
jrun="$dir/jrun"
classes="$dir/../bench/bigint/classes"
runs=3 count=20
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 count=2; fi
# Both must compute the same thing.
a=$("$jrun" -cp "$classes" ModPow modpow 2)
b=$(java -Xint -cp "$classes" ModPow modpow 2)
[ "$a" = "$b" ] || { echo "bench_bigint: jrun says $a, java says $b" >&2; exit 1; }
jrun_start=$(bench_best_of "$runs" "$jrun" -cp "$classes" ModPow hello)
java_start=$(bench_best_of "$runs" java -Xint -cp "$classes" ModPow hello)
tj=$(bench_best_of "$runs" "$jrun" -cp "$classes" ModPow modpow "$count")
tv=$(bench_best_of "$runs" java -Xint -cp "$classes" ModPow modpow "$count")
rj=$(bench_calc "($tj - $jrun_start < 0.001) ? 0.001 : $tj - $jrun_start")
rv=$(bench_calc "($tv - $java_start < 0.001) ? 0.001 : $tv - $java_start")
printf 'modPow 1024-bit x%d: jrun %.3f s  java -Xint %.3f s  ratio %.2f\n' "$count" "$rj" "$rv" \
    "$(bench_calc "$rj / $rv")"
bench_record BM_JrunModPow1024 "$(bench_calc "$rj / $count")"
bench_record BM_JavaModPow1024 "$(bench_calc "$rv / $count")"
bench_write
