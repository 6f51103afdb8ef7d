#!/bin/sh
# browse request over TLS to openssl s_server (-www) in the test's own network namespace: with
# authority a's root configured under "phone:tls.x509.rootcert..0" the server of a verifies (its
# certificate and the cipher suite the server chose shown at the start), the server of authority b does not (37, untrusted), nor does
# a's server reached by an address its certificate does not name (36); without the root nothing
# does (37); root a disabled in the store (browse cert disable) refuses its server's handshake
# (37) in the next run until it is enabled again.
# usage: browse_request_tls_test.sh BROWSE (run through in_net_namespace.sh)
set -u
browse=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v openssl > /dev/null || { echo "skipped: no openssl"; exit 77; }
ip link set lo up
work=$(mktemp -d)
pids=
trap 'for p in $pids; do kill $p 2> /dev/null; done; rm -rf "$work"' EXIT
sh "$here/make_certs.sh" "$work" || exit $?
mkdir -p "$work/root/phone"
cp "$work/ca-a.der" "$work/root/phone/tls.x509.rootcert..0"
failed=0
serve() { # authority, port
    (cd "$work" && exec openssl s_server -quiet -accept "127.0.0.1:$2" -cert "server-$1.pem" \
        -key "server-$1.key" -cipher ECDHE-RSA-AES128-GCM-SHA256 -www > /dev/null 2>&1) &
    pids="$pids $!"
    for _ in $(seq 100); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $2)).close()" \
            2> /dev/null && return 0
        sleep 0.05
    done
    echo "FAIL the server of $1 did not start"; exit 1
}
expect() { # what, expected first lines, browse arguments...
    what=$1 want=$2
    shift 2
    got=$("$browse" request "$@" | head -n "$(printf '%b' "$want" | wc -l)")
    if [ "$got" != "$(printf '%b' "$want")" ]; then
        echo "FAIL $what"; echo "got:"; echo "$got"; echo "want:"; printf '%b' "$want"; failed=1
    fi
}
suite=TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256 # the standard name of the server's only suite
serve a 8443
serve b 8444
expect "server of a, root a" \
    "start 200\ncertificate /O=Test Server a/CN=localhost\nsecurity $suite\n" \
    --root "$work/root" https://localhost:8443/
"$browse" request --root "$work/root" https://localhost:8443/ | tail -n 2 > "$work/out"
[ "$(cat "$work/out")" = "$(printf 'end\nstate 5')" ] || { echo "FAIL the end"; cat "$work/out"; failed=1; }
expect "server of b, root a" "error 37 0\nstate 4\n" --root "$work/root" https://localhost:8444/
expect "a by an address it does not name" "error 36 0\nstate 4\n" --root "$work/root" \
    https://127.0.0.1:8443/
expect "no root" "error 37 0\nstate 4\n" https://localhost:8443/
# Root a disabled through the store (as Settings does): the next handshake with its server is
# refused as untrusted; enabled again (its key gone) the server verifies.
last=$("$browse" cert --root "$work/root" list | grep -c ' enabled ')
"$browse" cert --root "$work/root" disable $((last - 1)) | grep -q '^disabled net:cert.id' ||
    { echo "FAIL root a was not disabled"; failed=1; }
expect "server of a, root a disabled" "error 37 0\nstate 4\n" --root "$work/root" https://localhost:8443/
rm -f "$work/root/net/"cert.id*
expect "server of a, root a enabled again" "start 200\n" --root "$work/root" https://localhost:8443/
exit $failed
