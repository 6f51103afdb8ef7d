#!/bin/sh
# benchtable on small reports: a figure finds its benchmark by name whatever the library appended
# for the run's options (iterations, manual or real time), takes the median of repeated runs,
# reports the ratio of our cost to the peer's, tells missing, failed and skipped programs apart,
# and ends with status 3, naming them, when a figure has no value (not when its program was
# skipped or left out of a partial run).
# usage: benchtable_test.sh BENCHTABLE
set -e
table=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/prog_a.json" <<'EOJ'
{"benchmarks": [
 {"name": "BM_Ours/iterations:3/manual_time_mean", "run_name": "BM_Ours/iterations:3/manual_time",
  "aggregate_name": "mean", "real_time": 900, "time_unit": "ns"},
 {"name": "BM_Ours/iterations:3/manual_time_median", "run_name": "BM_Ours/iterations:3/manual_time",
  "aggregate_name": "median", "real_time": 300, "time_unit": "ns"},
 {"name": "BM_Peer/real_time_median", "run_name": "BM_Peer/real_time",
  "aggregate_name": "median", "real_time": 100, "time_unit": "ns"},
 {"name": "BM_Rate", "run_name": "BM_Rate", "real_time": 1, "time_unit": "ms",
  "bytes_per_second": 1000000},
 {"name": "BM_RatePeer", "run_name": "BM_RatePeer", "real_time": 1, "time_unit": "ms",
  "bytes_per_second": 4000000},
 {"name": "BM_Once/iterations:1/repeats:1/manual_time", "run_name": "BM_Once/iterations:1/repeats:1/manual_time",
  "real_time": 50, "time_unit": "ns"},
 {"name": "BM_Broke", "run_name": "BM_Broke", "error_occurred": true, "error_message": "outputs differ"}
]}
EOJ
cat > "$dir/figures.txt" <<'EOF2'
# title | ours | peer
suffixed | prog_a/BM_Ours | prog_a/BM_Peer
rates | prog_a/BM_Rate | prog_a/BM_RatePeer
once | prog_a/BM_Once/iterations:1/manual_time | prog_a/BM_Peer
EOF2
cp "$dir/figures.txt" "$dir/complete.txt"
cat >> "$dir/figures.txt" <<'EOF2'
absent | prog_a/BM_Nothing | prog_a/BM_Peer
broken | prog_b/BM_X | prog_a/BM_Peer
erred | prog_a/BM_Broke | prog_a/BM_Peer
unrun | prog_c/BM_Y | prog_c/BM_Z
EOF2
fail() { echo "benchtable_test: $1" >&2; echo "$out" >&2; exit 1; }
status=0
out=$(python3 "$table" --figures "$dir/figures.txt" --failed prog_b --skipped prog_c \
  "$dir/prog_a.json" 2>"$dir/err") || status=$?
err=$(cat "$dir/err")
echo "$out" | grep -Eq '^suffixed +300 ns +Peer +100 ns +3\.00x$' || fail "suffixed names or the median"
echo "$out" | grep -Eq '^rates +1\.0 MB/s +RatePeer +4\.0 MB/s +4\.00x$' || fail "throughput"
echo "$out" | grep -Eq '^once +50 ns +Peer +100 ns +0\.50x$' || fail "a run of its own repetition count"
echo "$out" | grep -Eq '^absent +missing +Peer' || fail "a missing benchmark"
echo "$out" | grep -Eq '^broken +failed +Peer' || fail "a failed program"
echo "$out" | grep -Eq '^erred +error +Peer' || fail "a benchmark in error"
echo "$out" | grep -Eq "^unrun +skipped +Z +skipped" || fail "a skipped program"
echo "$out" | grep -q 'programs that did not finish: prog_b' || fail "the failed list"
[ "$status" -eq 3 ] || fail "status $status with figures missing"
echo "$out" | grep -q '^3 figures without a value: absent (missing); broken (failed); erred (error)$' ||
  fail "the figures without a value"
[ -z "$err" ] || fail "standard error: $err"
# Every figure there, or the others skipped or outside a partial run: status 0.
out=$(python3 "$table" --figures "$dir/complete.txt" "$dir/prog_a.json") || fail "status $? when complete"
out=$(python3 "$table" --figures "$dir/figures.txt" --ran "prog_a prog_c" --skipped prog_c \
  --failed prog_b "$dir/prog_a.json" 2>&1) && fail "an error in a partial run passed"
out=$(python3 "$table" --figures "$dir/figures.txt" --ran "prog_c" --skipped prog_c 2>&1) ||
  fail "status $? of a partial run of a skipped program"
echo "$out" | grep -Eq '^unrun +skipped' || fail "the partial run's figure"
echo "$out" | grep -q '^suffixed' && fail "a figure outside the partial run shown"
exit 0
