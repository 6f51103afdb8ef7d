#!/bin/sh
# Two certification authorities made by openssl, each with a server certificate it signed:
# DIR/ca-a.{pem,der}, DIR/server-a.pem, DIR/ca-b.{pem,der}, DIR/server-b.pem, and each
# authority's subject key identifier (SHA-1 of its public key, as openssl computes it) in
# DIR/ca-a.ski. The certificates are valid from 2020 to 2045 (the clock may step while a test
# runs); the servers' serial number is 01AB. Exits 77 without openssl.
set -e
dir=$1
command -v openssl >/dev/null 2>&1 || exit 77
cd "$dir"
cat > ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[any]
countryName = optional
organizationName = supplied
commonName = supplied
[root_ext]
basicConstraints = critical,CA:TRUE
subjectKeyIdentifier = hash
keyUsage = critical,keyCertSign,cRLSign
[server_ext]
basicConstraints = CA:FALSE
subjectAltName = DNS:localhost
CNF
sign() { # csr, out, ca cert or -selfsign, ca key, extensions, serial
    : > index.txt
    echo "$6" > serial
    if [ "$3" = "-selfsign" ]; then signer="-selfsign"; else signer="-cert $3"; fi
    # shellcheck disable=SC2086
    openssl ca -batch -config ca.cnf -in "$1" -out "$2" $signer -keyfile "$4" -extensions "$5" \
        -startdate 20200101000000Z -enddate 20450101000000Z -notext 2>/dev/null
}
for ca in a b; do
    openssl req -new -newkey rsa:2048 -nodes -keyout ca-$ca.key -out ca-$ca.csr \
        -subj "/C=IE/O=Test Authority ${ca}/CN=Test Root ${ca}" 2>/dev/null
    sign ca-$ca.csr ca-$ca.pem -selfsign ca-$ca.key root_ext 01
    openssl x509 -in ca-$ca.pem -outform DER -out ca-$ca.der
    openssl x509 -in ca-$ca.pem -noout -ext subjectKeyIdentifier | tail -n 1 | tr -d ' :' \
        > ca-$ca.ski
    openssl req -new -newkey rsa:2048 -nodes -keyout server-$ca.key -out server-$ca.csr \
        -subj "/O=Test Server ${ca}/CN=localhost" 2>/dev/null
    sign server-$ca.csr server-$ca.pem ca-$ca.pem ca-$ca.key server_ext 01AB
done
