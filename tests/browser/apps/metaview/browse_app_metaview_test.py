#!/usr/bin/env python3
"""browse_app_metaview_test.py BROWSE: the page information view through `browse app metaview`
and a compose request through `browse app compose`. The view titled "History Details" with one
element shows its name and value as two lines under the title (dark text pixels, read with PIL,
in the rows of each line; the title bar differs from an untitled view's), an empty value leaves
one line, and the left soft key (OK) answers the caller's response with the result it left (1).
The compose request reaches the "msg" double, whose query, decoded by urllib.parse, holds
"method", "msgtypes" and "body" in that order. The about screen, asked for through a service
request, shows its title, banner and build options (the last one ends the text) and answers 1
when Back (the right soft key) closes it."""
import os
import subprocess
import sys
import tempfile
import urllib.parse


def run(tool, args, script, out):
    keys = os.path.join(out, "keys")
    with open(keys, "w") as f:
        f.write(script)
    r = subprocess.run([tool, "app"] + args + ["--keys", keys, "--out", out],
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        sys.exit("browse app: exit %d: %s" % (r.returncode, r.stderr))
    return r.stdout.splitlines()


def dark(image, box):
    px = image.load()
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if sum(px[x, y][:3]) < 300)


def shown_lines(lines):
    out = []
    for l in lines:
        if l.startswith("T metaview line "):
            w = l.split(" ")
            out.append((w[3], " ".join(w[4:-2]), int(w[-2]), int(w[-1])))
    return out


def main():
    failures = []
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as out:
        # The compose request as the messaging side receives it.
        r = subprocess.run([tool, "app", "compose", "--body", "Look at this & that",
                            "--msgtypes", "any,any"], capture_output=True, text=True, timeout=60)
        service = [l for l in r.stdout.splitlines() if l.startswith("T service msg ")]
        if r.returncode != 0 or len(service) != 1:
            failures.append("compose: %r %r" % (r.stdout, r.stderr))
        else:
            url = service[0].split(" ", 3)[3]
            parts = urllib.parse.urlsplit(url)
            pairs = urllib.parse.parse_qsl(parts.query, keep_blank_values=True)
            if (parts.scheme, parts.path) != ("msg", "compose"):
                failures.append("compose URL %r" % url)
            if pairs != [("method", "1"), ("msgtypes", "2"), ("body", "Look at this & that")]:
                failures.append("compose parameters %r" % pairs)

        try:
            from PIL import Image
        except ImportError:
            print("skipped: no PIL")
            return 77
        lines = run(tool, ["metaview", "--title", "History Details", "--element",
                           "URL=http://a.example/x"], "frame shown\nkey softleft\n", out)
        if "T metaview title History Details" not in lines:
            failures.append("no title: %r" % lines)
        got = shown_lines(lines)
        if [(k, t) for k, t, _, _ in got] != [("NAME", "URL"), ("VALUE", "http://a.example/x")]:
            failures.append("lines %r" % got)
        if "T softkey 0 OK enabled" not in lines:
            failures.append("no OK key: %r" % lines)
        if lines[-1:] != ["T response metaview 1"]:
            failures.append("OK did not answer 1: %r" % lines)
        shown = Image.open(os.path.join(out, "shown.png")).convert("RGB")
        width = shown.size[0]
        previous_bottom = 0
        for kind, text, top, bottom in got:
            if bottom - top < 8 or top < previous_bottom:
                failures.append("line %s at rows %d-%d" % (text, top, bottom))
                continue
            previous_bottom = bottom
            if dark(shown, (0, top, width, bottom)) < 10:
                failures.append("no text pixels in rows %d-%d (%s)" % (top, bottom, text))
        # Below the last line the column is empty.
        if got and dark(shown, (0, got[-1][3] + 2, width, got[-1][3] + 20)) != 0:
            failures.append("pixels below the last line")
        # The title bar carries the title: it differs from an untitled view's.
        untitled_out = os.path.join(out, "untitled")
        os.mkdir(untitled_out)
        lines2 = run(tool, ["metaview", "--element", "URL=http://a.example/x"], "frame shown\n",
                     untitled_out)
        untitled = Image.open(os.path.join(untitled_out, "shown.png")).convert("RGB")
        title_rows = min(t for _, _, t, _ in got) if got else 16
        if list(shown.crop((0, 0, width, title_rows)).getdata()) == \
                list(untitled.crop((0, 0, width, title_rows)).getdata()):
            failures.append("the title bar shows no title")
        if "T response metaview 1" in lines2:
            failures.append("answered without OK: %r" % lines2)

        # An empty value shows the name alone; both empty take no line; extra soft keys.
        lines = run(tool, ["metaview", "--element", "Name=", "--element", "=",
                           "--element", "Size=3 KB", "--key", "17500", "Send"], "", out)
        got = shown_lines(lines)
        if [(k, t) for k, t, _, _ in got] != [("NAME", "Name"), ("NAME", "Size"),
                                              ("VALUE", "3 KB")]:
            failures.append("empty texts: %r" % got)
        if "T softkey 1 Send enabled" not in lines:
            failures.append("no extra key: %r" % lines)

        lines = run(tool, ["about"], "key softright\n", out)
        want = ["T about title About", "T about last WMLS_NO_FLOATS", "T softkey 0 Back enabled",
                "T softkey 1 Cancel enabled", "T response about 1"]
        if [l for l in lines if not l.startswith("T about first")] != want:
            failures.append("about: %r" % lines)
        first = [l for l in lines if l.startswith("T about first ")]
        if len(first) != 1 or "%1" in first[0] or not first[0].endswith(")"):
            failures.append("about banner: %r" % first)

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
