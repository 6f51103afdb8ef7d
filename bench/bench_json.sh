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
