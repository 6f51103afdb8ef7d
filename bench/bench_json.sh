# Sourced by the benchmark scripts: the command-line options they share with the Google Benchmark
# programs (--benchmark_out=FILE; the other --benchmark_* options are accepted and ignored) and
# their report in the same JSON form, one record per figure, times in seconds.
bench_out=
for arg in "$@"; do
  case "$arg" in
    --benchmark_out=*) bench_out=${arg#--benchmark_out=} ;;
    --benchmark_*) ;;
    -h|--help) ;;
    *) echo "$(basename "$0"): unknown option $arg" >&2; exit 2 ;;
  esac
done
bench_records=()
# bench_record NAME SECONDS: one figure of the report.
bench_record() {
  bench_records+=("$(printf '{"name": "%s", "run_name": "%s", "iterations": 1, "real_time": %s, "cpu_time": %s, "time_unit": "s"}' "$1" "$1" "$2" "$2")")
}
bench_write() {
  [ -n "$bench_out" ] || return 0
  local IFS=,
  printf '{"context": {"executable": "%s"}, "benchmarks": [%s]}\n' "$0" "${bench_records[*]}" >"$bench_out"
}
# bench_calc EXPR: the value of an arithmetic expression (awk's, with log, exp and the ternary).
bench_calc() {
  awk "BEGIN { printf \"%.9f\", $1 }"
}
# bench_best_of RUNS COMMAND...: the best of RUNS wall times of the command, in seconds (its output
# dropped); the script stops when the command fails.
bench_best_of() {
  local runs=$1 best= start end t run
  shift
  for run in $(seq 1 "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "$(basename "$0"): $* failed" >&2; exit 1; }
    end=$(date +%s.%N)
    t=$(bench_calc "$end - $start")
    if [ -z "$best" ] || [ "$(bench_calc "$t < $best")" != 0.000000000 ]; then best=$t; fi
  done
  echo "$best"
}
# The two VMs of bench_vm_pair: jrun beside the build's benchmark scripts, and the peer, which a
# script may set again after sourcing this file.
bench_jrun=$(cd "$(dirname "$0")" && pwd)/jrun
# jrun for programs that time their own work: on the host's clock (virtual time counts the work's
# steps and calls, not the host's time).
bench_jrun_timed=("$bench_jrun" --time real)
bench_java=(java -Xint)
# bench_timed_best RUNS COMMAND...: runs a program RUNS times that does its work once to warm up,
# then times it inside with System.currentTimeMillis and prints "NAME result R ms T". Sets
# timed_ms to the best T and timed_result to "NAME result R"; the script stops when a run fails,
# prints no such line or gives another result.
bench_timed_best() {
  local runs=$1 run out line ms first= best=
  shift
  for run in $(seq 1 "$runs"); do
    out=$("$@" 2>&1) || { echo "$(basename "$0"): $* failed: $out" >&2; exit 1; }
    line=$(printf '%s\n' "$out" | grep -E '^[^ ]+ result .* ms [0-9]+$' | tail -n 1) || true
    [ -n "$line" ] || { echo "$(basename "$0"): $* printed no result line: $out" >&2; exit 1; }
    ms=${line##* ms }
    [ -z "$first" ] || [ "$first" = "${line% ms *}" ] ||
      { echo "$(basename "$0"): $* gave '$first', then '${line% ms *}'" >&2; exit 1; }
    first=${line% ms *}
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  timed_ms=$best timed_result=$first
}
# bench_vm_pair RUNS CLASSES PROGRAM ARGS...: bench_timed_best of the program on the same class
# files under jrun and under bench_java. Sets vm_ours_ms, vm_peer_ms and vm_result; the script
# stops when the two VMs' results differ, or when a time is 0 outside the quick mode (too short
# to compare).
bench_vm_pair() {
  local runs=$1 classes=$2
  shift 2
  bench_timed_best "$runs" "${bench_jrun_timed[@]}" -cp "$classes" "$@"
  vm_ours_ms=$timed_ms vm_result=$timed_result
  bench_timed_best "$runs" "${bench_java[@]}" -cp "$classes" "$@"
  vm_peer_ms=$timed_ms
  [ "$timed_result" = "$vm_result" ] ||
    { echo "$(basename "$0"): jrun says '$vm_result', the peer says '$timed_result'" >&2; exit 1; }
  if [ -z "${HANDSET_BENCH_QUICK:-}" ] && { [ "$vm_ours_ms" = 0 ] || [ "$vm_peer_ms" = 0 ]; }; then
    echo "$(basename "$0"): $* took 0 ms on one side: too short to compare" >&2
    exit 1
  fi
}
