#!/usr/bin/env bash
# bench_nq_download: a 2 MB object downloaded through the OTA path (browse download: the
# descriptor, the object into a temporary file, the check, the install and the notification)
# from Python's http.server on 127.0.0.1 beside curl fetching the descriptor and the object.
# Runs in a network namespace of its own. Prints both times and the ratio browse / curl (target
# <= 2). --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK makes it one run.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
browse="$dir/browse"
PATH=$PATH:/usr/sbin:/sbin
runs=3
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1; fi
command -v curl > /dev/null || { echo "skipped: curl is not installed"; exit 77; }
ip link set lo up
work=$(mktemp -d)
trap 'kill $server 2> /dev/null; rm -rf "$work"' EXIT
head -c 2097152 /dev/urandom > "$work/big.png"
python3 - "$work" > "$work/port" <<'PY' &
import http.server, sys, os
root = sys.argv[1]
size = os.path.getsize(os.path.join(root, 'big.png'))
dd = ('<media><type>image/png</type><name>Big</name><size>%d</size>'
      '<objectURI>/big.png</objectURI><installNotifyURI>/n</installNotifyURI></media>' % size).encode()
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a): pass
    def send(self, kind, body):
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path == '/big.dd':
            self.send('application/vnd.oma.dd+xml', dd)
        else:
            with open(os.path.join(root, 'big.png'), 'rb') as f:
                self.send('image/png', f.read())
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', '0')))
        self.send('text/plain', b'')
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
base="http://127.0.0.1:$(cat "$work/port")"
# The download must install the served bytes before anything is timed.
"$browse" download --root "$work/root" "$base/big.dd" > "$work/out"
path=$(sed -n 's/^installed //p' "$work/out")
[ -n "$path" ] && cmp -s "$work/big.png" "$work/root$path" ||
  { echo "bench_nq_download: the download did not install the object"; cat "$work/out"; exit 1; }
b=$(bench_best_of "$runs" "$browse" download "$base/big.dd")
c=$(bench_best_of "$runs" curl -s -o /dev/null "$base/big.dd" -o /dev/null "$base/big.png")
printf 'a 2 MB OTA download: browse download %.3f s  curl %.3f s  ratio %.2f (target <= 2)\n' \
  "$b" "$c" "$(bench_calc "$b / $c")"
bench_record nq_download_browse "$b"
bench_record nq_download_curl "$c"
bench_write
