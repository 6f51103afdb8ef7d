#!/bin/sh
# The certificates of the HTTP tests, made by openssl in DIR: an authority (ca.pem) and the
# server certificates it signed (each NAME.pem with NAME.key), valid 2020-2045 unless said:
#   good      CN www.mmc.handset.test, SAN DNS:www.mmc.handset.test and DNS:localhost
#   san       CN wrong.example, SAN DNS:www.mmc.handset.test (the SAN decides)
#   wildcard  SAN DNS:*.mmc.handset.test
#   wrong     CN other.example, SAN DNS:other.example
#   lookalike CN evil.handset.test (shares the last two labels with the host's parent)
#   noname    a subject without a common name and no SAN
#   expired   as good, valid 2001-2002
# and untrusted.pem, a self-made authority's server certificate for www.mmc.handset.test.
# Exits 77 without openssl.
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
organizationName = optional
commonName = optional
[root_ext]
basicConstraints = critical,CA:TRUE
subjectKeyIdentifier = hash
keyUsage = critical,keyCertSign,cRLSign
[good_ext]
basicConstraints = CA:FALSE
subjectAltName = DNS:www.mmc.handset.test,DNS:localhost
[san_ext]
basicConstraints = CA:FALSE
subjectAltName = DNS:www.mmc.handset.test
[wildcard_ext]
basicConstraints = CA:FALSE
subjectAltName = DNS:*.mmc.handset.test
[wrong_ext]
basicConstraints = CA:FALSE
subjectAltName = DNS:other.example
[plain_ext]
basicConstraints = CA:FALSE
CNF
sign() { # csr out cacert|-selfsign cakey ext start end
    : > index.txt
    echo 01 > serial
    if [ "$3" = "-selfsign" ]; then signer="-selfsign"; else signer="-cert $3"; fi
    # shellcheck disable=SC2086
    openssl ca -batch -config ca.cnf -in "$1" -out "$2" $signer -keyfile "$4" -extensions "$5" \
        -startdate "$6" -enddate "$7" -notext 2>/dev/null
}
req() { # name subject
    openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
}
long="20200101000000Z 20450101000000Z"
req ca "/O=HTTP Test Authority/CN=HTTP Test Root"
# shellcheck disable=SC2086
sign ca.csr ca.pem -selfsign ca.key root_ext $long
req good "/O=Test/CN=www.mmc.handset.test"
# shellcheck disable=SC2086
sign good.csr good.pem ca.pem ca.key good_ext $long
req san "/O=Test/CN=wrong.example"
# shellcheck disable=SC2086
sign san.csr san.pem ca.pem ca.key san_ext $long
req wildcard "/O=Test/CN=wildcard"
# shellcheck disable=SC2086
sign wildcard.csr wildcard.pem ca.pem ca.key wildcard_ext $long
req wrong "/O=Test/CN=other.example"
# shellcheck disable=SC2086
sign wrong.csr wrong.pem ca.pem ca.key wrong_ext $long
req lookalike "/O=Test/CN=evil.handset.test"
# shellcheck disable=SC2086
sign lookalike.csr lookalike.pem ca.pem ca.key plain_ext $long
req noname "/O=Test Without Names"
# shellcheck disable=SC2086
sign noname.csr noname.pem ca.pem ca.key plain_ext $long
req expired "/O=Test/CN=www.mmc.handset.test"
sign expired.csr expired.pem ca.pem ca.key good_ext 20010101000000Z 20020101000000Z
req other "/O=Other Authority/CN=Other Root"
# shellcheck disable=SC2086
sign other.csr other.pem -selfsign other.key root_ext $long
req untrusted "/O=Test/CN=www.mmc.handset.test"
# shellcheck disable=SC2086
sign untrusted.csr untrusted.pem other.pem other.key good_ext $long
