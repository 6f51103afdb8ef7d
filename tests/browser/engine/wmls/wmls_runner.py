"""Runs `browse wmls` and reads its transcript."""
import subprocess


class Run:
    def __init__(self, rc, lines):
        self.rc = rc
        self.lines = lines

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
    return Run(p.returncode, text.splitlines())
