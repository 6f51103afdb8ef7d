#!/usr/bin/env python3
"""The class library on the booted system image, in one boot: an application archive with the
one application LibraryOnImage replaces the default one. The card is taken out and a card made
by mkfs.fat and filled by mtools is put in through the control socket; the program sees the
hard-drive states 0, 1 and 2, lists the card's root (which must be what mdir lists), reads,
writes, renames and deletes on /sd, and what it left is then read back by mdir and mtype, and
fsck.fat -n finds the card clean. Its MinML events must be Python xml.sax's, and the math,
big-integer, zip, digest, cipher and object-stream lines (LibraryChecks) must be what the same
class prints under java -Xint.

usage: library_boot_test.py BUILD CLASSES_DIR"""
import glob
import os
import re
import subprocess
import sys
import xml.sax

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")
DOCUMENT = ('<?xml version="1.0"?><list kind="a&amp;b"><item n="1">one &lt; two</item>'
            "<item n='2'/></list>")


def mtools(*argv, data=None):
    return subprocess.run(list(argv), input=data, capture_output=True, env=ENV, check=True,
                          timeout=60).stdout


def make_card(path):
    subprocess.run(["mkfs.fat", "-C", path, "16384"], check=True, capture_output=True)
    mtools("mcopy", "-i", path, "-", "::/FROMHOST.TXT", data=b"written by mtools")
    mtools("mcopy", "-i", path, "-", "::/DELETE.ME", data=b"to be deleted")
    mtools("mmd", "-i", path, "::/from the host")
    mtools("mcopy", "-i", path, "-", "::/from the host/a long name.txt", data=b"nested")


def mdir_names(card, folder):
    """The names mdir lists in folder (its bare form: the long name, else the short one)."""
    out = mtools("mdir", "-i", card, "-b", "::" + folder).decode()
    prefix = "::" + folder.rstrip("/") + "/"
    return sorted(l[len(prefix):].rstrip("/") for l in out.splitlines() if l.startswith(prefix))


def as_listed(name):
    """A short-only name (all upper case) reads in lower case on the handset."""
    return name.lower() if name == name.upper() else name


def sax_events(document):
    events = []

    class Handler(xml.sax.ContentHandler):
        def startElement(self, name, attrs):
            events.append("start " + name + "".join(" %s=%s" % (k, attrs[k]) for k in attrs.getNames()))

        def endElement(self, name):
            events.append("end " + name)

        def characters(self, content):
            if events and events[-1].startswith("chars "):
                events[-1] += content
            else:
                events.append("chars " + content)
    xml.sax.parseString(document.encode(), Handler())
    return events


def merged(events_text):
    events = []
    for e in events_text.split("|")[:-1]:
        if e.startswith("chars ") and events and events[-1].startswith("chars "):
            events[-1] += e[len("chars "):]
        else:
            events.append(e)
    return events


TRANSCENDENTAL = {"sin", "cos", "tan", "exp", "log", "atan", "pow", "atan2", "asin", "acos"}


def within_ulp(got, want):
    """The image's math line with each transcendental result that is within one unit in the
    last place of the JDK's taken as the JDK's (the math library promises 1 ulp, the JDK's
    fdlibm is one such answer); exact functions must match bit for bit."""
    if not got.startswith("math "):
        return got
    g, w = got.split(" "), want.split(" ")
    if len(g) != len(w):
        return got
    name = None
    for i, (a, b) in enumerate(zip(g, w)):
        if not re.fullmatch(r"[0-9a-f]{1,16}", a) or not re.fullmatch(r"[0-9a-f]{1,16}", b):
            name = a
            continue
        x, y = int(a, 16), int(b, 16)
        if a != b and name in TRANSCENDENTAL and x >> 63 == y >> 63 and abs(x - y) <= 1:
            g[i] = b
    return " ".join(g)


def said(log, prefix):
    """The text after prefix on each log line that holds it."""
    return [l.split(prefix, 1)[1].rstrip("\r") for l in log.splitlines() if prefix in l]


def main():
    transcript, failures = [], []
    h = BootedHandset(BUILD, "library-boot-")
    card = os.path.join(h.work, "card.img")
    try:
        make_card(card)
        before = mdir_names(card, "/")
        also = [os.path.basename(p)[:-len(".class")] for p in glob.glob(os.path.join(CLASSES, "Library*.class"))]
        h.put_app("library", CLASSES, "LibraryOnImage", also)
        h.start(900)
        if not h.wait_log(b"onimage: waiting for the card", 180):
            return verdict("library_boot_test", "the program never waited for the card", transcript)
        now = re.search(rb"onimage: hd now (\d)", open(h.logpath, "rb").read())
        if not (now and now.group(1) == b"2") and not h.wait_log(b"onimage: hd 2", 120):
            failures.append("the image's own card never mounted")
        transcript.append("sd remove -> " + h.control("sd remove"))
        if not h.wait_log(b"onimage: hd 0", 60):
            failures.append("the removal never reached Java")
        transcript.append("sd insert -> " + h.control("sd insert " + card))
        if not h.wait_log(b"onimage: done", 400):
            failures.append("the program never finished")
        h.process.kill()
        h.process.wait()
        log = open(h.logpath, errors="replace").read()
        got = said(log, "onimage: ")
        transcript += ["onimage: " + l for l in got if not l.startswith("xml ")]

        def line(start):
            return next((l for l in got if l.startswith(start)), None)

        def expect(what, ok, detail=""):
            if not ok:
                failures.append(what + (": " + detail if detail else ""))
        expect("hard-drive states 0, 1 and 2 in order", (line("hd states ") or "").endswith("012"),
               repr(line("hd states ")))
        expect("the root Java lists is mdir's", line("root ") == "root " + "|".join(
            sorted(as_listed(n) for n in before)), "%r, mdir %r" % (line("root "), before))
        expect("/sd among the roots", "/sd" in (line("roots ") or "").split(" ")[-1].split("|"),
               repr(line("roots ")))
        expect("what mcopy put, read in any case", line("read ") ==
               "read written by mtools any case true nested nested", repr(line("read ")))
        expect("no second entry of an existing name in another case",
               line("exists ") == "exists true createNewFile false length 17", repr(line("exists ")))
        for want in ("mkdir true true", "rename true case only true", "delete true false",
                     "through FileDescriptor.out", "files done"):
            expect(want, want in got)
        # A file deleted while an entry of it is still held goes to the volume's trash folder
        # until the last is let go.
        after = (line("javadir ") or "").replace("|trash", "")
        expect("what Java lists after its changes",
               after == "javadir Big Renamed.txt root JAVA MADE.TXT|from the host|fromhost.txt|javadir",
               repr(line("javadir ")))

        # What the program left, as mtools reads it.
        expect("mdir lists what Java left", mdir_names(card, "/") ==
               sorted(["FROMHOST.TXT", "JAVA MADE.TXT", "from the host", "javadir"]),
               repr(mdir_names(card, "/")))
        expect("mdir lists the renamed file", mdir_names(card, "/javadir") == ["Big Renamed.txt"],
               repr(mdir_names(card, "/javadir")))
        made = mtools("mtype", "-i", card, "::/java made.txt")
        expect("mtype reads the appended file", made == b"made on the handset\nand appended\n",
               repr(made))
        letters = bytes(ord("a") + i % 26 for i in range(3000))
        want = letters[:2000] + b"SEEK" + letters[2004:2500]
        big = mtools("mtype", "-i", card, "::/javadir/Big Renamed.txt")
        expect("mtype reads the file sought into and truncated", big == want, "%d bytes" % len(big))
        r = subprocess.run(["fsck.fat", "-n", card], capture_output=True, text=True)
        expect("fsck.fat -n finds the card clean", r.returncode == 0, r.stdout + r.stderr)

        expect("MinML's events are xml.sax's", merged(line("xml ")[4:] if line("xml ") else "") ==
               sax_events(DOCUMENT), "%r\n%r" % (line("xml "), sax_events(DOCUMENT)))
        bad = line("xml malformed ") or ""
        expect("a malformed document is refused with its position",
               re.match(r"xml malformed .+ at 1:\d+$", bad) is not None, repr(bad))

        host = subprocess.run(["java", "-Xint", "-cp", CLASSES, "LibraryChecks"], capture_output=True,
                              text=True, timeout=300, check=True).stdout
        want_lib = said(host, "lib: ")
        got_lib = said(log, "lib: ")
        transcript.append("%d library lines on the image, %d under java -Xint" % (len(got_lib), len(want_lib)))
        expect("java -Xint printed the whole run", want_lib[-1:] == ["checks done"], host[-500:])
        # Java 1.4 rounds 0.49999997f to 1, the JDK of today to 0.
        expect("round of 0.49999997f as Java 1.4 has it", "round 1.4 1" in got_lib, repr(got_lib[:20]))
        got_lib = [l for l in got_lib if not l.startswith("round 1.4 ")]
        want_lib = [l for l in want_lib if not l.startswith("round 1.4 ")]
        if len(got_lib) == len(want_lib):
            got_lib = [within_ulp(g, w) for g, w in zip(got_lib, want_lib)]
        if got_lib != want_lib:
            diff = [f"image {g!r}\njava  {w!r}" for g, w in zip(got_lib, want_lib) if g != w][:5]
            expect("the library lines are java -Xint's", False,
                   "\n".join(diff) + f"\n{len(got_lib)} vs {len(want_lib)} lines")
        expect("the program ended", "done" in got)
    finally:
        h.stop(failures)
    return verdict("library_boot_test", "; ".join(failures), transcript)


if __name__ == "__main__":
    sys.exit(main())
