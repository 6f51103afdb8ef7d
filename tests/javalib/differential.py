#!/usr/bin/env python3
"""differential.py JRUN JAVA CLASSES MAIN [ARGS...]: the program's standard output under jrun must
equal the one under java -Xint, line by line. A line of number text ("D text" for a double, "F text"
for a float) may differ only where ours reads back to the same value and is shorter, or as long
and at least as close to it (the JDK here prints some values with more digits than needed, or not
the closest of the shortest). When java ends with an uncaught exception, jrun's standard error
must name the same exception class; a trace must never reach standard output."""
import struct
import subprocess
import sys
from fractions import Fraction


def digits(text):
    mantissa = text.lstrip('-').split('E')[0].replace('.', '').lstrip('0').rstrip('0')
    return len(mantissa)


def nearest_float(value):
    """The float32 nearest to an exact Fraction, ties to even."""
    guess = struct.unpack('>f', struct.pack('>f', float(value)))[0] if abs(value) < 3.5e38 else float('inf')
    best = None
    bits = struct.unpack('>I', struct.pack('>f', guess))[0]
    for b in (bits - 1, bits, bits + 1):
        if b < 0 or b >= 0x7f800000 and b < 0x80000000:
            continue
        f = struct.unpack('>f', struct.pack('>I', b))[0]
        d = abs(Fraction(f) - value)
        if best is None or d < best[0] or (d == best[0] and b % 2 == 0):
            best = (d, f)
    return best[1]


def accept(kind, ours, theirs):
    try:
        if kind == 'D':
            x = float(theirs)
            if float(ours) != x:
                return False
        else:
            x = nearest_float(Fraction(theirs))
            if nearest_float(Fraction(ours)) != x:
                return False
    except (ValueError, ZeroDivisionError):
        return False
    if digits(ours) < digits(theirs):
        return True
    exact = Fraction(x)
    return digits(ours) == digits(theirs) and abs(Fraction(ours) - exact) <= abs(Fraction(theirs) - exact)


def main():
    jrun, java, classes, main_class = sys.argv[1:5]
    args = sys.argv[5:]
    ours = subprocess.run([jrun, '-cp', classes, main_class] + args, capture_output=True, text=True)
    theirs = subprocess.run([java, '-Xint', '-Xss512k', '-cp', classes, main_class] + args,
                            capture_output=True, text=True)
    a, b = ours.stdout.split('\n'), theirs.stdout.split('\n')
    failures, shorter = [], 0
    if len(a) != len(b):
        failures.append('line counts differ: jrun %d, java %d' % (len(a), len(b)))
    for i, (x, y) in enumerate(zip(a, b)):
        if x == y:
            continue
        if x[:2] in ('D ', 'F ') and x[:2] == y[:2] and accept(x[0], x[2:], y[2:]):
            shorter += 1
            continue
        failures.append('line %d: jrun %r, java %r' % (i + 1, x, y))
    if ours.returncode != theirs.returncode:
        failures.append('status jrun %d, java %d' % (ours.returncode, theirs.returncode))
    if theirs.returncode != 0:
        first = [l for l in theirs.stderr.split('\n') if l.startswith('Exception in thread "main"')]
        name = first[0].split('"main" ')[1].split(':')[0] if first else '?'
        if ('Exception in thread "main" ' + name) not in ours.stderr:
            failures.append('uncaught exception %s not on jrun stderr: %r' % (name, ours.stderr[:300]))
    for line in a:
        if line.startswith('\tat ') or line.startswith('Exception in thread'):
            failures.append('a stack trace on standard output: %r' % line)
            break
    for f in failures[:30]:
        print('FAIL', main_class, f)
    print('%s %s: %d lines, %d number texts shorter or closer than the JDK\'s' %
          ('FAIL' if failures else 'ok', main_class, len(a), shorter))
    if failures:
        print(ours.stderr[:2000])
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
