#!/bin/sh
# Two certification authorities made by openssl, each with a server certificate it signed:
# DIR/ca-a.{pem,der}, DIR/server-a.pem, DIR/ca-b.{pem,der}, DIR/server-b.pem, and each
# authority's subject key identifier (SHA-1 of its public key, as openssl computes it) in
# DIR/ca-a.ski. Exits 77 without openssl.
set -e
dir=$1
command -v openssl >/dev/null 2>&1 || exit 77
cd "$dir"
for ca in a b; do
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca-$ca.key -out ca-$ca.pem -days 3650 \
        -subj "/C=IE/O=Test Authority ${ca}/CN=Test Root ${ca}" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "subjectKeyIdentifier=hash" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl x509 -in ca-$ca.pem -outform DER -out ca-$ca.der
    openssl x509 -in ca-$ca.pem -noout -ext subjectKeyIdentifier | tail -n 1 | tr -d ' :' \
        > ca-$ca.ski
    openssl req -newkey rsa:2048 -nodes -keyout server-$ca.key -out server-$ca.csr \
        -subj "/O=Test Server ${ca}/CN=localhost" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost\n' > server.ext
    openssl x509 -req -in server-$ca.csr -CA ca-$ca.pem -CAkey ca-$ca.key -CAcreateserial \
        -out server-$ca.pem -days 365 -set_serial 0x01AB -extfile server.ext 2>/dev/null
done
