#!/usr/bin/env python3
"""finder_thumbs_uidemo_test.py UIDEMO CONVERT: a category whose configured view is the content
manager's thumbnail view (resource 25006, set with `uidemo --config` as provisioning would):
`uidemo finder --url cat:/Photos` over a red and a blue picture made by ImageMagick shows each
row's own preview picture, scaled down into the row's 36 x 34 thumbnail cell at its left (the
red one in the first row, the blue one in the second), once the previews have come. Without
the view the rows show the type icon instead. Exit 77 without ImageMagick or PIL."""
import os
import sys
import tempfile

import finder_scene as scene

VIEW = ["--config", "app:files.categories..0.path=/Photos",
        "--config", "app:files.categories..0.skin..0.url=res:25006",
        "--config", "app:files.categories..0.skin..0.name=Thumbnails"]


def main():
    uidemo, convert = scene.tools(sys.argv)
    failures = []
    with tempfile.TemporaryDirectory() as d:
        pictures = []
        for name, colour in (("a-red.png", "#FF0000"), ("b-blue.png", "#0000FF")):
            pictures += ["--add-image",
                         scene.picture(convert, os.path.join(d, "in", name), "400x300", colour)]

        def run(extra, out):
            scene.session(uidemo, out, "wait 6000\nframe rows\n",
                          ["--url", "cat:/Photos"] + pictures + extra)
            return scene.frame(out, "rows")

        def count(im, top, colour):
            # The thumbnail cell: x 0-35 of a 36-pixel row below the 17-pixel title.
            return scene.count(im, range(0, 36), range(top, top + 34), scene.near(colour, 16))

        thumbs = run(VIEW, os.path.join(d, "thumbs"))
        first, second = 17, 17 + 36
        if count(thumbs, first, scene.RED) < 500:
            failures.append("no red thumbnail in the first row: %d"
                            % count(thumbs, first, scene.RED))
        if count(thumbs, second + 1, scene.BLUE) < 500:
            failures.append("no blue thumbnail in the second row: %d"
                            % count(thumbs, second + 1, scene.BLUE))
        if count(thumbs, second + 1, scene.RED) > 0:
            failures.append("the red picture in the second row")
        plain = run([], os.path.join(d, "plain"))
        if count(plain, first, scene.RED) > 0:
            failures.append("a thumbnail without the thumbnail view: %d"
                            % count(plain, first, scene.RED))
    return scene.report(failures)


if __name__ == "__main__":
    sys.exit(main())
