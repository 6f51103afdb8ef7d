#!/bin/sh
# benchtable on small reports: a figure finds its benchmark by name whatever the library appended
# for the run's options (iterations, manual or real time), takes the median of repeated runs,
# reports the ratio of our cost to the peer's, and tells missing and failed programs apart.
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
  "bytes_per_second": 4000000}
]}
EOJ
cat > "$dir/figures.txt" <<'EOF2'
# title | ours | peer
suffixed | prog_a/BM_Ours | prog_a/BM_Peer
rates | prog_a/BM_Rate | prog_a/BM_RatePeer
absent | prog_a/BM_Nothing | prog_a/BM_Peer
broken | prog_b/BM_X | prog_a/BM_Peer
EOF2
out=$(python3 "$table" --figures "$dir/figures.txt" --failed prog_b "$dir/prog_a.json")
fail() { echo "benchtable_test: $1" >&2; echo "$out" >&2; exit 1; }
echo "$out" | grep -Eq '^suffixed +300 ns +Peer +100 ns +3\.00x$' || fail "suffixed names or the median"
echo "$out" | grep -Eq '^rates +1\.0 MB/s +RatePeer +4\.0 MB/s +4\.00x$' || fail "throughput"
echo "$out" | grep -Eq '^absent +missing +Peer' || fail "a missing benchmark"
echo "$out" | grep -Eq '^broken +failed +Peer' || fail "a failed program"
echo "$out" | grep -q 'programs that did not finish: prog_b' || fail "the failed list"
