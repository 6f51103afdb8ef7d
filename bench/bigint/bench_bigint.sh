#!/usr/bin/env bash
# bench_bigint: modPow of 1024-bit operands (ModPow.java) under jrun, timed inside after a warm-up,
# beside modpow_peer doing the same powers of the same operands with OpenSSL's BN_mod_exp (its
# scalar code, OPENSSL_ia32cap=0), the best of three runs each; the results must agree.
# --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK runs once with fewer.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/bigint/classes"
runs=3 count=20
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 count=2; fi
bench_timed_best "$runs" "${bench_jrun_timed[@]}" -cp "$classes" ModPow modpow "$count"
ours_ms=$timed_ms ours_result=$timed_result
peer_us=
for run in $(seq 1 "$runs"); do
  out=$(OPENSSL_ia32cap=0 "$dir/modpow_peer" "$count") ||
    { echo "bench_bigint: modpow_peer failed: $out" >&2; exit 1; }
  [ "${out% us *}" = "$ours_result" ] ||
    { echo "bench_bigint: jrun says '$ours_result', OpenSSL says '${out% us *}'" >&2; exit 1; }
  us=${out##* us }
  if [ -z "$peer_us" ] || [ "$us" -lt "$peer_us" ]; then peer_us=$us; fi
done
if [ -z "${HANDSET_BENCH_QUICK:-}" ] && [ "$ours_ms" = 0 ]; then
  echo "bench_bigint: jrun took 0 ms: too short to compare" >&2
  exit 1
fi
printf 'modPow 1024-bit x%d: jrun %d ms  OpenSSL BN_mod_exp %.1f ms' "$count" "$ours_ms" \
  "$(bench_calc "$peer_us / 1000")"
[ "$peer_us" = 0 ] && echo || printf '  ratio %.2f\n' "$(bench_calc "$ours_ms * 1000 / $peer_us")"
bench_record BM_JrunModPow1024 "$(bench_calc "$ours_ms / 1000 / $count")"
bench_record BM_OpensslModPow1024 "$(bench_calc "$peer_us / 1000000 / $count")"
bench_write
