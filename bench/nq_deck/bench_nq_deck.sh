#!/usr/bin/env bash
# bench_nq_deck: 200 fetches of a 20 KB compiled deck (kannel's wml_tester) from Python's
# http.server on 127.0.0.1, each applied to the engine's top context (browse deck, one run with
# 199 go steps), beside curl fetching the same URL 200 times in one run. Runs in a network
# namespace of its own. Prints both times and the ratio browse / curl (target <= 3).
# --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK makes it 20 fetches.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
browse="$dir/browse"
kannel=/usr/lib/kannel/test/wml_tester
PATH=$PATH:/usr/sbin:/sbin
n=200 runs=3
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then n=20 runs=1; fi
command -v curl > /dev/null || { echo "skipped: curl is not installed"; exit 77; }
[ -x "$kannel" ] || { echo "skipped: wml_tester is not installed (kannel-extras)"; exit 77; }
ip link set lo up
work=$(mktemp -d)
trap 'kill $server 2> /dev/null; rm -rf "$work"' EXIT
python3 - "$work/deck.wml" <<'PY'
import sys
cards = "".join(f'<card id="c{i}" title="Card {i}"><p>Line {i} of the bench deck with some text '
                f'to read. <a href="#c{i + 1}">next</a></p></card>' for i in range(228))
with open(sys.argv[1], "w") as f:
    f.write('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" '
            '"http://www.wapforum.org/DTD/wml13.dtd">\n<wml>' + cards + '</wml>\n')
PY
"$kannel" -b -f "$work/deck.wmlc" "$work/deck.wml" > /dev/null 2>&1
size=$(stat -c %s "$work/deck.wmlc")
python3 - "$work" > "$work/port" <<'PY' &
import http.server, sys, functools
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".wmlc": "application/vnd.wap.wmlc"}
    def log_message(self, *a):
        pass
handler = functools.partial(Handler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
url="http://127.0.0.1:$(cat "$work/port")/deck.wmlc"
curls=()
: > "$work/steps"
for i in $(seq "$n"); do
  curls+=(-o /dev/null "$url")
  [ "$i" -gt 1 ] && echo "go $url" >> "$work/steps"
done
# Every fetch must arrive and be read as a deck before anything is timed.
got=$("$browse" deck "$url" --keys "$work/steps" | grep -c "^T deck $url\$")
[ "$got" = "$n" ] || { echo "bench_nq_deck: browse read $got of $n decks"; exit 1; }
got=$(curl -s -w '%{size_download}\n' "${curls[@]}" | grep -c "^$size\$")
[ "$got" = "$n" ] || { echo "bench_nq_deck: curl fetched $got of $n"; exit 1; }
b=$(bench_best_of "$runs" "$browse" deck "$url" --keys "$work/steps")
c=$(bench_best_of "$runs" curl -s "${curls[@]}")
printf '%d fetches and parses of a %d-byte deck: browse deck %.3f s  curl %.3f s  ratio %.2f (target <= 3)\n' \
  "$n" "$size" "$b" "$c" "$(bench_calc "$b / $c")"
bench_record nq_deck_browse "$b"
bench_record nq_deck_curl "$c"
bench_write
