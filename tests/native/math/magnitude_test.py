#!/usr/bin/env python3
"""magnitude_test.py PROBE: the big integer word loops (squareToLen, montReduce and the loops
they are made of) against Python's integers, on seeded random magnitudes with runs of all-one
and zero words. Prints "N passed, N failed"."""
import random
import subprocess
import sys

MASK = 0xffffffff


def to_int(words):
    v = 0
    for w in words:
        v = (v << 32) | w
    return v


def to_words(v, n):
    return [(v >> (32 * (n - 1 - i))) & MASK for i in range(n)]


def random_words(rng, n):
    style = rng.randrange(4)
    out = []
    for i in range(n):
        if style == 1 and i % 3:
            out.append(MASK)
        elif style == 2 and i % 2:
            out.append(0)
        else:
            out.append(rng.getrandbits(32))
    return out


def main():
    rng = random.Random(1234)
    requests, checks = [], []

    def ask(line, check):
        requests.append(line)
        checks.append(check)

    hexs = lambda ws: ' '.join('%x' % w for w in ws)
    for _ in range(300):
        n = rng.choice([1, 2, 3, 5, 8, 17, 33, 64])
        x = random_words(rng, n)
        if x[0] == 0:
            x[0] = 1
        # squareToLen: z holds x^2 in 2n words
        ask('square %x %x %s' % (n, 2 * n, hexs(x)),
            lambda out, x=x, n=n: out == ['z'] + ['%x' % w for w in to_words(to_int(x) ** 2, 2 * n)])
        # multiplyToLen
        m = rng.choice([1, 2, 4, 9])
        y = random_words(rng, m)
        ask('multiply %x %x %s %s' % (n, m, hexs(x), hexs(y)),
            lambda out, x=x, y=y, n=n, m=m: out == ['z'] + ['%x' % w for w in to_words(to_int(x) * to_int(y), n + m)])
        # montReduce: an odd modulus, N < mod * R; the top half becomes N / R mod mod
        mod = random_words(rng, n)
        mod[0] |= 1 << rng.randrange(32)
        mod[-1] |= 1
        M = to_int(mod)
        R = 1 << (32 * n)
        N = rng.randrange(M * R)
        inv = (-pow(M, -1, 1 << 32)) & MASK
        want = (N * pow(R, -1, M)) % M
        ask('mont %x %x %x %s %s' % (2 * n, n, inv, hexs(to_words(N, 2 * n)), hexs(mod)),
            lambda out, want=want, n=n: out[0] == 'n' and to_int(int(w, 16) for w in out[1:n + 1]) == want)
        # mulAdd: out[p] += in * k from position outlen - offset - 1 down
        outlen = n + 3
        offset = rng.randrange(3)
        out0 = random_words(rng, outlen)
        k = rng.getrandbits(32)
        inw = x

        def muladd_check(out, out0=out0, inw=inw, k=k, offset=offset, outlen=outlen, n=n):
            end = outlen - offset  # one past the lowest word touched
            start = end - n
            seg = to_int(out0[start:end]) + to_int(inw) * k
            carry = seg >> (32 * n)
            want = out0[:start] + to_words(seg & ((1 << (32 * n)) - 1), n) + out0[end:]
            return out == ['carry', '%x' % carry, 'out'] + ['%x' % w for w in want]
        ask('muladd %x %x %x %x %s %s' % (outlen, offset, n, k, hexs(out0), hexs(inw)), muladd_check)
        # addOne: carry at alen-1-mlen-offset, rippling through at most mlen words above
        alen = n + 4
        a0 = random_words(rng, alen)
        mlen = rng.randrange(1, 3)
        off = rng.randrange(0, alen - mlen)
        carry = rng.getrandbits(32)

        def addone_check(out, a0=a0, alen=alen, mlen=mlen, off=off, carry=carry):
            a = list(a0)
            p = alen - 1 - mlen - off
            t = a[p] + carry
            a[p] = t & MASK
            result = 0
            if t >> 32:
                result = 1
                left = mlen
                while left > 0:
                    left -= 1
                    p -= 1
                    if p < 0:
                        break
                    a[p] = (a[p] + 1) & MASK
                    if a[p] != 0:
                        result = 0
                        break
            return out == ['result', '%x' % result, 'a'] + ['%x' % w for w in a]
        ask('addone %x %x %x %x %s' % (alen, off, mlen, carry, hexs(a0)), addone_check)
        # shifts by 0..31, in place: 0 changes nothing
        s = rng.randrange(32)
        v = to_int(x)
        ask('shl %x %x %s' % (n, s, hexs(x)),
            lambda out, v=v, s=s, n=n: out == ['a'] + ['%x' % w for w in to_words((v << s) & ((1 << (32 * n)) - 1), n)])
        ask('shr %x %x %s' % (n, s, hexs(x)),
            lambda out, v=v, s=s, n=n: out == ['a'] + ['%x' % w for w in to_words(v >> s, n)])
    # The carries of the square of all-one words, and a one-word square.
    for n in (1, 2, 7):
        x = [MASK] * n
        ask('square %x %x %s' % (n, 2 * n, hexs(x)),
            lambda out, x=x, n=n: out == ['z'] + ['%x' % w for w in to_words(to_int(x) ** 2, 2 * n)])

    text = '\n'.join(requests) + '\n'
    proc = subprocess.run([sys.argv[1]], input=text, capture_output=True, text=True, timeout=120)
    lines = proc.stdout.splitlines()
    answers = []
    i = 0
    for r in requests:
        if r.startswith(('muladd', 'addone')):
            answers.append((lines[i] + ' ' + lines[i + 1]).split() if i + 1 < len(lines) else [])
            i += 2
        else:
            answers.append(lines[i].split() if i < len(lines) else [])
            i += 1
    passed = failed = 0
    for r, check, ans in zip(requests, checks, answers):
        if check(ans):
            passed += 1
        else:
            failed += 1
            if failed <= 10:
                print('FAIL %s\n  got %s' % (r[:200], ' '.join(ans)[:400]))
    if proc.returncode != 0:
        print('FAIL the probe ended with status %d' % proc.returncode)
        failed += 1
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
