#!/usr/bin/env python3
"""java.security and javax.crypto under jrun: MD5 and SHA-1 of the RFC 1321 and FIPS 180-1
messages against hashlib, AES (128/192/256, ECB and CBC) and RC4 against openssl enc on the same
key, IV and data, and the same program's text under java -Xint and jrun.
usage: crypto_peer_test.py JRUN CLASSES"""
import hashlib
import subprocess
import sys

from peer_run import Checks, Runner, sample

jrun = Runner([sys.argv[1]], sys.argv[2])
java = Runner(["java", "-Xint"], sys.argv[2])
ok = Checks()

messages = [b"", b"a", b"abc", b"message digest", b"abcdefghijklmnopqrstuvwxyz",
            b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            b"1234567890" * 8, b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            b"a" * 1000, sample(200, 3)]
for alg, lib, size in (("MD5", hashlib.md5, 16), ("SHA", hashlib.sha1, 20), ("SHA-1", hashlib.sha1, 20)):
    for m in messages:
        want = lib(m).hexdigest()
        r = jrun.run("CryptoCheck", "digest", alg, m.hex() or "-")
        lines = r.splitlines()
        ok.equal("%s %d" % (alg, len(m)), lines, [
            "whole " + want, "pieces " + want, "pieces " + want, "pieces " + want, "bytes " + want,
            "array %d %s" % (size, want), "empty " + lib(b"").hexdigest(), "clone true"])

# The million 'a' of RFC 1321's and FIPS 180-1's third test, whole and in pieces of 1000 and 997.
million = b"a" * 1000000
ok.equal("one million 'a'", jrun.run("CryptoCheck", "million").splitlines(),
         ["%s %s %s %s" % (alg, want, want, want) for alg, want in
          (("MD5", hashlib.md5(million).hexdigest()), ("SHA-1", hashlib.sha1(million).hexdigest()))])


def openssl(cipher, key, iv, data, padding):
    argv = ["openssl", "enc", "-" + cipher, "-K", key.hex(), "-nosalt"]
    if iv is not None:
        argv += ["-iv", iv.hex()]
    if not padding:
        argv.append("-nopad")
    if cipher == "rc4":  # among OpenSSL 3's legacy ciphers
        argv += ["-provider", "legacy", "-provider", "default"]
    return subprocess.run(argv, input=data, capture_output=True, check=True).stdout


data = sample(100, 9)
for bits in (128, 192, 256):
    key = sample(bits // 8, bits)
    iv = sample(16, 5)
    for mode, transform, padded in (("ecb", "AES/ECB/NoPadding", False), ("cbc", "AES/CBC/NoPadding", False),
                                    ("ecb", "AES/ECB/PKCS5Padding", True), ("cbc", "AES/CBC/PKCS5Padding", True)):
        plain = data if padded else data[:96]
        want = openssl("aes-%d-%s" % (bits, mode), key, iv if mode == "cbc" else None, plain, padded)
        r = jrun.lines("CryptoCheck", "cipher", transform, key.hex(), iv.hex() if mode == "cbc" else "-", plain.hex())
        ok.equal("%s %d" % (transform, bits), r, {"enc": want.hex(), "dec": plain.hex()})

key = sample(16, 1)
want = openssl("rc4", key, None, data, False)
ok.equal("ARCFOUR", jrun.lines("CryptoCheck", "cipher", "ARCFOUR", key.hex(), "-", data.hex()),
         {"enc": want.hex(), "dec": data.hex()})
ok.equal("RC4 in parts", jrun.lines("CryptoCheck", "rc4", key.hex(), data[:9].hex()),
         {"whole": want[:9].hex(), "parts": want[:9].hex()})

# The same program under java -Xint.
for args in (("keys",), ("digest", "MD5", sample(77, 1).hex()), ("digest", "SHA-1", sample(130, 2).hex()),
             ("cipher", "AES/CBC/PKCS5Padding", sample(32, 4).hex(), sample(16, 6).hex(), sample(33, 8).hex()),
             ("rc4", sample(5, 1).hex(), sample(40, 2).hex())):
    ok.equal("java -Xint %s" % args[0], jrun.run("CryptoCheck", *args), java.run("CryptoCheck", *args))
ok.finish()
