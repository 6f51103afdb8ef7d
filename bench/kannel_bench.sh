# What the benchmarks through kannel's WAP gateway share (bench_nq_wtp, bench_nq_wsp_fetch; sourced
# from build/bin beside kannel_gateway.py and bench_json.sh). Each runs in a network namespace of
# its own.
#   kannel_bench_help SCRIPT        prints the script's leading comment (its --help)
#   kannel_bench_begin NAME TOOL... skips (77) without a tool; sets n (200, 20 with
#                                   HANDSET_BENCH_QUICK) and the work folder $work with www/,
#                                   both gateway and folder gone when the script ends
#   kannel_bench_deck LINES FORMAT  writes www/deck.wml: a card of LINES lines, each FORMAT (printf,
#                                   the line's number as its one argument)
#   kannel_bench_start              starts the origin serving www/ and the gateway's boxes (log
#                                   level 4: warnings; their logs in $work) and sets $url to the deck
#   kannel_bench_warm WHAT CMD...   the boxes meet first: runs CMD until it succeeds (30 tries), and
#                                   fails the benchmark naming WHAT if it never does
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/bench_json.sh"

kannel_bench_help() {
  sed -n '2,/^[^#]/p' "$1" | sed '$d' | sed 's/^# \{0,1\}//'
}

kannel_bench_begin() {
  kannel_bench_name=$1
  shift
  PATH=$PATH:/usr/sbin:/sbin
  n=200
  if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then n=20; fi
  local tool
  for tool in /usr/sbin/bearerbox /usr/sbin/wapbox "$@"; do
    [ -x "$tool" ] || { echo "skipped: $tool missing (./handset setup installs kannel)"; exit 77; }
  done
  ip link set lo up
  work=$(mktemp -d)
  kannel_bench_dir=$(dirname "${BASH_SOURCE[0]}")
  trap 'python3 "$kannel_bench_dir/kannel_gateway.py" stop "$work" || true; rm -rf "$work"' EXIT
  mkdir "$work/www"
}

kannel_bench_deck() {
  local i
  {
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">'
    echo '<wml><card id="a" title="Bench">'
    for i in $(seq "$1"); do
      # shellcheck disable=SC2059
      printf "$2\n" "$i"
    done
    echo '</card></wml>'
  } > "$work/www/deck.wml"
}

kannel_bench_start() {
  local port
  port=$(python3 "$kannel_bench_dir/kannel_gateway.py" start --owner $$ "$work" "$work/www" 4) ||
    { echo "$kannel_bench_name: the gateway did not start"; exit 1; }
  url="http://127.0.0.1:$port/deck.wml"
}

kannel_bench_warm() {
  local what=$1
  shift
  local i
  for i in $(seq 30); do
    "$@" > /dev/null 2>&1 && return 0
    sleep 0.5
  done
  # Once more with its errors shown.
  "$@" > /dev/null && return 0
  echo "$kannel_bench_name: $what"
  exit 1
}
