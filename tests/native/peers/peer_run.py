"""Runs a test program under jrun (or java) and reads its "key value" lines."""
import subprocess
import sys


def sample(size, seed):
    """The sample bytes of Hex.sample: a 64-bit linear congruential generator."""
    out = bytearray(size)
    x = seed & (2**64 - 1)
    for i in range(size):
        x = (x * 6364136223846793005 + 1442695040888963407) & (2**64 - 1)
        r = x >> 33
        out[i] = 32 if r % 7 == 0 else 97 + r % 11
    return bytes(out)


class Runner:
    def __init__(self, command, classes):
        self.command = command
        self.classes = classes

    def run(self, main, *args):
        argv = self.command + ["-cp", self.classes, main] + [str(a) for a in args]
        p = subprocess.run(argv, capture_output=True, text=True, timeout=240)
        if p.returncode != 0:
            raise RuntimeError("%s %s failed (%d): %s %s" % (main, args[:2], p.returncode, p.stdout[-2000:], p.stderr[-2000:]))
        return p.stdout

    def lines(self, main, *args):
        result = {}
        for line in self.run(main, *args).splitlines():
            key, _, value = line.partition(" ")
            result.setdefault(key, value)
        return result


class Checks:
    def __init__(self):
        self.failed = 0
        self.passed = 0

    def equal(self, what, got, want):
        if got == want:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL %s:\n  got  %r\n  want %r" % (what, str(got)[:300], str(want)[:300]))

    def finish(self):
        print("%d checks passed, %d failed" % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)
