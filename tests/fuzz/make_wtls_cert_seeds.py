#!/usr/bin/env python3
"""Writes seeds of fuzz_wtls_cert: Certificate message bodies (a 16-bit list length, then entries
of a format byte 1 and a compact certificate) whose RSA keys openssl makes and whose SHA-1
signatures `openssl pkeyutl` writes, laid out as the secure layer's peer of the tests lays them
(tests/browser/wtls/wtls_peer.py): a root that signs itself, a server under the root, and a
chain of a server, a middle authority and the root.

usage: make_wtls_cert_seeds.py OUT_DIR
"""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

# A validity window that holds the target's clock (1700000000), so the issuer checks run on.
NOT_BEFORE, NOT_AFTER = 1690000000, 1790000000


def text_id(name):
    b = name.encode()
    return bytes([1]) + struct.pack(">HB", 106, len(b)) + b


class Key:
    def __init__(self, work, name):
        self.pem = os.path.join(work, name + ".pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt",
                        "rsa_keygen_bits:1024", "-out", self.pem], check=True, capture_output=True)
        out = subprocess.run(["openssl", "rsa", "-in", self.pem, "-noout", "-modulus"],
                             check=True, capture_output=True, text=True).stdout
        self.modulus = bytes.fromhex(out.strip().split("=", 1)[1])

    def public(self):
        e = (65537).to_bytes(3, "big")
        return struct.pack(">H", len(e)) + e + struct.pack(">H", len(self.modulus)) + self.modulus

    def sign(self, data):
        return subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", self.pem, "-pkeyopt",
                               "rsa_padding_mode:pkcs1"], input=hashlib.sha1(data).digest(),
                              check=True, capture_output=True).stdout


def certificate(issuer, subject, key, signer):
    # version 1, rsa_sha, issuer, validity, subject, RSA key with no parameters, then the key.
    signed = bytes([1, 2]) + text_id(issuer) + struct.pack(">II", NOT_BEFORE, NOT_AFTER) + \
        text_id(subject) + bytes([2, 0]) + key.public()
    sig = signer.sign(signed)
    return signed + struct.pack(">H", len(sig)) + sig


def body(*certs):
    entries = b"".join(b"\x01" + c for c in certs)
    return struct.pack(">H", len(entries)) + entries


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        root, mid, server = Key(work, "root"), Key(work, "mid"), Key(work, "server")
        root_name = "Test Unit; Test Roots; XX; Test Root CA; T=ca"
        mid_name = "Test Unit; Test Mid; XX; Test Mid CA; T=ca"
        server_name = "Org Unit; Org; XX; localhost"
        root_cert = certificate(root_name, root_name, root, root)
        seeds = {
            "wtls-cert-root": body(root_cert),
            "wtls-cert-server-root": body(certificate(root_name, server_name, server, root), root_cert),
            "wtls-cert-chain": body(certificate(mid_name, server_name, server, mid),
                                    certificate(root_name, mid_name, mid, root), root_cert),
        }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"{len(seeds)} seeds in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
