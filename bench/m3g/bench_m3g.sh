#!/usr/bin/env bash
# Seconds a frame of the 3D engine (m3grender, 2000 lit textured triangles at 176x208) beside
# Mesa's software renderer (OSMesa, on one thread) drawing the same scene with OpenGL, in one
# run; prints both in triangles per second and their ratio, and fails unless the two frames
# agree. --benchmark_out=FILE writes the seconds per frame as JSON. HANDSET_BENCH_QUICK renders
# 5 frames instead of 50.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$bin/bench_json.sh"
frames=50
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then frames=5; fi
out=$(@HANDSET_DEBIAN_PYTHON3@ @CMAKE_CURRENT_SOURCE_DIR@/bench_m3g.py "$bin/m3grender" \
  "$bin/m3g_osmesa_peer" "$frames")
echo "$out" | grep -v '^SECONDS'
read -r _ ours peer <<<"$(echo "$out" | grep '^SECONDS')"
bench_record BM_M3grenderFrame "$ours"
bench_record BM_OsmesaFrame "$peer"
bench_write
