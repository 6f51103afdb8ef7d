#!/bin/sh
# usage: browse_fetch_peer_test.sh BROWSE: browse fetch over the HTTP client against nginx (a
# 200 KB file over plain HTTP, over TLS 1.2 and over a TLS 1.0-only server at security level 0)
# and through tinyproxy (the absolute form and a CONNECT tunnel), in the network namespace the
# test runs in (tests/support/in_net_namespace.sh). The body browse writes with --out equals the
# served file byte for byte. Three fetches in one run go over one kept-alive connection, as
# nginx logs them; over TLS to a server that closes after each request the later connections
# resume the first one's session. An https URL through the proxy, by the HTTP client and by the
# network road (browse deck), goes through a CONNECT tunnel with TLS to the origin: tinyproxy
# logs the CONNECT and never the URL itself, nginx logs the request with its TLS version. Exits 77 (skipped) without nginx, tinyproxy or openssl.
browse=$1
here=$(cd "$(dirname "$0")" && pwd)
nginx=$(command -v nginx || { [ -x /usr/sbin/nginx ] && echo /usr/sbin/nginx; })
[ -n "$nginx" ] || { echo "skipped: no nginx"; exit 77; }
command -v tinyproxy >/dev/null 2>&1 || { echo "skipped: no tinyproxy"; exit 77; }
command -v openssl >/dev/null 2>&1 || { echo "skipped: no openssl"; exit 77; }
dir=$(mktemp -d)
pids=
trap 'kill $pids 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM
ip link set lo up
sh "$here/make_http_certs.sh" "$dir" >/dev/null
mkdir -p "$dir/site" "$dir/tmp"
head -c 204800 /dev/urandom > "$dir/site/big.bin"
printf '<?xml version="1.0"?>\n<wml><card id="tunnelled"><p>t</p></card></wml>\n' > "$dir/site/t.wml"
# One process as the namespace's root: no worker changes user.
cat > "$dir/nginx.conf" <<CONF
daemon off; master_process off; user root root; pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 16; }
http { access_log $dir/access.log; keepalive_timeout 30; types { text/vnd.wap.wml wml; }
  log_format reuse '\$connection \$connection_requests \$request \$ssl_session_reused';
  log_format tls '\$request \$ssl_protocol';
  client_body_temp_path $dir/tmp; proxy_temp_path $dir/tmp; fastcgi_temp_path $dir/tmp;
  uwsgi_temp_path $dir/tmp; scgi_temp_path $dir/tmp;
  server { listen 127.0.0.1:8081; root $dir/site; }
  server { listen 127.0.0.1:8443 ssl; root $dir/site; ssl_certificate $dir/good.pem;
    ssl_certificate_key $dir/good.key; ssl_protocols TLSv1.2; access_log $dir/tls.log tls; }
  server { listen 127.0.0.1:8444 ssl; root $dir/site; ssl_certificate $dir/good.pem;
    ssl_certificate_key $dir/good.key; ssl_protocols TLSv1; ssl_ciphers DEFAULT:@SECLEVEL=0; }
  server { listen 127.0.0.1:8082; root $dir/site; access_log $dir/reuse.log reuse; }
  server { listen 127.0.0.1:8445 ssl; root $dir/site; ssl_certificate $dir/good.pem;
    ssl_certificate_key $dir/good.key; ssl_protocols TLSv1.2; keepalive_requests 1;
    ssl_session_cache shared:tls:1m; access_log $dir/resume.log reuse; }
}
CONF
"$nginx" -e "$dir/error.log" -c "$dir/nginx.conf" -p "$dir" > "$dir/nginx.out" 2>&1 < /dev/null &
pids="$pids $!"
printf 'Port 8888\nListen 127.0.0.1\nTimeout 60\nLogFile "%s"\nLogLevel Info\nMaxClients 10\nAllow 127.0.0.1\n' \
    "$dir/tinyproxy.log" > "$dir/tinyproxy.conf"
tinyproxy -d -c "$dir/tinyproxy.conf" > "$dir/tinyproxy.out" 2>&1 < /dev/null &
pids="$pids $!"
for i in $(seq 1 300); do # up to 30 s on a loaded machine
    python3 -c "
import sys
ports = {8081, 8082, 8443, 8444, 8445, 8888}
up = {int(l.split()[1].split(':')[1], 16) for t in ('/proc/net/tcp', '/proc/net/tcp6')
      for l in open(t).readlines()[1:] if l.split()[3] == '0A'}
sys.exit(0 if ports <= up else 1)" && break
    sleep 0.1
done
fail=0
check() { # NAME WANT-RC WANT-STATUS browse-args...: the status line (a code's meaning may
    # follow), the exit code, and for a 200 the body
    name=$1 want_rc=$2 want=$3
    shift 3
    rm -f "$dir/got"
    "$browse" fetch "$@" > "$dir/out" 2> "$dir/err"
    rc=$?
    status=$(head -n 1 "$dir/out")
    case "$status" in "$want" | "$want "*) got_status=1 ;; *) got_status= ;; esac
    if [ "$rc" != "$want_rc" ] || [ -z "$got_status" ]; then
        echo "FAIL $name: exit $rc (want $want_rc), '$status' (want '$want')"
        cat "$dir/out" "$dir/err" | head -20
        fail=1
    elif [ "$want" = "status 200" ] && ! { grep -qx "body 204800" "$dir/out" && cmp -s "$dir/got" "$dir/site/big.bin"; }; then
        echo "FAIL $name: the body differs from the served file"
        fail=1
    fi
}
root="--root $dir/ca.pem"
check "plain" 0 "status 200" http://127.0.0.1:8081/big.bin --out "$dir/got"
check "TLS 1.2" 0 "status 200" https://localhost:8443/big.bin $root --out "$dir/got"
grep -q "^cert 0 .*CN=www.mmc.handset.test" "$dir/out" || { echo "FAIL TLS 1.2: no cert line"; cat "$dir/out"; fail=1; }
check "TLS 1.0 at level 0" 0 "status 200" https://localhost:8444/big.bin $root --seclevel 0 --out "$dir/got"
check "TLS 1.0 at level 1" 2 "status 28" https://localhost:8444/big.bin $root --out "$dir/got"
check "untrusted" 2 "status 37" https://localhost:8443/big.bin --out "$dir/got"
check "proxy plain" 0 "status 200" http://127.0.0.1:8081/big.bin --proxy http://127.0.0.1:8888 --out "$dir/got"
check "proxy tunnel" 0 "status 200" https://localhost:8443/big.bin --proxy http://127.0.0.1:8888 $root --out "$dir/got"
grep -q "GET http://127.0.0.1:8081/big.bin HTTP/1.1" "$dir/tinyproxy.log" || { echo "FAIL no absolute form at the proxy"; fail=1; }
grep -q "CONNECT localhost:8443 HTTP/1.1" "$dir/tinyproxy.log" || { echo "FAIL no tunnel at the proxy"; fail=1; }
grep -qx "GET /big.bin HTTP/1.1 TLSv1.2" "$dir/tls.log" || { echo "FAIL the tunnelled request reached the origin without TLS"; cat "$dir/tls.log"; fail=1; }
# The network road: the engine loads an https deck through the proxy selection's proxy.
"$browse" deck https://localhost:8443/t.wml?road --proxy http://127.0.0.1:8888 --tls-root "$dir/ca.pem" > "$dir/out" 2> "$dir/err"
rc=$?
[ "$rc" = 0 ] && grep -qx "card tunnelled" "$dir/out" || { echo "FAIL road tunnel: exit $rc"; cat "$dir/out" "$dir/err" | head -20; fail=1; }
[ "$(grep -c "CONNECT localhost:8443 HTTP/1.1" "$dir/tinyproxy.log")" = 2 ] || { echo "FAIL road tunnel: no second CONNECT at the proxy"; fail=1; }
grep -qx "GET /t.wml?road HTTP/1.1 TLSv1.2" "$dir/tls.log" || { echo "FAIL road tunnel: the origin saw no TLS request"; cat "$dir/tls.log"; fail=1; }
! grep -q "https://" "$dir/tinyproxy.log" || { echo "FAIL an https URL went to the proxy in the clear"; fail=1; }
check "missing page" 0 "status 404" http://127.0.0.1:8081/none --out "$dir/got"
# Keep-alive: three requests of one run on nginx's one connection, its requests 1, 2 and 3.
"$browse" fetch http://127.0.0.1:8082/big.bin http://127.0.0.1:8082/big.bin?2 \
    http://127.0.0.1:8082/big.bin?3 > "$dir/out" 2> "$dir/err"
[ "$(grep -c '^status 200' "$dir/out")" = 3 ] || { echo "FAIL keep-alive: not three 200s"; cat "$dir/out" "$dir/err" | head; fail=1; }
conns=$(cut -d' ' -f1 "$dir/reuse.log" | sort -u | wc -l)
reqs=$(cut -d' ' -f2 "$dir/reuse.log" | tr '\n' ' ')
[ "$conns" = 1 ] && [ "$reqs" = "1 2 3 " ] || { echo "FAIL keep-alive: nginx logged"; cat "$dir/reuse.log"; fail=1; }
# Session resumption: the server closes after each request; the second and third TLS
# connections resume the first one's session (nginx's "r").
"$browse" fetch https://localhost:8445/big.bin https://localhost:8445/big.bin?2 \
    https://localhost:8445/big.bin?3 $root > "$dir/out" 2> "$dir/err"
[ "$(grep -c '^status 200' "$dir/out")" = 3 ] || { echo "FAIL resumption: not three 200s"; cat "$dir/out" "$dir/err" | head; fail=1; }
marks=$(awk '{print $NF}' "$dir/resume.log" | tr '\n' ' ')
[ "$marks" = ". r r " ] || { echo "FAIL resumption: nginx logged"; cat "$dir/resume.log"; fail=1; }
exit $fail
