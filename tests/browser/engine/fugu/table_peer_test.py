#!/usr/bin/env python3
"""Grid tables and long pages of pages served by a Python http.server, through browse page.

An XHTML page with a bordered 3 x 3 table using colspan and rowspan is laid out by
`browse page URL --boxes`; the frames of its cells (kind 4) must stand where a reference
written here from the table rules puts them (the grid with its spans, column widths from the
cells' text (FreeType's widths of the body font, text_metrics.py), spacing, padding and the border
extra), within 1 px. A WML deck compiled by kannel's wml_tester with a 3 x 3 table aligned
"LCR" puts its cells left, centred and right in their columns. A page of 60 paragraphs with a
link each comes region by region: at most 20 "T region" lines, the regions contiguous, and a
key script whose "down" is served between two regions moves the focus before the last region.

usage: table_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import shutil
import subprocess
import sys
import tempfile

import peer_support
from peer_support import KANNEL, check, failures
import text_metrics

BROWSE = sys.argv[1]
SPACING = PADDING = 1  # the defaults
VIEW = 176

# (row, text, colspan, rowspan) in document order.
CELLS = [(0, "AAAA", 2, 1), (0, "B", 1, 2), (1, "C", 1, 1), (1, "DDDDDD", 1, 1),
         (2, "EE", 1, 1), (2, "F", 1, 1), (2, "GGG", 1, 1)]
ROWS = 3


def table_html():
    rows = [[] for _ in range(ROWS)]
    for r, text, cs, rs in CELLS:
        span = (f' colspan="{cs}"' if cs > 1 else "") + (f' rowspan="{rs}"' if rs > 1 else "")
        rows[r].append(f"<td{span}>{text}</td>")
    body = "".join("<tr>" + "".join(r) + "</tr>" for r in rows)
    return f'<html><body><table border="1">{body}</table><p>after</p></body></html>'


def reference():
    """Columns of each cell and the x and width of its frame, from the rules."""
    occupied, placed, maxcols = [], [], 0
    by_row = {}
    for cell in CELLS:
        by_row.setdefault(cell[0], []).append(cell)
    for r in range(ROWS):
        occupied = [max(o - 1, 0) for o in occupied]
        col = 0
        for _, text, cs, rs in by_row.get(r, []):
            while col < len(occupied) and occupied[col] > 0:
                col += 1
            occupied += [0] * (col + cs - len(occupied))
            for c in range(col, col + cs):
                occupied[c] = max(occupied[c], rs)
            placed.append((col, cs, text))
            col += cs
        maxcols = max(maxcols, col)
    widths = [0] * maxcols
    for wide in (False, True):  # single cells first, then the spanning ones shared by weight
        for col, cs, text in placed:
            if (cs > 1) != wide:
                continue
            s = text_metrics.width(text)
            span = range(col, min(col + cs, maxcols))
            total = sum(widths[c] for c in span)
            carry = 0
            for c in span:
                if total == 0:
                    num = s + carry
                    part, carry = num // cs, num % cs
                elif cs > 1:
                    num = s * widths[c] + carry
                    part, carry = num // total, num % total
                else:
                    part = s
                widths[c] = max(widths[c], part)
    extra = 2  # a bordered table
    left0 = 0 + SPACING + 1  # table left, spacing, border 1
    xs = [left0]
    for c in range(1, maxcols):
        xs.append(xs[-1] + widths[c - 1] + SPACING + 2 * PADDING + extra)
    frames = []
    for col, cs, text in placed:
        w = sum(widths[c] + extra + 2 * PADDING for c in range(col, col + cs)) + SPACING * (cs - 1)
        frames.append((text, xs[col], w))
    overhead = SPACING * (maxcols + 1) + 2 + 2 * maxcols + 2 * PADDING * maxcols
    return maxcols, frames, sum(widths) + overhead, widths


WML = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c"><p><table columns="3" align="LCR">
<tr><td>a</td><td>b</td><td>c</td></tr>
<tr><td>vvvvvv</td><td>wwwwww</td><td>xxxxxx</td></tr>
<tr><td>d</td><td>e</td><td>f</td></tr></table></p></card></wml>
"""

LONG = "<html><body>" + "".join(f'<p>paragraph {i} <a href="/l{i}">link {i}</a></p>' for i in range(60)) + \
    "</body></html>"

def browse(url, *extra):
    out = subprocess.run([BROWSE, "page", url, "--boxes", *extra], capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        failures.append(f"browse page {url}: exit {out.returncode}: {out.stderr.strip()}")
        return []
    check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr, f"{url}: sanitizer")
    return [line.split() for line in out.stdout.splitlines()]


def check_grid(base):
    lines = browse(base + "table.xhtml")
    tables = [l for l in lines if l[:2] == ["T", "table"]]
    maxcols, frames, width, widths = reference()
    check(tables == [["T", "table", "1", str(maxcols), str(ROWS), str(width)]],
          f"grid: tables tried {tables}, want 1 {maxcols} {ROWS} {width} (widths {widths})")
    boxes = [tuple(int(x) for x in l[2:]) for l in lines if l[:2] == ["T", "box"]]
    got = [b for b in boxes if b[1] == 4]
    check(len(got) == 1 + len(frames), f"grid: {len(got)} frames, want {1 + len(frames)}")
    if len(got) != 1 + len(frames):
        return
    check(abs(got[0][2]) <= 1 and abs(got[0][4] - width) <= 1, f"grid: table frame {got[0]}, width {width}")
    for (text, x, w), b in zip(frames, got[1:]):
        check(abs(b[2] - x) <= 1 and abs(b[4] - w) <= 1, f"grid: cell {text} frame x {b[2]} w {b[4]}, want {x} {w}")
    # Cells in one column share its frame's x; the rowspan cell's frame reaches row 2's bottom.
    b_frame, d_frame = got[2], got[4]
    check(b_frame[3] + b_frame[5] == d_frame[3] + d_frame[5], f"grid: rowspan frame {b_frame} ends with {d_frame}")


def check_wml(base):
    lines = browse(base + "lcr.wmlc")
    tables = [l for l in lines if l[:2] == ["T", "table"]]
    check(len(tables) == 1 and tables[0][3:5] == ["3", "3"], f"wml: tables tried {tables}")
    texts = [tuple(int(x) for x in l[2:]) for l in lines if l[:2] == ["T", "box"] and l[3] == "23"]
    if len(texts) != 9:
        failures.append(f"wml: {len(texts)} texts")
        return
    row0, row1 = texts[0:3], texts[3:6]
    col_w = [row1[1][2] - row1[0][2] - 3, row1[2][2] - row1[1][2] - 3]  # spacing 1, padding 2
    check(row0[0][2] == row1[0][2], f"wml: L cell at {row0[0][2]}, column at {row1[0][2]}")
    check(row0[1][2] == row1[1][2] + (col_w[1] - text_metrics.width("b")) // 2, f"wml: C cell at {row0[1][2]}")
    check(row0[2][2] + row0[2][4] >= row1[2][2] + text_metrics.width("xxxxxx") - 1, f"wml: R cell ends at {row0[2][2] + row0[2][4]}")


def check_long(base):
    lines = browse(base + "long.xhtml", "--key", "down", "--key", "down")
    seq = [l for l in lines if l[:2] in (["T", "region"], ["T", "key"])]
    regions = [l for l in seq if l[1] == "region"]
    check(2 <= len(regions) <= 20, f"long: {len(regions)} regions")
    for i, r in enumerate(regions):
        check(r[2] == str(i), f"long: region {i} is {r}")
        if i:
            check(r[3] == regions[i - 1][4], f"long: region {i} starts at {r[3]}, the last ended at {regions[i - 1][4]}")
    # Region, key, region, key, region ...: each key between two regions, before the last.
    kinds = [l[1] for l in seq]
    check(kinds[:4] == ["region", "key", "region", "key"], f"long: order {kinds[:6]}")
    keys = [l for l in seq if l[1] == "key"]
    last_region = max(i for i, l in enumerate(seq) if l[1] == "region") if regions else -1
    check(all(seq.index(k) < last_region for k in keys), "long: the keys come before the last region")
    if len(keys) == 2:
        check(int(keys[0][3]) >= 0 and int(keys[1][3]) > int(keys[0][3]), f"long: focus moves {keys}")
    layout = [l for l in lines if l[:2] == ["T", "layout"]]
    check(layout and layout[0][3] == "1", f"long: layout {layout}")
    texts = [l for l in lines if l[:2] == ["T", "box"] and l[3] == "23"]
    check(len(texts) == 120, f"long: {len(texts)} texts, want 120")


def main():
    if not os.path.exists(KANNEL):
        print("FAIL: wml_tester missing (./handset setup installs kannel-extras)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "table.xhtml"), "w") as f:
            f.write(table_html())
        with open(os.path.join(work, "long.xhtml"), "w") as f:
            f.write(LONG)
        with open(os.path.join(work, "lcr.wml"), "w") as f:
            f.write(WML)
        peer_support.compile_deck(os.path.join(work, "lcr.wml"), os.path.join(work, "lcr.wmlc"))

        with peer_support.serve(work) as base:
            check_grid(base)
            check_wml(base)
            check_long(base)
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
