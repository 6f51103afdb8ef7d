"""Runs `browse wmls` and reads its transcript."""
import subprocess

from wmls_unit import uintvar


class Run:
    def __init__(self, rc, lines, stderr=""):
        self.rc = rc
        self.lines = lines
        self.stderr = stderr

    def last(self, tag):
        """The text after "T TAG " of the last such line, or None."""
        for line in reversed(self.lines):
            if line.startswith("T " + tag + " ") or line == "T " + tag:
                return line[len(tag) + 3:]
        return None

    @property
    def status(self):
        s = self.last("status")
        return int(s) if s is not None else None

    @property
    def result(self):
        """(type, value text) of the result, or None."""
        r = self.last("result")
        if r is None:
            return None
        t, _, v = r.partition(" ")
        return int(t), v

    @property
    def heap(self):
        h = self.last("heap")
        return int(h) if h is not None else None


def run(browse, unit_path, function, args=(), options=(), timeout=60):
    p = subprocess.run([browse, "wmls", unit_path, function, *args, *options],
                       capture_output=True, timeout=timeout)
    text = p.stdout.decode("utf-8", "surrogateescape")
    return Run(p.returncode, text.splitlines(), p.stderr.decode("utf-8", "replace"))


# Statuses a run may end with: done, a host request left unserved is never one (browse serves
# them all), an external call, yield at the slice limit, Lang's abort and exit, the errors.
CLEAN = {1, 23, 99, 200, 201, -2, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15}


def mutants(unit, code_start):
    """(what, bytes) of a unit broken the ways a network can: every octet flipped, cut at every
    length, each code octet made the undefined opcode 0x7A, the first constant's type made 7,
    CodeSize one more and one less."""
    for i in range(len(unit)):
        yield f"octet {i} flipped", unit[:i] + bytes([unit[i] ^ 0xFF]) + unit[i + 1:]
        yield f"cut at {i}", unit[:i]
    for i in range(code_start, len(unit)):
        yield f"0x7A at {i}", unit[:i] + b"\x7a" + unit[i + 1:]
    end, size = 1, 0
    while end < len(unit) and end < 6:
        size = size << 7 | (unit[end] & 0x7F)
        end += 1
        if not unit[end - 1] & 0x80:
            break
    for d in (1, -1):
        yield f"CodeSize {d:+d}", unit[:1] + uintvar(size + d) + unit[end:]


def check_mutants(browse, path, unit, code_start, function, args, first_constant=None):
    """Failures of the mutants of unit: each must end cleanly (a status of CLEAN, the heap
    whole, no sanitizer report)."""
    cases = list(mutants(unit, code_start))
    if first_constant is not None:
        cases.append(("constant type 7", unit[:first_constant] + b"\x07" + unit[first_constant + 1:]))
    failures = []
    for what, data in cases:
        with open(path, "wb") as f:
            f.write(data)
        r = run(browse, path, function, args, ["--slices", "20"])
        if r.rc not in (0, 1, 2) or "Sanitizer" in r.stderr or "runtime error" in r.stderr or \
                (r.rc != 2 and (r.status not in CLEAN or r.heap != 4048)):
            failures.append(f"mutant {what}: rc {r.rc} {r.lines[-3:]} {r.stderr[:300]}")
    return failures, len(cases)
