#!/usr/bin/env bash
# bench_collections: the collections workload (100,000 elements inserted, looked up, iterated and
# sorted) under jrun beside java -Xint on the same class files, start-up of each subtracted,
# printed as a ratio; --benchmark_out=FILE writes the figures as JSON.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
jrun="$dir/jrun"
classes="$dir/../bench/collections/classes"
runs=3
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1; fi
elapsed() { # command...: the best wall time of the runs, in seconds
    python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(runs):
    start = time.monotonic()
    if subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
        sys.exit("bench_collections: %s failed" % " ".join(command))
    t = time.monotonic() - start
    best = t if best is None or t < best else best
print("%.6f" % best)
PY
}
js=$(elapsed "$jrun" -cp "$classes" CollectionsWork hello)
vs=$(elapsed java -Xint -cp "$classes" CollectionsWork hello)
jw=$(elapsed "$jrun" -cp "$classes" CollectionsWork)
vw=$(elapsed java -Xint -cp "$classes" CollectionsWork)
read -r rj rv ratio < <(python3 -c "
rj = max($jw - $js, 0.001); rv = max($vw - $vs, 0.001)
print('%.3f %.3f %.2f' % (rj, rv, rj / rv))")
printf 'collections  jrun %7.3f s  java -Xint %7.3f s  ratio %6.2f (target <= 2)\n' "$rj" "$rv" "$ratio"
bench_record BM_CollectionsJrun "$rj"
bench_record BM_CollectionsJava "$rv"
bench_record BM_CollectionsRatio "$ratio"
bench_write
