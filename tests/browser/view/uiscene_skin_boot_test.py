#!/usr/bin/env python3
"""uiscene_skin_boot_test.py BUILD SKIN_FIXTURE: the booted system image uses the skin that
"currskin.txt" in the suite's "/sys" names. The skin documents and bitmaps that SKIN_FIXTURE
(skin_fixture.py) writes are laid on the NAND's browser volume with "currskin.txt" naming
"fixture.xml"; the soft-key scene's popup (3, then the Options key) must show that skin's dialog
colour in the lower half of the screen, a colour the built-in skin has nowhere, and left must
close it again."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
sys.path.insert(0, HERE)
from booted_handset import BootedHandset, verdict  # noqa: E402
from uiscene_widgets_boot_test import SOFT2, Session, run_softkeys, widened  # noqa: E402

ROOT = "/kelvane"  # the suite's files on the browser volume
VOLUME = 1


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 3 else 2
    build, fixture = sys.argv[1:]
    skins = tempfile.mkdtemp(prefix="uiscene-skin-files-")
    subprocess.run([sys.executable, fixture, skins], check=True)
    with open(os.path.join(skins, "expected.txt")) as f:
        want = dict(line.split(" ", 1) for line in f.read().splitlines())
    dialog = tuple(int(v) for v in want["dialogbg"].split())
    with open(os.path.join(skins, "currskin.txt"), "w") as f:
        f.write("fixture.xml\n")
    transcript, failure = [], None
    h = BootedHandset(build, "uiscene-skin-")
    try:
        h.mkdir(ROOT, VOLUME)
        h.mkdir(ROOT + "/sys", VOLUME)
        for name in ("currskin.txt", "ok.xml", "blocks0.bmp", "blocks1.bmp"):
            h.put(f"{ROOT}/sys/{'fixture.xml' if name == 'ok.xml' else name}",
                  os.path.join(skins, name), VOLUME)
        transcript.append(f"laid {ROOT}/sys/currskin.txt naming fixture.xml, dialog colour {dialog}")
        h.start(300, ["--ui-scene", "softkeys"])
        if not h.wait_log(b"uiscene: softkeys shown", 200):
            failure = "the suite did not show the scene"
        else:
            failure = run_softkeys(Session(h, transcript), widened(dialog), SOFT2)
    finally:
        h.stop(failure)
    return verdict("nq_uiscene_skin_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
