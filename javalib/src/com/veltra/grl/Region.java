package com.veltra.grl;

/**
 * Clip regions as the renderers read them: {count, 0, bounding box x0 y0 x1 y1, then per band
 * y0, y1, the number of spans and their x0, x1 pairs}, half-open, bands from the top.
 */
public final class Region {
    private Region() {}

    /** The rectangle [x0, x1) by [y0, y1). */
    public static short[] rect(int x0, int y0, int x1, int y1) {
        if (x1 <= x0 || y1 <= y0) return new short[] {6, 0, 0, 0, 0, 0};
        return new short[] {11, 0, (short) x0, (short) y0, (short) x1, (short) y1, (short) y0,
                            (short) y1, 1, (short) x0, (short) x1};
    }

    /** The union of rectangles given as {x0, y0, x1, y1} quadruples. */
    public static short[] union(int[] boxes) {
        int n = boxes.length / 4;
        int[] ys = new int[n * 2];
        for (int i = 0; i < n; i++) {
            ys[2 * i] = boxes[4 * i + 1];
            ys[2 * i + 1] = boxes[4 * i + 3];
        }
        sort(ys, ys.length);
        short[] out = new short[6 + n * 2 * (3 + 2 * n) + 8];
        int w = 6, bx0 = Integer.MAX_VALUE, by0 = 0, bx1 = Integer.MIN_VALUE, by1 = 0;
        boolean any = false;
        int[] xs = new int[2 * n];
        int prevStart = -1;
        for (int k = 0; k + 1 < ys.length; k++) {
            int y0 = ys[k], y1 = ys[k + 1];
            if (y0 == y1) continue;
            // The x intervals covering this band, merged.
            int m = 0;
            for (int i = 0; i < n; i++) {
                if (boxes[4 * i] < boxes[4 * i + 2] && boxes[4 * i + 1] <= y0
                    && boxes[4 * i + 3] >= y1) {
                    xs[m++] = boxes[4 * i];
                    xs[m++] = boxes[4 * i + 2];
                }
            }
            if (m == 0) continue;
            sortPairs(xs, m / 2);
            int spans = 0, start = w;
            out[w] = (short) y0;
            out[w + 1] = (short) y1;
            w += 3;
            int cx0 = xs[0], cx1 = xs[1];
            for (int i = 1; i <= m / 2; i++) {
                if (i < m / 2 && xs[2 * i] <= cx1) {
                    if (xs[2 * i + 1] > cx1) cx1 = xs[2 * i + 1];
                    continue;
                }
                out[w++] = (short) cx0;
                out[w++] = (short) cx1;
                spans++;
                if (cx0 < bx0) bx0 = cx0;
                if (cx1 > bx1) bx1 = cx1;
                if (i < m / 2) {
                    cx0 = xs[2 * i];
                    cx1 = xs[2 * i + 1];
                }
            }
            out[start + 2] = (short) spans;
            // A band equal to the one above and touching it joins it.
            if (prevStart >= 0 && out[prevStart + 1] == y0 && sameSpans(out, prevStart, start)) {
                out[prevStart + 1] = (short) y1;
                w = start;
            } else {
                prevStart = start;
            }
            if (!any) by0 = y0;
            by1 = y1;
            any = true;
        }
        if (!any) return rect(0, 0, 0, 0);
        out[0] = (short) w;
        out[2] = (short) bx0;
        out[3] = (short) by0;
        out[4] = (short) bx1;
        out[5] = (short) by1;
        short[] r = new short[w];
        System.arraycopy(out, 0, r, 0, w);
        return r;
    }

    private static boolean sameSpans(short[] a, int p, int q) {
        if (a[p + 2] != a[q + 2]) return false;
        for (int i = 0; i < 2 * a[p + 2]; i++)
            if (a[p + 3 + i] != a[q + 3 + i]) return false;
        return true;
    }

    private static void sort(int[] v, int n) {
        for (int i = 1; i < n; i++)
            for (int j = i; j > 0 && v[j - 1] > v[j]; j--) {
                int t = v[j];
                v[j] = v[j - 1];
                v[j - 1] = t;
            }
    }

    private static void sortPairs(int[] v, int pairs) {
        for (int i = 1; i < pairs; i++)
            for (int j = i; j > 0 && v[2 * j - 2] > v[2 * j]; j--) {
                int a = v[2 * j], b = v[2 * j + 1];
                v[2 * j] = v[2 * j - 2];
                v[2 * j + 1] = v[2 * j - 1];
                v[2 * j - 2] = a;
                v[2 * j - 1] = b;
            }
    }
}
