#!/usr/bin/env python3
"""browse_app_dialog_test.py BROWSE: `browse app --dialog` key sessions. The Yes/No dialog
answers 1 for the right soft key and 0 for the left one (each in a run of its own); its frame
shows the text over the screen (dark text pixels in the dialog, read with PIL), and once
answered the screen is the empty application again."""
import os
import subprocess
import sys
import tempfile


def run(tool, kind, text, script, out):
    keys = os.path.join(out, "keys")
    with open(keys, "w") as f:
        f.write(script)
    r = subprocess.run([tool, "app", "--dialog", str(kind), text, "--keys", keys, "--out", out],
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit("browse app: exit %d: %s" % (r.returncode, r.stderr))
    return r.stdout.splitlines()


def dark(image, box):
    px = image.load()
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if sum(px[x, y]) < 200)


def main():
    try:
        from PIL import Image
    except ImportError:
        print("skipped: no PIL")
        return 77
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as out:
        lines = run(tool, 6, "Delete it?", "frame shown\nkey softright\nframe gone\n", out)
        want = ["T dialog 6 Delete it?", "T softkey 0 Yes enabled", "T softkey 1 No enabled",
                "T response common-dialog 1"]
        if lines != want:
            failures.append("softright: %r" % lines)
        shown = Image.open(os.path.join(out, "shown.png")).convert("RGB")
        gone = Image.open(os.path.join(out, "gone.png")).convert("RGB")
        # The message's line near the dialog's top, inside its frame.
        text_box = (4, 36, 120, 60)
        if dark(shown, text_box) < 30:
            failures.append("no text in the dialog: %d dark pixels" % dark(shown, text_box))
        if dark(gone, text_box) > 0:
            failures.append("the dialog stays after its answer")
        lines = run(tool, 6, "Delete it?", "key softleft\n", out)
        if lines[-1:] != ["T response common-dialog 0"]:
            failures.append("softleft: %r" % lines)
        lines = run(tool, 7, "Quit?", "key back\nkey softright\n", out)
        if lines[-1:] != ["T response common-dialog 3"]:
            failures.append("kind 7 Exit: %r" % lines)
        lines = run(tool, 9, "Wait", "key softleft\nkey softright\nkey back\n", out)
        if any(l.startswith("T response") for l in lines) or "T softkey" in " ".join(lines):
            failures.append("kind 9 answered a key: %r" % lines)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
