#!/bin/sh
# browse cert beside openssl: a root made by openssl req, configured as
# "phone:tls.x509.rootcert..0", verifies the server certificate it signed and no other
# authority's chain; disabling it writes the key of its id, which is openssl's subject key
# identifier; bad chains and arguments exit 2.
# usage: browse_cert_test.sh BROWSE
set -u
browse=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$here/make_certs.sh" "$work" || { echo "openssl cannot make the test certificates"; exit 77; }
failed=0
check() { # what, expected, actual
    [ "$2" = "$3" ] || { echo "FAIL $1: expected '$2', got '$3'"; failed=1; }
}
mkdir -p "$work/root/phone"
cp "$work/ca-a.der" "$work/root/phone/tls.x509.rootcert..0"
out=$("$browse" cert --root "$work/root" verify "$work/server-a.pem")
check "own root" "verified /C=IE/O=Test Authority a/CN=Test Root a" "$out"
out=$("$browse" cert --root "$work/root" verify "$work/server-b.pem")
check "other authority" "unverified" "$out"
cat "$work/server-b.pem" "$work/ca-b.pem" > "$work/chain-b.pem"
out=$("$browse" cert --root "$work/root" verify "$work/chain-b.pem")
check "other authority with its root as untrusted" "unverified" "$out"
out=$("$browse" cert verify "$work/server-a.pem")
check "without the configured root" "unverified" "$out"
# The list: the built-in roots, then the configured one.
"$browse" cert --root "$work/root" list > "$work/list.out"
last=$(grep -c ' enabled ' "$work/list.out")
check "configured root listed last" "$((last - 1)) enabled /C=IE/O=Test Authority a/CN=Test Root a" \
    "$(sed -n "${last}p" "$work/list.out")"
check "end line" "end $last" "$(tail -n 1 "$work/list.out")"
out=$("$browse" cert --root "$work/root" disable $((last - 1)))
check "disabled key" "disabled net:cert.id$(cat "$work/ca-a.ski")" "$out"
check "index past the roots" "fail" "$("$browse" cert --root "$work/root" disable $last)"
# Bad input: no certificate, a damaged one, no such file, unknown commands.
printf 'not a certificate\n' > "$work/none.pem"
sed 's/^M/x/' "$work/server-a.pem" > "$work/bad.pem"
for args in "cert verify $work/none.pem" "cert verify $work/bad.pem" "cert verify $work/missing.pem" \
    "cert" "cert bogus" "cert disable"; do
    # shellcheck disable=SC2086
    "$browse" $args > /dev/null 2> "$work/err"
    rc=$?
    [ $rc -eq 2 ] && [ -s "$work/err" ] || { echo "FAIL: '$args' exits $rc"; failed=1; }
done
exit $failed
