#!/bin/sh
# usage: run_http_peer_test.sh TEST-BINARY: in a network namespace of its own (see
# tests/support/in_net_namespace.sh) starts the scripted HTTP peer on 127.0.0.1:8080, openssl
# s_server peers with the certificates of make_http_certs.sh and tinyproxy on 127.0.0.1:8888
# (when installed; its log is tinyproxy.log), then runs the test binary with
# HTTP_PEER_DIR naming their directory. Exits 77 (skipped) without python3 or openssl.
set -e
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null 2>&1 || { echo "skipped: no python3"; exit 77; }
command -v openssl >/dev/null 2>&1 || { echo "skipped: no openssl"; exit 77; }
dir=$(mktemp -d)
pids=
trap 'kill $pids 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM
ip link set lo up
sh "$here/make_http_certs.sh" "$dir"
openssl x509 -in "$dir/ca.pem" -outform DER -out "$dir/ca.der"
echo served > "$dir/index.html"
python3 "$here/http_script_peer.py" 8080 "$dir/peer.log" > "$dir/peer.out" 2>&1 < /dev/null &
pids="$pids $!"
# Python's own http.server (it answers HTTP/1.0) on 127.0.0.1:8090, serving the directory.
python3 -m http.server 8090 --bind 127.0.0.1 --directory "$dir" > "$dir/http_server.log" 2>&1 < /dev/null &
pids="$pids $!"
cd "$dir"
serve() { # port cert [options]
    port=$1 cert=$2
    shift 2
    openssl s_server -accept "$port" -WWW -cert "$cert.pem" -key "$cert.key" "$@" \
        > "$dir/s_server.$port.log" 2>&1 < /dev/null &
    pids="$pids $!"
}
serve 4431 good -tls1 -cipher DEFAULT:@SECLEVEL=0
# The same server for the fetch at level 0, apart from the one a level-1 client turns away.
serve 4449 good -tls1 -cipher DEFAULT:@SECLEVEL=0
serve 4432 good -tls1_2
serve 4440 expired
serve 4441 untrusted
serve 4442 wrong
serve 4443 lookalike
serve 4444 noname
serve 4445 san
serve 4446 wildcard
serve 4447 lookalike
serve 4448 noname
# tinyproxy on 127.0.0.1:8888 when it is installed (the proxy cases skip without it).
ports="8080 8090 4431 4432 4440 4441 4442 4443 4444 4445 4446 4447 4448 4449"
if command -v tinyproxy >/dev/null 2>&1; then
    printf 'Port 8888\nListen 127.0.0.1\nTimeout 60\nLogFile "%s"\nLogLevel Info\nMaxClients 10\nAllow 127.0.0.1\n' \
        "$dir/tinyproxy.log" > "$dir/tinyproxy.conf"
    tinyproxy -d -c "$dir/tinyproxy.conf" > "$dir/tinyproxy.out" 2>&1 < /dev/null &
    pids="$pids $!"
    ports="$ports 8888"
fi
# Up to 30 s: a loaded machine starts a dozen peers slowly.
i=0
while [ $i -lt 150 ]; do
    i=$((i + 1))
    # Every peer listening (read from the kernel's socket tables, IPv4 and IPv6: s_server listens
    # on both through an IPv6 socket; a probe connection would be the s_server peers' first
    # client).
    if python3 -c "
import sys
ports = {int(p) for p in '$ports'.split()}
up = {int(l.split()[1].split(':')[1], 16) for t in ('/proc/net/tcp', '/proc/net/tcp6')
      for l in open(t).readlines()[1:] if l.split()[3] == '0A'}
sys.exit(0 if ports <= up else 1)" 2>/dev/null; then
        break
    fi
    sleep 0.2
done
set +e
HTTP_PEER_DIR=$dir "$@"
rc=$?
exit $rc
