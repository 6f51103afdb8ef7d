#!/usr/bin/env bash
# bench_collections: the collections workload (100,000 elements inserted, looked up, iterated and
# sorted) under jrun beside java -Xint on the same class files, timed inside after a warm-up,
# the results compared, printed as a ratio; --benchmark_out=FILE writes the figures as JSON.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/collections/classes"
runs=3
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1; fi
bench_vm_pair "$runs" "$classes" CollectionsWork
printf 'collections  jrun %6d ms  java -Xint %6d ms' "$vm_ours_ms" "$vm_peer_ms"
[ "$vm_peer_ms" = 0 ] && echo || printf '  ratio %6.2f (target <= 2)\n' "$(bench_calc "$vm_ours_ms / $vm_peer_ms")"
bench_record BM_CollectionsJrun "$(bench_calc "$vm_ours_ms / 1000")"
bench_record BM_CollectionsJava "$(bench_calc "$vm_peer_ms / 1000")"
bench_write
