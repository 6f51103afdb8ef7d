#!/usr/bin/env python3
"""finder_thumbs_uidemo_test.py UIDEMO CONVERT: a category whose configured view is the content
manager's thumbnail view (resource 25006, set with `uidemo --config` as provisioning would):
`uidemo finder --url cat:/Photos` over a red and a blue picture made by ImageMagick shows each
row's own preview picture, scaled down into the row's 36 x 34 thumbnail cell at its left (the
red one in the first row, the blue one in the second), once the previews have come. Without
the view the rows show the type icon instead. Exit 77 without ImageMagick or PIL."""
import os
import shutil
import subprocess
import sys
import tempfile

VIEW = ["--config", "app:files.categories..0.path=/Photos",
        "--config", "app:files.categories..0.skin..0.url=res:25006",
        "--config", "app:files.categories..0.skin..0.name=Thumbnails"]


def main():
    uidemo, convert = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "convert"
    try:
        from PIL import Image
    except ImportError:
        print("skipped: no PIL")
        return 77
    if not shutil.which(convert):
        print("skipped: no ImageMagick")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as d:
        pictures = []
        for name, colour in (("a-red.png", "#FF0000"), ("b-blue.png", "#0000FF")):
            path = os.path.join(d, "in", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            subprocess.run([convert, "-size", "400x300", "xc:" + colour, path], check=True)
            pictures += ["--add-image", path]
        keys = os.path.join(d, "keys")
        with open(keys, "w") as f:
            f.write("wait 6000\nframe rows\n")

        def run(extra, out):
            os.makedirs(out)
            r = subprocess.run([uidemo, "finder", "--url", "cat:/Photos", "--keys", keys,
                                "--out", out] + pictures + extra,
                               capture_output=True, text=True, timeout=120)
            if r.returncode != 0:
                sys.exit("uidemo: exit %d: %s" % (r.returncode, r.stderr))
            return Image.open(os.path.join(out, "rows.png")).convert("RGB")

        def count(im, top, colour):
            # The thumbnail cell: x 0-35 of a 36-pixel row below the 17-pixel title.
            return sum(1 for x in range(0, 36) for y in range(top, top + 34)
                       if all(abs(a - b) <= 16 for a, b in zip(im.getpixel((x, y)), colour)))

        red, blue = (255, 0, 0), (0, 0, 255)
        thumbs = run(VIEW, os.path.join(d, "thumbs"))
        first, second = 17, 17 + 36
        if count(thumbs, first, red) < 500:
            failures.append("no red thumbnail in the first row: %d" % count(thumbs, first, red))
        if count(thumbs, second + 1, blue) < 500:
            failures.append("no blue thumbnail in the second row: %d"
                            % count(thumbs, second + 1, blue))
        if count(thumbs, second + 1, red) > 0:
            failures.append("the red picture in the second row")
        plain = run([], os.path.join(d, "plain"))
        if count(plain, first, red) > 0:
            failures.append("a thumbnail without the thumbnail view: %d"
                            % count(plain, first, red))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
