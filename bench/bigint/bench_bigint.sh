#!/usr/bin/env bash
# bench_bigint: modPow of 1024-bit operands (ModPow.java) under jrun beside java -Xint on the same
# class files, each timed inside the program after a warm-up, the results compared;
# --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK runs once with fewer.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/bigint/classes"
runs=3 count=20
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 count=2; fi
bench_vm_pair "$runs" "$classes" ModPow modpow "$count"
printf 'modPow 1024-bit x%d: jrun %d ms  java -Xint %d ms' "$count" "$vm_ours_ms" "$vm_peer_ms"
[ "$vm_peer_ms" = 0 ] && echo || printf '  ratio %.2f\n' "$(bench_calc "$vm_ours_ms / $vm_peer_ms")"
bench_record BM_JrunModPow1024 "$(bench_calc "$vm_ours_ms / 1000 / $count")"
bench_record BM_JavaModPow1024 "$(bench_calc "$vm_peer_ms / 1000 / $count")"
bench_write
